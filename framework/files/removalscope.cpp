// removalscope: deletion below one resolved folder, through handles checked for their identity.
#define NUVEX_SOURCE_NAME "removalscope"
#include "framework/files/removalscope.h"

#include <windows.h>

#include <algorithm>

#include "approot/logit.h"
#include "framework/files/findfile.h"
#include "framework/files/pathidentity.h"
#include "framework/osys/handleowner.h"

namespace {

typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Invalid, HANDLEKINDS::CloseKernel>>
    FILEOWNER;

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

std::string Shown(const std::wstring& path) { return PATHIDENTITY::ToUtf8(path); }

// Deletes what handle (opened for deletion, its identity checked) names: a file or a link, or
// with folder an empty folder too, clearing a read-only attribute first.
REMOVALSCOPE::RESULT DeleteOpened(HANDLE handle, bool folder) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return REMOVALSCOPE::FAILED;
  const bool isfolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool islink = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (isfolder && !islink && !folder) return REMOVALSCOPE::MISSING;
  const DWORD attributes = basic.FileAttributes;
  const bool readonly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readonly) {
    FILE_BASIC_INFO writable = basic;
    writable.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &writable, sizeof writable);
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
    return REMOVALSCOPE::DONE;
  if (readonly) SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  return REMOVALSCOPE::FAILED;
}

// The name the system gives an opened object, without "\\?\".
std::wstring NameOf(HANDLE handle) {
  wchar_t name[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, name, 32768, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= 32768) return std::wstring();
  std::wstring text(name, length);
  if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + text.substr(8);
  if (text.compare(0, 4, L"\\\\?\\") == 0) text = text.substr(4);
  while (text.size() > 1 && text.back() == L'\\') text.pop_back();
  return text;
}

}  // namespace

REMOVALSCOPE::REMOVALSCOPE(const std::wstring& root, bool linkedroot)
    : Spelled(PATHIDENTITY::Absolute(root)),
      Resolved(PATHIDENTITY::Resolve(root)),
      Asked(false),
      RootLink(false) {
  const PATHIDENTITY::ENTRYKIND kind = PATHIDENTITY::Inspect(root).Kind;
  if (!linkedroot && !Resolved.empty() &&
      (kind == PATHIDENTITY::ENTRY_LINK || kind == PATHIDENTITY::ENTRY_FOLLOWED)) {
    Logit("REMOVALSCOPE %s is a link: nothing is deleted through it\n", Shown(root).c_str());
    Resolved.clear();
    RootLink = true;
    return;
  }
  if (Resolved.empty())
    Logit("REMOVALSCOPE %s cannot be resolved: nothing in it is deleted\n", Shown(root).c_str());
}

const std::wstring& REMOVALSCOPE::Refusal() {
  if (!Asked) {
    Asked = true;
    Refused = Resolved.empty() ? std::wstring(L"?") : PATHIDENTITY::ProtectedPlace(Resolved);
    if (!Refused.empty())
      Logit("REMOVALSCOPE %s is, holds or lies above %s: it is not deleted as a whole\n",
            Shown(Resolved).c_str(), Shown(Refused).c_str());
  }
  return Refused;
}

REMOVALSCOPE::RESULT REMOVALSCOPE::DeleteEntry(const std::wstring& final, bool folder) {
  const std::wstring literal = PATHIDENTITY::Literal(final);
  FILEOWNER handle(CreateFileW(literal.c_str(), DELETE | FILE_READ_ATTRIBUTES |
                                                    FILE_WRITE_ATTRIBUTES,
                               kShareAll, nullptr, OPEN_EXISTING, kOpenFlags, nullptr));
  if (!handle) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? MISSING : FAILED;
  }
  // The object opened is the one that was looked at, not something swapped in since.
  const std::wstring opened = NameOf(handle.Get());
  if (!PATHIDENTITY::Same(opened, final) || !PATHIDENTITY::IsBelow(opened, Resolved)) {
    Logit("REMOVALSCOPE %s opens as %s: left\n", Shown(final).c_str(), Shown(opened).c_str());
    return FOLLOWED;
  }
  return DeleteOpened(handle.Get(), folder);
}

