// installdriver: the install driver. It loads "setup.cfg", checks the prerequisites the
// settings ask for (DAO 3.6, the ActiveSync application manager), hands the steps table and the
// settings to the hooks, decides the first destination, runs the wizard, and afterwards
// deletes the settings' temporary files, shows the closing message and opens the new program
// group.
#include "setup/install/installdriver.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/files/filename.h"
#include "framework/osys/dllinterface.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/strings/pathname.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/utf8.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "framework/osys/widepath.h"
#include "lang/ids.h"
#include "setup/advertpage.h"
#include "setup/destpage.h"
#include "setup/exitcodes.h"
#include "setup/finishpage.h"
#include "setup/hooks/xavhooks.h"
#include "setup/install/archivecheck.h"
#include "setup/install/copypage.h"
#include "setup/install/copystep.h"
#include "setup/install/installlog.h"
#include "setup/install/productlock.h"
#include "setup/install/removalrules.h"
#include "setup/install/shortcutpage.h"
#include "setup/install/storedjournal.h"
#include "setup/install/uninstallentry.h"
#include "setup/installscope.h"
#include "setup/installstate.h"
#include "setup/licencepage.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "setup/userquestions.h"
#include "approot/unattended.h"
#include "setup/welcomepage.h"

namespace {

const char kSharedTools[] = "Software\\Microsoft\\Shared Tools";
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
// How long an installation waits for a removal of the product that is about to end.
constexpr int kRemovalEndWaitMs = 5000;
// An "UninstallPath" longer than this is not taken as the installed folder.
constexpr int kMaxInstalledPath = 512;

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// The install steps: seven pages, zero records for steps a hook inserts, the guard record.
void BuildSteps(SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE]) {
  const SETUPSTEP pages[] = {
      {STEPWELCOME, IDS_WELCOME_TITLE, IDS_WELCOME_DESC, IDD_PAGE_WELCOME, nullptr,
       SETUP::WelcomePage, 0},
      {STEPLICENSE, IDS_LICENCE_TITLE, IDS_LICENCE_DESC, IDD_PAGE_LICENCE, nullptr,
       SETUP::LicencePage, 0},
      {STEPDESTINATION, IDS_DESTINATION_TITLE, IDS_DESTINATION_DESC, IDD_PAGE_DESTINATION,
       nullptr, SETUP::DestinationPage, 0},
      {STEPCOPY, IDS_COPY_TITLE, IDS_COPY_DESC, IDD_PAGE_COPY, nullptr, SETUP::CopyPage, 0},
      {STEPPROGRAMGROUP, IDS_PROGRAMGROUP_TITLE, IDS_PROGRAMGROUP_DESC, IDD_PAGE_PROGRAMGROUP,
       nullptr, SETUP::ShortcutPage, 0},
      {STEPADV, IDS_ADVERT_TITLE, IDS_ADVERT_DESC, IDD_PAGE_ADVERT, nullptr, SETUP::AdvertPage,
       0},
      {STEPFINISH, IDS_FINISH_TITLE, IDS_FINISH_DESC, IDD_PAGE_FINISH, nullptr,
       SETUP::FinishPage, 0},
  };
  for (SETUPSTEP& step : steps) step = SETUPSTEP{};
  int i = 0;
  for (const SETUPSTEP& page : pages) steps[i++] = page;
  steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
}

void StopWithMessage(const STRING& text) {
  Logit("SETUP::Install stopped before the wizard: %s\n", text.CharPtr());
  SETUP::ReportFailure(nullptr, Text(IDS_SETUP_TITLE), text);
}

void StopWithError(int textid) { StopWithMessage(Text(textid)); }

