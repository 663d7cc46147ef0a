// copystep: the copy thread SETUP::ActualCopy. All file, registry and service work of the copy
// step happens here; the wizard is reached only through its controls and messages.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copystep.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>

#include "approot/logit.h"
#include "framework/archive/zipfilesink.h"
#include "framework/files/filename.h"
#include "framework/files/findfile.h"
#include "framework/osys/osys.h"
#include "framework/osys/semaphores.h"
#include "framework/osys/sysport.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/utf8.h"
#include "lang/ids.h"
#include "setup/install/copyfailure.h"
#include "setup/install/copyjournal.h"
#include "setup/install/filetypes.h"
#include "setup/install/installlog.h"
#include "setup/install/uninstallentry.h"
#include "setup/install/unzipper.h"
#include "setup/install/workerpage.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "setup/userquestions.h"
#include "setup/unattended.h"

namespace {

// A file in use waits for the next start of the system (unattended runs only).
bool gRestartNeeded = false;

const char* const kArchives[] = {"setup.fil", "custom.fil"};
const char* const kServiceTitle = "Nuvex Service-Control";

// The progress bar over the bytes of one archive: Before is what earlier members gave, the
// reader's callback adds the bytes of the member being written, and Pool what the workers of
// a parallel extraction have written. The bar is touched only when its position changes, and
// never waited for. Workers tell their bytes on their own threads: Lock keeps the figures and
// the bar's positions in step.
struct BYTEPROGRESS {
  HWND Bar;
  int64_t Total;
  int64_t Before;
  int Shown;
  int64_t Pool;
  CRITSECT Lock;
};

void ShowProgress(BYTEPROGRESS& progress, int64_t done) {
  if (progress.Total <= 0) return;
  int position = (int)(done * 100 / progress.Total);
  if (position > 100) position = 100;
  if (position == progress.Shown) return;
  progress.Shown = position;
  SETUP::ReportProgress(progress.Bar, position);
}

void OnMemberBytes(void* context, uint64_t done, uint64_t size) {
  BYTEPROGRESS& progress = *static_cast<BYTEPROGRESS*>(context);
  CRITSECTLOCK lock(progress.Lock);
  ShowProgress(progress, progress.Before + progress.Pool + (int64_t)done);
}

void OnPoolBytes(void* context, uint64_t done, uint64_t total) {
  BYTEPROGRESS& progress = *static_cast<BYTEPROGRESS*>(context);
  CRITSECTLOCK lock(progress.Lock);
  progress.Pool = (int64_t)done;
  ShowProgress(progress, progress.Before + progress.Pool);
}

// A member done in order adds its size (whether written or left as it was).
void AddDone(BYTEPROGRESS& progress, int64_t size) {
  CRITSECTLOCK lock(progress.Lock);
  progress.Before += size;
  ShowProgress(progress, progress.Before + progress.Pool);
}

// The workers that extract an archive: 0 for the default (below).
int gCopyWorkers = 0;
// The default: one per processor, at most four (under Wine eight are no faster than four, and
// each adds about 1.2 MB to the working set), and only into a destination that is new or
// empty: workers write new files only, so an update, whose files exist, goes faster in order.
const int kDefaultWorkersMost = 4;
// How long the wizard shows the full bar before it enables Next (milliseconds).
const int kFullBarPause = 500;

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

// The outcome of the last copy: set by the copy thread, read after it ended.
bool gCopyFailed = false;
bool gCopyDone = false;

// One run of the copy step: the wizard's windows, the journal of what was changed, the
// extracted-files list and the progress bar.
struct COPYRUN {
  const COPYTHREAD& Record;
  COPYJOURNAL Journal;
  STRING Files;
  bool Fresh;  // the destination was missing or empty
};

// Whether folder holds no file or folder (a missing folder holds none).
bool IsEmptyFolder(const STRING& folder) {
  for (FINDFILE find(FINDFILE::Join(folder, "*")); find.Valid(); find.Next()) {
    if (!(find.Name() == ".") && !(find.Name() == "..")) return false;
  }
  return true;
}

// Tells the user why file could not be written; for a file in use asks whether to try again.
// 1 to try again.
int ReportCopyFailure(COPYFAILURE cause, const STRING& file, const STRING& reason) {
  const STRING text = SETUP::CopyFailureText(cause, file, reason);
  const STRING title = OSYS::GetStringFromResource(IDS_SETUP_TITLE);
  Logit("SETUP::ActualCopy %s failed, cause=%d: %s\n", file.CharPtr(), (int)cause,
        reason.CharPtr());
  if (cause == COPYFAIL_INUSE) return SETUP::AskYesNo(QUESTION_RETRY, nullptr, title, text);
  SETUP::ReportFailure(nullptr, title, text);
  return 0;
}

// The system's text for its last error.
STRING SystemReason(int error) {
  char text[256];
  SYSPORT::ErrorText(error, text, sizeof text);
  return STRING(text);
}

// Creates path's missing folders from the left (after a drive "X:" or a share "\\server\share"
// root), each recorded in the journal. 0 with the system's error kept when one fails.
int MakeFolders(const STRING& path, COPYJOURNAL& journal) {
  STRING folder(path);
  folder.NonNull().Replace("/", "\\");
  int from = 0;
  if (folder.Left(2) == "\\\\") {
    int separators = 0;
    for (from = 2; from < folder.Length() && separators < 2; from++)
      if (folder[from] == '\\') separators++;
  } else if (folder.Length() >= 2 && folder[1] == ':') {
    from = 3;
  }
  for (int i = from; i <= folder.Length(); i++) {
    if (i < folder.Length() && folder[i] != '\\') continue;
    if (i == 0 || folder[i - 1] == '\\') continue;
    const STRING part = folder.Left(i);
    bool created = false;
    if (!SYSPORT::MakeDir(part.CharPtr(), &created)) return 0;
    if (created) journal.RecordFolder(Utf8FromCp1252(part.CharPtr()));
  }
  return 1;
}

// Extracts member index on this thread, asking what the rules ask, until it is done or the
// user gives up; failed: a worker's extraction of it failed already (Failure tells why), so
// that is told first. 1 when the member is done.
int ExtractInOrder(UNZIPPER& unzipper, size_t index, COPYRUN& run, BYTEPROGRESS& progress,
                   bool failed) {
  const STRING member(unzipper.Name(index));
  for (;;) {
    if (!failed) {
      ZIPEXTRACTED done;
      done.Keep = true;
      const int ok =
          unzipper.ExtractAt(index, gDestDir.CharPtr(), OnMemberBytes, &progress, &done);
      run.Journal.Record(done);
      if (ok) return 1;
    }
    failed = false;
    // Nobody can close the program that holds the file: an unattended run has the system
    // replace it when it starts next, and ends with the code that asks for the restart.
    STRING pending;
    if (UNATTENDED::Silent() && unzipper.Failure() == COPYFAIL_INUSE &&
        unzipper.ExtractAtRestart(member.CharPtr(), gDestDir.CharPtr(), &pending)) {
      run.Journal.RecordPendingMove(pending);
      gRestartNeeded = true;
      const STRING target = UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr());
      INSTALLLOG::Line("%s is in use: replaced at the next start of the system",
                       UNZIPPER::Shown(target.CharPtr()).CharPtr());
      return 1;
    }
    const STRING shown = UNZIPPER::Shown(member.CharPtr());
    if (!ReportCopyFailure(unzipper.Failure(), shown, STRING(unzipper.ErrorText()))) {
      Logit("SETUP::ActualCopy aborted at %s%s\n", shown.CharPtr(),
            UNATTENDED::Silent() ? " (unattended)" : "");
      return 0;
    }
  }
}

