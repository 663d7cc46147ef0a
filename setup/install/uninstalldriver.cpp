// uninstalldriver: the uninstall driver. The first instance, started from the installed folder
// by the entry's "UninstallString", takes the product's lock, asks whether the product is to
// be removed and hands over to a copy of itself in a new folder under TEMP (relocation.h),
// whose exit code it ends with; the copy runs the removal wizard (feedback, keep or remove the
// user's data, removal), reports its result, deletes the uninstaller's own files once the
// first instance has ended and leaves only itself to be deleted when the system starts next.
// An unattended removal runs in the first instance; its copy only deletes the own files.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/uninstalldriver.h"

#include <windows.h>

#include <memory>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/files/pathidentity.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/hooks/xavhooks.h"
#include "setup/install/feedbackpage.h"
#include "setup/install/installlog.h"
#include "setup/install/keepdatapage.h"
#include "setup/install/productlock.h"
#include "setup/install/relocation.h"
#include "setup/install/removepage.h"
#include "setup/install/removestep.h"
#include "setup/install/storedjournal.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "approot/unattended.h"
#include "setup/userquestions.h"

namespace {

const char kMissingTitle[] = "NuVex Uninstall";
const char kMissingText[] = "Files missing or this software has already been uninstalled!";
const char kLocalTitle[] = "Uninst";
const char kLocalText[] = "Cannot copy to temp directory. Local uninstall.";
// The language libraries and an external hook library beside the program.
const char kLibraryPattern[] = "setup*.dll";
// How long the relocated copy waits for the first instance to end after its report.
constexpr int kFirstInstanceEndMs = 30000;

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// What one run of the uninstaller knows.
struct REMOVALRUN {
  STRING ProgramPath;  // the path under which this instance was started
  STRING Title;        // the wizard's and the boxes' title, with the product's name
  int Silent = 0;      // the unattended level
};

// The removal steps: three pages, zero records, the guard record.
void BuildSteps(SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE]) {
  const SETUPSTEP pages[] = {
      {STEPFEEDBACK, IDS_FEEDBACK_TITLE, IDS_FEEDBACK_DESC, IDD_PAGE_FEEDBACK, nullptr,
       SETUP::FeedbackPage, 0},
      {STEPKEEPDATA, IDS_KEEPDATA_TITLE, IDS_KEEPDATA_DESC, IDD_PAGE_KEEPDATA, nullptr,
       SETUP::KeepDataPage, 0},
      {STEPFINISH, IDS_REMOVE_TITLE, IDS_REMOVE_DESC, IDD_PAGE_REMOVE, nullptr,
       SETUP::RemovePage, 0},
  };
  for (SETUPSTEP& step : steps) step = SETUPSTEP{};
  int i = 0;
  for (const SETUPSTEP& page : pages) steps[i++] = page;
  steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
}

// The removal key, the installed folder and the product's name from the entry; the title.
REMOVALRUN ReadEntry(const STRING& programpath) {
  REMOVALRUN run;
  run.ProgramPath = programpath;
  run.Silent = UNATTENDED::Silent();
  gRemoveKey = GetArgValue("REMOVE", 0);
  gRemoveKey.NonNull();
  // A per-user entry's removal command carries /CURRENTUSER: that entry, and no other.
  bool scopechosen = false;
  gInstallScope = SCOPE::FromSwitches(gArgs, scopechosen);
  Logit("SETUP::Uninstall scope=%s\n", SCOPE::PerUser() ? "user" : "machine");
  gRemoveUserData = false;
  if (!gRemoveKey.IsEmpty()) {
    UninstallEntry entry(gRemoveKey);
    gInstalledDir = entry.Read(UNINSTALLVALUE::UninstallPath);
    gRemoveAppName = entry.Read(UNINSTALLVALUE::AppName);
  }
  gInstalledDir.NonNull();
  if (gRemoveAppName.IsEmpty()) gRemoveAppName = gRemoveKey;
  run.Title = Text(IDS_UNINSTALL_TITLE);
  run.Title.Replace("NuVex", gRemoveAppName.CharPtr());
  Logit("SETUP::Uninstall key=%s, installed=%s, product=%s, program=%s\n", gRemoveKey.CharPtr(),
        gInstalledDir.CharPtr(), gRemoveAppName.CharPtr(), programpath.CharPtr());
  return run;
}

// The product's lock: handed on by the first instance to its relocated copy, else taken here.
std::unique_ptr<PRODUCTLOCK> TakeLock(const RELOCATION::HANDOFF& handoff) {
  if (handoff.Present())
    return std::make_unique<PRODUCTLOCK>(gRemoveKey, PRODUCTRUN_REMOVAL, handoff.Lock());
  return std::make_unique<PRODUCTLOCK>(gRemoveKey, PRODUCTRUN_REMOVAL);
}

