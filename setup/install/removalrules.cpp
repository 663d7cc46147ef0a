// removalrules: the shared deletion rules. What may be deleted is decided on final paths
// (framework/files/pathidentity.h), and every deletion goes through REMOVALSCOPE, which keeps it
// below the folder the item was installed into.
#define NUVEX_SOURCE_NAME "removalrules"
#include "setup/install/removalrules.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/files/pathidentity.h"
#include "framework/files/removalscope.h"
#include "framework/osys/osys.h"
#include "framework/osys/restartmoves.h"
#include "framework/osys/widepath.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "setup/install/unzipper.h"
#include "setup/installscope.h"

namespace {

// A UTF-8 path for the system's 16-bit calls.
const wchar_t* Wide(const WSTRING& path) { return reinterpret_cast<const wchar_t*>(path.Buffer); }

DWORD AttributesOf(const STRING& path) {
  const WSTRING wide(path.CharPtr(), -1, CODEPAGE_UTF8);
  return wide.Buffer ? GetFileAttributesW(Wide(wide)) : INVALID_FILE_ATTRIBUTES;
}

bool IsLinkUtf8(const STRING& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A UTF-8 path with "\" between its parts and no trailing separator.
STRING Backslashed(const STRING& path) {
  STRING text(path);
  text.NonNull().Replace("/", "\\");
  return text.Strip('R', "\\");
}

// A folder (UTF-8, or else code page 1252), and a UTF-8 path, as the system's exact names.
std::wstring WideFolder(const STRING& folder) {
  const WIDEPATH wide(folder);
  return wide.Text() ? std::wstring(wide.Text()) : std::wstring();
}
std::wstring WideUtf8(const STRING& path) { return PATHIDENTITY::FromUtf8(path.CharPtr()); }

// The folders created lists (relative to folder) that are there, resolved: through what scope
// (made for folder) knows of them where it can. One that is gone is not listed (nothing of it
// can be removed any more).
std::vector<std::wstring> CreatedFolders(const STRING& folder, const STRINGARRAY& created,
                                         REMOVALSCOPE& scope) {
  std::vector<std::wstring> resolved;
  const std::wstring root = WideFolder(folder);
  for (int i = 0; i < created.NumItems(); i++) {
    STRING item = *created.Get(i);
    item.NonNull().Replace("/", "\\");
    item.Strip('R', "\\");
    if (item == ".") {
      resolved.push_back(PATHIDENTITY::Resolve(root));
    } else if (!item.IsEmpty() && !LeavesFolder(item)) {
      const std::wstring path = root + L"\\" + WideUtf8(item);
      std::wstring known;
      if (scope.OwnFolder(path, known))
        resolved.push_back(known);
      else if (GetFileAttributesW(PATHIDENTITY::Literal(PATHIDENTITY::Absolute(path)).c_str()) !=
               INVALID_FILE_ATTRIBUTES)
        resolved.push_back(PATHIDENTITY::Resolve(path));
    }
  }
  return resolved;
}

bool Listed(const std::vector<std::wstring>& folders, const std::wstring& folder) {
  for (const std::wstring& one : folders)
    if (PATHIDENTITY::Same(one, folder)) return true;
  return false;
}

}  // namespace

namespace REMOVALRULES {

STRING ItemPath(const STRING& folder, const STRING& item) {
  STRING none;
  STRING name(item);
  name.NonNull().Replace("/", "\\");
  if (name.IsEmpty() || STRING(folder).NonNull().IsEmpty() || LeavesFolder(name)) return none;
  return Backslashed(Utf8FromPathText(folder.CharPtr())) || "\\" || name;
}

bool BehindLink(const STRING& folder, const STRING& path, bool shellfolder) {
  const STRING root = Backslashed(folder);
  if (!shellfolder && IsLinkUtf8(root)) return true;
  const STRING file = Backslashed(path);
  if (file.Length() <= root.Length()) return false;
  // Every folder from just below the root up to the file's own folder.
  for (int i = root.Length() + 1; i < file.Length(); i++) {
    if (file[i] != '\\') continue;
    if (IsLinkUtf8(file.Left(i))) return true;
  }
  return false;
}

ITEMREMOVER::ITEMREMOVER(const STRING& folder, bool shellfolder)
    : Folder(folder), Scope(WideFolder(folder), shellfolder) {}

int ITEMREMOVER::Delete(const STRING& item) {
  const STRING path = ItemPath(Folder, item);
  const STRING shown = ShownFromUtf8(path.CharPtr());
  if (path.IsEmpty()) {
    Logit("REMOVALRULES::DeleteItem %s names something outside %s, not deleted\n",
          ShownFromUtf8(item.CharPtr()).CharPtr(), Folder.CharPtr());
    return REMOVED_OUTSIDE;
  }
  const std::wstring wide = WideUtf8(path);
  if (Scope.RootIsLink() || Scope.ThroughLink(wide)) {
    Logit("REMOVALRULES::DeleteItem %s lies behind a link, not deleted\n", shown.CharPtr());
    return REMOVED_LINK;
  }
  switch (Scope.Delete(wide)) {
    case REMOVALSCOPE::DONE:
      return REMOVED_DELETED;
    case REMOVALSCOPE::MISSING:
      return REMOVED_MISSING;
    case REMOVALSCOPE::OUTSIDE:
      return REMOVED_OUTSIDE;
    case REMOVALSCOPE::FOLLOWED:
      return REMOVED_LINK;
    case REMOVALSCOPE::FAILED:
      break;
  }
  return REMOVED_FAILED;
}

int DeleteItem(const STRING& folder, const STRING& item, bool shellfolder) {
  ITEMREMOVER remover(folder, shellfolder);
  return remover.Delete(item);
}

int ITEMREMOVER::RemoveFolders(const STRINGARRAY& items, const STRINGARRAY* created) {
  // Every folder of every item (an item ending in "/" is one), deepest first: a longer path
  // of the same beginning lies below the shorter one. The items of one folder come one after
  // another: their folders are taken once.
  std::vector<STRING> folders;
  // The folders the archive names as members of its own ("docs/"): the product's whatever
  // was there before.
  std::vector<std::wstring> named;
  STRING previous;
  for (int i = 0; i < items.NumItems(); i++) {
    const STRING path = ItemPath(Folder, *items.Get(i));
    const int slash = path.Length() - 1 - (path.IsEmpty() ? 0 : path.Right(1) == "\\");
    int end = slash;
    while (end > 0 && path[end] != '\\') end--;
    const STRING parent = end > 0 ? path.Left(end) : STRING("");
    if (!(parent == previous) || parent.IsEmpty()) {
      for (; end > 0; end--)
        if (path[end] == '\\') folders.push_back(path.Left(end));
      previous = parent;
    }
    if (!path.IsEmpty() && path.Right(1) == "\\") {
      folders.push_back(path.Left(path.Length() - 1));
      if (created) named.push_back(PATHIDENTITY::Resolve(WideUtf8(folders.back())));
    }
  }
  const STRING root = Backslashed(Utf8FromPathText(Folder.CharPtr()));
  std::sort(folders.begin(), folders.end(), [](const STRING& a, const STRING& b) {
    return a.Length() != b.Length() ? a.Length() > b.Length()
                                    : std::strcmp(a.CharPtr(), b.CharPtr()) < 0;
  });
  int removed = 0;
  if (!Scope.Refusal().empty()) return 0;
  const std::vector<std::wstring> made =
      created ? CreatedFolders(Folder, *created, Scope) : std::vector<std::wstring>();
  for (size_t i = 0; i < folders.size(); i++) {
    const STRING& path = folders[i];
    const bool repeated = i > 0 && std::strcmp(path.CharPtr(), folders[i - 1].CharPtr()) == 0;
    if (path.Length() <= root.Length() || repeated) continue;
    // Never through a link, nor the link itself; only a folder of its own below the root.
    std::wstring resolved;
    if (!Scope.OwnFolder(WideUtf8(path), resolved)) continue;
    if (created && !Listed(made, resolved) && !Listed(named, resolved)) {
      Logit("REMOVALRULES::RemoveItemFolders %s was there before the installation, kept\n",
            Cp1252FromUtf8(path.CharPtr()).CharPtr());
      continue;
    }
    if (Scope.RemoveFolder(WideUtf8(path)) == REMOVALSCOPE::DONE) {
      removed++;
      Logit("REMOVALRULES::RemoveItemFolders %s removed\n",
            ShownFromUtf8(path.CharPtr()).CharPtr());
    }
  }
  return removed;
}

int ITEMREMOVER::RemoveEmpty(const STRINGARRAY* created) {
  if (!created) return Scope.SweepEmpty(true);
  const std::vector<std::wstring> made = CreatedFolders(Folder, *created, Scope);
  return Scope.SweepEmpty(true, &made);
}

int RemoveItemFolders(const STRING& folder, const STRINGARRAY& items,
                      const STRINGARRAY* created) {
  ITEMREMOVER remover(folder);
  return remover.RemoveFolders(items, created);
}

int DeleteAtRestart(const PATHNAME& path) {
  // The system's list lies below HKEY_LOCAL_MACHINE, which a per-user run leaves alone (a user
  // without administrator rights may not write it): what it cannot delete now stays, and the
  // log says why.
  if (SCOPE::PerUser()) {
    Logit(
        "REMOVALRULES::DeleteAtRestart %s stays: a per-user run does not write the system's "
        "list of deletions at its next start (HKEY_LOCAL_MACHINE, administrator rights)\n",
        path.Shown().CharPtr());
    return 0;
  }
  const int ok = !path.IsEmpty() && RESTARTMOVES::Schedule(path.CharPtr(), nullptr);
  Logit("REMOVALRULES::DeleteAtRestart %s, ok=%d\n", path.Shown().CharPtr(), ok ? 1 : 0);
  return ok ? 1 : 0;
}

bool HoldsSystemFolder(const STRING& folder) {
  const std::wstring place = PATHIDENTITY::ProtectedPlace(WideFolder(folder));
  if (!place.empty())
    Logit("REMOVALRULES::HoldsSystemFolder %s is, holds or lies above %s\n", folder.CharPtr(),
          PATHIDENTITY::ToUtf8(place).c_str());
  return !place.empty();
}

int DeleteFolderTree(const STRING& folder) {
  REMOVALSCOPE scope(WideFolder(folder));
  if (!scope.Root().empty() && PATHIDENTITY::Inspect(scope.Root()).Kind == PATHIDENTITY::ENTRY_MISSING &&
      scope.Refusal().empty())
    return 1;
  if (!scope.Refusal().empty()) {
    Logit("REMOVALRULES::DeleteFolderTree %s is or holds a folder of the system, not deleted\n",
          folder.CharPtr());
    return 0;
  }
  const int gone = scope.DeleteTree() ? 1 : 0;
  Logit("REMOVALRULES::DeleteFolderTree %s gone=%d\n", folder.CharPtr(), gone);
  return gone;
}

int RemoveEmptyFolders(const STRING& folder, const STRINGARRAY* created) {
  ITEMREMOVER remover(folder);
  return remover.RemoveEmpty(created);
}

bool IsProtected(const STRING& member, const STRING& protect) {
  // The member's name as the copy step matched it: in code page 1252.
  STRING name = Cp1252FromUtf8(member.CharPtr());
  name.NonNull().Replace("\\", "/");
  FILENAME file;
  file = name;
  const STRING bare = file.NamePart();
  STRING list(protect);
  list.NonNull().Replace("\\", "/");
  STRING entry;
  for (TOKENWALK walk(list, "|"); walk.Next(entry);) {
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    if (bare == entry) return true;
    STRING pattern = entry.Token(0, ";", TOKEN_NONULL);
    pattern.Strip('B', " \t");
    if (pattern.IsEmpty()) continue;
    const bool wild = pattern.Pos("*") >= 0 || pattern.Pos("?") >= 0;
    if (wild ? WildcardMatch(pattern.CharPtr(), name.CharPtr()) : pattern == name) return true;
  }
  return false;
}

}  // namespace REMOVALRULES