// Lines of setup.cfg that the reader found faulty (textid says how), all in one message: the
// first ten and how many more.
STRING LinesMessage(const STRINGARRAY& lines, int textid) {
  const int kShown = 10;
  // Each listed line begins with blanks: the boxes join a text's lines into paragraphs, but keep
  // the break before an indented line, so every settings line stands on a line of its own.
  STRING list("");
  for (int i = 0; i < lines.NumItems() && i < kShown; i++)
    list.Append("  ").Append(*lines.Get(i)).Append("\n");
  if (lines.NumItems() > kShown) list.AppendFormat("  (+%d)\n", lines.NumItems() - kShown);
  STRING text = Text(textid);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Reason, list);
  Logit("SETUP::Install %d faulty lines of the settings, message %d\n", lines.NumItems(), textid);
  return text;
}

// The same message of lines the reader could still use; the installation goes on.
void ReportLines(const STRINGARRAY& lines, int textid) {
  if (lines.NumItems() == 0) return;
  SETUP::ReportFailure(nullptr, Text(IDS_SETUP_TITLE), LinesMessage(lines, textid));
}

STRING ReadSharedTools(const char* subkey, const char* name) {
  REGISTRY key(HKEY_LOCAL_MACHINE, kSharedTools, subkey, REGISTRY_READ);
  return key.ReadText(name).NonNull();  // a missing value reads as empty
}

bool Loads(const STRING& library) {
  if (library.IsEmpty()) return false;
  DLLINTERFACE dll(library.CharPtr());
  Logit("SETUP::Install DAO library %s %s\n", library.CharPtr(),
        dll.Library ? "loads" : "does not load");
  return dll.Library != nullptr;
}

// DAO 3.6: beside the shared files of the system, or where its registration (or that of
// DAO 3.5, read as 3.6) says.
bool DaoPresent() {
  const STRING shared = ReadSharedTools(nullptr, "SharedFilesDir");
  if (!shared.IsEmpty() && Loads(shared || "DAO\\dao360.dll")) return true;
  STRING path = ReadSharedTools("dao360.dll", "Path");
  if (path.IsEmpty()) {
    path = ReadSharedTools("dao350.dll", "Path");
    if (path.IsEmpty()) path = ReadSharedTools("DAO350", "Path");
    path.Replace("350.dll", "360.dll", false);
  }
  return Loads(path);
}

bool LibrariesPresent() {
  const STRING checks = SETUP::GetSetting(SETUPKEY::CheckDll);
  STRING entry;
  for (TOKENWALK walk(checks, "|");;) {
    if (!walk.Next(entry)) return true;
    entry.Strip('B');
    if (!(entry == "dao360") || OSYS::GetOSType() >= OSTYPE_WIN2003) continue;
    if (!DaoPresent()) return false;
  }
}

// The ActiveSync application manager, when the settings ask for it: its path in gCeAppMgrPath.
bool ActiveSyncPresent() {
  if (!SETUP::GetSettingInt(SETUPKEY::ActiveSyncInstall)) return true;
  REGISTRY key(HKEY_LOCAL_MACHINE, kAppPaths, "CEAppMgr.exe", REGISTRY_READ);
  gCeAppMgrPath = key.ReadText(nullptr).NonNull();
  FILENAME manager;
  manager = gCeAppMgrPath;
  const bool present = !gCeAppMgrPath.IsEmpty() && manager.Exists();
  Logit("SETUP::Install ActiveSync application manager %s %s\n", gCeAppMgrPath.CharPtr(),
        present ? "found" : "missing");
  return present;
}

// The built-in hook family of the main product line: by AppName "XAV" and its version, unless
// an external library gave its own NewSetupHook.
void ChooseProductHook() {
  if (NewSetupHook != SETUP::NewSetupHookDummy) return;
  NEWSETUPHOOKPROC family = SETUP::ProductHookForInstall(SETUP::GetSetting(SETUPKEY::AppName),
                                                         SETUP::GetSetting(SETUPKEY::AppVersion));
  if (!family) return;
  NewSetupHook = family;
  Logit("SETUP::Install product hook family %d for version %s\n",
        SETUP::ProductHookFamily(family), SETUP::GetSetting(SETUPKEY::AppVersion).CharPtr());
}

