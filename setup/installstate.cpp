// installstate: the installer state with its initial values, created before the main routine
// runs and living until the process ends.
#include "setup/installstate.h"

STRING gDestDir("");
STRING gInstallMode("0");
STRING gProgramGroupDir("");
STRING gTitle("");
STRING gCeAppMgrPath("");
STRING gAllUsers("0");
INSTALLSCOPE gInstallScope = INSTALLSCOPE::Machine;

STRING gRemoveKey("");
STRING gInstalledDir("");
STRING gRemoveAppName("");
STRING gRemoveUserData("0");
