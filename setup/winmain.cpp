// winmain: the Windows entry of setup.exe. Hands the program's instance and the installer's
// main routine to the application root; the command line is read there again.
#include <windows.h>

#include "approot/approot.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return AppRootMain(instance, AppMain);
}
