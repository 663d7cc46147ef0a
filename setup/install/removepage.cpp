// removepage: the removal step's page. As on the copy page, the navigation buttons stay
// disabled until the removal thread gives them back, so the page loop cannot end before the
// thread's last steps; the page then waits for the thread, dispatching messages meanwhile.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/removepage.h"

#include "approot/logit.h"
#include "setup/install/removestep.h"
#include "setup/install/workerpage.h"
#include "setup/setupdialogbox.h"

namespace SETUP {

int __stdcall RemovePage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  WORKERPAGE work(frame, page);
  REMOVETHREAD record = {frame->hWnd, page->hWnd, work.Bar()};
  int code = work.Run(ActualRemove, &record, false);
  Logit("SETUP::RemovePage returns %d\n", code);
  return code;
}

}  // namespace SETUP
