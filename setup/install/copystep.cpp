// copystep: the copy thread SETUP::ActualCopy. All file, registry and service work of the copy
// step happens here; the wizard is reached only through its controls and messages.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copystep.h"

#include <commctrl.h>

#include <cstdint>

#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/strings/tokenwalk.h"
#include "lang/ids.h"
#include "setup/install/filetypes.h"
#include "setup/install/installlog.h"
#include "setup/install/uninstallentry.h"
#include "setup/install/unzipper.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "setup/unattended.h"

namespace {

// A file in use waits for the next start of the system (unattended runs only).
bool gRestartNeeded = false;
// The last copy stopped at a member it could not extract.
bool gCopyFailed = false;


const char* const kArchives[] = {"setup.fil", "custom.fil"};
const char* const kServiceTitle = "Nuvex Service-Control";

// The progress bar over the bytes of one archive: Before is what earlier members gave, the
// reader's callback adds the bytes of the member being written. The bar is touched only when
// its position changes.
struct BYTEPROGRESS {
  HWND Bar;
  int64_t Total;
  int64_t Before;
  int Shown;
};

void ShowProgress(BYTEPROGRESS& progress, int64_t done) {
  if (progress.Total <= 0) return;
  int position = (int)(done * 100 / progress.Total);
  if (position > 100) position = 100;
  if (position == progress.Shown) return;
  progress.Shown = position;
  SendMessageA(progress.Bar, PBM_SETPOS, (WPARAM)position, 0);
}

void OnMemberBytes(void* context, uint64_t done, uint64_t size) {
  BYTEPROGRESS& progress = *static_cast<BYTEPROGRESS*>(context);
  ShowProgress(progress, progress.Before + (int64_t)done);
}

void SetStatusText(HWND page, int stringid) {
  SetDlgItemTextA(page, IDC_PAGE_TEXT, OSYS::GetStringFromResource(stringid).CharPtr());
}

void EnableButton(HWND frame, int id) { EnableWindow(GetDlgItem(frame, id), TRUE); }

// Runs the product's "service.exe" in the destination with argument and waits for it. Its exit
// code, or -1 when there is no such program or the system has no services.
int RunService(const char* argument) {
  FILENAME program;
  program = gDestDir || "\\service.exe";
  if (!program.Exists() || OSYS::GetOSType() < OSTYPE_NT4) return -1;
  return StartProgramExitCode(program.CharPtr(), argument, gDestDir.CharPtr(), kServiceTitle);
}

// Stores "" for a list key that has no value, so that every reader sees the same empty list.
void StoreEmptyWhenMissing(const SETTINGKEY& key) {
  if (!SETUP::GetSetting(key).Buffer) gSettings[key.Name] = "";
}

// Asks whether the extraction of member is tried again. 1 for Yes.
int AskRetry(const STRING& member) {
  STRING text = OSYS::GetStringFromResource(IDS_COPY_RETRY);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::File, member);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Program, SETUP::GetSetting(SETUPKEY::AppName));
  return WINNUVEX::YesNoMsgBox(nullptr, OSYS::GetStringFromResource(IDS_SETUP_TITLE).CharPtr(),
                               text.CharPtr());
}

// Extracts every member of archive index into the destination and appends the names to files.
// 1 when the archive is done (or is "custom.fil" and missing), 0 when the user gave up on a
// member.
int ExtractArchive(int index, const COPYTHREAD& record, STRING& files) {
  FILENAME archive;
  archive = kArchives[index];
  if (index == 1 && !archive.Exists()) {
    Logit("SETUP::ActualCopy %s not present\n", archive.CharPtr());
    return 1;
  }
  // The lists belong to "setup.fil" only.
  UNZIPPER unzipper(archive.CharPtr(),
                    index == 0 ? SETUP::GetSetting(SETUPKEY::AskOverwrite) : STRING(),
                    index == 0 ? SETUP::GetSetting(SETUPKEY::ProtectedFiles) : STRING());
  const int64_t total = unzipper.Total();
  ASSERTCHECKINFO(total>0, "%s", archive.CharPtr());
  BYTEPROGRESS progress = {record.Progress, index == 0 ? total : 0, 0, -1};

  STRING member;
  int64_t size = unzipper.First(member);
  for (size_t i = 0; i < unzipper.Count(); i++, size = unzipper.Next(member)) {
    while (!unzipper.Extract(member.CharPtr(), gDestDir.CharPtr(), OnMemberBytes, &progress)) {
      Logit("SETUP::ActualCopy %s: %s\n", archive.CharPtr(), unzipper.ErrorText());
      // Nobody can close the program that holds the file: an unattended run has the system
      // replace it when it starts next, and ends with the code that asks for the restart.
      if (UNATTENDED::Silent() && unzipper.ExtractAtRestart(member.CharPtr(), gDestDir.CharPtr())) {
        gRestartNeeded = true;
        INSTALLLOG::Line("%s is in use: replaced at the next start of the system",
                         UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr()).CharPtr());
        break;
      }
      if (UNATTENDED::Silent()) {
        INSTALLLOG::Line("Could not copy %s: %s", member.CharPtr(), unzipper.ErrorText());
        Logit("SETUP::ActualCopy aborted at %s (unattended)\n", member.CharPtr());
        return 0;
      }
      if (!AskRetry(member)) {
        Logit("SETUP::ActualCopy aborted at %s\n", member.CharPtr());
        return 0;
      }
    }
    progress.Before += size;
    ShowProgress(progress, progress.Before);
    if (member.Length() >= 9 && member.Right(9) == "dummy.tmp") {
      // Such members only make their folders.
      FILENAME dummy;
      dummy = UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr());
      bool deleted = dummy.Delete();
      Logit("SETUP::ActualCopy %s deleted=%d\n", dummy.CharPtr(), deleted);
    } else {
      if (!files.IsEmpty()) files.Append("|");
      files.Append(member);
    }
  }
  return 1;
}

