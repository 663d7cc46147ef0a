// removepage: SETUP::RemovePage, the handler of the removal wizard's last step. It puts a
// progress bar in place of the page's placeholder, takes the navigation buttons away, runs the
// removal thread (removestep.h) while the page loop keeps the wizard alive, and waits for the
// thread before it hands back the navigation code.
#ifndef NUVEX_SETUP_INSTALL_REMOVEPAGE_H
#define NUVEX_SETUP_INSTALL_REMOVEPAGE_H

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The removal step's page handler (SETUPPAGEPROC); the page's navigation code.
int __stdcall RemovePage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
