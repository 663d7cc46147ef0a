// removepage: the removal step's page. As on the copy page, the navigation buttons stay
// disabled until the removal thread gives them back, so the page loop cannot end before the
// thread's last steps; the page then waits for the thread, dispatching messages meanwhile.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/removepage.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "lang/ids.h"
#include "setup/install/removestep.h"
#include "setup/setupdialogbox.h"

namespace SETUP {

int __stdcall RemovePage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  CONTROL bar(page->hWnd, IDC_PAGE_PROGRESS, PROGRESS_CLASSA, WS_VISIBLE, IDC_PAGE_PROGRESS, "",
              0);
  SendMessageA(bar.hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  CONTROL(frame->hWnd, IDCANCEL).SetFocus();
  for (int id : {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL}) CONTROL(frame->hWnd, id).Enable(0);

  REMOVETHREAD record = {frame->hWnd, page->hWnd, bar.hWnd};
  HANDLE thread = OSYS::CreateThread(ActualRemove, &record);
  if (!ASSERTCHECK(thread!=nullptr)) {
    // Without the thread nothing gives the buttons back: the user may cancel.
    CONTROL(frame->hWnd, IDCANCEL).Enable(1);
  }
  int code = frame->RunPage();
  if (thread) {
    WINDOW::WinWaitForSingleObject(thread, INFINITE);
    OSYS::WaitThread(thread, 0);
  }
  frame->SetFocus();
  Logit("SETUP::RemovePage returns %d\n", code);
  return code;
}

}  // namespace SETUP
