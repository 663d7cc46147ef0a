// installstate: the process-wide values through which the wizard pages and the install and
// uninstall steps hand their results to each other. All are read and written on the main
// thread, except that the copy and removal threads read them while their page waits.
#ifndef NUVEX_SETUP_INSTALLSTATE_H
#define NUVEX_SETUP_INSTALLSTATE_H

#include "framework/strings/strings.h"
#include "setup/installscope.h"

// Installation.
extern STRING gDestDir;          // "": destination folder of the installation
extern STRING gInstallMode;      // "0" new installation, "1" same version installed, "2" older one
extern STRING gProgramGroupDir;  // "": full path of the program-group folder
extern STRING gTitle;            // "": AppName, a blank, AppVersion
extern STRING gCeAppMgrPath;     // "": path of the ActiveSync application manager
extern STRING gAllUsers;         // "0": "1" when the program group was made for all users

extern INSTALLSCOPE gInstallScope;  // Machine: for all users; User: for the current user only

// Removal.
extern STRING gRemoveKey;        // "": value of the REMOVE switch, the installation's IniKey
extern STRING gInstalledDir;     // "": installed folder read from the uninstall entry
extern STRING gRemoveAppName;    // "": product name shown during removal
extern STRING gRemoveUserData;   // "0": "1" when the user chose to remove the user data

#endif
