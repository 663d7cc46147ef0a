// uninstalldriver: SETUP::Uninstall, the removal that AppMain runs for the REMOVE switch with
// the name of an uninstall entry (the entry's "UninstallString" starts the program that way).
#ifndef NUVEX_SETUP_INSTALL_UNINSTALLDRIVER_H
#define NUVEX_SETUP_INSTALL_UNINSTALLDRIVER_H

class STRING;

namespace SETUP {

// Runs the removal; programpath is the path under which this instance was started. Returns 0;
// an unattended removal (/SILENT, /VERYSILENT) returns an exit code (setup/exitcodes.h): 0
// removed, 3010 removed once the system starts next (files in use, and their folder, wait for
// it), 1 no such installation, 2 cancelled, 5 another uninstaller runs.
int Uninstall(const STRING& programpath);

}  // namespace SETUP

#endif
