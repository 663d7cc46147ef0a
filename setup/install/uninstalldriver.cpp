// uninstalldriver: the uninstall driver. The first instance, started from the installed folder
// by the entry's "UninstallString", asks whether the product is to be removed, copies itself
// and its language libraries into the temporary folder and starts that copy with "-final";
// the copy runs the removal wizard (feedback, keep or remove the user's data, removal) and
// leaves every file it was made of to be deleted when the system starts next.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/uninstalldriver.h"

#include <windows.h>

#include <cstdlib>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/osys/handleowner.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/hooks/xavhooks.h"
#include "setup/install/feedbackpage.h"
#include "setup/install/keepdatapage.h"
#include "setup/install/removepage.h"
#include "setup/install/removestep.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "setup/unattended.h"

namespace {

const char kMutexPrefix[] = "NuVex_Uninstall_";
const char kMissingTitle[] = "NuVex Uninstall";
const char kMissingText[] = "Files missing or this software has already been uninstalled!";
const char kLocalTitle[] = "Uninst";
const char kLocalText[] = "Cannot copy to temp directory. Local uninstall.";
// The language libraries and an external hook library beside the program.
const char kLibraryPattern[] = "setup*.dll";

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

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

// The named mutex that keeps two uninstallers of one product apart.
class REMOVALMUTEX {
 public:
  explicit REMOVALMUTEX(const STRING& product) {
    // A backslash would make the name a namespace path, which the system refuses.
    STRING name = kMutexPrefix || product;
    name.Replace("\\", "_");
    Handle.Reset(CreateMutexA(nullptr, FALSE, name.CharPtr()));
    Existed = Handle && GetLastError() == ERROR_ALREADY_EXISTS;
    Logit("SETUP::Uninstall mutex %s, existed=%d\n", name.CharPtr(), Existed ? 1 : 0);
  }
  void Close() { Handle.Reset(); }
  bool Existed = false;

