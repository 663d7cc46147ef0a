// removestep: the removal and the removal page's thread. Deletions follow removalrules.h;
// what stays is collected as lines for the log and the removal page.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/removestep.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "approot/logit.h"
#include "framework/containers/indexsort.h"
#include "framework/containers/nameset.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/files/pathidentity.h"
#include "framework/firewall/firewall.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/osys/widepath.h"
#include "framework/strings/pathname.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/utf8.h"
#include "lang/ids.h"
#include "setup/install/installlog.h"
#include "setup/install/ownedmoves.h"
#include "setup/install/removalrules.h"
#include "setup/install/uninstallentry.h"
#include "setup/install/workerpage.h"
#include "setup/installscope.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setuphook.h"
#include "approot/unattended.h"

namespace {

const char* const kServiceTitle = "Nuvex Service-Control";
const char kNuVexVendor[] = "NuVex";
const char kTalvoVendor[] = "Talvo";
const char kTalvoKeyPrefix[] = "PostWarden";
const char kRegistryVendorKey[] = "Software\\Nuvex";
const char kApplicationDataDir[] = "ApplicationDataDir";
const char kClassesRoot[] = "HKEY_CLASSES_ROOT";
const char kCurrentUser[] = "HKEY_CURRENT_USER";
const char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
// The names of OwnFilesRecord's lines.
const char kRecordFolder[] = "folder";
const char kRecordOwnFile[] = "own";
const char kRecordCreatedListed[] = "listed";
const char kRecordCreated[] = "created";
const char kRecordScheduled[] = "scheduled";
// The wizard's bar after the removal: steps of 5 %, 50 ms each.
const int kBarStep = 5;
const int kBarStepPause = 50;

STRINGARRAY gOwnFiles(16);
// The own files stay until the first instance has ended (RemoveOwnFiles).
bool gOwnFilesAfterwards = false;
// What this removal left to be deleted when the system starts next, in the order it was handed
// to the system; exact names in UTF-8.
STRINGARRAY gScheduled(16);
// How many items of the last removal stay because they could not be removed, now or at the
// next start (a file in use that cannot be scheduled, a key the registry refused).
int gUnremoved = 0;

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// Why a file in use stays: a per-user removal cannot leave it to the system's next start
// (REMOVALRULES::DeleteAtRestart), which needs administrator rights.
int InUse() { return SCOPE::PerUser() ? IDS_LEFT_NEEDSADMIN : IDS_LEFT_FILE; }

// One line of what stays: where, and why in the user's language.
void Left(STRINGARRAY& left, const STRING& where, int reason, const STRING& detail = STRING("")) {
  const STRING line =
      where || " (" || Text(reason) || (detail.IsEmpty() ? STRING("") : ": " || detail) || ")";
  Logit("SETUP::ActualRemove left %s\n", line.CharPtr());
  INSTALLLOG::Line("Left %s", line.CharPtr());
  left.Add(line);
  if (reason == IDS_LEFT_FILE || reason == IDS_LEFT_NEEDSADMIN || reason == IDS_LEFT_KEY)
    gUnremoved++;
}

// Deletes one recorded file inside folder through remover (made for folder) or, without it, on
// its own (folder a shell folder of the system, which may itself be a link); item is the
// file's exact name in UTF-8. A file that cannot go now (in use) goes when the system starts
// next; either way it is noted.
void DeleteRecorded(const STRING& folder, const STRING& item, STRINGARRAY& left,
                    bool shellfolder = false, REMOVALRULES::ITEMREMOVER* remover = nullptr) {
  const int outcome = remover ? remover->Delete(item)
                              : REMOVALRULES::DeleteItem(folder, item, shellfolder);
  const STRING path = REMOVALRULES::ItemPath(folder, item);
  if (outcome == REMOVALRULES::REMOVED_DELETED)
    INSTALLLOG::Line("Removed file %s", ShownFromUtf8(path.CharPtr()).CharPtr());
  if (outcome != REMOVALRULES::REMOVED_FAILED) return;
  const int scheduled = REMOVALRULES::DeleteAtRestart(PATHNAME::FromUtf8(path));
  const STRING shown = ShownFromUtf8(path.CharPtr());
  if (scheduled) gScheduled.Add(path);
  Left(left, shown, scheduled ? IDS_LEFT_RESTART : InUse());
}

// The same for a name in code page 1252 (shortcuts, the installer's own files).
void DeleteNamed(const STRING& folder, const STRING& name, STRINGARRAY& left,
                 bool shellfolder = false, REMOVALRULES::ITEMREMOVER* remover = nullptr) {
  DeleteRecorded(folder, PATHNAME::FromText(name).Utf8(), left, shellfolder, remover);
}

// The folders the installation created, as its entry lists them (relative, "/" between
// folders, "." for the installed folder), kept from the removal for the uninstaller's own
// files that go afterwards; gCreatedListed false for an entry of an earlier version.
STRINGARRAY gCreated(16);
bool gCreatedListed = false;
const STRINGARRAY* Created() { return gCreatedListed ? &gCreated : nullptr; }

// Whether a folder below or at the installed folder may be handed to the system for deletion
// at its next start: a folder of its own (no link) that the installation created.
bool MayGoAtRestart(const FILENAME& folder) {
  const WIDEPATH wide(folder.CharPtr());
  if (!wide.Text() || PATHIDENTITY::Inspect(wide.Text()).Kind != PATHIDENTITY::ENTRY_FOLDER)
    return false;
  if (!gCreatedListed) return true;
  const WIDEPATH root(gInstalledDir.CharPtr());
  if (!root.Text()) return false;
  const std::wstring resolved = PATHIDENTITY::Resolve(wide.Text());
  const std::wstring base = PATHIDENTITY::Resolve(root.Text());
  for (int i = 0; i < gCreated.NumItems(); i++) {
    STRING item = *gCreated.Get(i);
    item.NonNull().Replace("/", "\\");
    const std::wstring made = item == "." ? base
                                          : PATHIDENTITY::Resolve(
                                                base + L"\\" + PATHIDENTITY::FromUtf8(item.CharPtr()));
    if (PATHIDENTITY::Same(made, resolved)) return true;
  }
  return false;
}

bool IsScheduled(const STRING& path) {
  FILENAME name;
  name = Utf8FromPathText(path.Buffer);
  for (int i = 0; i < gScheduled.NumItems(); i++) {
    FILENAME scheduled;
    scheduled = *gScheduled.Get(i);
    if (scheduled == name) return true;
  }
  return false;
}

// One of the uninstaller's own files that go once the first instance has ended.
bool IsOwnFileLeftForAfterwards(const STRING& path) {
  if (!gOwnFilesAfterwards) return false;
  FILENAME name;
  name = path;
  for (int i = 0; i < gOwnFiles.NumItems(); i++)
    if (FILENAME(gInstalledDir, *gOwnFiles.Get(i)) == name) return true;
  return false;
}

// What is still in folder (sub-folders included): 1 when all of it waits for the next start
// (also for an empty folder), 0 when the uninstaller's own files that go afterwards are among
// it and nothing else but what waits, -1 when anything else is there.
int WhatRemains(const FILENAME& folder) {
  STRINGARRAY entries(16);
  OSYS::ListFiles(folder.CharPtr(), "*", &entries, true);
  int remains = 1;
  for (int i = 0; i < entries.NumItems(); i++) {
    if (IsScheduled(*entries.Get(i))) continue;
    if (!IsOwnFileLeftForAfterwards(*entries.Get(i))) return -1;
    remains = 0;
  }
  return remains;
}

// The files still in folder (entries as OSYS::ListFiles gives them), named below the folder in
// code page 1252 and in the order of their names: the first few, then "...".
STRING LeftFileNames(const FILENAME& folder, const STRINGARRAY& entries) {
  constexpr size_t kNamed = 4;
  const STRING prefix = Cp1252FromUtf8(Utf8FromPathText(folder.Buffer).CharPtr()) || "\\";
  STRINGARRAY files(16);
  for (int i = 0; i < entries.NumItems(); i++) {
    STRING entry = Cp1252FromUtf8(Utf8FromPathText(entries.Get(i)->Buffer).CharPtr());
    if (FILENAME(entry.CharPtr()).IsDirectory()) continue;
    if (entry.Length() > prefix.Length() && entry.Left(prefix.Length()) == prefix)
      entry = entry.Mid(prefix.Length());
    files.Add(entry);
  }
  std::vector<uint32_t> order((size_t)files.NumItems());
  for (size_t i = 0; i < order.size(); i++) order[i] = (uint32_t)i;
  SortIndices(order.data(), order.size(), [&files](uint32_t a, uint32_t b) {
    return std::strcmp(files.Get((int)a)->CharPtr(), files.Get((int)b)->CharPtr()) < 0;
  });
  STRING names("");
  for (size_t i = 0; i < order.size() && i <= kNamed; i++) {
    const char* name = i == kNamed ? "..." : files.Get((int)order[i])->CharPtr();
    names = names || (i ? ", " : "") || name;
  }
  return names;
}

// A folder that is still there is noted. One that is empty but could not be removed (a
// program has it as its working folder), or that holds only files that go when the system
// starts next, goes then too: the system deletes in the order it was told, files first, and
// the folders below it before it (the listing names each folder after its contents). One that
// holds the uninstaller's own files besides goes with them afterwards (RemoveOwnFiles).
void NoteFolder(const FILENAME& folder, STRINGARRAY& left) {
  if (folder.IsEmpty() || !folder.IsDirectory()) return;
  // A place of the system or its users is never handed to the system for deletion, empty or
  // not, nor is anything in it (UninstallPath naming the Favorites or the Programs folder).
  if (REMOVALRULES::HoldsSystemFolder(folder)) {
    Left(left, folder, IDS_LEFT_FOLDER);
    return;
  }
  STRINGARRAY entries(16);
  OSYS::ListFiles(folder.CharPtr(), "*", &entries, true);
  for (int i = 0; i < entries.NumItems(); i++) {
    FILENAME below;
    below = *entries.Get(i);
    if (!below.IsDirectory() || IsScheduled(below) || WhatRemains(below) != 1 ||
        !MayGoAtRestart(below))
      continue;
    if (REMOVALRULES::DeleteAtRestart(PATHNAME::FromText(below)))
      gScheduled.Add(Utf8FromPathText(below.Buffer));
  }
  const int remains = WhatRemains(folder);
  if (remains == 0) {
    Logit("SETUP::ActualRemove %s goes with the uninstaller's own files\n", folder.CharPtr());
  } else if (remains == 1 && MayGoAtRestart(folder) &&
             REMOVALRULES::DeleteAtRestart(PATHNAME::FromText(folder))) {
    gScheduled.Add(Utf8FromPathText(folder.Buffer));
    Left(left, folder, IDS_LEFT_RESTART);
  } else {
    Left(left, folder, IDS_LEFT_FOLDER, LeftFileNames(folder, entries));
  }
}

// The product's "service.exe" in the installed folder is stopped and unregistered.
void RemoveService() {
  const FILENAME program(gInstalledDir, "service.exe");
  if (!program.Exists() || OSYS::GetOSType() < OSTYPE_NT4) return;
  // A per-user installation never installed a service (that needs administrator rights).
  if (SCOPE::PerUser()) {
    Logit("SETUP::ActualRemove per-user installation: %s not run\n", program.CharPtr());
    return;
  }
  for (const char* argument : {"/STOP", "/UNINSTALL"}) {
    const int code = StartProgramExitCode(program.CharPtr(), argument, gInstalledDir.CharPtr(),
                                          kServiceTitle);
    Logit("SETUP::ActualRemove %s %s, exit=%d\n", program.CharPtr(), argument, code);
  }
}

// The moves at the next start that earlier runs left for the installed files (an update's file
// waiting to replace one, a deletion) are taken out first: the removal owns these paths now,
// and a waiting file would bring a file back into the removed folder.
void TakeEarlierMoves(const STRINGARRAY& files) {
  const STRING folder = PATHNAME::FromText(gInstalledDir).Utf8();
  NAMESET keys;
  keys.Add(OWNEDMOVES::Key(folder));
  for (int i = 0; i < files.NumItems(); i++)
    keys.Add(OWNEDMOVES::Key(folder || "\\" || *files.Get(i)));
  for (int i = 0; i < gOwnFiles.NumItems(); i++)
    keys.Add(OWNEDMOVES::Key(folder || "\\" || PATHNAME::FromText(*gOwnFiles.Get(i)).Utf8()));
  const std::vector<RESTARTMOVES::MOVE> moves = OWNEDMOVES::For(keys);
  if (moves.empty()) return;
  OWNEDMOVES::Take(moves);
  OWNEDMOVES::DeleteWaitingFiles(moves);
}

// created: the folders the installation made (null for an entry written without that list);
// remover: the installed folder's.
void RemoveFiles(const STRINGARRAY& files, const STRING& protect, const STRINGARRAY* created,
                 REMOVALRULES::ITEMREMOVER& remover, STRINGARRAY& left) {
  TakeEarlierMoves(files);
  for (int i = 0; i < files.NumItems(); i++) {
    STRING item = *files.Get(i);
    item.Strip('B', " \t");
    if (item.IsEmpty()) continue;
    if (REMOVALRULES::IsProtected(item, protect)) {
      Logit("SETUP::ActualRemove %s is protected, kept\n", ShownFromUtf8(item.CharPtr()).CharPtr());
      continue;
    }
    DeleteRecorded(gInstalledDir, item, left, false, &remover);
  }
  for (int i = 0; i < gOwnFiles.NumItems() && !gOwnFilesAfterwards; i++) {
    const STRING name = *gOwnFiles.Get(i);
    if (!REMOVALRULES::IsProtected(PATHNAME::FromText(name).Utf8(), protect))
      DeleteNamed(gInstalledDir, name, left, false, &remover);
  }
  // The folders of the recorded names, which the system's listing in the installer's code page
  // may not reach.
  remover.RemoveFolders(files, created);
}

// The shortcuts of the program group, then the group's folder when it is empty.
void RemoveProgramGroup(const STRING& group, const STRINGARRAY& shortcuts, STRINGARRAY& left) {
  FILENAME folder;
  folder = group;
  if (folder.IsEmpty() || !folder.IsDirectory()) return;
  STRINGARRAY links(16);
  for (int i = 0; i < shortcuts.NumItems(); i++) {
    const STRING name = *shortcuts.Get(i);
    DeleteNamed(folder, name || ".LNK", left);
    DeleteNamed(folder, name || ".URL", left);
    links.Add(PATHNAME::FromText(name || ".LNK").Utf8());
  }
  // Only the product's own folder goes, never a shell folder it was pointed at; with it the
  // sub-folders of its shortcuts ("Sub\\Readme") once they are empty.
  if (!REMOVALRULES::HoldsSystemFolder(folder)) {
    REMOVALRULES::RemoveItemFolders(folder, links);
    const bool removed = folder.RmDir();
    Logit("SETUP::ActualRemove program group %s removed=%d\n", folder.CharPtr(), removed);
    NoteFolder(folder, left);
  }
}

void RemoveDesktopIcons(const STRINGARRAY& icons, STRINGARRAY& left) {
  const STRING desktop = GetSystemPath(SYSPATH_DESKTOP);
  if (desktop.IsEmpty()) return;
  for (int i = 0; i < icons.NumItems(); i++)
    DeleteNamed(desktop, *icons.Get(i) || ".LNK", left, true);
}

bool KeyExists(HKEY root, const char* base, const char* key) {
  REGISTRY probe(root, base, key, REGISTRY_READ);
  return probe.IsOpen() != 0;
}

// Deletes root\base\key (recursive: with everything below it); a key that stays is noted.
// Without recursion a key that still has sub-keys stays on purpose and is not noted.
void DeleteKey(HKEY root, const char* rootname, const char* base, const STRING& key,
               int recursive, STRINGARRAY& left) {
  if (!KeyExists(root, base, key.CharPtr())) return;
  REGISTRY parent(root, base, nullptr, REGISTRY_READ);
  const int ok = parent.DeleteKey(key.CharPtr(), recursive);
  Logit("SETUP::ActualRemove key %s\\%s%s%s deleted=%d\n", rootname, base ? base : "",
        base ? "\\" : "", key.CharPtr(), ok);
  if (ok)
    INSTALLLOG::Line("Removed key %s\\%s%s%s", rootname, base ? base : "", base ? "\\" : "",
                     key.CharPtr());
  if (!ok && recursive) {
    STRING where = STRING(rootname) || "\\";
    if (base) where = where || base || "\\";
    Left(left, where || key, IDS_LEFT_KEY);
  }
}

// Whether the installation created its folder: always for an entry without the list of the
// folders it created (written by an earlier version).
bool CreatedItsFolder(const STRINGARRAY* created) {
  if (!created) return true;
  for (int i = 0; i < created->NumItems(); i++)
    if (*created->Get(i) == ".") return true;
  return false;
}

// Whether the removal key names one folder below the vendor's data folders and one key below
// its settings key: a key that could name another ("\\", "/", ":", "..") is used for neither.
bool IsPlainKey(const STRING& key) {
  return key.Pos("\\") < 0 && key.Pos("/") < 0 && key.Pos(":") < 0 && key.Pos("..") < 0;
}

// With the user's consent: the installed folder (when the installation created it; a folder
// that was there before keeps what else is in it) and the product's data folders with
// everything in them, and the product's settings keys.
void RemoveUserData(const STRINGARRAY* created, STRINGARRAY& left) {
  if (!CreatedItsFolder(created))
    Logit("SETUP::ActualRemove %s was there before the installation: only what it made goes\n",
          gInstalledDir.CharPtr());
  else if (!REMOVALRULES::DeleteFolderTree(gInstalledDir))
    Logit("SETUP::ActualRemove %s is not deleted as a whole\n", gInstalledDir.CharPtr());
  const STRING vendor = gRemoveKey.Left(10) == kTalvoKeyPrefix ? kTalvoVendor : kNuVexVendor;
  const bool plainkey = IsPlainKey(gRemoveKey);
  const STRING tail = vendor || "\\" || gRemoveKey;
  // A per-user removal stays in the user's own part of the system: not the all-users data
  // folder, not the machine's settings key.
  const STRING bases[2] = {GetSystemPath(SYSPATH_APPDATA),
                           SCOPE::PerUser() ? STRING() : GetSystemPath(SYSPATH_COMMONAPPDATA)};
  FILENAME standard[2];
  for (int i = 0; i < 2; i++)
    if (plainkey && !bases[i].IsEmpty()) standard[i] = bases[i] || tail;
  REGISTRY settings(HKEY_CURRENT_USER, kRegistryVendorKey, gRemoveKey.CharPtr(), REGISTRY_READ);
  FILENAME recorded;
  recorded = settings.ReadText(kApplicationDataDir).NonNull();
  settings.Close();
  // A data folder recorded elsewhere than the two standard ones is never deleted.
  if (!recorded.IsEmpty() && !(recorded == standard[0]) && !(recorded == standard[1]))
    Logit("SETUP::ActualRemove %s %s is no data folder of the product, kept\n",
          kApplicationDataDir, recorded.CharPtr());
  for (const FILENAME& folder : standard) {
    if (folder.IsEmpty() || !folder.IsDirectory()) continue;
    if (!REMOVALRULES::DeleteFolderTree(folder)) NoteFolder(folder, left);
  }
  if (!plainkey) {
    Logit("SETUP::ActualRemove the removal key %s names no key of its own: settings kept\n",
          gRemoveKey.CharPtr());
    return;
  }
  const STRING vendorkey = "Software\\" || vendor;
  DeleteKey(HKEY_CURRENT_USER, kCurrentUser, vendorkey.CharPtr(), gRemoveKey, 0, left);
  if (!SCOPE::PerUser())
    DeleteKey(HKEY_LOCAL_MACHINE, kLocalMachine, vendorkey.CharPtr(), gRemoveKey, 0, left);
}

void RemoveClasses(const STRINGARRAY& classes, STRINGARRAY& left) {
  for (int i = 0; i < classes.NumItems(); i++) {
    STRING key = *classes.Get(i);
    key.Strip('B', " \t");
    // Only a class or extension key of its own, never a path into another key.
    if (key.IsEmpty() || key.Pos("\\") >= 0) continue;
    DeleteKey(SCOPE::ClassesRoot(), SCOPE::PerUser() ? kCurrentUser : kClassesRoot,
              SCOPE::ClassesKey(), key, 1, left);
  }
}

void RemoveFirewallExceptions(const STRINGARRAY& programs) {
  if (programs.NumItems() == 0) return;
  FIREWALL firewall;
  if (!firewall.UpAndRunning()) {
    Logit("SETUP::ActualRemove the firewall is not usable, its exceptions stay\n");
    return;
  }
  for (int i = 0; i < programs.NumItems(); i++) {
    STRING item = *programs.Get(i);
    item.Strip('B', " \t");
    if (item.IsEmpty()) continue;
    const STRING path = gInstalledDir || "\\" || item;
    const bool ok = firewall.RemoveApplication(path.CharPtr());
    Logit("SETUP::ActualRemove firewall exception %s removed=%d\n", path.CharPtr(), ok);
  }
}

void SetItemText(HWND window, int id, const STRING& text) {
  SetDlgItemTextW(window, id, WIDETEXT(text));
}

void EnableButton(HWND frame, int id) { EnableWindow(GetDlgItem(frame, id), TRUE); }

}  // namespace

