// installdriver: SETUP::Install, the install wizard that AppMain runs when the command line
// names no command verb and neither the REMOVE nor the ORDER switch. It reads "setup.cfg" from
// the current folder, which AppMain has set.
#ifndef NUVEX_SETUP_INSTALL_INSTALLDRIVER_H
#define NUVEX_SETUP_INSTALL_INSTALLDRIVER_H

#include "framework/strings/strings.h"

namespace SETUP {

// Runs the installation; returns its exit code (setup/exitcodes.h).
int Install();

// The first destination of the scope being installed (gInstallScope): the folder of its
// existing installation, else the one InstallPath names for that scope.
STRING FirstDestination();
// For a per-user installation of a product whose NeedsAdministrator is set: the message (or a
// recorded error in an unattended run) and true; false otherwise.
bool RefusePerUser();
// Gives up this run's claim to be the product's only installer (the elevated copy that takes
// over for all users claims it); nothing outside Install().
void ReleaseSingleInstall();

}  // namespace SETUP

#endif