 private:
  KERNELHANDLE Handle;
};

// A folder name for comparisons: normal form, no trailing backslash.
FILENAME FolderName(const STRING& text) {
  FILENAME folder;
  folder = STRING(text).NonNull().Strip('R', "\\/");
  return folder;
}

// The uninstaller's own files in the installed folder: the names of the program file and of
// every "setup*.dll" there.
void OwnFileNames(const STRING& programpath, STRINGARRAY& names) {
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
}

// Copies the program and its libraries into temp and starts the copy there with "-final".
// 1 when the copy runs; 0 when a copy failed or it could not be started. An unattended removal
// hands its switches on and waits for the copy, whose exit code goes to exitcode.
int Relocate(const STRING& programpath, const FILENAME& temp, REMOVALMUTEX& mutex, int& exitcode) {
  STRINGARRAY files(16);
  OSYS::ListFiles(gInstalledDir.CharPtr(), kLibraryPattern, &files, false);
  if (files.NumItems() < 2) {
    Logit("SETUP::Uninstall only %d libraries in %s, not relocated\n", files.NumItems(),
          gInstalledDir.CharPtr());
    return 0;
  }
  files.Insert(0, programpath);
  for (int i = 0; i < files.NumItems(); i++) {
    FILENAME source;
    source = *files.Get(i);
    const FILENAME target(temp, source.NamePart());
    if (target.Exists()) target.SetReadOnly(false);
    const bool ok = source.CopyTo(target, true);
    Logit("SETUP::Uninstall copied %s to %s, ok=%d\n", source.CharPtr(), target.CharPtr(), ok);
    if (!ok) return 0;
  }
  FILENAME program;
  program = programpath;
  const FILENAME copy(temp, program.NamePart());
  STRING arguments = "-remove \"" || gRemoveKey || "\" -final";
  const UNATTENDED& unattended = UNATTENDED::Run();
  if (unattended.Level)
    arguments.Append(unattended.Level == UNATTENDED_VERYSILENT ? " /VERYSILENT" : " /SILENT");
  if (unattended.Level && unattended.RemoveUserData) arguments.Append(" /REMOVEUSERDATA");
  // The copy takes the mutex itself: this instance must not hold it any more.
  mutex.Close();
  const int started = OSYS::StartProgram(copy.CharPtr(), arguments.CharPtr(), temp.CharPtr(),
                                         nullptr, unattended.Level ? STARTPROGRAM_WAIT : 0,
                                         nullptr, &exitcode);
  Logit("SETUP::Uninstall started %s %s, ok=%d\n", copy.CharPtr(), arguments.CharPtr(), started);
  return started;
}

// The files this relocated copy was made of, deleted when the system starts next.
void ScheduleRelocatedFiles(const FILENAME& temp, const STRINGARRAY& names) {
  for (int i = 0; i < names.NumItems(); i++) {
    const FILENAME file(temp, *names.Get(i));
    if (!file.Exists()) continue;
    const BOOL ok = MoveFileExW(WIDEPATH(file), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    Logit("SETUP::Uninstall %s deleted at the next start of the system, ok=%d\n",
          file.CharPtr(), ok ? 1 : 0);
  }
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

}  // namespace

namespace SETUP {

int Uninstall(const STRING& programpath) {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  BuildSteps(steps);
  gRemoveKey = GetArgValue("REMOVE", 0);
  gRemoveKey.NonNull();
  gRemoveUserData = "0";
  if (!gRemoveKey.IsEmpty()) {
    UninstallEntry entry(gRemoveKey);
    gInstalledDir = entry.Read(UNINSTALLVALUE::UninstallPath);
    gRemoveAppName = entry.Read(UNINSTALLVALUE::AppName);
  }
  gInstalledDir.NonNull();
  if (gRemoveAppName.IsEmpty()) gRemoveAppName = gRemoveKey;
  STRING title = Text(IDS_UNINSTALL_TITLE);
  title.Replace("NuVex", gRemoveAppName.CharPtr());
  Logit("SETUP::Uninstall key=%s, installed=%s, product=%s, program=%s\n", gRemoveKey.CharPtr(),
        gInstalledDir.CharPtr(), gRemoveAppName.CharPtr(), programpath.CharPtr());

  REMOVALMUTEX mutex(gRemoveAppName);
  if (mutex.Existed) {
    Logit("SETUP::Uninstall another uninstaller of %s is running, nothing done\n",
          gRemoveAppName.CharPtr());
    return UNATTENDED::Silent() ? SETUPEXIT::AlreadyRunning : 0;
  }
  const int silent = UNATTENDED::Silent();
  if (gRemoveKey.IsEmpty() || gInstalledDir.IsEmpty()) {
    if (silent) {
      Logit("SETUP::Uninstall %s: %s\n", kMissingTitle, kMissingText);
      return SETUPEXIT::CouldNotStart;
    }
    WINNUVEX::ErrorMsgBox(nullptr, kMissingTitle, kMissingText);
    return 0;
  }
  STRING question = Text(IDS_REMOVE_QUESTION);
  ReplacePlaceholder(question, PLACEHOLDER::Program, gRemoveAppName);
  const FILENAME temp = FolderName(STRING(getenv("TEMP")));

  if (!TestArg("FINAL")) {
    // An unattended removal was asked for by its switch.
    if (!silent && !WINNUVEX::YesNoMsgBox(nullptr, title.CharPtr(), question.CharPtr())) {
      Logit("SETUP::Uninstall the user keeps %s\n", gRemoveAppName.CharPtr());
      return 0;
    }
    int copyexit = 0;
    if (!temp.IsEmpty() && temp.IsDirectory() && Relocate(programpath, temp, mutex, copyexit))
      return silent ? copyexit : 0;
    if (silent)
      Logit("SETUP::Uninstall %s: %s\n", kLocalTitle, kLocalText);
    else
      WINNUVEX::InfoMsgBox(nullptr, kLocalTitle, kLocalText);
  }

  // Run from the temporary folder, the uninstaller's copies in the installed folder are
  // removed with the product; a local run has them in use.
  FILENAME program;
  program = programpath;
  const bool relocated = !temp.IsEmpty() && temp.IsDirectory() &&
                         FolderName(program.DirPart()) == temp &&
                         !(FolderName(gInstalledDir) == temp);
  STRINGARRAY ownfiles(16);
  if (relocated) OwnFileNames(programpath, ownfiles);

  ChooseProductHook();
  SETUPDIALOGBOX frame(title.CharPtr(), Text(IDS_REMOVE_CANCEL_QUESTION).CharPtr(), -1);
  CallNewSetupHook(NEWHOOK_REMOVALSTART, 0, frame.hWnd, nullptr, nullptr,
                   reinterpret_cast<intptr_t>(gRemoveKey.CharPtr()));
  frame.pfnHook = NewSetupHook;
  SetOwnFiles(ownfiles);
  const int result = frame.RunSteps(steps, STEPFINISH);
  Logit("SETUP::Uninstall wizard result=%d, gRemoveUserData=%s\n", result,
        gRemoveUserData.CharPtr());
  CallNewSetupHook(NEWHOOK_REMOVALWIZARDDONE, 0, nullptr, nullptr, nullptr, 0);

  if (relocated) ScheduleRelocatedFiles(temp, ownfiles);
  // The codes of an installation, for an unattended removal: 0 removed, 3010 removed once the
  // system starts next, 2 cancelled.
  if (silent && !result) return SETUPEXIT::Cancelled;
  if (silent) return RemovalNeedsRestart() ? SETUPEXIT::RestartNeeded : SETUPEXIT::Installed;
  return 0;
}

}  // namespace SETUP
