// workerpage: what the copy and removal pages share. A worker page puts a progress bar (0 to
// 100) in place of the page's placeholder, takes the navigation buttons away, runs its worker
// thread while the page loop keeps the wizard alive, and waits for the thread (dispatching
// messages, since the thread still talks to the frame) before it hands back the navigation
// code. The buttons stay disabled until the worker gives them back, so the page loop cannot end
// before the thread's last steps. A page without a window (a wizard that shows nothing) gets no
// bar: its worker is handed a null bar, and what it reports there goes nowhere.
#ifndef NUVEX_SETUP_INSTALL_WORKERPAGE_H
#define NUVEX_SETUP_INSTALL_WORKERPAGE_H

#include <windows.h>

#include <memory>

#include "framework/osys/osys.h"
#include "framework/windows/control.h"

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

class WORKERPAGE {
 public:
  // Makes the progress bar and disables Back, Next and Cancel.
  WORKERPAGE(SETUPDIALOGBOX* frame, DATADIALOG* page);
  WORKERPAGE(const WORKERPAGE&) = delete;
  WORKERPAGE& operator=(const WORKERPAGE&) = delete;

  HWND Bar() const { return bar ? bar->hWnd : nullptr; }

  // Runs worker(record) on a new thread and the page loop; the page's navigation code. When
  // the thread cannot be started, Cancel (and Back when backOnFailure) is given back at once,
  // since nothing else would.
  int Run(THREADFUNCTION worker, void* record, bool backOnFailure);

 private:
  SETUPDIALOGBOX* frame;
  std::unique_ptr<CONTROL> bar;
};

// The worker thread's progress bar. ReportProgress moves it without waiting for the wizard's
// thread (the message joins the queue of messages sent to that thread); ReportLastProgress
// sets the last position and returns once the bar shows it: the positions reported before
// travel the same queue ahead of it, so none of them can move the bar back afterwards.
void ReportProgress(HWND bar, int position);
void ReportLastProgress(HWND bar, int position);

}  // namespace SETUP

#endif
