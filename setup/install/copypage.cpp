// copypage: the copy step's page. The navigation buttons stay disabled until the copy thread
// gives them back, so the page loop cannot end before the thread's last steps; the page then
// waits for the thread (dispatching messages, since the thread still talks to the frame).
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copypage.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "lang/ids.h"
#include "setup/install/copystep.h"
#include "setup/setupdialogbox.h"
#include "setup/unattended.h"

namespace SETUP {

int __stdcall CopyPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  CONTROL bar(page->hWnd, IDC_PAGE_PROGRESS, PROGRESS_CLASSA, WS_VISIBLE, IDC_PAGE_PROGRESS, "",
              0);
  SendMessageA(bar.hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  CONTROL(frame->hWnd, IDCANCEL).SetFocus();
  for (int id : {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL}) CONTROL(frame->hWnd, id).Enable(0);

  COPYTHREAD record = {frame->hWnd, bar.hWnd, page->hWnd};
  HANDLE thread = OSYS::CreateThread(ActualCopy, &record);
  if (!ASSERTCHECK(thread!=nullptr)) {
    // Without the thread nothing gives the buttons back: the user may go back or cancel.
    CONTROL(frame->hWnd, IDC_FRAME_BACK).Enable(1);
    CONTROL(frame->hWnd, IDCANCEL).Enable(1);
  }
  int code = frame->RunPage();
  if (thread) {
    WINDOW::WinWaitForSingleObject(thread, INFINITE);
    OSYS::WaitThread(thread, 0);
  }
  frame->SetFocus();
  // Nobody goes back or cancels for an unattended run whose copy failed: it ends here.
  if (UNATTENDED::Silent() && CopyFailed()) code = NAV_CANCEL;
  Logit("SETUP::CopyPage returns %d\n", code);
  return code;
}

}  // namespace SETUP
