// removestep: the removal itself. SETUP::RemoveInstallation undoes everything the uninstall
// entry records (the product's service, the recorded files, the program group, the desktop
// icons, with the user's consent the installed folder and the data folders, the file types,
// the firewall exceptions, the entry itself and the autostart value), under the rules of
// removalrules.h, and needs no window: a silent removal calls it directly. SETUP::ActualRemove
// is the removal page's thread around it: it shows the end of the removal on the page and
// hands the wizard back its buttons, touching the wizard only through control operations and
// messages while the page loop runs.
#ifndef NUVEX_SETUP_INSTALL_REMOVESTEP_H
#define NUVEX_SETUP_INSTALL_REMOVESTEP_H

#include <windows.h>

#include "framework/strings/strings.h"

class STRINGARRAY;

// What the removal thread is handed: the wizard frame (heading, description, buttons), the
// page (texts IDC_PAGE_TEXT and IDC_PAGE_TEXT2, the list IDC_PAGE_LIST) and its progress bar.
struct REMOVETHREAD {
  HWND Frame;
  HWND Page;
  HWND Progress;
};

namespace SETUP {

// The uninstaller's own files in the installed folder (bare names: the program file and its
// "setup*.dll" libraries), removed with the product by a copy running elsewhere. Empty by
// default: a removal run from the installed folder has them in use. With afterwards, the
// first instance still runs from them: the removal leaves them (and counts them, and the
// folders that hold nothing else, as going) for RemoveOwnFiles once it has ended.
void SetOwnFiles(const STRINGARRAY& names, bool afterwards = false);

// Deletes the own files that SetOwnFiles left for afterwards, then the folders that leaves
// empty, the installed folder too; what cannot go now goes when the system starts next. The
// number of items left so.
int RemoveOwnFiles();

// What RemoveOwnFiles needs to know when another process (the uninstaller's copy) runs it:
// the installed folder, the own files left for afterwards, the folders the installation
// created and what waits for the next start of the system. One "name<TAB>value" a line (a tab
// and a line end are no characters of a file name).
STRING OwnFilesRecord();
// Takes such a record over (the own files then go with RemoveOwnFiles); false when it is
// malformed or names no folder or no own files.
bool TakeOwnFilesRecord(const STRING& record);

// Removes the installation named by gRemoveKey from gInstalledDir, and the user's data when
// gRemoveUserData is set. frame and progress are handed to the hooks (either may be null).
// Every item that could not be removed is added to left as one line ("where (why)") and
// logged. Returns the number of such items.
int RemoveInstallation(HWND frame, HWND progress, STRINGARRAY& left);

// True when the last removal left a file or folder to be deleted when the system starts next.
bool RemovalNeedsRestart();

// True when the last removal left a file or key that could neither be removed nor be left to
// the next start of the system (it is among the items left, and in the log).
bool RemovalLeftUnremoved();

// The removal page's thread (start it with OSYS::CreateThread and a REMOVETHREAD that
// outlives it). Returns 0.
unsigned __stdcall ActualRemove(void* record);

}  // namespace SETUP

#endif
