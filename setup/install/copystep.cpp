// copystep: the copy thread SETUP::ActualCopy. All file, registry and service work of the copy
// step happens here; the wizard is reached only through its controls and messages.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copystep.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/archive/zipfilesink.h"
#include "framework/files/filename.h"
#include "framework/files/findfile.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/osys/semaphores.h"
#include "framework/osys/sysport.h"
#include "framework/strings/pathname.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "lang/ids.h"
#include "setup/install/copyfailure.h"
#include "setup/install/copyjournal.h"
#include "setup/install/filetypes.h"
#include "setup/install/installlog.h"
#include "setup/install/ownedmoves.h"
#include "setup/install/storedjournal.h"
#include "setup/install/uninstallentry.h"
#include "setup/install/unzipper.h"
#include "setup/install/workerpage.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "setup/userquestions.h"
#include "approot/unattended.h"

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
  SetDlgItemTextW(page, IDC_PAGE_TEXT, WIDETEXT(OSYS::GetStringFromResource(stringid)));
}

void EnableButton(HWND frame, int id) { EnableWindow(GetDlgItem(frame, id), TRUE); }

// Runs the product's "service.exe" in the destination with argument and waits for it. Its exit
// code, or -1 when there is no such program or the system has no services.
int RunService(const char* argument) {
  FILENAME program;
  program = gDestDir || "\\service.exe";
  if (!program.Exists() || OSYS::GetOSType() < OSTYPE_NT4) return -1;
  // Services need administrator rights, which a per-user installation does not have.
  if (SCOPE::PerUser()) return -1;
  return StartProgramExitCode(program.CharPtr(), argument, gDestDir.CharPtr(), kServiceTitle);
}

// Stores "" for a list key that has no value, so that every reader sees the same empty list.
void StoreEmptyWhenMissing(const SETTINGKEY& key) {
  if (!SETUP::GetSetting(key).Buffer) gSettings[key.Name] = "";
}

// The outcome of the last copy: set by the copy thread, read after it ended.
bool gCopyFailed = false;
bool gCopyDone = false;

// Whether folder holds no file or folder (a missing folder holds none).
bool IsEmptyFolder(const STRING& folder) {
  for (FINDFILE find(FINDFILE::Join(folder, "*")); find.Valid(); find.Next()) {
    if (!(find.Name() == ".") && !(find.Name() == "..")) return false;
  }
  return true;
}

// One run of the copy step: the wizard's windows, the journal of what was changed (in memory
// for this run's rollback, stored for a run that is killed), the archives, the extracted-files
// list and what the entry step needs.
struct COPYRUN {
  explicit COPYRUN(const COPYTHREAD& record)
      : Record(record),
        Journal(PATHNAME::FromText(gDestDir)),
        Stored(SETUP::GetSetting(SETUPKEY::IniKey), gDestDir),
        Files(""),
        Fresh(IsEmptyFolder(gDestDir)),
        IniKey(SETUP::GetSetting(SETUPKEY::IniKey)) {}
  const COPYTHREAD& Record;
  COPYJOURNAL Journal;
  STOREDJOURNAL Stored;
  STRING Files;
  bool Fresh;  // the destination was missing or empty
  bool Stopped = false;  // the product's service was stopped
  std::unique_ptr<UNZIPPER> Archives[2];  // null: "custom.fil" is not there
  std::vector<int> Numbers[2];  // each member's file number in the stored journal (-1: none)
  std::vector<int> LooseNumbers;  // the same for the loose files, in their order
  int Archive = 0;                // the archive being extracted
  const STRING IniKey;
  HASH Before;       // the entry as it was
  int Existed = 0;   // whether it existed
  STRING Classes;    // the file types registered
  bool Pending = false;  // the system lists moves at its next start below the destination
  NAMESET Paths;  // then the keys (OWNEDMOVES::Key) of the paths it writes
  std::vector<RESTARTMOVES::MOVE> Taken;  // earlier runs' moves at the next start for them
};

// For the fault tests: NUVEXCOPYPAUSE names a point of the copy ("member": after the first
// member in archive order, "loose": after the first loose file, "entry": after the entry is
// written, "commit": after the end is marked) where the copy thread logs that it waits and
// waits for ever, so that the run can be killed there.
void PauseAt(const char* point) {
  const char* asked = std::getenv("NUVEXCOPYPAUSE");
  if (!asked || std::strcmp(asked, point) != 0) return;
  Logit("SETUP::ActualCopy paused at %s (NUVEXCOPYPAUSE)\n", point);
  for (;;) OSYS::Sleep(1000);
}

