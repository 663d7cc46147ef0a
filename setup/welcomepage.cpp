// welcomepage: the welcome page with the installation mode.
#include "setup/welcomepage.h"

#include <windows.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/install/installdriver.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "setup/userquestions.h"
#include "approot/unattended.h"

namespace {

// Presets the installation mode from the product's uninstall entry, lets the user change it on the
// page, and returns the navigation code. WelcomePage reads the settings and the entry, has
// PresetInstallMode compare the versions, and shows whatever WelcomeWarningText leaves of the
// warning before the page loop starts. The mode travels through gInstallMode: it is preset first,
// copied into the text the radio buttons are bound to, and written back after each RunPage. Where
// a scope choice exists, Next may instead start an elevated setup or show the page again.
const char kShowOnly[] = "ShowOnly=";
// Leaves out the terminating zero, giving 9, so it serves both as the prefix length and as the
// position where the rule starts.
constexpr int kShowOnlyLength = sizeof(kShowOnly) - 1;

// Puts the program file's icon with that id into the frame's header; nothing when it is missing.
void ShowHeaderIcon(HWND frame, const STRING& idicon) {
  if (idicon.IsEmpty()) return;
  // An integer resource id has 16 bits, so higher bits are cut off before MAKEINTRESOURCEA.
  const int id = idicon.atoi() & 0xFFFF;
  HICON icon = LoadIconA(gInstance, MAKEINTRESOURCEA(id));
  Logit("SETUP::WelcomePage header icon %d %s\n", id, icon ? "shown" : "not found");
  if (icon) SendDlgItemMessageA(frame, IDC_FRAME_ICON, STM_SETICON, (WPARAM)icon, 0);
}

}  // namespace

namespace SETUP {

WELCOMECHOICE PresetInstallMode(bool installed, const STRING& installedVersion,
                                const STRING& appVersion, INSTALLMODE& mode) {
  WELCOMECHOICE choice = {false, false};
  if (!installed) return choice;
  const int order = stricmp(STRING(installedVersion).NonNull().CharPtr(),
                            STRING(appVersion).NonNull().CharPtr(), true);
  if (order < 0) mode = INSTALLMODE_OLDER;
  if (order == 0) mode = INSTALLMODE_SAME;
  // An older version offers only Update, the same one only Repair, a later one both. With "2.0"
  // installed and "2.1" in the setup, order is negative: mode becomes INSTALLMODE_OLDER and Repair
  // stays false.
  choice.Repair = order >= 0;
  choice.Update = order != 0;
  return choice;
}

STRING WelcomeWarningText(const STRING& value, const STRING& today) {
  STRING warning = STRING(value).NonNull();
  if (warning.Length() < kShowOnlyLength || !(warning.Left(kShowOnlyLength) == kShowOnly))
    return warning;
  const int lineend = warning.Pos("\n");
  // For "ShowOnly=<2024-05-31\nText" lineend is 20, so 11 characters from position 9 give
  // "<2024-05-31". Without a line break the rest of the value is the rule and the warning becomes
  // empty.
  STRING rule = warning.Mid(kShowOnlyLength, lineend < 0 ? -1 : lineend - kShowOnlyLength);
  warning = lineend < 0 ? STRING("") : warning.Mid(lineend + 1);
  // Also removes the carriage return that a CRLF line end leaves on the rule.
  rule.Strip('B', " \t\r");
  const STRING date = rule.Mid(1).Strip('B', " \t");
  // Dates written yyyy-mm-dd sort as text in calendar order, so no date parsing is needed.
  const int order = stricmp(today.CharPtr(), date.CharPtr(), true);
  bool drop = false;
  // On the named day itself order is 0: a "<" rule still shows the warning, a ">" rule does not
  // yet.
  if (rule.Left(1) == "<") drop = order > 0;
  if (rule.Left(1) == ">") drop = order <= 0;
  Logit("SETUP::WelcomeWarningText rule=%s, today=%s, shown=%d\n", rule.CharPtr(),
        today.CharPtr(), drop ? 0 : 1);
  return drop ? STRING("") : warning;
}

int __stdcall WelcomePage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  const STRING warning = GetSetting(SETUPKEY::WelcomeWarning);
  STRING message = GetSetting(SETUPKEY::WelcomeMsg);
  const STRING appversion = GetSetting(SETUPKEY::AppVersion);
  if (!frame->Windowless()) ShowHeaderIcon(frame->hWnd, GetSetting(SETUPKEY::IdIcon));

