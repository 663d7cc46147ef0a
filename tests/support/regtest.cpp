// regtest: direct registry access, the installed-programs list and the deletions waiting for
// the next start of the system, for the setup tests.
#include "tests/support/regtest.h"

#include <sddl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "tests/support/testwin.h"

namespace REGTEST {

std::string UniqueName(const char* prefix) {
  // The process id keeps test programs that run at the same time apart, and the counter keeps
  // calls within one process apart: the first call with "Nvx" in process 1234 gives "Nvx1234_1".
  static LONG counter = 0;
  char buf[128];
  std::snprintf(buf, sizeof(buf), "%s%lu_%ld", prefix, GetCurrentProcessId(),
                InterlockedIncrement(&counter));
  return buf;
}

bool KeyExists(HKEY root, const std::string& path, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::map<std::string, RAWVALUE> Values(HKEY root, const std::string& path, REGSAM view) {
  std::map<std::string, RAWVALUE> values;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return values;
  // The index runs until RegEnumValueA reports an error, normally the end of the list. That call
  // supplies name, type and size; the data comes from a second call by name.
  for (DWORD i = 0;; i++) {
    char name[512];
    DWORD namesize = sizeof(name), type = 0, size = 0;
    if (RegEnumValueA(key, i, name, &namesize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    // One byte more than needed keeps the buffer non-empty for a value without data. Only got
    // bytes are stored, so the text "ab" written by SetString comes out as three bytes, its null
    // included.
    std::vector<char> data(size + 1);
    DWORD got = size;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    values[name] = RAWVALUE{type, std::string(data.data(), got)};
  }
  RegCloseKey(key);
  return values;
}

std::string DefaultText(HKEY root, const std::string& path, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return "<missing>";
  char buf[4096];
  // A stored string need not end in a null, so one byte is held back for the terminator set below.
  // Another type than REG_SZ, or data longer than 4095 bytes, also reads as "<missing>".
  DWORD size = sizeof(buf) - 1, type = 0;
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
  buf[size] = 0;
  return buf;
}

void DeleteTree(HKEY root, const std::string& path, REGSAM view) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
  // Without a subkey name this empties the key but leaves the key itself, which RegDeleteKeyExA
  // then removes. Both steps need the same view, or they would work on different keys.
  RegDeleteTreeA(key, nullptr);
  RegCloseKey(key);
  RegDeleteKeyExA(root, path.c_str(), view, 0);
}

bool SetString(HKEY root, const std::string& path, const char* name, const std::string& text,
               REGSAM view) {
  HKEY key;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The size counts the terminating null: "abc" is written as 4 bytes.
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           (DWORD)text.size() + 1);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

namespace {

// Sets the access list of root\path from a security descriptor; true on success.
bool SetAccessList(HKEY root, const std::string& path, PSECURITY_DESCRIPTOR descriptor) {
  HKEY key;
  // Asks for WRITE_DAC alone, because the list that READONLYKEY sets denies rights contained in
  // KEY_WRITE; a wider request would fail when the destructor puts the earlier list back.
  if (RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS) return false;
  const LONG rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

// Saves the earlier list, sets the denying one and then tries a write. An early return leaves
// made_ false, so a test must ask Made() before it relies on the key refusing writes.
READONLYKEY::READONLYKEY(HKEY root, const std::string& path) : root_(root), path_(path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL, &key) != ERROR_SUCCESS) return;
  DWORD size = 0;
  // Called without a buffer just to learn the needed size.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  earlier_.resize(size);
  const LONG rc = size ? RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, earlier_.data(), &size)
                       : ERROR_INVALID_DATA;
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return;
  // Everybody (WD): denied KEY_SET_VALUE | KEY_CREATE_SUB_KEY, allowed all else.
  PSECURITY_DESCRIPTOR denying = nullptr;
  // The deny entry stands first because entries are checked in order, and the allowing one would
  // otherwise grant these rights before it. 0x6 is 0x2 (KEY_SET_VALUE) plus 0x4
  // (KEY_CREATE_SUB_KEY).
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(D;;0x6;;;WD)(A;;KA;;;WD)",
                                                            SDDL_REVISION_1, &denying, nullptr))
    return;
  made_ = SetAccessList(root, path, denying);
  LocalFree(denying);
  // A write must fail now, or the key does not refuse writes.
  HKEY probe;
  if (made_ && RegOpenKeyExA(root, path.c_str(), 0, KEY_WRITE, &probe) == ERROR_SUCCESS) {
    RegCloseKey(probe);
    made_ = false;
  }
}

