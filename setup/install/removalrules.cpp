// removalrules: the shared deletion rules. Names are compared as the system resolves them
// (GetFullPathName: "." and ".." applied, "/" read as "\"), without trailing backslashes and
// without regard to case.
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
#include "framework/osys/osys.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "setup/install/unzipper.h"

namespace {

// A UTF-8 path for the system's 16-bit calls.
const wchar_t* Wide(const WSTRING& path) { return reinterpret_cast<const wchar_t*>(path.Buffer); }

DWORD AttributesOf(const STRING& path) {
  const WSTRING wide(path.CharPtr(), -1, CODEPAGE_UTF8);
  return wide.Buffer ? GetFileAttributesW(Wide(wide)) : INVALID_FILE_ATTRIBUTES;
}

bool IsLink(const STRING& path) {
  const DWORD attributes = AttributesOf(Utf8FromPathText(path.CharPtr()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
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

// The name as the system resolves it, without trailing backslashes; null when it cannot be
// resolved.
STRING Resolved(const char* path) {
  STRING out;
  if (!path || !*path) return out;
  char full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameA(path, sizeof(full), full, nullptr);
  if (length == 0 || length >= sizeof(full)) return out;
  out = full;
  out.Strip('R', "\\");
  return out;
}

// True when inner is outer or lies below it (both resolved).
bool IsWithin(const STRING& inner, const STRING& outer) {
  if (outer.IsEmpty()) return false;
  if (inner.Length() < outer.Length()) return false;
  if (!(inner.Left(outer.Length()) == outer)) return false;
  return inner.Length() == outer.Length() || inner[outer.Length()] == '\\';
}

// The shell folders and other folders of the system and its users that no removal may take
// with it (CSIDL numbers).
const int kShellFolders[] = {
    CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
    CSIDL_COMMON_DOCUMENTS, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA,
    CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU,
    CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO,
    CSIDL_COMMON_PICTURES, CSIDL_COMMON_MUSIC, CSIDL_COMMON_VIDEO, CSIDL_FAVORITES,
    CSIDL_COMMON_FAVORITES, CSIDL_SENDTO, CSIDL_TEMPLATES, CSIDL_COMMON_TEMPLATES, CSIDL_FONTS,
    CSIDL_RECENT, CSIDL_NETHOOD, CSIDL_PRINTHOOD, CSIDL_INTERNET_CACHE, CSIDL_COOKIES,
    CSIDL_HISTORY, CSIDL_ADMINTOOLS, CSIDL_COMMON_ADMINTOOLS, CSIDL_WINDOWS, CSIDL_SYSTEM,
    CSIDL_SYSTEMX86, CSIDL_PROFILE, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_RESOURCES,
};
// Environment variables naming such folders (the 64-bit Program Files of a 32-bit program
// among them).
const char* const kFolderVariables[] = {
    "SystemRoot", "windir", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
    "CommonProgramFiles", "CommonProgramFiles(x86)", "CommonProgramW6432", "USERPROFILE",
    "ALLUSERSPROFILE", "PUBLIC", "ProgramData", "APPDATA", "LOCALAPPDATA", "TEMP", "TMP",
};

void AddFolder(STRINGARRAY& folders, const char* path) {
  const STRING resolved = Resolved(path);
  if (!resolved.IsEmpty()) folders.Add(resolved);
}

// Every folder of the system and its users, resolved.
void SystemFolders(STRINGARRAY& folders) {
  char path[MAX_PATH];
  for (int csidl : kShellFolders) {
    if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
      AddFolder(folders, path);
  }
  // The folder of all profiles: the parent of this user's profile.
  if (SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK) {
    FILENAME profile;
    profile = path;
    AddFolder(folders, profile.DirPart().CharPtr());
  }
  for (const char* name : kFolderVariables) AddFolder(folders, getenv(name));
  if (GetTempPathA(sizeof(path), path)) AddFolder(folders, path);
  if (GetWindowsDirectoryA(path, sizeof(path))) AddFolder(folders, path);
  if (GetSystemDirectoryA(path, sizeof(path))) AddFolder(folders, path);
  // The shell folders as the registry records them (the installer's own look-up).
  for (int type : {SYSPATH_PROGRAMS, SYSPATH_STARTUP, SYSPATH_PROGRAMFILES, SYSPATH_APPDATA,
                   SYSPATH_PERSONAL, SYSPATH_MYPICTURES, SYSPATH_DESKTOP, SYSPATH_SENDTO,
                   SYSPATH_COMMONPROGRAMS, SYSPATH_COMMONSTARTUP, SYSPATH_COMMONDOCUMENTS,
                   SYSPATH_COMMONAPPDATA})
    AddFolder(folders, GetSystemPath(type).Buffer);
}

// True when a resolved name is the root of a drive or share ("C:", "\\server\share").
bool IsRoot(const STRING& resolved) {
  if (resolved.Length() <= 2) return true;
  if (resolved.Left(2) == "\\\\") {
    int parts = 0;
    STRING part;
    for (TOKENWALK walk(resolved.Mid(2), "\\"); walk.Next(part);)
      if (!part.IsEmpty()) parts++;
    // "\\server\share", or a device name behind "\\?\" or "\\.\" such as "\\?\C:".
    return parts <= 2 || ((resolved.Left(4) == "\\\\?\\" || resolved.Left(4) == "\\\\.\\") &&
                          resolved.Mid(4).Pos("\\") < 0);
  }
  return false;
}

}  // namespace

namespace REMOVALRULES {

STRING ItemPath(const STRING& folder, const STRING& item) {
  STRING none;
  STRING name(item);
  name.NonNull().Replace("/", "\\");
  if (name.IsEmpty() || STRING(folder).NonNull().IsEmpty() || LeavesFolder(name)) return none;
  return Backslashed(Utf8FromCp1252(folder.CharPtr())) || "\\" || name;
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

int DeleteItem(const STRING& folder, const STRING& item, bool shellfolder) {
  const STRING path = ItemPath(folder, item);
  const STRING shown = Cp1252FromUtf8(path.CharPtr());
  if (path.IsEmpty()) {
    Logit("REMOVALRULES::DeleteItem %s names something outside %s, not deleted\n",
          Cp1252FromUtf8(item.CharPtr()).CharPtr(), folder.CharPtr());
    return REMOVED_OUTSIDE;
  }
  if (BehindLink(Utf8FromCp1252(folder.CharPtr()), path, shellfolder)) {
    Logit("REMOVALRULES::DeleteItem %s lies behind a link, not deleted\n", shown.CharPtr());
    return REMOVED_LINK;
  }
  const WSTRING wide(path.CharPtr(), -1, CODEPAGE_UTF8);
  const DWORD attributes = GetFileAttributesW(Wide(wide));
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)))
    return REMOVED_MISSING;
  const bool readonly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readonly) SetFileAttributesW(Wide(wide), attributes & ~FILE_ATTRIBUTE_READONLY);
  const bool deleted = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(Wide(wide))
                                                               : DeleteFileW(Wide(wide));
  if (!deleted && readonly) SetFileAttributesW(Wide(wide), attributes);
  Logit("REMOVALRULES::DeleteItem %s deleted=%d\n", shown.CharPtr(), deleted ? 1 : 0);
  return deleted ? REMOVED_DELETED : REMOVED_FAILED;
}

int RemoveItemFolders(const STRING& folder, const STRINGARRAY& items) {
  // Every folder of every item (an item ending in "/" is one), deepest first: a longer path
  // of the same beginning lies below the shorter one.
  std::vector<STRING> folders;
  for (int i = 0; i < items.NumItems(); i++) {
    const STRING path = ItemPath(folder, *items.Get(i));
    for (int end = path.Length() - 1; end > 0; end--)
      if (path[end] == '\\') folders.push_back(path.Left(end));
    if (!path.IsEmpty() && path.Right(1) == "\\") folders.push_back(path.Left(path.Length() - 1));
  }
  const STRING root = Backslashed(Utf8FromCp1252(folder.CharPtr()));
  std::sort(folders.begin(), folders.end(), [](const STRING& a, const STRING& b) {
    return a.Length() != b.Length() ? a.Length() > b.Length()
                                    : std::strcmp(a.CharPtr(), b.CharPtr()) < 0;
  });
  int removed = 0;
  for (size_t i = 0; i < folders.size(); i++) {
    const STRING& path = folders[i];
    const bool repeated = i > 0 && std::strcmp(path.CharPtr(), folders[i - 1].CharPtr()) == 0;
    if (path.Length() <= root.Length() || repeated) continue;
    // Never through a link, nor the link itself.
    if (IsLinkUtf8(path) || BehindLink(root, path)) continue;
    const WSTRING wide(path.CharPtr(), -1, CODEPAGE_UTF8);
    // RemoveDirectory takes only an empty folder.
    if (RemoveDirectoryW(Wide(wide))) {
      removed++;
      Logit("REMOVALRULES::RemoveItemFolders %s removed\n",
            Cp1252FromUtf8(path.CharPtr()).CharPtr());
    }
  }
  return removed;
}

int DeleteAtRestart(const STRING& path) {
  const WSTRING wide(path.CharPtr(), -1, CODEPAGE_UTF8);
  const BOOL ok = wide.Buffer && MoveFileExW(Wide(wide), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  Logit("REMOVALRULES::DeleteAtRestart %s, ok=%d\n", Cp1252FromUtf8(path.CharPtr()).CharPtr(),
        ok ? 1 : 0);
  return ok ? 1 : 0;
}

bool HoldsSystemFolder(const STRING& folder) {
  FILENAME name;
  name = folder;
  const STRING resolved = Resolved(name.Buffer);
  if (resolved.IsEmpty() || IsRoot(resolved)) {
    Logit("REMOVALRULES::HoldsSystemFolder %s is a root or cannot be resolved\n",
          folder.CharPtr());
    return true;
  }
  STRINGARRAY folders(64);
  SystemFolders(folders);
  for (int i = 0; i < folders.NumItems(); i++) {
    const STRING* system = folders.Get(i);
    if (system && IsWithin(*system, resolved)) {
      Logit("REMOVALRULES::HoldsSystemFolder %s holds %s\n", folder.CharPtr(), system->CharPtr());
      return true;
    }
  }
  return false;
}

int DeleteFolderTree(const STRING& folder) {
  FILENAME root;
  root = folder;
  if (root.IsEmpty() || root.GetAttributes() == -1) return 1;
  if (HoldsSystemFolder(root)) {
    Logit("REMOVALRULES::DeleteFolderTree %s is or holds a folder of the system, not deleted\n",
          root.CharPtr());
    return 0;
  }
  DeleteTree(root, "*.*", true);
  const int gone = root.GetAttributes() == -1;
  Logit("REMOVALRULES::DeleteFolderTree %s gone=%d\n", root.CharPtr(), gone);
  return gone;
}

int RemoveEmptyFolders(const STRING& folder) {
  FILENAME root;
  root = folder;
  if (root.IsEmpty() || !root.IsDirectory() || IsLink(root)) return 0;
  STRINGARRAY list(64);
  // Folders come after their contents; links are listed but not entered.
  OSYS::ListFiles(root.CharPtr(), "*", &list, true);
  list.Add(root);
  int removed = 0;
  for (int i = 0; i < list.NumItems(); i++) {
    FILENAME entry;
    entry = *list.Get(i);
    const int attributes = entry.GetAttributes();
    if (attributes == -1 || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    // RemoveDirectory takes only an empty folder.
    if (entry.RmDir()) {
      removed++;
      Logit("REMOVALRULES::RemoveEmptyFolders %s removed\n", entry.CharPtr());
    }
  }
  return removed;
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
