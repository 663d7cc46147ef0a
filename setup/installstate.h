// installstate: the process-wide values through which the wizard pages and the install and
// uninstall steps hand their results to each other. All are read and written on the main
// thread, except that the copy and removal threads read them while their page waits. Texts
// are STRINGs, the mode a number of its own type and the two choices flags; none of them is
// handed to a hook library as such (setuphook.h says what is).
#ifndef NUVEX_SETUP_INSTALLSTATE_H
#define NUVEX_SETUP_INSTALLSTATE_H

#include "framework/strings/strings.h"
#include "setup/installscope.h"

// The installation mode the welcome page chooses (its radio buttons stand for the numbers).
enum INSTALLMODE : int {
  INSTALLMODE_NEW = 0,    // a new installation
  INSTALLMODE_SAME = 1,   // the installed version again (repair)
  INSTALLMODE_OLDER = 2,  // replaces an older installed version (update)
};

// Installation.
extern STRING gDestDir;          // "": destination folder of the installation
extern INSTALLMODE gInstallMode;  // INSTALLMODE_NEW until the welcome page chooses
extern STRING gProgramGroupDir;  // "": full path of the program-group folder
extern STRING gTitle;            // "": AppName, a blank, AppVersion
extern STRING gCeAppMgrPath;     // "": path of the ActiveSync application manager
extern bool gAllUsers;           // false: true when the program group was made for all users

extern INSTALLSCOPE gInstallScope;  // Machine: for all users; User: for the current user only

// Removal.
extern STRING gRemoveKey;        // "": value of the REMOVE switch, the installation's IniKey
extern STRING gInstalledDir;     // "": installed folder read from the uninstall entry
extern STRING gRemoveAppName;    // "": product name shown during removal
extern bool gRemoveUserData;     // false: true when the user chose to remove the user data

#endif
