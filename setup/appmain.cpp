// appmain: AppMain, the installer's main routine, called by the application root with the
// argument list (element 0: the program's full path). It loads the language library first.
#include "approot/approot.h"

#include "framework/strings/strings.h"

int AppMain(int argc, char** argv, char** envp) {
  LoadLanguageLibrary(STRING(argv[0]), STRING("setup"), STRING("1.00"));
  return 0;
}
