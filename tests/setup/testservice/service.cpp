// service: a stand-in for a product's "service.exe" in the copy-step tests. It appends one line
// to the file named by NUVEXTEST_SERVICE_LOG: its arguments, the console title it was started
// with and its working folder, separated by "|". It returns the code in
// NUVEXTEST_SERVICE_STOPCODE for "/STOP" and 0 for anything else.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  char log[MAX_PATH] = "", code[32] = "0", cwd[MAX_PATH] = "";
  GetEnvironmentVariableA("NUVEXTEST_SERVICE_LOG", log, sizeof(log));
  GetEnvironmentVariableA("NUVEXTEST_SERVICE_STOPCODE", code, sizeof(code));
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  GetStartupInfoA(&startup);
  bool stop = false;
  if (FILE* f = std::fopen(log, "a")) {
    for (int i = 1; i < argc; i++) {
      std::fprintf(f, "%s%s", i > 1 ? " " : "", argv[i]);
      if (std::strcmp(argv[i], "/STOP") == 0) stop = true;
    }
    std::fprintf(f, "|%s|%s\n", startup.lpTitle ? startup.lpTitle : "", cwd);
    std::fclose(f);
  }
  return stop ? std::atoi(code) : 0;
}
