// ceappmgr: a stand-in for the ActiveSync application manager. It records the arguments it
// was started with (the command line after the program's own name, as the system passed it)
// in "CEAppMgr.args" beside itself, and ends with exit code 7 so the caller's wait is seen.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The command line without the program's name (quoted or not) and the blanks after it.
const char* Arguments(const char* line) {
  if (*line == '"') {
    line = std::strchr(line + 1, '"');
    line = line ? line + 1 : "";
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (n == 0 || !slash || (slash - path) + 16 >= MAX_PATH) return 1;
  std::strcpy(slash + 1, "CEAppMgr.args");
  FILE* file = std::fopen(path, "wb");
  if (!file) return 2;
  std::fputs(Arguments(GetCommandLineA()), file);
  std::fclose(file);
  return 7;
}