// What follows a member that is done, in archive order: the member goes into the
// extracted-files list; a "dummy.tmp" member only makes its folder and goes again.
void MemberDone(const STRING& member, COPYRUN& run) {
  if (member.Length() >= 9 && member.Right(9) == "dummy.tmp") {
    const STRING dummy = UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr());
    const int deleted = SYSPORT::RemoveFileUtf8(dummy.CharPtr());
    Logit("SETUP::ActualCopy %s deleted=%d\n", UNZIPPER::Shown(dummy.CharPtr()).CharPtr(),
          deleted);
  } else {
    if (!run.Files.IsEmpty()) run.Files.Append("|");
    run.Files.Append(member);
  }
}

// One archive extracted by workers: what the results taken in order need.
struct POOLRUN {
  UNZIPPER& Unzipper;
  COPYRUN& Run;
  BYTEPROGRESS& Progress;
  size_t Retried;  // the member tried again while no worker writes
  bool Failed;     // the user gave up (has been told)
};

// A member's result in archive order. Whatever it changed goes into the journal, also after a
// stop, so that the rollback finds it. A member left to this thread, and one whose worker
// failed, go the ordered way (a failure is first tried once more while no worker writes: a
// drive filled by another member may have room again).
ZIPNEXT OnMemberResult(void* context, const ZIPMEMBERRESULT& result) {
  POOLRUN& pool = *static_cast<POOLRUN*>(context);
  pool.Run.Journal.Record(*result.done);
  if (result.stopped) return ZIPNEXT_STOP;
  const size_t index = result.index;
  if (result.left || result.result != ZIP_OK) {
    if (!result.left && pool.Retried != index && pool.Unzipper.Failure() != COPYFAIL_DAMAGED) {
      pool.Retried = index;
      return ZIPNEXT_RETRY;
    }
    if (!ExtractInOrder(pool.Unzipper, index, pool.Run, pool.Progress, !result.left)) {
      pool.Failed = true;
      return ZIPNEXT_STOP;
    }
    AddDone(pool.Progress, pool.Unzipper.Size(index));
  }
  MemberDone(STRING(pool.Unzipper.Name(index)), pool.Run);
  return ZIPNEXT_CONTINUE;
}

