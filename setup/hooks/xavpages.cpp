// xavpages: the two wizard pages of the version 5 and 6 families: the subsystems page (which
// preset and subsystems the product starts with) and the data-folder page (where the user's
// data goes), which also writes "admin.ini" and takes the earlier settings over.
#include <windows.h>

#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/strings/tokenwalk.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/hooks/xavfamily.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"

namespace XAVHOOK {

namespace {

// The subsystems list holds at most this many entries.
constexpr int kMaxSubsystems = 64;
// The data-folder field takes at most this many characters.
constexpr int kFolderLength = 64;

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// Looks in gDestDir as it stands at the call, so the destination must be settled before either
// page runs.
bool AdminIniExists() { return FILENAME(gDestDir, "admin.ini").Exists(); }

// What the data-folder page does after Next.
void FinishDataFolder(const FAMILYPAGES& family, HWND owner) {
  FAMILYSTATE& state = *family.State;
  const STRING data = DataFolderFor(family, state.Choice, gDestDir, state.CustomFolder,
                                    state.Language);
  Logit("SETUP::NewSetupHookXAV data folder choice %s: %s\n", state.Choice.CharPtr(),
        data.CharPtr());
  // Choice 5 is the folder the user enters in the text field. It is left out of the uninstall
  // value, which therefore records only the folders of choices 1 to 4.
  if (state.Choice.atoi() != 5) WriteUninstallValue(family.Key, "%XAVFILES%", data);

  // The text in data goes unchanged into the uninstall value and "admin.ini"; this FILENAME of it
  // serves the comparison, the making of the folders and the takeover.
  FILENAME expanded(data);
  FILENAME dest;
  dest = gDestDir;
  const FILENAME script(gDestDir, "Script");
  STRING scriptline;  // null: no script-folder line
  // The script line is set only when the data folder is the destination itself and a "Script"
  // folder is already there; otherwise it stays null.
  if (expanded == dest && script.IsDirectory()) scriptline = script;
  const bool shared = family.SharedInstallLine && state.Choice.atoi() == 4;
  // Once this file exists, both pages skip themselves on a later run into the same destination.
  WriteAdminIni(gDestDir, AdminIniText(data, scriptline, shared, state.Preset, state.Codes));

  MakeDirs(expanded);
  // Settings handed over with the hook call take precedence; without them the key name comes from
  // the global settings.
  const STRING inikey = state.Settings ? SETUP::GetSetting(SETUPKEY::IniKey, *state.Settings)
                                       : SETUP::GetSetting(SETUPKEY::IniKey);
  REGISTRY config(HKEY_CURRENT_USER, "Software\\Nuvex", inikey.CharPtr(), REGISTRY_WRITE);
  if (config.IsOpen()) config.DeleteValue("UserConfigFolder");

  // The order matters: Migrate acts on the answer stored in Import and may set it back to false,
  // for example when the data folder lies inside the previous one. The number below is therefore
  // written last: 1 if the takeover still stands, 2 if it was declined or dropped.
  state.Import = family.AskImport(state, owner, gDestDir);
  family.Migrate(state, expanded);
  WriteNuVexNumber(family.Key, "SetupForceWorkdir", state.Import ? 1 : 2);
}

}  // namespace

int SubsystemsPage(FAMILYSTATE& state, SETUPDIALOGBOX* frame, DATADIALOG* page) {
  if (gInstallMode != INSTALLMODE_NEW || state.EarlierData || AdminIniExists()) {
    Logit("SETUP::NewSetupHookXAV subsystems page skipped\n");
    return NAV_SKIP;
  }
  STRINGARRAY entries(kMaxSubsystems);
  const STRING list = Text(IDS_XAV_SUBSYSTEMS);
  STRING entry;
  for (TOKENWALK walk(list, "|"); entries.NumItems() < kMaxSubsystems && walk.Next(entry);) {
    entry.Strip('B');
    if (!entry.IsEmpty()) entries.Add(entry);
  }
  page->AddItem(new DATALIST(IDC_PAGE_SUBSYSTEMLIST, state.ListValue, &entries));
  for (int i = 1; i <= 5; i++)
    page->AddItem(new DATARADIO(IDC_PAGE_RADIO1 + i - 1, state.Preset, i));
  const int code = frame->RunPage();
  if (code == NAV_NEXT) SubsystemCodes(state.Preset, state.ListValue, state.Codes);
  Logit("SETUP::NewSetupHookXAV subsystems page returns %d, preset=%s, list=%s, codes=%s %s\n",
        code, state.Preset.CharPtr(), state.ListValue.CharPtr(), state.Codes[0].CharPtr(),
        state.Codes[1].CharPtr());
  return code;
}

int DataFolderPage(const FAMILYPAGES& family, SETUPDIALOGBOX* frame, DATADIALOG* page) {
  FAMILYSTATE& state = *family.State;
  if (gInstallMode != INSTALLMODE_NEW || state.EarlierData || AdminIniExists()) {
    if (!AdminIniExists()) {
      WriteAdminIni(gDestDir, DefaultAdminIniText());
      WriteNuVexNumber(family.Key, "SetupForceWorkdir", 1);
    }
    Logit("SETUP::NewSetupHookXAV data-folder page skipped\n");
    return NAV_SKIP;
  }

  HWND dialog = page->hWnd;
  CONTROL first(dialog, IDC_PAGE_RADIO1);
  STRING text = first.GetText();
  text.Replace("$(PATH)", LocalizedFolder(family, state.Language).CharPtr());
  first.SetText(text.CharPtr());
  CONTROL third(dialog, IDC_PAGE_RADIO3);
  const FILENAME userfiles(gDestDir, UserfilesName(state.Language));
  third.SetText((third.GetText() || " (" || userfiles || ")").CharPtr());
  CONTROL(dialog, IDC_PAGE_RADIO4).Enable(gAllUsers);

  STRING browsetitle = Text(IDS_DATAFOLDER_TITLE) || "|*";
  for (int i = 1; i <= 5; i++)
    page->AddItem(new DATARADIO(IDC_PAGE_RADIO1 + i - 1, state.Choice, i));
  page->AddItem(new DATAENTRY(IDC_PAGE_TEXT, state.CustomFolder, kFolderLength));
  page->AddItem(new DATAPUSH(IDC_PAGE_BUTTON, browsetitle, BrowseFolderAction, 0, IDC_PAGE_TEXT));
  page->AddDisableItem(nullptr, IDC_PAGE_TEXT, nullptr, IDC_PAGE_RADIO5, DEPEND_UNCHECKED, "");
  page->AddDisableItem(nullptr, IDC_PAGE_BUTTON, nullptr, IDC_PAGE_RADIO5, DEPEND_UNCHECKED, "");
  // From Windows Vista on the choice of a folder inside the destination is not offered.
  if (OSYS::GetOSType() > OSTYPE_WIN2003)
    page->AddDisableItem(nullptr, IDC_PAGE_RADIO3, nullptr, IDC_PAGE_RADIO3, DEPEND_ALWAYS, "");

  const int code = frame->RunPage();
  Logit("SETUP::NewSetupHookXAV data-folder page returns %d, choice=%s\n", code,
        state.Choice.CharPtr());
  if (code == NAV_NEXT) FinishDataFolder(family, frame->hWnd);
  return code;
}

}  // namespace XAVHOOK