// This run's product lock, which the elevated copy for all users takes over.
PRODUCTLOCK* gProductLock = nullptr;

}  // namespace

namespace SETUP {

// The first destination: the folder of an existing installation of the scope being installed,
// else InstallPath ("*" and a full path, or a folder below Program Files); for a per-user
// installation InstallPath's folder below the user's own programs folder.
STRING FirstDestination() {
  UninstallEntry entry(SETUP::GetSetting(SETUPKEY::IniKey));
  FILENAME installed;
  installed = entry.Read(UNINSTALLVALUE::UninstallPath);
  if (!installed.IsEmpty() && installed.Length() <= kMaxInstalledPath && installed.IsDirectory())
    return installed;
  const STRING path = SETUP::GetSetting(SETUPKEY::InstallPath);
  if (SCOPE::PerUser()) return SCOPE::UserDestination(path);
  if (path.Left(1) == "*") return path.Mid(1);
  return GetSystemPath(SYSPATH_PROGRAMFILES) || path;
}

void ReleaseSingleInstall() {
  if (gProductLock) gProductLock->Release();
}

bool RefusePerUser() {
  if (!SCOPE::PerUser() || !GetSettingInt(SETUPKEY::NeedsAdministrator)) return false;
  STRING text = Text(IDS_SCOPE_NEEDSADMIN);
  ReplacePlaceholder(text, PLACEHOLDER::Program, GetSetting(SETUPKEY::AppName));
  Logit("SETUP::Install per-user installation refused: NeedsAdministrator\n");
  INSTALLLOG::Line("Not installed: the product needs administrator rights and cannot be "
                   "installed for the current user only");
  ReportFailure(nullptr, Text(IDS_SETUP_TITLE), text);
  return true;
}

}  // namespace SETUP

namespace {

void DeleteTemporaryFiles() {
  const STRING files = SETUP::GetSetting(SETUPKEY::DeleteAfterExtract);
  STRING entry;
  for (TOKENWALK walk(files, "|"); walk.Next(entry);) {
    entry.Strip('B');
    if (entry.IsEmpty()) continue;
    // Only a file of the destination itself, as the removal deletes one: never through a
    // link nor outside the folder.
    const int result = REMOVALRULES::DeleteItem(gDestDir, PATHNAME::FromSetting(entry).Utf8());
    Logit("SETUP::Install DeleteAfterExtract %s\\%s deleted=%d\n", gDestDir.CharPtr(),
          entry.CharPtr(), result == REMOVALRULES::REMOVED_DELETED ? 1 : 0);
  }
}

void OpenProgramGroup() {
  FILENAME group;
  group = gProgramGroupDir;
  if (SETUP::GetSetting(SETUPKEY::AppName) == "XAV" || group.IsEmpty() || !group.IsDirectory())
    return;
  // No working folder: a window that ran inside the group would keep it from being removed.
  HINSTANCE rc = ShellExecuteW(nullptr, L"open", WIDEPATH(group), nullptr, nullptr, SW_SHOWNORMAL);
  Logit("SETUP::Install program group %s opened=%d\n", group.CharPtr(),
        reinterpret_cast<INT_PTR>(rc) > 32 ? 1 : 0);
}

// A step before the wizard either lets the installation go on or ends it with an exit code.
constexpr int kGoOn = -1;

// Every file the installer will read, checked before anything is read from it: the members
// of a one-file installer (its archives looked at as windows, their members checked as they
// are extracted), or the files a signed list names.
int CheckProgramFiles() {
  STRING culprit;
  const char* const archives[] = {"setup.fil", "custom.fil", nullptr};
  const PROGRAMFILES::READRESULT checked = PROGRAMFILES::CheckAll(archives, culprit);
  if (checked == PROGRAMFILES::READ_OK) return kGoOn;
  const bool onefile = PROGRAMFILES::Form() == PROGRAMFILES::ONEFILE;
  STRING text = Text(onefile ? IDS_INSTALLER_DAMAGED : IDS_INSTALLER_FILE_REFUSED);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::File,
                            onefile ? PROGRAMFILES::ProgramFile() : culprit);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Reason, PROGRAMFILES::Problem());
  StopWithMessage(text);
  return SETUPEXIT::CouldNotStart;
}

