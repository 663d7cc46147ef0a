// product: a stand-in for the main product's "xav.exe" in the hook tests. Started, it writes
// "started.txt" into its working folder: its working folder and its arguments, one a line.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  if (FILE* f = std::fopen("started.txt", "w")) {
    std::fprintf(f, "%s\n", cwd);
    for (int i = 1; i < argc; i++) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
  }
  return 0;
}