// What the folder spelled (absolute, below or at the root's spelling) is: a folder of its own
// reached through no link (final its resolved path), a link or followed name on the way, missing
// (or a file), or spelled elsewhere. Levels seen to be folders are kept.
REMOVALSCOPE::LEVEL REMOVALSCOPE::Level(const std::wstring& spelled, std::wstring& final) {
  if (PATHIDENTITY::Same(spelled, Spelled)) {
    final = Resolved;
    return LEVEL_FOLDER;
  }
  if (!PATHIDENTITY::IsBelow(spelled, Spelled)) return LEVEL_ELSEWHERE;
  // The files of one folder come one after another: the latest folders first.
  for (size_t i = Known.size(); i-- > 0;) {
    if (PATHIDENTITY::Same(Known[i].Spelled, spelled)) {
      final = Known[i].Final;
      return LEVEL_FOLDER;
    }
  }
  const size_t slash = spelled.rfind(L'\\');
  std::wstring parent;
  const LEVEL above = Level(spelled.substr(0, slash), parent);
  if (above != LEVEL_FOLDER) return above;
  const PATHIDENTITY::ENTRY entry = PATHIDENTITY::InspectIn(parent, spelled.substr(slash + 1));
  switch (entry.Kind) {
    case PATHIDENTITY::ENTRY_FOLDER:
      Known.push_back(KNOWNFOLDER{spelled, entry.Final});
      final = entry.Final;
      return LEVEL_FOLDER;
    case PATHIDENTITY::ENTRY_LINK:
    case PATHIDENTITY::ENTRY_FOLLOWED:
      return LEVEL_LINK;
    default:
      return LEVEL_MISSING;
  }
}

bool REMOVALSCOPE::ThroughLink(const std::wstring& path) {
  const std::wstring full = PATHIDENTITY::Absolute(path);
  const size_t slash = full.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::wstring parent = full.substr(0, slash);
  std::wstring final;
  return PATHIDENTITY::IsBelow(parent, Spelled) && Level(parent, final) == LEVEL_LINK;
}

// ThroughLink with every folder on the way looked at anew (not through a link inside the root
// either, whatever was seen before).
bool REMOVALSCOPE::ThroughFreshLink(const std::wstring& path) {
  Known.clear();
  return ThroughLink(path);
}

bool REMOVALSCOPE::OwnFolder(const std::wstring& path, std::wstring& final) {
  const std::wstring full = PATHIDENTITY::Absolute(path);
  return !Resolved.empty() && PATHIDENTITY::IsBelow(full, Spelled) &&
         Level(full, final) == LEVEL_FOLDER;
}

// The deletion of a file in a folder known to be of its own: the file is opened in that folder's
// final path and deleted when the system names what it opened exactly so (a short name, a link
// followed or a folder swapped since name it otherwise). False when that does not decide it.
bool REMOVALSCOPE::QuickDelete(const std::wstring& path, RESULT& result) {
  const std::wstring full = PATHIDENTITY::Absolute(path);
  const size_t slash = full.rfind(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= full.size()) return false;
  const std::wstring name = full.substr(slash + 1);
  if (name.find_first_of(L"*?:") != std::wstring::npos) return false;
  std::wstring folder;
  if (Level(full.substr(0, slash), folder) != LEVEL_FOLDER) return false;
  const std::wstring expected = folder + L"\\" + name;
  FILEOWNER handle(CreateFileW(PATHIDENTITY::Literal(expected).c_str(),
                               DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                               nullptr, OPEN_EXISTING, kOpenFlags, nullptr));
  if (!handle) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    result = MISSING;
    return true;
  }
  const std::wstring opened = NameOf(handle.Get());
  if (!PATHIDENTITY::Same(opened, expected) || !PATHIDENTITY::IsBelow(opened, Resolved)) {
    // What is kept may be out of date: everything is looked at anew from here on.
    Known.clear();
    return false;
  }
  result = DeleteOpened(handle.Get(), false);
  return true;
}