// "setup.cfg": read, its faulty lines told, its product key checked.
int ReadSettings() {
  if (SETUP::SettingsAreUtf16()) {
    StopWithError(IDS_SETTINGS_UTF16);
    return SETUPEXIT::CouldNotStart;
  }
  if (!SETUP::LoadSettings() || gSettings.Keys().NumItems() == 0) {
    StopWithError(IDS_ERROR_NOSETTINGS);
    return SETUPEXIT::CouldNotStart;
  }
  // UTF-8 (with its mark) is read; a character that the installer's code page lacks would show
  // as "_" in the program list and the Start menu: such a file is refused.
  if (gSettings.Unconvertible().NumItems() > 0) {
    StopWithMessage(LinesMessage(gSettings.Unconvertible(), IDS_SETTINGS_NOT1252));
    return SETUPEXIT::CouldNotStart;
  }
  ReportLines(gSettings.Rejected(), IDS_SETTINGS_BADLINES);
  ReportLines(gSettings.BadEscapes(), IDS_SETTINGS_BADESCAPES);
  if (SETUP::GetSetting(SETUPKEY::IniKey).Length() > SETUP::kMaxIniKeyLength) {
    StopWithError(IDS_SETTINGS_INIKEY);
    return SETUPEXIT::CouldNotStart;
  }
  return kGoOn;
}

// Another installation or removal of the product holds its lock: this one changes nothing.
int RefuseSecondRun(const PRODUCTLOCK& lock) {
  STRING text =
      Text(lock.Holder() == PRODUCTRUN_REMOVAL ? IDS_REMOVAL_RUNNING : IDS_ALREADY_RUNNING);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Program, SETUP::GetSetting(SETUPKEY::AppName));
  StopWithMessage(text);
  return SETUPEXIT::AlreadyRunning;
}

// What the settings ask of the system, and archives that can be installed.
int CheckPrerequisites() {
  if (!LibrariesPresent()) {
    StopWithError(IDS_ERROR_NODAO);
    return SETUPEXIT::PrerequisiteMissing;
  }
  if (!ActiveSyncPresent()) {
    StopWithError(IDS_ERROR_NOACTIVESYNC);
    return SETUPEXIT::PrerequisiteMissing;
  }
  STRING archiveproblem;
  if (!SETUP::CheckArchives(archiveproblem)) {
    StopWithMessage(archiveproblem);
    // A member no folder can hold is a file that cannot be copied.
    return SETUP::ArchiveFacts().Unfit ? SETUPEXIT::CopyFailed : SETUPEXIT::CouldNotStart;
  }
  return kGoOn;
}

// The hooks get the steps and the settings; the title and the first destination are set.
void PrepareWizard(SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE]) {
  ChooseProductHook();
  SETUP::CallSetupHook(SETUPHOOK_INSTALLSTART, nullptr);
  SETUP::CallNewSetupHook(NEWHOOK_INSTALLSTEPS, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(steps));
  SETUP::CallNewSetupHook(NEWHOOK_INSTALLSETTINGS, gLocale, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(&gSettings));
  LocalizeSettings(gSettings, SETUP::LanguageSuffix());

  gTitle = SETUP::GetSetting(SETUPKEY::AppName) || " " || SETUP::GetSetting(SETUPKEY::AppVersion);
}