// Tells the user why file could not be written; for a file in use asks whether to try again.
// 1 to try again.
int ReportCopyFailure(COPYFAILURE cause, const STRING& file, const STRING& reason) {
  const STRING text = SETUP::CopyFailureText(cause, file, reason);
  // Titled as the wizard is ("NuVex Demo Setup").
  STRING title = OSYS::GetStringFromResource(IDS_SETUP_TITLE);
  title.Replace("NuVex", SETUP::GetSetting(SETUPKEY::AppName).CharPtr());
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
    if (created) journal.RecordFolder(PATHNAME::FromText(part));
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
      // A replaced file's original goes where the stored journal said it would.
      done.KeepAs = run.Stored.KeptName(
          run.Numbers[run.Archive][index],
          UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr()).Utf8());
      const int ok =
          unzipper.ExtractAt(index, gDestDir.CharPtr(), OnMemberBytes, &progress, &done);
      run.Journal.Record(done);
      if (ok) return 1;
    }
    failed = false;
    // Nobody can close the program that holds the file: an unattended run has the system
    // replace it when it starts next, and ends with the code that asks for the restart.
    PATHNAME pending;
    if (UNATTENDED::Silent() && unzipper.Failure() == COPYFAIL_INUSE &&
        run.Stored.RecordPendingMove(UNZIPPER::PendingNameOf(
            UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr()).Utf8())) &&
        unzipper.ExtractAtRestart(member.CharPtr(), gDestDir.CharPtr(), &pending)) {
      run.Journal.RecordPendingMove(pending);
      gRestartNeeded = true;
      const PATHNAME target = UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr());
      INSTALLLOG::Line("%s is in use: replaced at the next start of the system",
                       target.Shown().CharPtr());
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
    const PATHNAME dummy = UNZIPPER::TargetOf(member.CharPtr(), gDestDir.CharPtr());
    const int deleted = SYSPORT::RemoveFileUtf8(dummy.CharPtr());
    Logit("SETUP::ActualCopy %s deleted=%d\n", dummy.Shown().CharPtr(), deleted);
  } else {
    if (!run.Files.IsEmpty()) run.Files.Append("|");
    run.Files.Append(member);
  }
  PauseAt("member");
}

// One member's result in archive order, the member taken to its end. What a worker changed
// goes into the journal, so that the rollback finds it. A member a worker wrote is done. One
// whose worker failed is first tried once more while no worker writes (a drive filled by
// another member may have room again); one left to this thread, or failed again, goes the
// ordered way, with the rules' questions and the retry question. A member that is done is
// counted and recorded. 0 when the user gave up (has been told).
int TakeMember(UNZIPPER& unzipper, ZIPMEMBERRESULT result, COPYRUN& run,
               BYTEPROGRESS& progress) {
  run.Journal.Record(*result.done);
  if (!result.left && result.result != ZIP_OK && unzipper.Failure() != COPYFAIL_DAMAGED) {
    unzipper.RetryResult(result);
    run.Journal.Record(*result.done);
  }
  const bool inOrder = result.left || result.result != ZIP_OK;
  if (inOrder && !ExtractInOrder(unzipper, result.index, run, progress, !result.left))
    return 0;
  // The bytes the workers wrote are counted as they are written.
  if (inOrder) AddDone(progress, unzipper.Size(result.index));
  MemberDone(STRING(unzipper.Name(result.index)), run);
  return 1;
}

// Opens "setup.fil" and, when it is there, "custom.fil". 1 when both can be read (the user
// has been told otherwise).
int OpenArchives(COPYRUN& run) {
  for (int index = 0; index < 2; index++) {
    FILENAME archive;
    archive = kArchives[index];
    if (index == 1 && !PROGRAMFILES::Exists(archive.CharPtr())) {
      Logit("SETUP::ActualCopy %s not present\n", archive.CharPtr());
      continue;
    }
    // The lists belong to "setup.fil" only.
    run.Archives[index].reset(
        new UNZIPPER(archive.CharPtr(),
                     index == 0 ? SETUP::GetSetting(SETUPKEY::AskOverwrite) : STRING(),
                     index == 0 ? SETUP::GetSetting(SETUPKEY::ProtectedFiles) : STRING()));
    const UNZIPPER& unzipper = *run.Archives[index];
    if (unzipper.OpenResult() != ZIP_OK) {
      ReportCopyFailure(unzipper.Failure(), STRING(kArchives[index]),
                        STRING(unzipper.ErrorText()));
      return 0;
    }
  }
  return 1;
}