  UninstallEntry entry(GetSetting(SETUPKEY::IniKey));
  const STRING installedpath = entry.Read(UNINSTALLVALUE::UninstallPath);
  const STRING installedversion = entry.Read(UNINSTALLVALUE::DisplayVersion);
  const bool installed = !installedpath.IsEmpty();
  const WELCOMECHOICE choice = PresetInstallMode(installed, installedversion, appversion,
                                                 gInstallMode);
  Logit("SETUP::WelcomePage installed=%d, version=%s, AppVersion=%s, gInstallMode=%d\n",
        installed ? 1 : 0, installedversion.CharPtr(), appversion.CharPtr(),
        (int)gInstallMode);

  const STRING shown = WelcomeWarningText(warning, OSYS::DateString());
  if (!shown.IsEmpty()) SETUP::Tell(page->hWnd, GetSetting(SETUPKEY::AppName), shown);

  message.Replace("\r", "\n");
  frame->SetDescription(message.GetLine(0, TOKEN_NONULL).CharPtr());
  frame->SetHeading((frame->Heading() || gTitle).CharPtr());

  // The radio buttons stand for the modes' numbers, written to the text they are bound to.
  STRING modechoice = STRING::FromInt(gInstallMode);
  page->AddItem(new DATARADIO(IDC_PAGE_RADIO1, modechoice, INSTALLMODE_NEW));
  page->AddItem(new DATARADIO(IDC_PAGE_RADIO2, modechoice, INSTALLMODE_SAME));
  page->AddItem(new DATARADIO(IDC_PAGE_RADIO3, modechoice, INSTALLMODE_OLDER));
  CONTROL(page->hWnd, IDC_PAGE_RADIO2).Enable(choice.Repair);
  CONTROL(page->hWnd, IDC_PAGE_RADIO3).Enable(choice.Update);

  // Who the product is installed for, when the product lets the user choose: the entry read
  // above is the per-user one, which "for me only" installs.
  const bool scopechoice = SCOPE::Choice();
  ShowWindow(GetDlgItem(page->hWnd, IDC_PAGE_RADIO4), scopechoice ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(page->hWnd, IDC_PAGE_RADIO5), scopechoice ? SW_SHOW : SW_HIDE);
  if (scopechoice) CheckRadioButton(page->hWnd, IDC_PAGE_RADIO4, IDC_PAGE_RADIO5, IDC_PAGE_RADIO4);

  CONTROL(frame->hWnd, IDC_FRAME_NEXT).Enable(TRUE);
  // Repeats only when RefusePerUser returns true after Next; the items added above stay in use, so
  // adding them belongs outside the loop.
  for (;;) {
    const int code = frame->RunPage();
    // Read back whatever the code is, so a choice made before Back or Cancel is kept too.
    gInstallMode = static_cast<INSTALLMODE>(modechoice.atoi());
    if (code != NAV_NEXT || !scopechoice) return code;
    if (IsDlgButtonChecked(page->hWnd, IDC_PAGE_RADIO5) == BST_CHECKED) {
      Logit("SETUP::WelcomePage for all users: setup.exe again, elevated\n");
      ReleaseSingleInstall();
      SCOPE::RestartElevated(frame->hWnd);
      frame->endWithoutQuestion = true;
      return NAV_CANCEL;
    }
    if (!RefusePerUser()) {
      SCOPE::LogLeftOut();
      return code;
    }
  }
}

}  // namespace SETUP