// Another installation or removal of the product runs: this one changes nothing.
int RefuseSecondRun(const REMOVALRUN& run, const PRODUCTLOCK& lock) {
  STRING text = Text(lock.Holder() == PRODUCTRUN_REMOVAL ? IDS_REMOVAL_RUNNING
                                                         : IDS_ALREADY_RUNNING);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Program, gRemoveAppName);
  Logit("SETUP::Uninstall another %s of %s is running, nothing done\n",
        lock.Holder() == PRODUCTRUN_INSTALL ? "installation" : "uninstaller",
        gRemoveAppName.CharPtr());
  SETUP::ReportFailure(nullptr, run.Title, text);
  return SETUPEXIT::AlreadyRunning;
}

// An entry without its folder: nothing to remove.
int ReportMissing(const REMOVALRUN& run) {
  Logit("SETUP::Uninstall %s: %s\n", kMissingTitle, kMissingText);
  SETUP::ReportFailure(nullptr, STRING(kMissingTitle), STRING(kMissingText));
  return SETUPEXIT::CouldNotStart;
}

// The user's consent (an unattended removal was asked for by its switch).
bool Confirmed(const REMOVALRUN& run) {
  STRING question = Text(IDS_REMOVE_QUESTION);
  SETUP::ReplacePlaceholder(question, PLACEHOLDER::Program, gRemoveAppName);
  if (SETUP::AskYesNo(QUESTION_REMOVE, nullptr, run.Title, question)) return true;
  Logit("SETUP::Uninstall the user keeps %s\n", gRemoveAppName.CharPtr());
  return false;
}

void ReportLocalRemoval(const REMOVALRUN& run) {
  Logit("SETUP::Uninstall %s: %s\n", kLocalTitle, kLocalText);
  SETUP::Tell(nullptr, STRING(kLocalTitle), STRING(kLocalText));
}

// The uninstaller's own files in the installed folder: the names of the program file and of
// every "setup*.dll" there.
STRINGARRAY OwnFileNames(const STRING& programpath) {
  STRINGARRAY names(16);
  FILENAME program;
  program = programpath;
  names.Add(program.NamePart());
  STRINGARRAY libraries(16);
  OSYS::ListFiles(gInstalledDir.CharPtr(), kLibraryPattern, &libraries, false);
  for (int i = 0; i < libraries.NumItems(); i++) {
    FILENAME library;
    library = *libraries.Get(i);
    names.Add(library.NamePart());
  }
  return names;
}

// The built-in hook family that removes the main product line's versions 5 and 6, by the
// removal key; it replaces an external hook too.
void ChooseProductHook() {
  NEWSETUPHOOKPROC family = SETUP::ProductHookForRemoval(gRemoveKey);
  if (!family) return;
  NewSetupHook = family;
  Logit("SETUP::Uninstall product hook family %d for %s\n", SETUP::ProductHookFamily(family),
        gRemoveKey.CharPtr());
}

// The wizard over the removal steps; its result (0 cancelled).
int RunWizard(const REMOVALRUN& run) {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  BuildSteps(steps);
  ChooseProductHook();
  SETUPDIALOGBOX frame(run.Title.CharPtr(), Text(IDS_REMOVE_CANCEL_QUESTION).CharPtr(), -1);
  frame.SetHeaderIcon(IDI_REMOVALFRAME);
  SETUP::CallNewSetupHook(NEWHOOK_REMOVALSTART, 0, frame.hWnd, nullptr, nullptr,
                   reinterpret_cast<intptr_t>(gRemoveKey.CharPtr()));
  frame.pfnHook = NewSetupHook;
  const int result = frame.RunSteps(steps, STEPFINISH);
  Logit("SETUP::Uninstall wizard result=%d, gRemoveUserData=%d\n", result,
        gRemoveUserData ? 1 : 0);
  SETUP::CallNewSetupHook(NEWHOOK_REMOVALWIZARDDONE, 0, nullptr, nullptr, nullptr, 0);
  return result;
}

// The codes of an installation: 0 removed, 3010 removed once the system starts next, 6
// removed but for items that could go neither now nor then, 2 cancelled.
int ExitCodeOf(int wizardresult) {
  if (!wizardresult) return SETUPEXIT::Cancelled;
  if (SETUP::RemovalLeftUnremoved()) return SETUPEXIT::PartlyRemoved;
  return SETUP::RemovalNeedsRestart() ? SETUPEXIT::RestartNeeded : SETUPEXIT::Installed;
}

