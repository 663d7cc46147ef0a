// removalscope: deletion below one resolved folder, through handles checked for their identity.
#define NUVEX_SOURCE_NAME "removalscope"
#include "framework/files/removalscope.h"

#include <windows.h>

#include <algorithm>

#include "approot/logit.h"
#include "framework/files/pathidentity.h"
#include "framework/osys/handleowner.h"

namespace {

typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Invalid, HANDLEKINDS::CloseKernel>>
    FILEOWNER;

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

std::string Shown(const std::wstring& path) { return PATHIDENTITY::ToUtf8(path); }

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
    : Resolved(PATHIDENTITY::Resolve(root)), Asked(false) {
  const PATHIDENTITY::ENTRYKIND kind = PATHIDENTITY::Inspect(root).Kind;
  if (!linkedroot && !Resolved.empty() &&
      (kind == PATHIDENTITY::ENTRY_LINK || kind == PATHIDENTITY::ENTRY_FOLLOWED)) {
    Logit("REMOVALSCOPE %s is a link: nothing is deleted through it\n", Shown(root).c_str());
    Resolved.clear();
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
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &basic, sizeof basic))
    return FAILED;
  const bool isfolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool islink = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (isfolder && !islink && !folder) return MISSING;
  const DWORD attributes = basic.FileAttributes;
  const bool readonly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readonly) {
    FILE_BASIC_INFO writable = basic;
    writable.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle.Get(), FileBasicInfo, &writable, sizeof writable);
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  if (SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition,
                                 sizeof disposition))
    return DONE;
  if (readonly) SetFileInformationByHandle(handle.Get(), FileBasicInfo, &basic, sizeof basic);
  return FAILED;
}

REMOVALSCOPE::RESULT REMOVALSCOPE::Delete(const std::wstring& path) {
  if (Resolved.empty()) return OUTSIDE;
  const PATHIDENTITY::ENTRY entry = PATHIDENTITY::Inspect(path);
  RESULT result = MISSING;
  if (entry.Kind == PATHIDENTITY::ENTRY_MISSING) return MISSING;
  if (entry.Kind == PATHIDENTITY::ENTRY_FOLLOWED) {
    result = FOLLOWED;
  } else if (!PATHIDENTITY::IsBelow(entry.Final, Resolved)) {
    result = OUTSIDE;
  } else if (entry.Kind == PATHIDENTITY::ENTRY_FOLDER) {
    return MISSING;
  } else {
    result = DeleteEntry(entry.Final, entry.Kind == PATHIDENTITY::ENTRY_LINK);
  }
  static const char* const kShown[] = {"deleted", "missing", "outside the folder, not deleted",
                                       "a link the system follows, left", "not deleted"};
  Logit("REMOVALSCOPE::Delete %s %s\n", Shown(path).c_str(), kShown[result]);
  return result;
}

REMOVALSCOPE::RESULT REMOVALSCOPE::RemoveFolder(const std::wstring& path, bool allowroot) {
  if (Resolved.empty()) return OUTSIDE;
  const PATHIDENTITY::ENTRY entry = PATHIDENTITY::Inspect(path);
  if (entry.Kind == PATHIDENTITY::ENTRY_MISSING) return MISSING;
  if (entry.Kind == PATHIDENTITY::ENTRY_FOLLOWED || entry.Kind == PATHIDENTITY::ENTRY_LINK)
    return FOLLOWED;
  if (entry.Kind != PATHIDENTITY::ENTRY_FOLDER) return MISSING;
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
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((PATHIDENTITY::Literal(folder) + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::wstring& name : names) {
    const PATHIDENTITY::ENTRY entry = PATHIDENTITY::InspectIn(folder, name);
    const std::wstring path = folder + L"\\" + name;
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