// Extracts every member of archive index into the destination and appends the names to the
// run's list. 1 when the archive is done (or is "custom.fil" and missing), 0 when it failed
// (the user has been told).
int ExtractArchive(int index, COPYRUN& run) {
  if (!run.Archives[index]) return 1;
  UNZIPPER& unzipper = *run.Archives[index];
  run.Archive = index;
  const int64_t total = unzipper.Total();
  if (total <= 0) Logit("SETUP::ActualCopy %s holds no data, only folders and empty files\n",
                        kArchives[index]);
  BYTEPROGRESS progress = {run.Record.Progress, index == 0 ? total : 0, 0, -1, 0, {}};

  AddDone(progress, 0);  // the bar starts at 0

  int workers = gCopyWorkers;
  if (workers <= 0) {
    workers = run.Fresh ? SYSPORT::ProcessorCount() : 1;
    if (workers > kDefaultWorkersMost) workers = kDefaultWorkersMost;
  }
  if (workers > ZIPPARALLEL::MaxWorkers) workers = ZIPPARALLEL::MaxWorkers;
  if (unzipper.Count() <= 1) workers = 1;
  if (workers > 1)
    Logit("SETUP::ActualCopy %s extracted by %d workers\n", kArchives[index], workers);
  else
    Logit("SETUP::ActualCopy %s extracted in order%s\n", kArchives[index],
          run.Fresh ? "" : " (an update: the folder holds files)");
  unzipper.StartAll(gDestDir.CharPtr(), workers, OnPoolBytes, &progress);
  int ok = 1;
  for (ZIPMEMBERRESULT result; unzipper.NextResult(result);) {
    // After the user gave up, the members still being written are only journalled.
    if (result.stopped) {
      run.Journal.Record(*result.done);
    } else if (!TakeMember(unzipper, result, run, progress)) {
      ok = 0;
      unzipper.StopAll();
    }
  }
  return ok;
}

int ExtractArchives(COPYRUN& run) { return ExtractArchive(0, run) && ExtractArchive(1, run); }

// Copies one loose file through a checked temporary file that replaces the target only when
// complete (the target's original kept for the journal). COPYFAIL_NONE on success; reason
// receives the system's text otherwise.
COPYFAILURE CopyLooseFile(const FILENAME& source, const FILENAME& target, const STRING& keepas,
                          COPYJOURNAL& journal, STRING& reason) {
  // One of the installer's own files: beside it, or in the archive appended to it.
  STRING bytes;
  const PROGRAMFILES::READRESULT read = PROGRAMFILES::Read(source.CharPtr(), bytes);
  if (read != PROGRAMFILES::READ_OK) {
    const int error = SYSPORT::LastError();
    reason = read == PROGRAMFILES::READ_REFUSED ? PROGRAMFILES::Problem() : SystemReason(error);
    const COPYFAILURE cause = CopyFailureOf(ZIP_ERR_WRITE, error);
    return cause == COPYFAIL_INUSE && read == PROGRAMFILES::READ_MISSING ? cause : COPYFAIL_MISSING;
  }
  STRING folder(target.CharPtr());
  int slash = folder.Length() - 1;
  while (slash > 0 && folder[slash] != '\\' && folder[slash] != '/') slash--;
  ZIPFILESINK sink;
  sink.KeepReplaced(true);
  sink.KeepAs(keepas.CharPtr());
  int ok = (slash <= 0 || MakeFolders(folder.Left(slash), journal)) &&
           sink.Open(PATHNAME::FromText(target).CharPtr()) == ZIP_OK;
  if (ok && bytes.Length() > 0 && !sink.Write(bytes.Buffer, static_cast<size_t>(bytes.Length())))
    ok = 0;
  if (ok) ok = sink.Finish();
  if (!ok) {
    const int error = SYSPORT::LastError();
    sink.Discard();
    reason = SystemReason(error);
    return target.Length() >= MAX_PATH ? COPYFAIL_PATH : CopyFailureOf(ZIP_ERR_WRITE, error);
  }
  journal.RecordFile(PATHNAME::FromText(target), sink.Replaced(),
                     PATHNAME::FromUtf8(sink.KeptName()));
  target.SetAttributes(FILE_ATTRIBUTE_NORMAL);
  return COPYFAIL_NONE;
}

