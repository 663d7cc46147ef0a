// workerpage: the page shape of the copy and removal steps (see workerpage.h).
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/workerpage.h"

#include <commctrl.h>

#include <initializer_list>

#include "approot/logit.h"
#include "lang/ids.h"
#include "setup/setupdialogbox.h"

namespace SETUP {

WORKERPAGE::WORKERPAGE(SETUPDIALOGBOX* frame, DATADIALOG* page) : frame(frame) {
  // Without a window the constructor stops here, so bar stays empty, Bar() answers null and the
  // frame's buttons keep their state.
  if (!page->hWnd) return;
  bar.reset(new CONTROL(page->hWnd, IDC_PAGE_PROGRESS, PROGRESS_CLASSA, WS_VISIBLE,
                        IDC_PAGE_PROGRESS, "", 0));
  SendMessageA(bar->hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  CONTROL(frame->hWnd, IDCANCEL).SetFocus();
  for (int id : {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL}) CONTROL(frame->hWnd, id).Enable(0);
}

int WORKERPAGE::Run(THREADFUNCTION worker, void* record, bool backOnFailure) {
  HANDLE thread = OSYS::CreateThread(worker, record);
  if (!ASSERTCHECK(thread!=nullptr)) {
    if (backOnFailure) CONTROL(frame->hWnd, IDC_FRAME_BACK).Enable(1);
    CONTROL(frame->hWnd, IDCANCEL).Enable(1);
  }
  int code = frame->RunPage();
  if (thread) {
    // The page loop may end while the worker is still sending messages to the frame; a wait that
    // dispatched none would leave both threads waiting for each other.
    WINDOW::WinWaitForSingleObject(thread, INFINITE);
    OSYS::WaitThread(thread, 0);
  }
  if (frame->hWnd) frame->SetFocus();
  return code;
}

void ReportProgress(HWND bar, int position) {
  // A send from another thread returns at once here, so the worker isn't held up when the wizard's
  // thread is busy.
  if (bar) SendNotifyMessageA(bar, PBM_SETPOS, (WPARAM)position, 0);
}

void ReportLastProgress(HWND bar, int position) {
  // Unlike ReportProgress, this blocks the worker until the wizard's thread has handled the
  // message, so that thread must still be dispatching.
  if (bar) SendMessageA(bar, PBM_SETPOS, (WPARAM)position, 0);
}

}  // namespace SETUP
