// first_page: starts an installer and prints the time until its wizard shows its first page
// (a visible frame of the child process with the wizard's Next button), then ends the child.
// bench/run_first_page.sh times the folder and the one-file installer with it.
//
//   first_page FOLDER COMMAND LINE...      (the child runs in FOLDER)
#include <windows.h>

#include <cstdio>
#include <string>

#include "framework/osys/sysport.h"
#include "lang/ids.h"

namespace {

constexpr DWORD kTimeoutMs = 120000;

struct FINDFRAME {
  DWORD Pid;
  HWND Found;
};

BOOL CALLBACK FindFrame(HWND window, LPARAM param) {
  FINDFRAME* find = reinterpret_cast<FINDFRAME*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->Pid && IsWindowVisible(window) && GetDlgItem(window, IDC_FRAME_NEXT)) {
    find->Found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_page FOLDER COMMAND LINE...\n");
    return 2;
  }
  std::string command;
  for (int i = 2; i < argc; i++) command += std::string(i > 2 ? " " : "") + argv[i];
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double start = SYSPORT::Seconds();
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, argv[1], &si, &pi)) {
    std::fprintf(stderr, "first_page: cannot start %s (%lu)\n", command.c_str(), GetLastError());
    return 1;
  }
  FINDFRAME find = {pi.dwProcessId, nullptr};
  double seconds = -1;
  while (SYSPORT::Seconds() - start < kTimeoutMs / 1000.0) {
    EnumWindows(FindFrame, reinterpret_cast<LPARAM>(&find));
    if (find.Found) {
      seconds = SYSPORT::Seconds() - start;
      break;
    }
    if (WaitForSingleObject(pi.hProcess, 2) != WAIT_TIMEOUT) break;
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, kTimeoutMs);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (seconds < 0) {
    std::fprintf(stderr, "first_page: no first page from %s\n", command.c_str());
    return 1;
  }
  std::printf("first_page seconds=%.4f\n", seconds);
  return 0;
}
