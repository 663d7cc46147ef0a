// finishpage: SETUP::FinishPage, the last step (STEPFINISH) of the install wizard: the closing
// text of the settings beside the program's picture. The frame has made Cancel the Finish
// button on this step, so the page ends with 0, which completes the wizard.
#ifndef NUVEX_SETUP_FINISHPAGE_H
#define NUVEX_SETUP_FINISHPAGE_H

#include "setup/setupstep.h"

namespace SETUP {

// The page handler (frame, page) -> navigation code.
int __stdcall FinishPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
