// pathidentity: final paths, their comparison and the protected places of the system and its
// users.
#define NUVEX_SOURCE_NAME "pathidentity"
#include "framework/files/pathidentity.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "framework/files/findfile.h"
#include "framework/osys/handleowner.h"

namespace {

typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Invalid, HANDLEKINDS::CloseKernel>>
    FILEOWNER;

// How an object is opened to ask its name: no access to its data, every sharing mode, folders
// too, a link at the end of the name not followed.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The normal form: "\\?\" or "\\.\" taken off a drive path, "\\?\UNC\" made "\\", "/" read as
// "\", no trailing separator (a drive root is "C:").
std::wstring Normal(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (StartsWith(path, L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
  } else if ((StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) &&
             path.size() >= 6 && IsDriveLetter(path[4]) && path[5] == L':') {
    path = path.substr(4);
  }
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

// The absolute name in the system's normal form, not looked up on disk; empty when the name
// is empty or malformed.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::wstring();
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return std::wstring();
  full.resize(length);
  return full;
}

// The name the system gives an opened object, in normal form; empty when it gives none.
std::wstring FinalOf(HANDLE handle) {
  DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (size == 0) return std::wstring();
  std::wstring final(size + 1, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(handle, &final[0], size + 1, FILE_NAME_NORMALIZED);
  if (length == 0 || length > size) return std::wstring();
  final.resize(length);
  return Normal(final);
}

// Opens path to ask its name, without following a link at its end.
HANDLE OpenForName(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     kOpenFlags, nullptr);
}

// The length of the root part of a full path ("C:\" 3, "\\server\share\" to its separator,
// "\\?\C:\" 7); the whole length when no part follows it.
size_t RootLength(const std::wstring& full) {
  size_t from = 0;
  if (StartsWith(full, L"\\\\?\\UNC\\") || (StartsWith(full, L"\\\\") && full.size() > 2 &&
                                              full[2] != L'?' && full[2] != L'.')) {
    const size_t start = StartsWith(full, L"\\\\?\\UNC\\") ? 8 : 2;
    const size_t server = full.find(L'\\', start);
    if (server == std::wstring::npos) return full.size();
    const size_t share = full.find(L'\\', server + 1);
    return share == std::wstring::npos ? full.size() : share + 1;
  }
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) from = 4;
  const size_t device = full.find(L'\\', from);
  return device == std::wstring::npos ? full.size() : device + 1;
}

std::wstring ResolveFull(const std::wstring& full, int depth) {
  FILEOWNER handle(OpenForName(full));
  if (handle) {
    const std::wstring final = FinalOf(handle.Get());
    if (!final.empty()) return final;
  }
  // The longest part that exists, and the rest as spelled.
  const size_t root = RootLength(full);
  size_t cut = full.size();
  while (cut > root && full[cut - 1] == L'\\') cut--;
  const size_t slash = full.rfind(L'\\', cut ? cut - 1 : 0);
  if (depth > 512 || slash == std::wstring::npos || slash + 1 <= root || cut <= root)
    return Normal(full);
  const std::wstring parent = ResolveFull(full.substr(0, slash + 1 == root ? root : slash),
                                          depth + 1);
  if (parent.empty()) return std::wstring();
  return parent + L"\\" + full.substr(slash + 1, cut - slash - 1);
}

bool EqualUnits(const wchar_t* a, const wchar_t* b, size_t count) {
  return count == 0 || CompareStringOrdinal(a, (int)count, b, (int)count, TRUE) == CSTR_EQUAL;
}

// The known folders no deletion may take with it, of this user and of all users.
const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_Windows, &FOLDERID_System, &FOLDERID_SystemX86, &FOLDERID_ProgramFiles,
    &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesCommon,
    &FOLDERID_ProgramFilesCommonX86, &FOLDERID_ProgramFilesCommonX64, &FOLDERID_ProgramData,
    &FOLDERID_UserProfiles, &FOLDERID_Profile, &FOLDERID_Public, &FOLDERID_Desktop,
    &FOLDERID_PublicDesktop, &FOLDERID_Documents, &FOLDERID_PublicDocuments,
    &FOLDERID_Downloads, &FOLDERID_PublicDownloads, &FOLDERID_Music, &FOLDERID_PublicMusic,
    &FOLDERID_Pictures, &FOLDERID_PublicPictures, &FOLDERID_Videos, &FOLDERID_PublicVideos,
    &FOLDERID_SavedGames, &FOLDERID_Favorites, &FOLDERID_Links, &FOLDERID_Contacts,
    &FOLDERID_SavedSearches, &FOLDERID_StartMenu, &FOLDERID_CommonStartMenu,
    &FOLDERID_Programs, &FOLDERID_CommonPrograms, &FOLDERID_Startup, &FOLDERID_CommonStartup,
    &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow,
    &FOLDERID_Templates, &FOLDERID_CommonTemplates, &FOLDERID_SkyDrive, &FOLDERID_SendTo,
    &FOLDERID_Recent, &FOLDERID_Fonts, &FOLDERID_AdminTools, &FOLDERID_CommonAdminTools,
    &FOLDERID_History, &FOLDERID_InternetCache, &FOLDERID_Cookies, &FOLDERID_NetHood,
    &FOLDERID_PrintHood, &FOLDERID_ResourceDir, &FOLDERID_UserProgramFiles,
};
// The same through the older numbers, for folders a system names only there: each with the
// known folder it names on systems that have known folders (null: none in the list above),
// whose older number is asked only when the known folder gave no path. (The older call is a
// wrapper of the known folders' own there, and it checks that the folder exists: asking both
// doubled the time of a destination check for nothing.)
const struct {
  int Csidl;
  const KNOWNFOLDERID* Known;
} kShellFolders[] = {
    {CSIDL_DESKTOPDIRECTORY, &FOLDERID_Desktop},
    {CSIDL_COMMON_DESKTOPDIRECTORY, &FOLDERID_PublicDesktop},
    {CSIDL_PERSONAL, &FOLDERID_Documents},
    {CSIDL_COMMON_DOCUMENTS, &FOLDERID_PublicDocuments},
    {CSIDL_APPDATA, &FOLDERID_RoamingAppData},
    {CSIDL_LOCAL_APPDATA, &FOLDERID_LocalAppData},
    {CSIDL_COMMON_APPDATA, &FOLDERID_ProgramData},
    {CSIDL_PROGRAMS, &FOLDERID_Programs},
    {CSIDL_COMMON_PROGRAMS, &FOLDERID_CommonPrograms},
    {CSIDL_STARTMENU, &FOLDERID_StartMenu},
    {CSIDL_COMMON_STARTMENU, &FOLDERID_CommonStartMenu},
    {CSIDL_STARTUP, &FOLDERID_Startup},
    {CSIDL_COMMON_STARTUP, &FOLDERID_CommonStartup},
    {CSIDL_MYPICTURES, &FOLDERID_Pictures},
    {CSIDL_MYMUSIC, &FOLDERID_Music},
    {CSIDL_MYVIDEO, &FOLDERID_Videos},
    {CSIDL_COMMON_PICTURES, &FOLDERID_PublicPictures},
    {CSIDL_COMMON_MUSIC, &FOLDERID_PublicMusic},
    {CSIDL_COMMON_VIDEO, &FOLDERID_PublicVideos},
    {CSIDL_FAVORITES, &FOLDERID_Favorites},
    {CSIDL_COMMON_FAVORITES, nullptr},
    {CSIDL_SENDTO, &FOLDERID_SendTo},
    {CSIDL_TEMPLATES, &FOLDERID_Templates},
    {CSIDL_COMMON_TEMPLATES, &FOLDERID_CommonTemplates},
    {CSIDL_FONTS, &FOLDERID_Fonts},
    {CSIDL_RECENT, &FOLDERID_Recent},
    {CSIDL_NETHOOD, &FOLDERID_NetHood},
    {CSIDL_PRINTHOOD, &FOLDERID_PrintHood},
    {CSIDL_INTERNET_CACHE, &FOLDERID_InternetCache},
    {CSIDL_COOKIES, &FOLDERID_Cookies},
    {CSIDL_HISTORY, &FOLDERID_History},
    {CSIDL_ADMINTOOLS, &FOLDERID_AdminTools},
    {CSIDL_COMMON_ADMINTOOLS, &FOLDERID_CommonAdminTools},
    {CSIDL_WINDOWS, &FOLDERID_Windows},
    {CSIDL_SYSTEM, &FOLDERID_System},
    {CSIDL_SYSTEMX86, &FOLDERID_SystemX86},
    {CSIDL_PROFILE, &FOLDERID_Profile},
    {CSIDL_PROGRAM_FILES, &FOLDERID_ProgramFiles},
    {CSIDL_PROGRAM_FILESX86, &FOLDERID_ProgramFilesX86},
    {CSIDL_PROGRAM_FILES_COMMON, &FOLDERID_ProgramFilesCommon},
    {CSIDL_PROGRAM_FILES_COMMONX86, &FOLDERID_ProgramFilesCommonX86},
    {CSIDL_RESOURCES, &FOLDERID_ResourceDir},
};
// Environment variables naming such folders (the 64-bit Program Files of a 32-bit program
// among them).
const wchar_t* const kFolderVariables[] = {
    L"SystemRoot", L"windir", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432",
    L"CommonProgramFiles", L"CommonProgramFiles(x86)", L"CommonProgramW6432", L"USERPROFILE",
    L"ALLUSERSPROFILE", L"PUBLIC", L"ProgramData", L"APPDATA", L"LOCALAPPDATA", L"TEMP", L"TMP",
    L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial", L"HOMEDRIVE",
};
const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Adds a folder the system names. Only a full name counts: anything else would be read against
// the current folder (the installed folder of an uninstaller run in place), and a drive alone
// ("C:", as HOMEDRIVE has it) names the current folder of that drive. Roots are protected as
// such (IsRoot).
void AddRaw(std::vector<std::wstring>& raw, const std::wstring& path) {
  const bool drive = path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':';
  const bool absolute = (drive && (path[2] == L'\\' || path[2] == L'/')) ||
                        (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
                         (path[1] == L'\\' || path[1] == L'/'));
  if (!absolute) return;
  const std::wstring full = FullPath(path);
  if (!full.empty()) raw.push_back(Normal(full));
}

