// keepdatapage: the keep-or-remove page and its hand-over to the ActiveSync manager.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/keepdatapage.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/userquestions.h"
#include "approot/unattended.h"

namespace {

// Decides whether the user's data goes with the product and leaves the answer in gRemoveUserData.
// The page first compares the installed folder with the manager's path from the registry; on a
// match it runs the manager and shows no question. Otherwise the radio buttons set the answer, and
// "1" has to be confirmed.
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// The unnamed value of the App Paths key holds the program's full path; without it the result is
// empty and the page asks its question.
STRING ManagerPath() {
  REGISTRY key(HKEY_LOCAL_MACHINE, kAppPaths, "CEAppMgr.exe", REGISTRY_READ);
  return key.ReadText(nullptr).NonNull();
}

}  // namespace

namespace SETUP {

// Compares by prefix, then looks at the next character: for a manager in "C:\AS", "C:\AS\Prod" has
// a backslash at index 5 and matches, while "C:\ASX" has an "X" there and does not.
bool UnderActiveSyncManager(const STRING& installed, const STRING& manager) {
  if (STRING(manager).NonNull().IsEmpty() || STRING(installed).NonNull().IsEmpty()) return false;
  FILENAME program;
  program = manager;
  STRING folder = program.DirPart();
  // The length must not count a closing backslash, or the index below would miss the separator.
  folder.Strip('R', "\\");
  FILENAME dir;
  dir = installed;
  // A sibling folder whose name merely begins the same way is not below the manager.
  return dir.Length() >= folder.Length() && dir.Left(folder.Length()) == folder &&
         (dir.Length() == folder.Length() || dir[folder.Length()] == '\\');
}

int __stdcall KeepDataPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  gRemoveUserData = false;
  const STRING manager = ManagerPath();
  if (UnderActiveSyncManager(gInstalledDir, manager)) {
    int exitcode = 0;
    const int ok = OSYS::StartProgram(manager.CharPtr(), nullptr, nullptr,
                                      Text(IDS_UNINSTALL_TITLE).CharPtr(),
                                      STARTPROGRAM_WAIT | STARTPROGRAM_PUMP, nullptr, &exitcode);
    Logit("SETUP::KeepDataPage ActiveSync manager %s, ok=%d, exit=%d\n", manager.CharPtr(), ok,
          exitcode);
    gRemoveUserData = true;
    return NAV_NEXT;
  }
  // Keep (0) and remove (1), written to the text the radio buttons are bound to.
  STRING datachoice("0");
  page->AddItem(new DATARADIO(IDC_PAGE_RADIO1, datachoice, 0));
  page->AddItem(new DATARADIO(IDC_PAGE_RADIO2, datachoice, 1));
  for (;;) {
    const int code = frame->RunPage();
    gRemoveUserData = datachoice.atoi() == 1;
    // An unattended removal keeps the user's data unless /REMOVEUSERDATA asks otherwise.
    if (UNATTENDED::Silent()) {
      gRemoveUserData = UNATTENDED::Run().RemoveUserData;
      Logit("SETUP::KeepDataPage unattended, gRemoveUserData=%d\n", gRemoveUserData ? 1 : 0);
      return code;
    }
    Logit("SETUP::KeepDataPage code=%d, gRemoveUserData=%d\n", code, gRemoveUserData ? 1 : 0);
    if (code == NAV_CANCEL || !gRemoveUserData) return code;
    STRING message = Text(IDS_REMOVEDATA_QUESTION) || Text(IDS_REMOVEDATA_QUESTION2);
    ReplacePlaceholder(message, PLACEHOLDER::Program, gRemoveAppName);
    ReplacePlaceholder(message, PLACEHOLDER::Dir, gInstalledDir);
    // Titled as the removal's other boxes ("NuVex Demo Uninstall").
    STRING title = Text(IDS_UNINSTALL_TITLE);
    title.Replace("NuVex", gRemoveAppName.CharPtr());
    if (SETUP::AskYesNo(QUESTION_REMOVEDATA, frame->hWnd, title, message))
      return code;
  }
}

}  // namespace SETUP