// Extracts every member of archive index into the destination and appends the names to the
// run's list. 1 when the archive is done (or is "custom.fil" and missing), 0 when it failed
// (the user has been told).
int ExtractArchive(int index, COPYRUN& run) {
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
  if (unzipper.OpenResult() != ZIP_OK) {
    ReportCopyFailure(unzipper.Failure(), STRING(kArchives[index]), STRING(unzipper.ErrorText()));
    return 0;
  }
  const int64_t total = unzipper.Total();
  if (total <= 0) Logit("SETUP::ActualCopy %s holds no data, only folders and empty files\n",
                        archive.CharPtr());
  BYTEPROGRESS progress = {run.Record.Progress, index == 0 ? total : 0, 0, -1, 0, {}};

  AddDone(progress, 0);  // the bar starts at 0

  int workers = gCopyWorkers;
  if (workers <= 0) {
    workers = run.Fresh ? SYSPORT::ProcessorCount() : 1;
    if (workers > kDefaultWorkersMost) workers = kDefaultWorkersMost;
  }
  if (workers > ZIPPARALLEL::MaxWorkers) workers = ZIPPARALLEL::MaxWorkers;
  if (workers > 1 && unzipper.Count() > 1) {
    Logit("SETUP::ActualCopy %s extracted by %d workers\n", archive.CharPtr(), workers);
    POOLRUN pool = {unzipper, run, progress, (size_t)-1, false};
    unzipper.ExtractAll(gDestDir.CharPtr(), workers, OnMemberResult, &pool, OnPoolBytes,
                        &progress);
    return !pool.Failed;
  }
  Logit("SETUP::ActualCopy %s extracted in order%s\n", archive.CharPtr(),
        run.Fresh ? "" : " (an update: the folder holds files)");
  for (size_t i = 0; i < unzipper.Count(); i++) {
    if (!ExtractInOrder(unzipper, i, run, progress, false)) return 0;
    AddDone(progress, unzipper.Size(i));
    MemberDone(STRING(unzipper.Name(i)), run);
  }
  return 1;
}