// Whether a loose file is one of the uninstaller's own (the program, its libraries), which the
// removal takes as such.
bool IsInstallerFile(const STRING& entry) {
  FILENAME name;
  name = entry;
  const STRING part = name.NamePart();
  return WildcardMatch("setup.exe", part.CharPtr()) || WildcardMatch("setup*.dll", part.CharPtr());
}

// The loose files of CopyToDest, each recorded in the extracted-files list for the removal.
// 1 when all are copied, 0 when one failed (the user has been told).
int CopyLooseFiles(COPYRUN& run) {
  const STRING list = SETUP::GetSetting(SETUPKEY::CopyToDest);
  STRING entry;
  size_t number = 0;
  for (TOKENWALK walk(list, "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    FILENAME source(entry);
    FILENAME target(gDestDir, entry);
    const STRING keepas =
        number < run.LooseNumbers.size()
            ? run.Stored.KeptName(run.LooseNumbers[number], PATHNAME::FromText(target).Utf8())
            : STRING("");
    number++;
    for (;;) {
      STRING reason("");
      const COPYFAILURE cause = CopyLooseFile(source, target, keepas, run.Journal, reason);
      Logit("SETUP::ActualCopy CopyToDest %s to %s, ok=%d\n", source.CharPtr(), target.CharPtr(),
            cause == COPYFAIL_NONE);
      if (cause == COPYFAIL_NONE) break;
      if (!ReportCopyFailure(cause, entry, reason)) return 0;
    }
    if (!IsInstallerFile(entry)) {
      STRING item = PATHNAME::FromSetting(entry).Utf8();
      item.Replace("\\", "/");
      if (!run.Files.IsEmpty()) run.Files.Append("|");
      run.Files.Append(item);
    }
    PauseAt("loose");
  }
  return 1;
}

// Whether a file or folder of that UTF-8 path exists.
bool ExistsUtf8(const STRING& path) {
  const WSTRING name(path.CharPtr(), -1, CODEPAGE_UTF8);
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(name.Buffer)) !=
         INVALID_FILE_ATTRIBUTES;
}

STRING ParentOf(const STRING& path) {
  int slash = path.Length() - 1;
  while (slash > 0 && path[slash] != '\\') slash--;
  return slash > 0 ? path.Left(slash) : STRING("");
}


// The keys (ZIPREADER::TargetKey) of every file and folder below folder (UTF-8), named from the
// destination (prefix); a link is listed, never entered. One listing per folder: cheaper
// than asking for every member's file.
void ListExisting(const STRING& folder, const STRING& prefix, NAMESET& keys) {
  for (FINDFILE find(FINDFILE::Join(folder, "*")); find.Valid(); find.Next()) {
    const STRING& name = find.Name();
    if (name == "." || name == "..") continue;
    STRING path(prefix);
    path.Append(name.CharPtr());
    keys.Add(ZIPREADER::TargetKey(path));
    if (find.IsDirectory() && !find.IsLink()) ListExisting(find.Path(), path.Append("/"), keys);
  }
}

// The missing folders of path (UTF-8) from path up, into the stored journal.
void PlanMissingFolders(const STRING& path, COPYRUN& run) {
  for (STRING folder = path; !folder.IsEmpty() && !ExistsUtf8(folder); folder = ParentOf(folder))
    run.Stored.PlanFolder(folder);
}

// The members of one archive: their folders that do not exist yet and their files.
void PlanArchive(int index, const NAMESET& existing, NAMESET& planned, COPYRUN& run) {
  if (!run.Archives[index]) return;
  const UNZIPPER& unzipper = *run.Archives[index];
  run.Numbers[index].assign(unzipper.Count(), -1);
  // Members come folder by folder: the folders of a member in the same folder as the one
  // before are planned already.
  STRING parent("");
  const PATHNAME root = PATHNAME::FromText(gDestDir);
  for (size_t i = 0; i < unzipper.Count(); i++) {
    if (!unzipper.Writable(i)) continue;
    const STRING name(unzipper.Name(i));
    int length = name.Length();
    while (length > 0 && name[length - 1] != '/' && name[length - 1] != '\\') length--;
    const bool same = parent.Length() == length &&
                      std::strncmp(name.CharPtr(), parent.CharPtr(), (size_t)length) == 0;
    if (!same) parent = name.Left(length);
    for (int at = same ? length : 0; at < length; at++) {
      if (name[at] != '/' && name[at] != '\\') continue;
      const STRING folder = name.Left(at);
      const STRING key = ZIPREADER::TargetKey(folder);
      if (!planned.Add(key)) continue;
      const STRING path = UNZIPPER::TargetOf(folder.CharPtr(), gDestDir.CharPtr()).Utf8();
      if (run.Pending) run.Paths.Add(OWNEDMOVES::Key(path));
      if (!existing.Contains(key)) run.Stored.PlanFolder(path);
    }
    if (unzipper.IsFolder(i)) continue;
    // UNZIPPER::TargetOf, the destination's form made once.
    const STRING target = root.Join(PATHNAME::FromUtf8(name.CharPtr())).Utf8();
    if (run.Pending) run.Paths.Add(OWNEDMOVES::Key(target));
    run.Numbers[index][i] = run.Stored.PlanFile(
        target, !existing.IsEmpty() && existing.Contains(ZIPREADER::TargetKey(name)));
  }
}