// The relocated copy's end: the result goes to the first instance, which ends with it; once
// it has ended, the uninstaller's own files in the installed folder go, and this copy's own
// folder is left to the next start of the system.
void FinishRelocated(RELOCATION::HANDOFF& handoff, int exitcode) {
  handoff.Report(exitcode);
  if (!handoff.WaitForFirst(kFirstInstanceEndMs))
    Logit("SETUP::Uninstall the first instance did not end, its files go when they can\n");
  SETUP::RemoveOwnFiles();
  RELOCATION::LeaveOwnFolder();
}

// The copy of an unattended removal: once the first instance, which removed the product, has
// ended, it takes the removal's record and deletes the uninstaller's own files.
int DeleteOwnFilesAfterwards(RELOCATION::HANDOFF& handoff) {
  handoff.WaitForFirst(INFINITE);
  STRING record;
  if (!handoff.ReadRecord(record) || !SETUP::TakeOwnFilesRecord(record)) {
    Logit("SETUP::Uninstall no record of the removal: the uninstaller's own files stay\n");
    RELOCATION::LeaveOwnFolder();
    return SETUPEXIT::CouldNotStart;
  }
  SETUP::RemoveOwnFiles();
  RELOCATION::LeaveOwnFolder();
  Logit("SETUP::Uninstall the uninstaller's own files are done\n");
  return SETUPEXIT::Installed;
}

int Finish(int exitcode) {
  Logit("SETUP::Uninstall exit code %d\n", exitcode);
  INSTALLLOG::Line("%s, exit code %d",
                   exitcode == SETUPEXIT::Installed         ? "Removed"
                   : exitcode == SETUPEXIT::RestartNeeded   ? "Removed, complete after a restart"
                   : exitcode == SETUPEXIT::PartlyRemoved   ? "Removed, except what is left above"
                   : exitcode == SETUPEXIT::Cancelled       ? "Cancelled"
                   : exitcode == SETUPEXIT::AlreadyRunning  ? "Not removed: another run of the product"
                                                            : "Not removed",
                   exitcode);
  return exitcode;
}

}  // namespace

namespace SETUP {

int Uninstall(const STRING& programpath) {
  REMOVALRUN run = ReadEntry(programpath);
  RELOCATION::HANDOFF handoff;
  const std::unique_ptr<PRODUCTLOCK> lock = TakeLock(handoff);
  if (!lock->Held()) return Finish(RefuseSecondRun(run, *lock));
  // The removal asks about the protected places: they are gathered while it starts.
  PATHIDENTITY::PROTECTEDRUN::Prefetch();
  if (handoff.OwnFilesOnly()) return DeleteOwnFilesAfterwards(handoff);
  // What a killed installation of this product left is undone (or finished) first: the removal
  // then takes what was installed before it.
  if (STOREDJOURNAL::Unfinished(gRemoveKey)) {
    STOREDJOURNAL::Recover(gRemoveKey);
    run = ReadEntry(programpath);
  }
  if (gRemoveKey.IsEmpty() || gInstalledDir.IsEmpty()) return Finish(ReportMissing(run));
  // An unattended removal runs here: only the uninstaller's own files, in use until this
  // instance ends, need a copy elsewhere, which starts while the removal runs.
  std::unique_ptr<RELOCATION::OWNFILESCOPY> ownfilescopy;
  if (!TestArg("FINAL")) {
    if (!Confirmed(run)) return Finish(SETUPEXIT::Cancelled);
    int copyexit = 0;
    if (run.Silent)
      ownfilescopy = std::make_unique<RELOCATION::OWNFILESCOPY>(gInstalledDir, gRemoveKey, *lock);
    else if (RELOCATION::HandOver(gInstalledDir, gRemoveKey, *lock, copyexit))
      return copyexit;
    else
      ReportLocalRemoval(run);
  }
  if (handoff.Present() || ownfilescopy) SetOwnFiles(OwnFileNames(programpath), true);
  INSTALLLOG::Line("Removal of %s (%s) from %s started%s", gRemoveAppName.CharPtr(),
                   gRemoveKey.CharPtr(), gInstalledDir.CharPtr(),
                   run.Silent ? " without the user (silent)" : "");
  const int exitcode = ExitCodeOf(RunWizard(run));
  if (ownfilescopy && !ownfilescopy->Hand(SETUP::OwnFilesRecord())) {
    Logit("SETUP::Uninstall the copy took no record: the uninstaller's own files stay\n");
    if (!ownfilescopy->Started()) ReportLocalRemoval(run);
  }
  if (handoff.Present()) FinishRelocated(handoff, exitcode);
  return Finish(exitcode);
}

}  // namespace SETUP