// Copies one loose file through a checked temporary file that replaces the target only when
// complete (the target's original kept for the journal). COPYFAIL_NONE on success; reason
// receives the system's text otherwise.
COPYFAILURE CopyLooseFile(const FILENAME& source, const FILENAME& target, COPYJOURNAL& journal,
                          STRING& reason) {
  FILE* in = SYSPORT::OpenShared(source.CharPtr(), "rb");
  if (!in) {
    const int error = SYSPORT::LastError();
    reason = SystemReason(error);
    const COPYFAILURE cause = CopyFailureOf(ZIP_ERR_WRITE, error);
    return cause == COPYFAIL_INUSE ? cause : COPYFAIL_MISSING;
  }
  STRING folder(target.CharPtr());
  int slash = folder.Length() - 1;
  while (slash > 0 && folder[slash] != '\\' && folder[slash] != '/') slash--;
  ZIPFILESINK sink;
  sink.KeepReplaced(true);
  int ok = (slash <= 0 || MakeFolders(folder.Left(slash), journal)) &&
           sink.Open(Utf8FromCp1252(target.CharPtr()).CharPtr()) == ZIP_OK;
  char buffer[16 * 1024];
  while (ok) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n > 0 && !sink.Write(buffer, n)) ok = 0;
    if (n < sizeof buffer) break;
  }
  const bool readfailed = std::ferror(in) != 0;
  std::fclose(in);
  if (ok && readfailed) {
    sink.Discard();
    reason = SystemReason(SYSPORT::LastError());
    return COPYFAIL_MISSING;
  }
  if (ok) ok = sink.Finish();
  if (!ok) {
    const int error = SYSPORT::LastError();
    sink.Discard();
    reason = SystemReason(error);
    return target.Length() >= MAX_PATH ? COPYFAIL_PATH : CopyFailureOf(ZIP_ERR_WRITE, error);
  }
  journal.RecordFile(Utf8FromCp1252(target.CharPtr()), sink.Replaced(), STRING(sink.KeptName()));
  target.SetAttributes(FILE_ATTRIBUTE_NORMAL);
  return COPYFAIL_NONE;
}

// The loose files of CopyToDest. 1 when all are copied, 0 when one failed (the user has been
// told).
int CopyLooseFiles(COPYRUN& run) {
  const STRING list = SETUP::GetSetting(SETUPKEY::CopyToDest);
  STRING entry;
  for (TOKENWALK walk(list, "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    FILENAME source(entry);
    FILENAME target(gDestDir, entry);
    for (;;) {
      STRING reason("");
      const COPYFAILURE cause = CopyLooseFile(source, target, run.Journal, reason);
      Logit("SETUP::ActualCopy CopyToDest %s to %s, ok=%d\n", source.CharPtr(), target.CharPtr(),
            cause == COPYFAIL_NONE);
      if (cause == COPYFAIL_NONE) break;
      if (!ReportCopyFailure(cause, entry, reason)) return 0;
    }
  }
  return 1;
}

// Undoes the run and hands the wizard back with Back and Cancel: the user may choose another
// folder or give up.
void FailCopy(COPYRUN& run) {
  const int restored = run.Journal.Rollback();
  Logit("SETUP::ActualCopy failed and rolled back, complete=%d\n", restored);
  gCopyFailed = true;
  SETUP::ReportLastProgress(run.Record.Progress, 0);
  SetStatusText(run.Record.Page, IDS_COPY_ROLLEDBACK);
  EnableButton(run.Record.Frame, IDC_FRAME_BACK);
  EnableButton(run.Record.Frame, IDCANCEL);
}

}  // namespace