namespace SETUP {

void SetOwnFiles(const STRINGARRAY& names, bool afterwards) {
  gOwnFiles = names;
  gOwnFilesAfterwards = afterwards && names.NumItems() > 0;
}

int RemoveOwnFiles() {
  STRINGARRAY left(16);
  if (!gOwnFilesAfterwards) return 0;
  gOwnFilesAfterwards = false;
  const PATHIDENTITY::PROTECTEDRUN places;
  REMOVALRULES::ITEMREMOVER remover(gInstalledDir);
  for (int i = 0; i < gOwnFiles.NumItems(); i++)
    DeleteNamed(gInstalledDir, *gOwnFiles.Get(i), left, false, &remover);
  remover.RemoveEmpty(Created());
  FILENAME installed;
  installed = gInstalledDir;
  if (installed.IsDirectory())
    NoteFolder(installed, left);
  else
    INSTALLLOG::Line("Removed folder %s", gInstalledDir.CharPtr());
  Logit("SETUP::RemoveOwnFiles %d items left\n", left.NumItems());
  return left.NumItems();
}

bool RemovalNeedsRestart() { return gScheduled.NumItems() > 0; }

bool RemovalLeftUnremoved() { return gUnremoved > 0; }

STRING OwnFilesRecord() {
  STRING record = STRING(kRecordFolder) || "\t" || gInstalledDir || "\n";
  for (int i = 0; i < gOwnFiles.NumItems() && gOwnFilesAfterwards; i++)
    record = record || kRecordOwnFile || "\t" || *gOwnFiles.Get(i) || "\n";
  if (gCreatedListed) record = record || kRecordCreatedListed || "\t1\n";
  for (int i = 0; i < gCreated.NumItems(); i++)
    record = record || kRecordCreated || "\t" || *gCreated.Get(i) || "\n";
  for (int i = 0; i < gScheduled.NumItems(); i++)
    record = record || kRecordScheduled || "\t" || *gScheduled.Get(i) || "\n";
  return record;
}

bool TakeOwnFilesRecord(const STRING& record) {
  STRING folder;
  STRINGARRAY own(16), created(16), scheduled(16);
  bool listed = false;
  STRING line;
  for (TOKENWALK walk(record, "\n"); walk.Next(line);) {
    if (line.IsEmpty()) continue;
    const int tab = line.Pos("\t");
    if (tab <= 0) return false;
    const STRING name = line.Left(tab);
    const STRING value = line.Mid(tab + 1);
    if (name == kRecordFolder) folder = value;
    else if (name == kRecordOwnFile) own.Add(value);
    else if (name == kRecordCreatedListed) listed = value == "1";
    else if (name == kRecordCreated) created.Add(value);
    else if (name == kRecordScheduled) scheduled.Add(value);
    else return false;
  }
  if (folder.IsEmpty() || own.NumItems() == 0) return false;
  gInstalledDir = folder;
  SetOwnFiles(own, true);
  gCreated = created;
  gCreatedListed = listed;
  gScheduled = scheduled;
  return true;
}

int RemoveInstallation(HWND frame, HWND progress, STRINGARRAY& left) {
  const int removedata = gRemoveUserData ? 1 : 0;
  Logit("SETUP::ActualRemove key=%s, installed=%s, userdata=%d\n", gRemoveKey.CharPtr(),
        gInstalledDir.CharPtr(), removedata);
  gScheduled.Clear();
  gUnremoved = 0;
  // The protected places are gathered once for the whole removal.
  const PATHIDENTITY::PROTECTEDRUN places;
  CallNewSetupHook(NEWHOOK_REMOVESTART, 0, frame, progress, nullptr, removedata);
  UninstallEntry entry(gRemoveKey);
  const STRINGARRAY files = entry.ReadList(UNINSTALLVALUE::UninstallFiles);
  const STRING group = entry.Read(UNINSTALLVALUE::UninstallStartmenu);
  const STRINGARRAY shortcuts = entry.ReadList(UNINSTALLVALUE::UninstallStartmenuFiles);
  const STRINGARRAY icons = entry.ReadList(UNINSTALLVALUE::UninstallDesktopFiles);
  const STRING protect = entry.Read(UNINSTALLVALUE::UninstallProtect);
  const STRINGARRAY classes = entry.ReadList(UNINSTALLVALUE::UninstallRootClasses);
  const STRINGARRAY firewall = entry.ReadList(UNINSTALLVALUE::UninstallFirewall);
  // The folders the installation created; an entry of an earlier version has no such list.
  const bool listed = entry.Has(UNINSTALLVALUE::UninstallFolders) != 0;
  const STRINGARRAY folders = entry.ReadList(UNINSTALLVALUE::UninstallFolders);
  const STRINGARRAY* created = listed ? &folders : nullptr;
  gCreated = folders;
  gCreatedListed = listed;
  entry.Close();
  CallSetupHook(SETUPHOOK_REMOVEFOLDER, gInstalledDir.CharPtr());
  CallNewSetupHook(NEWHOOK_REMOVEENTRYREAD, 0, frame, progress, nullptr,
                   reinterpret_cast<intptr_t>(gInstalledDir.CharPtr()));

  RemoveService();
  // One scope for the installed folder: its folders are looked at once, not for every file.
  REMOVALRULES::ITEMREMOVER remover(gInstalledDir);
  RemoveFiles(files, protect, created, remover, left);
  RemoveProgramGroup(group, shortcuts, left);
  RemoveDesktopIcons(icons, left);
  if (removedata) RemoveUserData(created, left);
  // The folders the removal left empty, the installed folder too when nothing is left in it.
  remover.RemoveEmpty(created);
  FILENAME installed;
  installed = gInstalledDir;
  if (!installed.IsEmpty() && !installed.IsDirectory())
    INSTALLLOG::Line("Removed folder %s", gInstalledDir.CharPtr());
  NoteFolder(installed, left);
  RemoveClasses(classes, left);
  RemoveFirewallExceptions(firewall);
  if (KeyExists(SCOPE::EntryRoot(), UninstallEntry::KeyPath, gRemoveKey.CharPtr())) {
    if (UninstallEntry::Delete(gRemoveKey))
      INSTALLLOG::Line("Removed the uninstall entry %s", gRemoveKey.CharPtr());
    else
      Left(left,
           STRING(SCOPE::EntryRootName()) || "\\" || UninstallEntry::KeyPath || "\\" || gRemoveKey,
           IDS_LEFT_KEY);
  }
  const int autostart = OSYS::SetAutostart(gRemoveKey.CharPtr(), nullptr);
  Logit("SETUP::ActualRemove autostart value %s removed=%d\n", gRemoveKey.CharPtr(), autostart);

  CallSetupHook(SETUPHOOK_REMOVEEND, nullptr);
  CallNewSetupHook(NEWHOOK_REMOVEEND, 0, frame, progress, nullptr, 0);
  Logit("SETUP::ActualRemove done, %d items left\n", left.NumItems());
  return left.NumItems();
}

unsigned __stdcall ActualRemove(void* argument) {
  OSYS::ThreadInit();
  const REMOVETHREAD& record = *static_cast<const REMOVETHREAD*>(argument);
  STRINGARRAY left(64);
  RemoveInstallation(record.Frame, record.Progress, left);

  // The wizard lets its bar run through once so that the user sees the removal pass; nobody
  // watches an unattended run, which goes straight to the end.
  if (!UNATTENDED::Silent()) {
    for (int position = 0; position < 100; position += kBarStep) {
      ReportProgress(record.Progress, position);
      OSYS::Sleep(kBarStepPause);
    }
  }
  ReportLastProgress(record.Progress, 100);
  if (!UNATTENDED::Silent()) OSYS::Sleep(kBarStepPause);
  SetItemText(record.Frame, IDC_FRAME_HEADING, Text(IDS_REMOVE_DONE));
  SetItemText(record.Frame, IDC_FRAME_DESCRIPTION, Text(IDS_REMOVE_DONE_DESC));
  // What the page said would happen is told as done.
  SetItemText(record.Page, IDC_PAGE_TEXT, Text(IDS_REMOVE_DONE_TEXT));
  if (gRemoveUserData) {
    SetItemText(record.Page, IDC_PAGE_TEXT2, Text(IDS_REMOVE_DATAGONE));
    ShowWindow(GetDlgItem(record.Page, IDC_PAGE_TEXT2), SW_SHOW);
    ShowWindow(GetDlgItem(record.Page, IDC_PAGE_TEXT), SW_HIDE);
  }
  if (left.NumItems() > 0) {
    STRING list = Text(IDS_REMOVE_LEFT);
    for (int i = 0; i < left.NumItems(); i++) list = list || "\r\n" || *left.Get(i);
    SetItemText(record.Page, IDC_PAGE_LIST, list);
    ShowWindow(GetDlgItem(record.Page, IDC_PAGE_LIST), SW_SHOW);
  }
  // Finish takes the focus once it can be pressed, so that Enter finishes (the list of what
  // stayed does not keep it).
  EnableButton(record.Frame, IDC_FRAME_BACK);
  EnableButton(record.Frame, IDCANCEL);
  SendMessageA(record.Frame, WMX_FOCUSCONTROL, IDCANCEL, 0);
  return 0;
}

}  // namespace SETUP
