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
  // The page's choices as data (a page without a window has only these): the group's radio
  // button and the desktop box. /NOICONS: no program group, no desktop icon.
  const bool noicons = UNATTENDED::Run().NoIcons;
  int choice = reinstall || noicons ? IDC_PAGE_RADIO3 : IDC_PAGE_RADIO1;
  bool desktop = offer > 1 && !reinstall && !noicons;
  CheckRadioButton(hwnd, IDC_PAGE_RADIO1, IDC_PAGE_RADIO3, choice);
  if (hwnd) SetFocus(GetDlgItem(hwnd, reinstall ? IDC_PAGE_RADIO3 : IDC_PAGE_RADIO1));
  ShowWindow(GetDlgItem(hwnd, IDC_PAGE_CHECK), offer != 0 ? SW_SHOW : SW_HIDE);
  CheckDlgButton(hwnd, IDC_PAGE_CHECK, desktop ? BST_CHECKED : BST_UNCHECKED);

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
  if (hwnd) {
    choice = IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO3) == BST_CHECKED   ? IDC_PAGE_RADIO3
             : IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO1) == BST_CHECKED ? IDC_PAGE_RADIO1
             : IsDlgButtonChecked(hwnd, IDC_PAGE_RADIO2) == BST_CHECKED ? IDC_PAGE_RADIO2
                                                                          : 0;
    desktop = IsDlgButtonChecked(hwnd, IDC_PAGE_CHECK) == BST_CHECKED;
  }
  answer.MakeGroup = choice != IDC_PAGE_RADIO3;
  answer.AllUsers = choice == IDC_PAGE_RADIO2;
  answer.DesktopIcon = desktop;
  group.Make(answer);
  return NAV_NEXT;
}