// Who the installation is for: the settings, the switches, for "ask" without a switch the
// welcome page (which starts as "for me only"); unattended, "ask" is for the current user, or
// for all users when the product needs administrator rights. A refused per-user installation
// ends the run; so does a choice of all users from a program without administrator rights,
// with the exit code of the same command run again, elevated.
int ChooseScope(PRODUCTLOCK& lock) {
  bool scopechosen = false;
  const INSTALLSCOPE switched = SCOPE::FromSwitches(gArgs, scopechosen);
  const SCOPESETTING scopesetting = SCOPE::Setting(gSettings);
  const bool asked = scopesetting == SCOPESETTING::Ask;
  SCOPE::SetChoice(asked && !scopechosen && !UNATTENDED::Silent());
  gInstallScope = asked && !scopechosen && !SCOPE::Choice() &&
                          SETUP::GetSettingInt(SETUPKEY::NeedsAdministrator)
                      ? INSTALLSCOPE::Machine
                      : SCOPE::ForInstall(scopesetting, scopechosen, switched);
  Logit("SETUP::Install scope=%s, chosen by switch=%d, offered=%d\n",
        SCOPE::PerUser() ? "user" : "machine", scopechosen ? 1 : 0, SCOPE::Choice() ? 1 : 0);
  // A per-user run's journal lies in the user's hive: recovered there too.
  if (SCOPE::PerUser()) STOREDJOURNAL::Recover(SETUP::GetSetting(SETUPKEY::IniKey));
  if (SCOPE::Choice()) return kGoOn;
  if (SETUP::RefusePerUser()) return SETUPEXIT::PrerequisiteMissing;
  if (asked && !SCOPE::PerUser() && !SCOPE::Elevated()) {
    lock.Release();
    return SCOPE::RestartElevated(nullptr);
  }
  return kGoOn;
}

// The first destination and the start of the install record.
void StartRecord() {
  if (!gSettings[SETUPKEY::Advertise.Name].Buffer) gSettings[SETUPKEY::Advertise.Name] = "";
  // /DIR decides the destination of an unattended run; the destination page checks it as it
  // checks a typed folder.
  const STRING& chosen = UNATTENDED::Run().Destination;
  gDestDir = chosen.IsEmpty() ? SETUP::FirstDestination() : chosen;
  Logit("SETUP::Install title=%s, gDestDir=%s\n", gTitle.CharPtr(), gDestDir.CharPtr());
  INSTALLLOG::Line("Setup of %s started%s", gTitle.CharPtr(),
                   UNATTENDED::Silent() ? " without the user (silent)" : "");
  if (SCOPE::PerUser() && !SCOPE::Choice()) SCOPE::LogLeftOut();
}

// The wizard in its frame, then the hooks, the settings' temporary files and the frame hidden.
// The wizard's result.
int RunWizard(SETUPDIALOGBOX& frame, SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE]) {
  const STRING appname = SETUP::GetSetting(SETUPKEY::AppName);
  STRING caption = frame.Caption();
  caption.Replace("NuVex", appname.CharPtr());
  frame.SetCaption(caption.CharPtr());
  frame.pfnHook = NewSetupHook;
  frame.done = SETUP::CopyDone;
  frame.doneNote = Text(IDS_CANCEL_AFTER_COPY);
  SETUP::ReplacePlaceholder(frame.doneNote, PLACEHOLDER::Program, appname);
  const int result = frame.RunSteps(steps, STEPFINISH);
  Logit("SETUP::Install wizard result=%d, gInstallMode=%d, gDestDir=%s\n", result,
        (int)gInstallMode, gDestDir.CharPtr());
  // The user chose all users on the welcome page: the elevated copy did the installation.
  if (SCOPE::ElevatedExitCode() >= 0) {
    frame.Show(SW_HIDE);
    return result;
  }
  if (result) SETUP::CallSetupHook(SETUPHOOK_INSTALLDONE, gDestDir.CharPtr());
  SETUP::CallNewSetupHook(NEWHOOK_INSTALLWIZARDDONE, result, nullptr, nullptr, nullptr, 0);
  DeleteTemporaryFiles();
  frame.Show(SW_HIDE);
  return result;
}

