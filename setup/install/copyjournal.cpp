// copyjournal: the copy step's record of its changes, its rollback and its commit.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/copyjournal.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "approot/logit.h"
#include "framework/archive/zipfilesink.h"
#include "framework/containers/indexsort.h"
#include "framework/files/findfile.h"
#include "framework/files/pathidentity.h"
#include "framework/files/removalscope.h"
#include "framework/osys/restartmoves.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "setup/install/removalrules.h"

namespace {

STRING Backslashed(const STRING& path) {
  STRING text(path);
  text.NonNull().Replace("/", "\\");
  return text;
}

// Backslashed for a record that is kept to the end of the run: a buffer of about the path's
// length rather than a whole string block (a large installation records tens of thousands).
STRING Recorded(const STRING& path) {
  STRING text(8);
  text.Make(path.Length(), path.Buffer ? path.Buffer : "");
  for (char* c = text.Buffer; *c; c++)
    if (*c == '/') *c = '\\';
  return text;
}

STRING FolderOf(const STRING& file) {
  int slash = file.Length() - 1;
  while (slash > 0 && file[slash] != '\\') slash--;
  return slash > 0 ? file.Left(slash) : STRING("");
}

// A UTF-8 path in the form of the system's 16-bit calls.
struct WIDE {
  explicit WIDE(const STRING& path) : Text(path.CharPtr(), -1, CODEPAGE_UTF8) {}
  operator const wchar_t*() const { return reinterpret_cast<const wchar_t*>(Text.Buffer); }
  const WSTRING Text;
};

// A path for the log, in the installer's code page.
STRING Shown(const STRING& path) { return ShownFromUtf8(path.CharPtr()); }

// A path that is a link itself, or lies behind one below root, is never deleted through nor
// restored over.
bool IsLink(const STRING& root, const STRING& path) {
  const DWORD attributes = GetFileAttributesW(WIDE(path));
  return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
         REMOVALRULES::BehindLink(root, path);
}

// A file this run created (or kept, or left pending) is deleted as the removal deletes: below
// the destination, never what a link names.
bool DeleteCreated(const STRING& root, const STRING& path) {
  REMOVALSCOPE scope(PATHIDENTITY::FromUtf8(root.CharPtr()));
  const REMOVALSCOPE::RESULT result = scope.Delete(PATHIDENTITY::FromUtf8(path.CharPtr()));
  return result == REMOVALSCOPE::DONE || result == REMOVALSCOPE::MISSING;
}

// A folder this run created is removed as the removal removes one: only when empty, itself
// (never a link nor a folder reached through one), and never a protected place. A folder below
// the destination (or the destination) is resolved below it; one above the destination must be
// one of the destination's own folders by identity.
bool RemoveCreatedFolder(const STRING& root, const STRING& folder, bool above,
                         const std::vector<std::wstring>& protectedset) {
  const std::wstring path = PATHIDENTITY::FromUtf8(folder.CharPtr());
  if (PATHIDENTITY::Inspect(path).Kind == PATHIDENTITY::ENTRY_MISSING) return true;
  const std::wstring place = PATHIDENTITY::ProtectedPlace(PATHIDENTITY::Resolve(path), protectedset);
  if (!place.empty()) {
    Logit("COPYJOURNAL::Rollback %s is, holds or lies above %s: not removed\n",
          Shown(folder).CharPtr(), PATHIDENTITY::ToUtf8(place).c_str());
    return false;
  }
  REMOVALSCOPE scope(above ? path : PATHIDENTITY::FromUtf8(root.CharPtr()));
  if (above && !PATHIDENTITY::IsBelow(PATHIDENTITY::Resolve(PATHIDENTITY::FromUtf8(root.CharPtr())),
                                      scope.Root())) {
    Logit("COPYJOURNAL::Rollback %s is no folder above the destination: not removed\n",
          Shown(folder).CharPtr());
    return false;
  }
  const REMOVALSCOPE::RESULT result = scope.RemoveFolder(path, true);
  return result == REMOVALSCOPE::DONE || result == REMOVALSCOPE::MISSING;
}

// A kept original goes back over its target only when both are themselves below the destination:
// neither one a link nor reached through one.
bool RestoreKept(const STRING& root, const STRING& kept, const STRING& target) {
  REMOVALSCOPE scope(PATHIDENTITY::FromUtf8(root.CharPtr()));
  const PATHIDENTITY::ENTRY from = PATHIDENTITY::Inspect(PATHIDENTITY::FromUtf8(kept.CharPtr()));
  const PATHIDENTITY::ENTRY to = PATHIDENTITY::Inspect(PATHIDENTITY::FromUtf8(target.CharPtr()));
  const std::wstring destination =
      to.Kind == PATHIDENTITY::ENTRY_MISSING
          ? PATHIDENTITY::Resolve(PATHIDENTITY::FromUtf8(target.CharPtr()))
          : to.Final;
  if (scope.Root().empty() || from.Kind != PATHIDENTITY::ENTRY_FILE ||
      !PATHIDENTITY::IsBelow(from.Final, scope.Root()) ||
      !(to.Kind == PATHIDENTITY::ENTRY_FILE || to.Kind == PATHIDENTITY::ENTRY_MISSING) ||
      !PATHIDENTITY::IsBelow(destination, scope.Root())) {
    Logit("COPYJOURNAL::Rollback %s is not given back from %s: not both below %s as themselves\n",
          Shown(target).CharPtr(), Shown(kept).CharPtr(), Shown(root).CharPtr());
    return false;
  }
  const std::wstring literal = PATHIDENTITY::Literal(destination);
  if (to.Kind == PATHIDENTITY::ENTRY_FILE) SetFileAttributesW(literal.c_str(), FILE_ATTRIBUTE_NORMAL);
  return MoveFileExW(PATHIDENTITY::Literal(from.Final).c_str(), literal.c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

COPYJOURNAL::COPYJOURNAL(const PATHNAME& root) : Root(Backslashed(root.Utf8())), Changes(64) {
  Root.Strip('R', "\\");
}

bool COPYJOURNAL::Inside(const STRING& path) const {
  if (Root.IsEmpty() || path.Length() <= Root.Length() || path[Root.Length()] != '\\')
    return false;
  return path.Left(Root.Length()) == Root && path.Pos("\\..\\") < 0;
}

bool COPYJOURNAL::Above(const STRING& folder) const {
  return folder.Length() > 0 && Root.Length() > folder.Length() &&
         Root[folder.Length()] == '\\' && Root.Left(folder.Length()) == folder;
}

void COPYJOURNAL::Touch(const STRING& file) {
  const STRING folder = FolderOf(file);
  if (!folder.IsEmpty() && !Folders.Contains(folder.CharPtr())) Folders[folder.CharPtr()] = "";
}

void COPYJOURNAL::RecordFolder(const PATHNAME& folder) {
  Changes.Add(CHANGE{CHANGE_FOLDER, Recorded(folder.Utf8()), STRING()});
}

void COPYJOURNAL::AddFile(const PATHNAME& target, bool replaced, const PATHNAME& kept,
                          uint64_t size) {
  const STRING path = Recorded(target.Utf8());
  Changes.Add(CHANGE{replaced ? CHANGE_REPLACED : CHANGE_CREATED, path,
                     kept.IsEmpty() ? STRING() : Recorded(kept.Utf8()), size});
  Touch(path);
}

// A file written otherwise (a loose file): its size is not known here.
void COPYJOURNAL::RecordFile(const PATHNAME& target, bool replaced, const PATHNAME& kept) {
  AddFile(target, replaced, kept, kUnknownSize);
}

void COPYJOURNAL::WrittenSizes(NAMESET& sizes) const {
  // The last record of a file (written again) holds its size, or holds none.
  NAMESET seen;
  for (int i = Changes.NumItems() - 1; i >= 0; i--) {
    const CHANGE& change = *Changes.Get(i);
    if (change.Kind != CHANGE_CREATED && change.Kind != CHANGE_REPLACED) continue;
    if (seen.Add(change.Path) && change.Size != kUnknownSize) sizes.Add(change.Path, change.Size);
  }
}

void COPYJOURNAL::RecordPendingMove(const PATHNAME& pending) {
  Changes.Add(CHANGE{CHANGE_PENDING, Recorded(pending.Utf8()), STRING()});
}

void COPYJOURNAL::Record(const ZIPEXTRACTED& done) {
  // The ZIP reader reports exact names.
  for (const STRING& folder : done.Folders) RecordFolder(PATHNAME::FromUtf8(folder));
  if (!done.Target.IsEmpty())
    AddFile(PATHNAME::FromUtf8(done.Target), done.Replaced, PATHNAME::FromUtf8(done.Kept),
            done.Size);
}

int COPYJOURNAL::Rollback() {
  int ok = 1, undone = 0;
  // Files first, the last first; then the folders, the deepest first: members extracted side
  // by side may record a folder after a file that lies in it.
  std::vector<uint32_t> folders;
  const std::vector<std::wstring> none;
  for (int i = Changes.NumItems() - 1; i >= 0; i--) {
    if (Changes.Get(i)->Kind == CHANGE_FOLDER)
      folders.push_back((uint32_t)i);
    else
      Undo(*Changes.Get(i), none, ok, undone);
  }
  SortIndices(folders.data(), folders.size(), [this](uint32_t a, uint32_t b) {
    return Changes.Get((int)a)->Path.Length() > Changes.Get((int)b)->Path.Length();
  });
  const std::vector<std::wstring> protectedset =
      folders.empty() ? none : PATHIDENTITY::ProtectedFolders();
  for (uint32_t i : folders) Undo(*Changes.Get((int)i), protectedset, ok, undone);
  Logit("COPYJOURNAL::Rollback changes=%d, undone=%d, ok=%d\n", Changes.NumItems(), undone, ok);
  Changes.Clear();
  return ok;
}

void COPYJOURNAL::Undo(const CHANGE& change, const std::vector<std::wstring>& protectedset,
                       int& ok, int& undone) const {
  const STRING shown = Shown(change.Path);
  const char* path = shown.CharPtr();
  bool done = false;
  // A folder the run created may be the destination itself or one above it.
  const bool above = change.Kind == CHANGE_FOLDER && Above(change.Path);
  const bool mine = Inside(change.Path) ||
                    (change.Kind == CHANGE_FOLDER && (change.Path == Root || above));
  if (!mine || IsLink(Root, change.Path)) {
    Logit("COPYJOURNAL::Rollback %s left alone: outside %s or a link\n", path,
          Shown(Root).CharPtr());
  } else if (change.Kind == CHANGE_FOLDER) {
    // A folder that holds files of someone else stays.
    done = RemoveCreatedFolder(Root, change.Path, above, protectedset);
  } else if (change.Kind == CHANGE_CREATED) {
    done = DeleteCreated(Root, change.Path);
  } else if (change.Kind == CHANGE_PENDING) {
    done = RESTARTMOVES::CancelSource(change.Path.CharPtr()) && DeleteCreated(Root, change.Path);
  } else if (!change.Kept.IsEmpty() && Inside(change.Kept)) {
    done = RestoreKept(Root, change.Kept, change.Path);
  } else {
    done = true;  // replaced without a kept original: nothing to give back
  }
  if (done) {
    undone++;
  } else {
    ok = 0;
    Logit("COPYJOURNAL::Rollback cannot undo %s, error=%lu\n", path, GetLastError());
  }
}

STRING COPYJOURNAL::CreatedFolders() const {
  STRING list("");
  for (int i = 0; i < Changes.NumItems(); i++) {
    const CHANGE& change = *Changes.Get(i);
    if (change.Kind != CHANGE_FOLDER) continue;
    STRING name;
    if (change.Path == Root) {
      name = ".";
    } else if (Inside(change.Path)) {
      name = change.Path.Mid(Root.Length() + 1);
      name.Replace("\\", "/");
    } else {
      continue;
    }
    if (!list.IsEmpty()) list.Append("|");
    list.Append(name);
  }
  return list;
}

void COPYJOURNAL::Commit() {
  int kept = 0, stale = 0, swept = 0;
  // A folder this run created held nothing of an earlier run: it is not searched.
  NAMESET created;
  for (int i = 0; i < Changes.NumItems(); i++) {
    const CHANGE& change = *Changes.Get(i);
    if (change.Kind == CHANGE_FOLDER) created.Add(change.Path);
    if (change.Kind == CHANGE_REPLACED && !change.Kept.IsEmpty() && Inside(change.Kept) &&
        DeleteCreated(Root, change.Kept))
      kept++;
  }
  // This run's own temporary files are its kept originals, deleted above; the sweep takes only
  // what earlier runs left.
  char own[32];
  std::snprintf(own, sizeof own, "~nvx%lx_", (unsigned long)GetCurrentProcessId());
  const STRINGARRAY folders = Folders.Keys();
  for (int i = 0; i < folders.NumItems(); i++) {
    const STRING& folder = *folders.Get(i);
    if (!(folder == Root) && (!Inside(folder) || IsLink(Root, folder))) continue;
    if (created.Contains(folder)) continue;
    swept++;
    // The temporary files' names are the sink's own, but their folder may be named outside
    // the code page: the folder is searched through the 16-bit calls.
    for (FINDFILE find(FINDFILE::Join(folder, ZIPFILESINK::TempPattern)); find.Valid();
         find.Next()) {
      if (find.IsDirectory() || find.IsLink()) continue;
      const STRING& name = find.Name();
      if (name.Left((int)std::strlen(own)) == own) continue;
      if (DeleteCreated(Root, folder || "\\" || name)) stale++;
    }
  }
  Logit("COPYJOURNAL::Commit changes=%d, originals deleted=%d, folders searched=%d, stale "
        "temporary files deleted=%d\n", Changes.NumItems(), kept, swept, stale);
  Changes.Clear();
}