// The deletion as the full inspection decides it: path resolved, what it names looked at without
// following a link at its end, then deleted through a handle checked again.
REMOVALSCOPE::RESULT REMOVALSCOPE::InspectedDelete(const std::wstring& path) {
  const PATHIDENTITY::ENTRY entry = PATHIDENTITY::Inspect(path);
  if (entry.Kind == PATHIDENTITY::ENTRY_MISSING) return MISSING;
  if (entry.Kind == PATHIDENTITY::ENTRY_FOLLOWED) return FOLLOWED;
  if (!PATHIDENTITY::IsBelow(entry.Final, Resolved)) return OUTSIDE;
  if (entry.Kind == PATHIDENTITY::ENTRY_FOLDER) return MISSING;
  if (ThroughFreshLink(path)) return FOLLOWED;
  return DeleteEntry(entry.Final, entry.Kind == PATHIDENTITY::ENTRY_LINK);
}

REMOVALSCOPE::RESULT REMOVALSCOPE::Delete(const std::wstring& path) {
  if (Resolved.empty()) return OUTSIDE;
  RESULT result = MISSING;
  if (!QuickDelete(path, result)) result = InspectedDelete(path);
  if (result == MISSING) return MISSING;
  static const char* const kShown[] = {"deleted", "missing", "outside the folder, not deleted",
                                       "a link the system follows, left", "not deleted"};
  Logit("REMOVALSCOPE::Delete %s %s\n", Shown(path).c_str(), kShown[result]);
  return result;
}

REMOVALSCOPE::RESULT REMOVALSCOPE::RemoveFolder(const std::wstring& path, bool allowroot) {
  if (Resolved.empty()) return OUTSIDE;
  // A folder known to be of its own: removed through a handle whose identity is checked again.
  std::wstring known;
  if (OwnFolder(path, known) && !PATHIDENTITY::Same(known, Resolved)) {
    const RESULT result = DeleteEntry(known, true);
    if (result != DONE) return result;
    Logit("REMOVALSCOPE::RemoveFolder %s removed\n", Shown(known).c_str());
    Known.erase(std::remove_if(Known.begin(), Known.end(),
                               [&](const KNOWNFOLDER& folder) {
                                 return PATHIDENTITY::IsWithin(folder.Final, known);
                               }),
                Known.end());
    return DONE;
  }
  const PATHIDENTITY::ENTRY entry = PATHIDENTITY::Inspect(path);
  if (entry.Kind == PATHIDENTITY::ENTRY_MISSING) return MISSING;
  if (entry.Kind == PATHIDENTITY::ENTRY_FOLLOWED || entry.Kind == PATHIDENTITY::ENTRY_LINK)
    return FOLLOWED;
  if (entry.Kind != PATHIDENTITY::ENTRY_FOLDER) return MISSING;
  if (ThroughFreshLink(path)) return FOLLOWED;
  const bool isroot = PATHIDENTITY::Same(entry.Final, Resolved);
  if (!(PATHIDENTITY::IsBelow(entry.Final, Resolved) || (allowroot && isroot))) return OUTSIDE;
  if (isroot) {
    // The root itself is not below itself: removed by name once it is seen to be itself.
    if (!RemoveDirectoryW(PATHIDENTITY::Literal(Resolved).c_str())) return FAILED;
    Logit("REMOVALSCOPE::RemoveFolder %s removed\n", Shown(Resolved).c_str());
    return DONE;
  }
  const RESULT result = DeleteEntry(entry.Final, true);
  if (result == DONE) Logit("REMOVALSCOPE::RemoveFolder %s removed\n", Shown(entry.Final).c_str());
  return result;
}

