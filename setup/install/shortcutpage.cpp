// shortcutpage: SETUP::ShortcutPage. The page's radio buttons and check box are read straight
// from the page window once the page loop ends; the work is PROGRAMGROUP's.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/shortcutpage.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/install/programgroup.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"

namespace {

// A Programs shell folder without its trailing backslashes; empty when it is not recorded.
STRING GroupBase(int type) {
  STRING base = GetSystemPath(type);
  return base.NonNull().Strip('R', "\\");
}

// Runs the ActiveSync application manager on the destination's "pcinstall.ini" and waits for
// it, keeping the wizard's windows alive meanwhile.
void RunActiveSyncManager() {
  const STRING params = "\"" || gDestDir || "\\pcinstall.ini\"";
  const STRING title = OSYS::GetStringFromResource(IDS_SETUP_TITLE);
  int exitcode = 0;
  const int ok = OSYS::StartProgram(gCeAppMgrPath.CharPtr(), params.CharPtr(), nullptr,
                                    title.CharPtr(), STARTPROGRAM_WAIT | STARTPROGRAM_PUMP,
                                    nullptr, &exitcode);
  Logit("SETUP::ShortcutPage ActiveSync manager %s %s, ok=%d, exit=%d\n", gCeAppMgrPath.CharPtr(),
        params.CharPtr(), ok, exitcode);
}

}  // namespace

int __stdcall SETUP::ShortcutPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  if (SETUP::GetSettingInt(SETUPKEY::ActiveSyncInstall) != 0) {
    RunActiveSyncManager();
    return NAV_NEXT;
  }
  PROGRAMGROUP group(gSettings);
  const HWND hwnd = page->hWnd;
  const int offer = group.DesktopOffer();
  const bool reinstall = gInstallMode == INSTALLMODE_SAME;
  const int choice = reinstall ? IDC_PAGE_RADIO3 : IDC_PAGE_RADIO1;
  CheckRadioButton(hwnd, IDC_PAGE_RADIO1, IDC_PAGE_RADIO3, choice);
  SetFocus(GetDlgItem(hwnd, choice));
  ShowWindow(GetDlgItem(hwnd, IDC_PAGE_CHECK), offer != 0 ? SW_SHOW : SW_HIDE);
  CheckDlgButton(hwnd, IDC_PAGE_CHECK, offer > 1 && !reinstall ? BST_CHECKED : BST_UNCHECKED);
  // /NOICONS: no program group, no desktop icon.
  if (UNATTENDED::Run().NoIcons) {
    CheckRadioButton(hwnd, IDC_PAGE_RADIO1, IDC_PAGE_RADIO3, IDC_PAGE_RADIO3);
    CheckDlgButton(hwnd, IDC_PAGE_CHECK, BST_UNCHECKED);
  }

  PROGRAMGROUPCHOICE answer;
  answer.UserBase = GroupBase(SYSPATH_PROGRAMS);
  // A per-user installation has no all-users group (its folder needs administrator rights).
  answer.CommonBase = SCOPE::PerUser() ? STRING("") : GroupBase(SYSPATH_COMMONPROGRAMS);
  if (answer.CommonBase.IsEmpty()) {
    EnableWindow(GetDlgItem(hwnd, IDC_PAGE_RADIO2), FALSE);
    answer.CommonBase = answer.UserBase;
  }
  Logit("SETUP::ShortcutPage offer=%d, user=%s, common=%s\n", offer, answer.UserBase.CharPtr(),
        answer.CommonBase.CharPtr());

  const int code = frame->RunPage();
  if (code != NAV_NEXT) return code;
  answer.MakeGroup = IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO3) != BST_CHECKED;
  answer.AllUsers = IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO1) != BST_CHECKED &&
                    IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO2) == BST_CHECKED;
  answer.DesktopIcon = IsDlgButtonChecked(hwnd, IDC_PAGE_CHECK) == BST_CHECKED;
  group.Make(answer);
  return NAV_NEXT;
}
