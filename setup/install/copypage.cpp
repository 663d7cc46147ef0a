// copypage: the copy step's page. The navigation buttons stay disabled until the copy thread
// gives them back, so the page loop cannot end before the thread's last steps; the page then
// waits for the thread (dispatching messages, since the thread still talks to the frame).
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copypage.h"

#include "approot/logit.h"
#include "setup/install/copystep.h"
#include "setup/install/workerpage.h"
#include "setup/setupdialogbox.h"
#include "approot/unattended.h"

namespace SETUP {

int __stdcall CopyPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  WORKERPAGE work(frame, page);
  COPYTHREAD record = {frame->hWnd, work.Bar(), page->hWnd};
  int code = work.Run(ActualCopy, &record, true);
  // Nobody goes back or cancels for an unattended run whose copy failed: it ends here.
  if (UNATTENDED::Silent() && CopyFailed()) code = NAV_CANCEL;
  Logit("SETUP::CopyPage returns %d\n", code);
  return code;
}

}  // namespace SETUP