std::wstring Expanded(const wchar_t* text) {
  const DWORD size = ExpandEnvironmentStringsW(text, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring out(size, L'\0');
  const DWORD length = ExpandEnvironmentStringsW(text, &out[0], size);
  if (length == 0 || length > size) return std::wstring();
  out.resize(length - 1);
  return out;
}

// Every profile the system records (ProfileList) and every folder in the folder of all
// profiles.
void AddProfiles(std::vector<std::wstring>& profiles, const std::wstring& all) {
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, &list) ==
      ERROR_SUCCESS) {
    REGKEYHANDLE owner(list);
    wchar_t name[256];
    for (DWORD i = 0;; i++) {
      DWORD length = 256;
      if (RegEnumKeyExW(list, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      wchar_t value[MAX_PATH * 2] = L"";
      DWORD size = sizeof(value) - sizeof(wchar_t);
      if (RegGetValueW(list, name, L"ProfileImagePath", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ,
                       nullptr, value, &size) == ERROR_SUCCESS)
        AddRaw(profiles, value);
    }
  }
  if (all.empty()) return;
  for (FINDFILE find((all + L"\\*").c_str()); find.Valid(); find.Next()) {
    const std::wstring name = find.WideName();
    if (name == L"." || name == L".." || !(find.Attributes() & FILE_ATTRIBUTE_DIRECTORY))
      continue;
    AddRaw(profiles, all + L"\\" + name);
  }
}

// The protected places of the living PROTECTEDRUN holders of one thread (gathered on the first
// use), and the folder of all profiles; the count of holders. Other threads gather their own.
struct RUNSET {
  int Holders = 0;
  bool Gathered = false;
  std::vector<std::wstring> Places;
  std::wstring Profiles;
};
thread_local RUNSET* tRun = nullptr;

// The protected places gathered ahead on a thread of their own (PROTECTEDRUN::Prefetch), for
// the first run that needs them. Made once and never freed: the thread may still write them
// while the process ends.
struct PREFETCH {
  HANDLE Thread = nullptr;
  LONG Taken = 0;
  std::vector<std::wstring> Places;
  std::wstring Profiles;
};
PREFETCH* gPrefetch = nullptr;

// The folder of all profiles, resolved; empty when the system names none.
std::wstring ProfilesFolder() {
  PWSTR known = nullptr;
  std::wstring profiles;
  if (SHGetKnownFolderPath(FOLDERID_UserProfiles, KF_FLAG_DONT_VERIFY, nullptr, &known) == S_OK)
    profiles = PATHIDENTITY::Resolve(known);
  CoTaskMemFree(known);
  return profiles;
}

// The protected place folder (resolved) is, holds or lies above, with the places and the
// folder of all profiles given.
std::wstring PlaceOf(const std::wstring& resolved, const std::vector<std::wstring>& places,
                     const std::wstring& profiles) {
  if (PATHIDENTITY::IsRoot(resolved)) return resolved;
  for (const std::wstring& place : places)
    if (PATHIDENTITY::IsWithin(place, resolved)) return place;
  // Any folder directly in the folder of all profiles is a profile, made or still to come.
  const size_t slash = resolved.rfind(L'\\');
  if (!profiles.empty() && slash != std::wstring::npos &&
      PATHIDENTITY::Same(resolved.substr(0, slash), profiles))
    return resolved;
  return std::wstring();
}

void AddUnique(std::vector<std::wstring>& set, const std::wstring& path) {
  if (path.empty()) return;
  for (const std::wstring& have : set)
    if (PATHIDENTITY::Same(have, path)) return;
  set.push_back(path);
}

}  // namespace

