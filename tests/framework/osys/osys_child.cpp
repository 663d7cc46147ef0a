// osys_child: a small program the OSYS tests start. It records how it was started (its command
// line, working directory, show state and title) and its own path as OSYS::GetModuleFileName
// sees it in the file named by the environment variable
// NUVEX_CHILD_RECORD, and ends with the exit code asked for.
// Arguments it understands (anywhere on its command line):
//   exit=N        ends with exit code N (0 without)
//   wait=NAME     first waits for the named event; ends with 99 when it is not set within 10 s
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/osys/osys.h"

int main(int argc, char** argv) {
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  const char* record = std::getenv("NUVEX_CHILD_RECORD");
  if (record && record[0]) {
    // Written under another name and renamed, so that a reader never sees half a record.
    char temp[MAX_PATH + 8];
    std::snprintf(temp, sizeof(temp), "%s.tmp", record);
    if (FILE* f = std::fopen(temp, "wb")) {
      STRING self = OSYS::GetModuleFileName();
      std::fprintf(f, "cmdline=%s\ncwd=%s\nshow=%d\ntitle=%s\nself=%s\n", GetCommandLineA(),
                   cwd, (si.dwFlags & STARTF_USESHOWWINDOW) ? (int)si.wShowWindow : -1,
                   si.lpTitle ? si.lpTitle : "", self.Buffer ? self.Buffer : "<null>");
      std::fclose(f);
      MoveFileExA(temp, record, MOVEFILE_REPLACE_EXISTING);
    }
  }
  int code = 0;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "exit=", 5) == 0) code = std::atoi(argv[i] + 5);
    if (std::strncmp(argv[i], "wait=", 5) == 0) {
      HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, argv[i] + 5);
      if (!event || WaitForSingleObject(event, 10000) != WAIT_OBJECT_0) return 99;
      CloseHandle(event);
    }
  }
  return code;
}