// After a finished wizard: the closing message, the program to start, the new group. Over an
// earlier installation the finish page's word is enough and the program group is the one the
// user knows: neither a closing box nor the group's window follows.
void FinishInstallation(int result) {
  if (!result) return;
  const STRING appname = SETUP::GetSetting(SETUPKEY::AppName);
  const bool over = gInstallMode != INSTALLMODE_NEW;
  if (!SETUP::GetSettingInt(SETUPKEY::NoFinalPopup) && !UNATTENDED::Silent() && !over) {
    STRING done = Text(IDS_INSTALL_DONE);
    SETUP::ReplacePlaceholder(done, PLACEHOLDER::Program, appname);
    // Titled as the wizard was ("NuVex Demo Setup").
    STRING title = Text(IDS_SETUP_TITLE);
    title.Replace("NuVex", appname.CharPtr());
    SETUP::Tell(nullptr, title, done);
  }
  SETUP::StartProgramAfterInstall();
  if (!UNATTENDED::Silent() && !over) OpenProgramGroup();
  SETUP::CallNewSetupHook(NEWHOOK_INSTALLFINISHED, result, nullptr, nullptr, nullptr, 0);
}

// The exit code of the wizard's result, logged and in the install record.
int ExitCodeOf(int result) {
  // Cancelled on or after the copy page once the copy was done: the files and the uninstall
  // entry stay, so the product is installed (without what the later pages would have made).
  const bool kept = !result && SETUP::CopyDone();
  const int exitcode =
      result || kept ? (SETUP::RestartNeeded() ? SETUPEXIT::RestartNeeded : SETUPEXIT::Installed)
                     : (SETUP::CopyFailed() || SETUP::DestinationRefused() ? SETUPEXIT::CopyFailed
                                                                           : SETUPEXIT::Cancelled);
  Logit("SETUP::Install exit code %d%s\n", exitcode, kept ? ", cancelled after the copy" : "");
  INSTALLLOG::Line("%s%s in %s, exit code %d",
                   exitcode == SETUPEXIT::Installed       ? "Installed"
                   : exitcode == SETUPEXIT::RestartNeeded ? "Installed, complete after a restart"
                   : exitcode == SETUPEXIT::CopyFailed    ? "Copying failed, not installed"
                                                          : "Cancelled, not installed",
                   kept ? " (the wizard was cancelled after the copy)" : "", gDestDir.CharPtr(),
                   exitcode);
  return exitcode;
}

}  // namespace

namespace SETUP {

int Install() {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  BuildSteps(steps);
  int code = CheckProgramFiles();
  if (code == kGoOn) code = ReadSettings();
  if (code != kGoOn) return code;
  // One installation or removal of a product at a time, held to the end of this run; a
  // removal about to end is waited for a moment.
  const std::unique_ptr<PRODUCTLOCK> lock = PRODUCTLOCK::TakeAfterRemoval(
      GetSetting(SETUPKEY::IniKey), PRODUCTRUN_INSTALL, kRemovalEndWaitMs);
  if (!lock->Held()) return RefuseSecondRun(*lock);
  gProductLock = lock.get();
  struct FORGET {
    ~FORGET() { gProductLock = nullptr; }
  } forget;
  // What a killed earlier run of this product left is undone (or finished) before anything.
  STOREDJOURNAL::Recover(GetSetting(SETUPKEY::IniKey));
  code = CheckPrerequisites();
  if (code != kGoOn) return code;
  PrepareWizard(steps);
  code = ChooseScope(*lock);
  if (code != kGoOn) return code;
  StartRecord();
  SETUPDIALOGBOX frame(Text(IDS_SETUP_TITLE).CharPtr(), Text(IDS_CANCEL_QUESTION).CharPtr(), -1);
  const int result = RunWizard(frame, steps);
  // The user chose all users on the welcome page: this run ends with the elevated one's code.
  if (SCOPE::ElevatedExitCode() >= 0) {
    Logit("SETUP::Install ended by the elevated installation, exit code %d\n",
          SCOPE::ElevatedExitCode());
    return SCOPE::ElevatedExitCode();
  }
  FinishInstallation(result);
  return ExitCodeOf(result);
}

}  // namespace SETUP