namespace PATHIDENTITY {

std::wstring Resolve(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  if (full.empty()) return full;
  return ResolveFull(full, 0);
}

bool Same(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && a.size() == b.size() && EqualUnits(a.c_str(), b.c_str(), a.size());
}

bool IsBelow(const std::wstring& inner, const std::wstring& outer) {
  return !outer.empty() && inner.size() > outer.size() && inner[outer.size()] == L'\\' &&
         EqualUnits(inner.c_str(), outer.c_str(), outer.size());
}

bool IsWithin(const std::wstring& inner, const std::wstring& outer) {
  return Same(inner, outer) || IsBelow(inner, outer);
}

bool IsRoot(const std::wstring& resolved) {
  if (resolved.empty()) return true;
  if (resolved.size() == 2 && resolved[1] == L':') return true;
  if (!StartsWith(resolved, L"\\\\")) return resolved == L"\\";
  // "\\server\share", or a device or volume behind "\\?\" or "\\.\".
  int parts = 0;
  size_t at = 2;
  while (at < resolved.size()) {
    size_t next = resolved.find(L'\\', at);
    if (next == std::wstring::npos) next = resolved.size();
    if (next > at) parts++;
    at = next + 1;
  }
  return parts <= 2;
}

namespace {

// The protected places as the system names them, unresolved (most of them several times).
std::vector<std::wstring> RawProtectedFolders() {
  std::vector<std::wstring> raw;
  wchar_t path[MAX_PATH * 2];
  const UINT size = MAX_PATH * 2;
  if (GetWindowsDirectoryW(path, size)) AddRaw(raw, path);
  if (GetSystemWindowsDirectoryW(path, size)) AddRaw(raw, path);
  if (GetSystemDirectoryW(path, size)) AddRaw(raw, path);
  if (GetSystemWow64DirectoryW(path, size)) AddRaw(raw, path);
  if (GetTempPathW(size, path)) AddRaw(raw, path);
  std::vector<const KNOWNFOLDERID*> named;  // the known folders that gave a path
  for (const KNOWNFOLDERID* id : kKnownFolders) {
    PWSTR known = nullptr;
    if (SHGetKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, nullptr, &known) == S_OK && known) {
      AddRaw(raw, known);
      named.push_back(id);
    }
    CoTaskMemFree(known);
  }
  for (const auto& shell : kShellFolders) {
    if (shell.Known && std::find(named.begin(), named.end(), shell.Known) != named.end()) continue;
    if (SHGetFolderPathW(nullptr, shell.Csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
      AddRaw(raw, path);
  }
  for (const wchar_t* name : kFolderVariables) {
    const std::wstring value = Expanded((std::wstring(L"%") + name + L"%").c_str());
    if (!value.empty() && value[0] != L'%') AddRaw(raw, value);
  }
  // The folder of all profiles, every profile in it, and in each the folders this user has
  // in the same place of the own profile (another user's Documents, AppData, ...).
  std::wstring profile, all;
  PWSTR known = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, nullptr, &known) == S_OK)
    profile = Normal(FullPath(known));
  CoTaskMemFree(known);
  known = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_UserProfiles, KF_FLAG_DONT_VERIFY, nullptr, &known) == S_OK)
    all = Normal(FullPath(known));
  CoTaskMemFree(known);
  if (all.empty() && profile.rfind(L'\\') != std::wstring::npos)
    all = profile.substr(0, profile.rfind(L'\\'));
  if (!all.empty()) AddRaw(raw, all);
  std::vector<std::wstring> profiles;
  AddProfiles(profiles, all);
  const size_t own = raw.size();
  for (const std::wstring& other : profiles) {
    raw.push_back(other);
    if (profile.empty() || Same(other, profile)) continue;
    for (size_t i = 0; i < own; i++)
      if (IsBelow(raw[i], profile)) raw.push_back(other + raw[i].substr(profile.size()));
  }
  return raw;
}