namespace SETUP {

bool RestartNeeded() { return gRestartNeeded; }
void SetCopyWorkers(int workers) { gCopyWorkers = workers; }
bool CopyFailed() { return gCopyFailed; }
bool CopyDone() { return gCopyDone; }

unsigned __stdcall ActualCopy(void* argument) {
  OSYS::ThreadInit();
  const COPYTHREAD& record = *static_cast<const COPYTHREAD*>(argument);
  gCopyFailed = false;
  gCopyDone = false;
  gRestartNeeded = false;
  Logit("SETUP::ActualCopy destination=%s, mode=%s\n", gDestDir.CharPtr(), gInstallMode.CharPtr());
  SetStatusText(record.Page, IDS_COPY_BUSY);
  SETUP::CallNewSetupHook(NEWHOOK_COPYSTART, 0, record.Frame, record.Progress, nullptr,
                          gInstallMode.atoi());

  const bool stopped = RunService("/STOP") == 0;
  if (stopped) Logit("SETUP::ActualCopy Application Service was stopped\n");

  StoreEmptyWhenMissing(SETUPKEY::AskOverwrite);
  StoreEmptyWhenMissing(SETUPKEY::ProtectedFiles);
  COPYRUN run = {record, COPYJOURNAL(gDestDir), STRING(""), IsEmptyFolder(gDestDir)};
  int ok = MakeFolders(gDestDir, run.Journal);
  if (!ok) {
    const int error = SYSPORT::LastError();
    ReportCopyFailure(CopyFailureOf(ZIP_ERR_WRITE, error), gDestDir, SystemReason(error));
  }
  for (int index = 0; ok && index < 2; index++) ok = ExtractArchive(index, run);
  if (ok) ok = CopyLooseFiles(run);

  const STRING inikey = GetSetting(SETUPKEY::IniKey);
  int existed = 0;
  HASH before;
  if (ok && !inikey.IsEmpty()) before = UninstallEntry::SaveInstallValues(inikey, existed);
  const STRING classes = ok ? FILETYPES::Register(GetSetting(SETUPKEY::FileTypes), gDestDir)
                            : STRING("");
  if (ok && !inikey.IsEmpty()) {
    // An update into the earlier installation's folder keeps its files that this run did not
    // ship: the removal takes them too.
    int kept = 0;
    const STRING files = UninstallEntry::UpdateFiles(before, existed, gDestDir, run.Files, kept);
    ok = UninstallEntry::WriteInstallValues(gSettings, gDestDir, files, classes);
    Logit("SETUP::ActualCopy uninstall entry written, ok=%d\n", ok);
    if (!ok) {
      UninstallEntry::RestoreInstallValues(inikey, before, existed);
      // File types of a new installation go with it; those of an earlier one stay.
      if (!existed) FILETYPES::Unregister(STRINGARRAY(classes, "|"));
      ReportCopyFailure(COPYFAIL_OTHER, STRING(UninstallEntry::KeyPath) || "\\" || inikey,
                        STRING(""));
    }
  }
  if (!ok) {
    FailCopy(run);
    // The earlier installation is back in place: so is its service.
    if (stopped && RunService("/START") != -1)
      Logit("SETUP::ActualCopy Application Service was restarted\n");
    return 0;
  }
  run.Journal.Commit();
  gCopyDone = true;
  ReportLastProgress(record.Progress, 100);
  SETUP::CallSetupHook(SETUPHOOK_COPYDONE, gDestDir.CharPtr());
  SETUP::CallNewSetupHook(NEWHOOK_COPYENTRYWRITTEN, 0, record.Frame, record.Progress, nullptr, 0);

  if (stopped && RunService("/START") != -1)
    Logit("SETUP::ActualCopy Application Service was restarted\n");

  const int automatic = GetSettingInt(SETUPKEY::NoCopyComplete);
  // The wizard lets the user see the full bar before Next; nobody watches an unattended run.
  if (!UNATTENDED::Silent()) OSYS::Sleep(kFullBarPause);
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
  Logit("SETUP::ActualCopy done, files=%s\n", UNZIPPER::Shown(run.Files.CharPtr()).CharPtr());
  return 0;
}

}  // namespace SETUP
