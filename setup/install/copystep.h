// copystep: SETUP::ActualCopy, the worker of the install wizard's copy step. On its own thread
// it stops the product's service, extracts "setup.fil" and then "custom.fil" into the
// destination, copies the loose files of CopyToDest, registers the file types, writes the
// uninstall entry with every extracted member, restarts the service and hands the wizard back
// its buttons. The copy is one transaction: every file and folder it writes is journalled, and
// any failure (told to the user once, with its cause) undoes all of it, the uninstall entry
// included; only a file in use is offered another try. Before the first change the plan of the
// whole copy is stored (storedjournal.h), so that a run killed at any point is undone, or
// finished once its end was marked, by the next run of the installer or the uninstaller. It touches the wizard only through control operations and messages, and every
// navigation button stays disabled until its last steps, so the page waits for it without a
// lock.
#ifndef NUVEX_SETUP_INSTALL_COPYSTEP_H
#define NUVEX_SETUP_INSTALL_COPYSTEP_H

#include <windows.h>

// What the copy thread is handed: the wizard frame (buttons IDC_FRAME_BACK, IDC_FRAME_NEXT,
// IDCANCEL), the page's progress bar (range 0 to 100) and the page (status text IDC_PAGE_TEXT).
struct COPYTHREAD {
  HWND Frame;
  HWND Progress;
  HWND Page;
};

namespace SETUP {

// The copy thread (start it with OSYS::CreateThread and a COPYTHREAD that outlives it).
// Returns 0.
unsigned __stdcall ActualCopy(void* record);

// Whether a file of this installation waits for the next start of the system (an unattended
// run replaces a file in use then).
bool RestartNeeded();
// Whether the last copy failed (and was rolled back); read after the copy thread ended.
bool CopyFailed();
// Whether the last copy completed: the files, the loose files and the uninstall entry stay
// installed from then on, whatever the later pages do.
bool CopyDone();

// How many threads extract the archives: 0 (the default) one per processor, at most four, into
// a destination that is missing or empty, and in order on the copy thread itself on a single
// processor or into a destination that holds files (an update, whose files the workers would
// leave to the ordered path anyway); 1 always in order; more, that many (at most eight). The names
// recorded, the questions and the journal stay in archive order either way.
void SetCopyWorkers(int workers);

}  // namespace SETUP

#endif