// Whether something exists at the full path (resolved or as spelled).
bool ExistsAt(const std::wstring& full) {
  return GetFileAttributesW(Literal(full).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The places of raw, each as spelled and as the system resolves it (a shell folder may be a
// link); with missingOnly only the places that do not exist.
std::vector<std::wstring> ResolvedPlaces(const std::vector<std::wstring>& raw, bool missingOnly) {
  // Most folders are named several times (a known folder, its older number, a variable): a
  // spelling met before is not resolved again (each resolution opens the folder).
  std::vector<std::wstring> set, spelled;
  for (const std::wstring& folder : raw) {
    if (std::find(spelled.begin(), spelled.end(), folder) != spelled.end()) continue;
    spelled.push_back(folder);
    if (missingOnly && ExistsAt(folder)) continue;
    AddUnique(set, folder);
    AddUnique(set, ResolveFull(folder, 0));
  }
  return set;
}

}  // namespace

std::vector<std::wstring> ProtectedFolders() { return ResolvedPlaces(RawProtectedFolders(), false); }

std::wstring ProtectedPlace(const std::wstring& folder) {
  if (!tRun) {
    // A folder that does not exist holds nothing that does: only the protected places that are
    // missing themselves can lie in it, and only they are resolved (the check of a new
    // destination opens a handful of folders instead of every protected one).
    const std::wstring resolved = Resolve(folder);
    const bool missing = !resolved.empty() && !IsRoot(resolved) && !ExistsAt(resolved);
    return ProtectedPlace(folder, ResolvedPlaces(RawProtectedFolders(), missing));
  }
  const std::wstring resolved = Resolve(folder);
  if (resolved.empty()) return folder.empty() ? std::wstring(L"\"\"") : folder;
  if (!tRun->Gathered) {
    // The set gathered ahead, once, by the first run that asks; otherwise gathered now.
    if (gPrefetch && gPrefetch->Thread && InterlockedExchange(&gPrefetch->Taken, 1) == 0) {
      WaitForSingleObject(gPrefetch->Thread, INFINITE);
      tRun->Places.swap(gPrefetch->Places);
      tRun->Profiles.swap(gPrefetch->Profiles);
    } else {
      tRun->Places = ProtectedFolders();
      tRun->Profiles = ProfilesFolder();
    }
    tRun->Gathered = true;
  }
  return PlaceOf(resolved, tRun->Places, tRun->Profiles);
}

std::wstring ProtectedPlace(const std::wstring& folder,
                            const std::vector<std::wstring>& protectedset) {
  const std::wstring resolved = Resolve(folder);
  if (resolved.empty()) return folder.empty() ? std::wstring(L"\"\"") : folder;
  if (IsRoot(resolved)) return resolved;
  return PlaceOf(resolved, protectedset, ProfilesFolder());
}

namespace {

DWORD WINAPI GatherAhead(void*) {
  gPrefetch->Places = ProtectedFolders();
  gPrefetch->Profiles = ProfilesFolder();
  return 0;
}

}  // namespace

void PROTECTEDRUN::Prefetch() {
  if (gPrefetch) return;
  gPrefetch = new (std::nothrow) PREFETCH();
  if (gPrefetch) gPrefetch->Thread = CreateThread(nullptr, 0, GatherAhead, nullptr, 0, nullptr);
}

PROTECTEDRUN::PROTECTEDRUN() {
  if (!tRun) tRun = new (std::nothrow) RUNSET();
  if (tRun) tRun->Holders++;
}

PROTECTEDRUN::~PROTECTEDRUN() {
  if (tRun && --tRun->Holders == 0) {
    delete tRun;
    tRun = nullptr;
  }
}

std::wstring Absolute(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  return full.empty() ? full : Normal(full);
}

ENTRY Inspect(const std::wstring& path) {
  ENTRY entry = {ENTRY_MISSING, std::wstring(), 0};
  std::wstring full = FullPath(path);
  while (full.size() > 1 && full.back() == L'\\') full.pop_back();
  const size_t slash = full.rfind(L'\\');
  if (full.empty() || slash == std::wstring::npos || slash + 1 >= full.size()) return entry;
  const std::wstring parent = Resolve(full.substr(0, slash + 1 == RootLength(full) ? slash + 1
                                                                                  : slash));
  if (parent.empty()) return entry;
  return InspectIn(parent, full.substr(slash + 1));
}

ENTRY InspectIn(const std::wstring& resolvedparent, const std::wstring& name) {
  ENTRY entry = {ENTRY_MISSING, std::wstring(), 0};
  // A name that holds wildcards or separators names no single entry of the folder.
  if (resolvedparent.empty() || name.empty() || name == L"." || name == L".." ||
      name.find_first_of(L"*?\\/") != std::wstring::npos)
    return entry;
  const std::wstring path = Literal(resolvedparent + L"\\" + name);
  // The entry's own name as its folder lists it (a short or differently cased name becomes
  // the real one).
  std::wstring listed;
  DWORD listedattributes = 0;
  {
    const FINDFILE find(path.c_str());
    if (!find.Valid()) return entry;
    listed = find.WideName();
    listedattributes = find.Attributes();
  }
  entry.Attributes = listedattributes;
  entry.Kind = ENTRY_FOLLOWED;
  FILEOWNER handle(OpenForName(path));
  if (!handle) return entry;
  // Only the attributes: the basic information is one query, where the full record also asks
  // the volume (under Wine a hundred times as long, paid for every file a removal deletes).
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &info, sizeof info)) return entry;
  entry.Final = FinalOf(handle.Get());
  entry.Attributes = info.FileAttributes;
  if (!Same(entry.Final, resolvedparent + L"\\" + listed)) return entry;
  if ((info.FileAttributes | listedattributes) & FILE_ATTRIBUTE_REPARSE_POINT)
    entry.Kind = ENTRY_LINK;
  else
    entry.Kind = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ENTRY_FOLDER : ENTRY_FILE;
  return entry;
}

std::wstring Literal(const std::wstring& resolved) {
  if (StartsWith(resolved, L"\\\\?\\") || StartsWith(resolved, L"\\\\.\\")) return resolved;
  if (StartsWith(resolved, L"\\\\")) return L"\\\\?\\UNC\\" + resolved.substr(2);
  if (resolved.size() == 2 && resolved[1] == L':') return L"\\\\?\\" + resolved + L"\\";
  return L"\\\\?\\" + resolved;
}

std::wstring FromUtf8(const char* text) {
  if (!text || !*text) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], size);
  out.resize(size - 1);
  return out;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &out[0], size, nullptr,
                        nullptr);
  return out;
}

}  // namespace PATHIDENTITY
