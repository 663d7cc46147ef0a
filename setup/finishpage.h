// finishpage: SETUP::FinishPage, the last step (STEPFINISH) of the install wizard: the closing
// text of the settings beside the program's picture. The frame has made Cancel the Finish
// button on this step, so the page ends with 0, which completes the wizard.
//
// With the setting RunAfterInstall the page shows a ticked "Start <AppName>" box; when the user
// leaves it ticked, StartProgramAfterInstall starts that program once the wizard is done.
#ifndef NUVEX_SETUP_FINISHPAGE_H
#define NUVEX_SETUP_FINISHPAGE_H

#include "setup/setupstep.h"

namespace SETUP {

// The page handler (frame, page) -> navigation code.
int __stdcall FinishPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

// Whether the finish page's box was left ticked when the wizard ended (false without
// RunAfterInstall, and before the page ran).
bool RunAfterInstallChosen();
// Starts RunAfterInstall (program and arguments, the program relative to the destination
// gDestDir, which is also its working folder) when RunAfterInstallChosen. 1 when it was
// started, 0 when it was not asked for or could not be started (logged).
int StartProgramAfterInstall();

}  // namespace SETUP

#endif
