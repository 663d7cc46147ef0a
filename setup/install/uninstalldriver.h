// uninstalldriver: SETUP::Uninstall, the removal that AppMain runs for the REMOVE switch with
// the name of an uninstall entry (the entry's "UninstallString" starts the program that way).
#ifndef NUVEX_SETUP_INSTALL_UNINSTALLDRIVER_H
#define NUVEX_SETUP_INSTALL_UNINSTALLDRIVER_H

class STRING;

namespace SETUP {

// Runs the removal; programpath is the path under which this instance was started. Returns the
// exit code (setup/exitcodes.h), with or without the user: 0 removed, 3010 removed once the
// system starts next (files in use by another program, and their folders, wait for it), 1 no
// such installation, 2 cancelled (or declined at the first question), 5 another installation
// or removal of the product runs. The first instance ends with its relocated copy's code.
int Uninstall(const STRING& programpath);

}  // namespace SETUP

#endif