void CopyLooseFiles() {
  const STRING list = SETUP::GetSetting(SETUPKEY::CopyToDest);
  STRING entry;
  for (TOKENWALK walk(list, "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    FILENAME source(entry);
    FILENAME target(gDestDir, entry);
    if (target.Exists()) target.SetReadOnly(false);
    bool ok = source.CopyTo(target, true);
    if (target.Exists()) target.SetReadOnly(false);
    Logit("SETUP::ActualCopy CopyToDest %s to %s, ok=%d\n", source.CharPtr(), target.CharPtr(),
          ok);
  }
}

}  // namespace

namespace SETUP {

bool RestartNeeded() { return gRestartNeeded; }
bool CopyFailed() { return gCopyFailed; }

unsigned __stdcall ActualCopy(void* argument) {
  OSYS::ThreadInit();
  const COPYTHREAD& record = *static_cast<const COPYTHREAD*>(argument);
  Logit("SETUP::ActualCopy destination=%s, mode=%s\n", gDestDir.CharPtr(), gInstallMode.CharPtr());
  SetStatusText(record.Page, IDS_COPY_BUSY);
  SETUP::CallNewSetupHook(NEWHOOK_COPYSTART, 0, record.Frame, record.Progress, nullptr,
                          gInstallMode.atoi());

  const bool stopped = RunService("/STOP") == 0;
  if (stopped) Logit("SETUP::ActualCopy Application Service was stopped\n");

  StoreEmptyWhenMissing(SETUPKEY::AskOverwrite);
  StoreEmptyWhenMissing(SETUPKEY::ProtectedFiles);
  STRING files("");
  gCopyFailed = false;
  for (int index = 0; index < 2; index++) {
    if (!ExtractArchive(index, record, files)) {
      gCopyFailed = true;
      // Files already extracted stay; the user may go back or cancel.
      EnableButton(record.Frame, IDC_FRAME_BACK);
      EnableButton(record.Frame, IDCANCEL);
      return 0;
    }
  }

  CopyLooseFiles();
  const STRING classes = FILETYPES::Register(GetSetting(SETUPKEY::FileTypes), gDestDir);
  SendMessageA(record.Progress, PBM_SETPOS, 100, 0);
  if (!GetSetting(SETUPKEY::IniKey).IsEmpty()) {
    int ok = UninstallEntry::WriteInstallValues(gSettings, gDestDir, files, classes);
    Logit("SETUP::ActualCopy uninstall entry written, ok=%d\n", ok);
  }
  SETUP::CallSetupHook(SETUPHOOK_COPYDONE, gDestDir.CharPtr());
  SETUP::CallNewSetupHook(NEWHOOK_COPYENTRYWRITTEN, 0, record.Frame, record.Progress, nullptr, 0);

  if (stopped && RunService("/START") != -1)
    Logit("SETUP::ActualCopy Application Service was restarted\n");

  const int automatic = GetSettingInt(SETUPKEY::NoCopyComplete);
  OSYS::Sleep(500);
  EnableButton(record.Frame, IDC_FRAME_NEXT);
  HWND next = GetDlgItem(record.Frame, IDC_FRAME_NEXT);
  if (!automatic) {
    SetStatusText(record.Page, IDS_COPY_DONE);
    SendMessageA(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessageA(record.Frame, WMX_FOCUSCONTROL, IDC_FRAME_NEXT, 0);
  }
  EnableButton(record.Frame, IDCANCEL);
  if (automatic)
    PostMessageA(record.Frame, WM_COMMAND, MAKEWPARAM(IDC_FRAME_NEXT, BN_CLICKED), (LPARAM)next);
  Logit("SETUP::ActualCopy done, files=%s\n", files.CharPtr());
  return 0;
}

}  // namespace SETUP