// Lists folder (resolved, below or at the root) depth first: its folders go into folders after
// their contents; with deletefiles every file and link is deleted on the way. left counts what
// stays (followed names, files that could not go).
void REMOVALSCOPE::Walk(const std::wstring& folder, bool deletefiles,
                        std::vector<std::wstring>& folders, int& left) {
  struct FOUND {
    std::wstring Name;
    bool Folder;  // listed as a folder or a link: looked at before anything else
  };
  std::vector<FOUND> names;
  for (FINDFILE find((PATHIDENTITY::Literal(folder) + L"\\*").c_str()); find.Valid();
       find.Next()) {
    const std::wstring name = find.WideName();
    if (name != L"." && name != L"..")
      names.push_back(FOUND{name, (find.Attributes() & (FILE_ATTRIBUTE_DIRECTORY |
                                                        FILE_ATTRIBUTE_REPARSE_POINT)) != 0});
  }
  for (const FOUND& one : names) {
    const std::wstring path = folder + L"\\" + one.Name;
    if (!one.Folder) {
      // A file: deleted through a handle that must name exactly this path (a link the system
      // follows names its target and stays).
      if (!deletefiles) {
        left++;
      } else if (DeleteEntry(path, false) != DONE) {
        Logit("REMOVALSCOPE %s is not deleted\n", Shown(path).c_str());
        left++;
      }
      continue;
    }
    const PATHIDENTITY::ENTRY entry = PATHIDENTITY::InspectIn(folder, one.Name);
    switch (entry.Kind) {
      case PATHIDENTITY::ENTRY_MISSING:
        break;
      case PATHIDENTITY::ENTRY_FOLLOWED:
        Logit("REMOVALSCOPE %s is a link the system follows: neither entered nor deleted\n",
              Shown(path).c_str());
        left++;
        break;
      case PATHIDENTITY::ENTRY_FOLDER:
        Walk(entry.Final, deletefiles, folders, left);
        folders.push_back(entry.Final);
        break;
      case PATHIDENTITY::ENTRY_LINK:
      case PATHIDENTITY::ENTRY_FILE:
        if (!deletefiles) {
          left++;
        } else if (DeleteEntry(entry.Final, entry.Kind == PATHIDENTITY::ENTRY_LINK) != DONE) {
          Logit("REMOVALSCOPE %s is not deleted\n", Shown(path).c_str());
          left++;
        }
        break;
    }
  }
}

bool REMOVALSCOPE::DeleteTree() {
  if (Resolved.empty()) return false;
  if (!Refusal().empty()) return false;
  const PATHIDENTITY::ENTRY self = PATHIDENTITY::Inspect(Resolved);
  if (self.Kind == PATHIDENTITY::ENTRY_MISSING) return true;
  if (self.Kind != PATHIDENTITY::ENTRY_FOLDER) {
    Logit("REMOVALSCOPE::DeleteTree %s is no folder of its own (a link): not deleted\n",
          Shown(Resolved).c_str());
    return false;
  }
  std::vector<std::wstring> folders;
  int left = 0;
  Walk(Resolved, true, folders, left);
  for (const std::wstring& folder : folders) DeleteEntry(folder, true);
  const bool gone = RemoveDirectoryW(PATHIDENTITY::Literal(Resolved).c_str()) != 0;
  Logit("REMOVALSCOPE::DeleteTree %s folders=%d, left=%d, gone=%d\n", Shown(Resolved).c_str(),
        (int)folders.size(), left, gone ? 1 : 0);
  return gone;
}

bool REMOVALSCOPE::Listed(const std::wstring& folder,
                          const std::vector<std::wstring>* only) const {
  if (!only) return true;
  for (const std::wstring& created : *only)
    if (PATHIDENTITY::Same(created, folder)) return true;
  return false;
}

int REMOVALSCOPE::SweepEmpty(bool withroot, const std::vector<std::wstring>* only) {
  if (Resolved.empty() || !Refusal().empty()) return 0;
  if (PATHIDENTITY::Inspect(Resolved).Kind != PATHIDENTITY::ENTRY_FOLDER) return 0;
  std::vector<std::wstring> folders;
  int left = 0;
  Walk(Resolved, false, folders, left);
  int removed = 0;
  for (const std::wstring& folder : folders) {
    if (!Listed(folder, only)) continue;
    if (DeleteEntry(folder, true) == DONE) {
      removed++;
      Logit("REMOVALSCOPE::SweepEmpty %s removed\n", Shown(folder).c_str());
    }
  }
  if (withroot && Listed(Resolved, only) && RemoveDirectoryW(PATHIDENTITY::Literal(Resolved).c_str())) {
    removed++;
    Logit("REMOVALSCOPE::SweepEmpty %s removed\n", Shown(Resolved).c_str());
  }
  return removed;
}