READONLYKEY::~READONLYKEY() {
  // Goes by the saved list and not by made_, since the list has also been changed when the probe
  // write got through.
  if (!earlier_.empty()) SetAccessList(root_, path_, earlier_.data());
}

std::string InstalledProgramsList() {
  char windir[MAX_PATH] = "";
  GetWindowsDirectoryA(windir, sizeof(windir));
  // sysnative is visible only to a 32-bit process on a 64-bit system, where it leads to the 64-bit
  // system folder. Elsewhere the check fails and system32 is used.
  std::string program = std::string(windir) + "\\sysnative\\uninstaller.exe";
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    program = std::string(windir) + "\\system32\\uninstaller.exe";

  return TESTWIN::RunCaptured("\"" + program + "\" --list");
}

namespace {

const char* const kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingValue = "PendingFileRenameOperations";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The pairs of PendingFileRenameOperations (source, target), "\\??\\" taken off the names.
std::vector<std::pair<std::string, std::string>> PendingRenames() {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, kSessionManager);
  const auto found = values.find(kPendingValue);
  if (found == values.end() || found->second.Type != REG_MULTI_SZ) return pairs;
  std::vector<std::string> names;
  const std::string& data = found->second.Data;
  for (size_t at = 0; at < data.size();) {
    const size_t end = data.find('\0', at);
    names.push_back(data.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  for (std::string& name : names)
    if (name.compare(0, 4, "\\??\\") == 0) name = name.substr(4);
  for (size_t i = 0; i + 1 < names.size(); i += 2) pairs.push_back({names[i], names[i + 1]});
  return pairs;
}

}  // namespace

// The files below folder that are deleted (renamed to nothing) at the next start, lower case.
std::vector<std::string> PendingDeletionsIn(const std::string& folder) {
  std::vector<std::string> files;
  // The added backslash keeps neighbours out: for folder "C:\T", "c:\t\Sub\A.txt" gives
  // "sub\a.txt", while "C:\T2\x" does not match.
  for (const auto& pair : PendingRenames())
    if (pair.second.empty() && Lower(pair.first).rfind(Lower(folder) + "\\", 0) == 0)
      files.push_back(Lower(pair.first.substr(folder.size() + 1)));
  std::sort(files.begin(), files.end());
  return files;
}

// Takes the entries of files below folder out of PendingFileRenameOperations again.
void DropPendingDeletions(const std::string& folder) {
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, kSessionManager);
  const auto found = values.find(kPendingValue);
  if (found == values.end()) return;
  std::string kept;
  const auto all = PendingRenames();
  for (size_t i = 0; i < all.size(); i++) {
    if (Lower(all[i].first).rfind(Lower(folder) + "\\", 0) == 0) continue;
    kept += "\\??\\" + all[i].first + '\0';
    kept += (all[i].second.empty() ? "" : "\\??\\" + all[i].second) + '\0';
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  // Each name brought its own null, and one more ends the list. With nothing kept the value is
  // deleted instead of written as an empty list.
  if (kept.empty()) {
    RegDeleteValueA(key, kPendingValue);
  } else {
    kept += '\0';
    RegSetValueExA(key, kPendingValue, 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(kept.data()), static_cast<DWORD>(kept.size()));
  }
  RegCloseKey(key);
}

void ApplyPendingRenames(const std::string& folder) {
  const std::string below = Lower(folder) + "\\";
  for (const auto& pair : PendingRenames()) {
    if (Lower(pair.first).rfind(below, 0) != 0) continue;
    std::string to = pair.second;
    if (to.compare(0, 1, "!") == 0) to = to.substr(1);
    if (to.compare(0, 4, "\\??\\") == 0) to = to.substr(4);
    if (to.empty()) {
      // DeleteFileA fails on a folder, and RemoveDirectoryA takes it only when it is empty, so the
      // entries for its files have to come earlier in the list.
      if (!DeleteFileA(pair.first.c_str())) RemoveDirectoryA(pair.first.c_str());
    } else {
      MoveFileExA(pair.first.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  // Runs last, since it rewrites the value the pairs came from. Entries whose move or deletion
  // failed are taken out too.
  DropPendingDeletions(folder);
}

}  // namespace REGTEST