// The loose files of CopyToDest and their missing folders.
void PlanLooseFiles(COPYRUN& run) {
  STRING entry;
  for (TOKENWALK walk(SETUP::GetSetting(SETUPKEY::CopyToDest), "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    const STRING target = PATHNAME::FromText(FILENAME(gDestDir, entry)).Utf8();
    PlanMissingFolders(ParentOf(target), run);
    if (run.Pending) run.Paths.Add(OWNEDMOVES::Key(target));
    run.LooseNumbers.push_back(run.Stored.PlanFile(target, ExistsUtf8(target)));
  }
}

// Everything the run may change, into the stored journal before the first change: the folders
// and files, the entry as it is, and the file types of a new installation. 1 when it is on
// disk (the user has been told otherwise).
int PlanCopy(COPYRUN& run) {
  NAMESET existing, planned;
  const STRING root = PATHNAME::FromText(gDestDir).Utf8();
  run.Pending = OWNEDMOVES::AnyBelow(root);
  if (!run.Fresh) ListExisting(root, STRING(""), existing);
  PlanMissingFolders(root, run);
  for (int index = 0; index < 2; index++) PlanArchive(index, existing, planned, run);
  PlanLooseFiles(run);
  if (!run.IniKey.IsEmpty())
    run.Before = UninstallEntry::SaveInstallValues(run.IniKey, run.Existed);
  run.Stored.PlanEntry(run.Before, run.Existed);
  if (!run.Existed)
    run.Stored.PlanClasses(FILETYPES::Classes(SETUP::GetSetting(SETUPKEY::FileTypes)));
  // The moves that earlier runs left for these paths would undo this run at the next start.
  run.Paths.Add(OWNEDMOVES::Key(root));
  run.Taken = OWNEDMOVES::For(run.Paths);
  run.Stored.PlanTakenMoves(OWNEDMOVES::Text(run.Taken));
  if (!run.Stored.Begin()) {
    ReportCopyFailure(COPYFAIL_OTHER, STRING(STOREDJOURNAL::KeyPath), STRING(""));
    return 0;
  }
  OWNEDMOVES::Take(run.Taken);
  return 1;
}

// The destination and its missing parents.
int MakeDestination(COPYRUN& run) {
  if (MakeFolders(gDestDir, run.Journal)) return 1;
  const int error = SYSPORT::LastError();
  ReportCopyFailure(CopyFailureOf(ZIP_ERR_WRITE, error), gDestDir, SystemReason(error));
  return 0;
}

int RegisterFileTypes(COPYRUN& run) {
  run.Classes = FILETYPES::Register(SETUP::GetSetting(SETUPKEY::FileTypes), gDestDir);
  return 1;
}

// The uninstall entry with every file of the run. An update into the earlier installation's
// folder keeps its files that this run did not ship: the removal takes them too. 1 when it is
// written; otherwise the entry is put back (the user has been told).
int WriteEntry(COPYRUN& run) {
  if (run.IniKey.IsEmpty()) return 1;
  int kept = 0;
  const STRING files =
      UninstallEntry::UpdateFiles(run.Before, run.Existed, gDestDir, run.Files, kept);
  // With the folders the run created: only those go at the removal.
  NAMESET written;
  run.Journal.WrittenSizes(written);
  const int ok = UninstallEntry::WriteInstallValues(gSettings, gDestDir, files, run.Classes,
                                                    &written) &&
                 UninstallEntry::WriteFolders(run.IniKey, run.Before, run.Existed, gDestDir,
                                              run.Journal.CreatedFolders());
  Logit("SETUP::ActualCopy uninstall entry written, ok=%d\n", ok);
  PauseAt("entry");
  if (ok) return 1;
  UninstallEntry::RestoreInstallValues(run.IniKey, run.Before, run.Existed);
  // File types of a new installation go with it; those of an earlier one stay.
  if (!run.Existed) FILETYPES::Unregister(STRINGARRAY(run.Classes, "|"));
  ReportCopyFailure(COPYFAIL_OTHER, STRING(UninstallEntry::KeyPath) || "\\" || run.IniKey,
                    STRING(""));
  return 0;
}

// Runs the product's service with argument when the copy stopped it.
void RestartService(const COPYRUN& run) {
  if (run.Stopped && RunService("/START") != -1)
    Logit("SETUP::ActualCopy Application Service was restarted\n");
}

// Undoes the run and hands the wizard back with Back and Cancel: the user may choose another
// folder or give up. The earlier installation is back in place: so is its service.
void FailCopy(COPYRUN& run) {
  const int restored = run.Journal.Rollback() & OWNEDMOVES::PutBack(run.Taken);
  Logit("SETUP::ActualCopy failed and rolled back, complete=%d\n", restored);
  // What could not be undone stays in the stored journal for the next run.
  if (restored) run.Stored.Drop();
  gCopyFailed = true;
  SETUP::ReportLastProgress(run.Record.Progress, 0);
  SetStatusText(run.Record.Page, IDS_COPY_ROLLEDBACK);
  EnableButton(run.Record.Frame, IDC_FRAME_BACK);
  EnableButton(run.Record.Frame, IDCANCEL);
  RestartService(run);
}

// The copy is done: the end is marked before the kept originals go, then the journal.
void CommitCopy(COPYRUN& run) {
  run.Stored.MarkComplete();
  PauseAt("commit");
  run.Journal.Commit();
  OWNEDMOVES::DeleteWaitingFiles(run.Taken);
  run.Stored.Drop();
  gCopyDone = true;
}

void StartCopy(COPYRUN& run) {
  Logit("SETUP::ActualCopy destination=%s, mode=%d\n", gDestDir.CharPtr(), (int)gInstallMode);
  SetStatusText(run.Record.Page, IDS_COPY_BUSY);
  SETUP::CallNewSetupHook(NEWHOOK_COPYSTART, 0, run.Record.Frame, run.Record.Progress, nullptr,
                          (intptr_t)gInstallMode);
  run.Stopped = RunService("/STOP") == 0;
  if (run.Stopped) Logit("SETUP::ActualCopy Application Service was stopped\n");
  StoreEmptyWhenMissing(SETUPKEY::AskOverwrite);
  StoreEmptyWhenMissing(SETUPKEY::ProtectedFiles);
}

// The hooks, the service and the wizard's buttons after a completed copy.
void FinishCopy(COPYRUN& run) {
  const COPYTHREAD& record = run.Record;
  SETUP::ReportLastProgress(record.Progress, 100);
  SETUP::CallSetupHook(SETUPHOOK_COPYDONE, gDestDir.CharPtr());
  SETUP::CallNewSetupHook(NEWHOOK_COPYENTRYWRITTEN, 0, record.Frame, record.Progress, nullptr, 0);
  RestartService(run);

  const int automatic = SETUP::GetSettingInt(SETUPKEY::NoCopyComplete);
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
}

}  // namespace

namespace SETUP {

bool RestartNeeded() { return gRestartNeeded; }
void SetCopyWorkers(int workers) { gCopyWorkers = workers; }
bool CopyFailed() { return gCopyFailed; }
bool CopyDone() { return gCopyDone; }

unsigned __stdcall ActualCopy(void* argument) {
  OSYS::ThreadInit();
  gCopyFailed = false;
  gCopyDone = false;
  gRestartNeeded = false;
  COPYRUN run(*static_cast<const COPYTHREAD*>(argument));
  StartCopy(run);
  const int ok = OpenArchives(run) &&
                 PlanCopy(run) &&
                 MakeDestination(run) &&
                 ExtractArchives(run) &&
                 CopyLooseFiles(run) &&
                 RegisterFileTypes(run) &&
                 WriteEntry(run);
  if (!ok) {
    FailCopy(run);
    return 0;
  }
  CommitCopy(run);
  FinishCopy(run);
  return 0;
}

}  // namespace SETUP
