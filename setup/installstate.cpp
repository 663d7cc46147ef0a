// installstate: the installer state with its initial values, created before the main routine
// runs and living until the process ends.
#include "setup/installstate.h"

STRING gDestDir("");
INSTALLMODE gInstallMode = INSTALLMODE_NEW;
STRING gProgramGroupDir("");
STRING gTitle("");
STRING gCeAppMgrPath("");
bool gAllUsers = false;
INSTALLSCOPE gInstallScope = INSTALLSCOPE::Machine;

STRING gRemoveKey("");
STRING gInstalledDir("");
STRING gRemoveAppName("");
bool gRemoveUserData = false;
