// installdriver: SETUP::Install, the install wizard that AppMain runs when the command line
// names no command verb and neither the REMOVE nor the ORDER switch. It reads "setup.cfg" from
// the current folder, which AppMain has set.
#ifndef NUVEX_SETUP_INSTALL_INSTALLDRIVER_H
#define NUVEX_SETUP_INSTALL_INSTALLDRIVER_H

namespace SETUP {

// Runs the installation; returns its exit code (setup/exitcodes.h).
int Install();

}  // namespace SETUP

#endif
