// copypage: SETUP::CopyPage, the handler of the install wizard's copy step. It puts a progress
// bar in place of the page's placeholder, takes the navigation buttons away, runs the copy
// thread (copystep.h) while the page loop keeps the wizard alive, and waits for the thread
// before it hands back the navigation code.
#ifndef NUVEX_SETUP_INSTALL_COPYPAGE_H
#define NUVEX_SETUP_INSTALL_COPYPAGE_H

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The copy step's page handler (SETUPPAGEPROC); the page's navigation code.
int __stdcall CopyPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
