// regtest: what the settings and uninstall-entry tests need to look at Wine's registry
// directly, past the classes under test: raw values with their types, keys in a chosen view,
// unique names for the keys a test makes, and the system's list of installed programs.
#ifndef NUVEX_TESTS_SUPPORT_REGTEST_H
#define NUVEX_TESTS_SUPPORT_REGTEST_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace REGTEST {

// The two views of HKEY_LOCAL_MACHINE\Software seen from any process.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// "prefix<pid>_<n>", new on every call.
std::string UniqueName(const char* prefix);

bool KeyExists(HKEY root, const std::string& path, REGSAM view = 0);
// The values of a key: name -> (type, bytes as stored); empty when the key is missing.
struct RAWVALUE {
  DWORD Type;
  std::string Data;
};
std::map<std::string, RAWVALUE> Values(HKEY root, const std::string& path, REGSAM view = 0);
// A key's default value as text ("<missing>" when the key or the value is missing).
std::string DefaultText(HKEY root, const std::string& path, REGSAM view = 0);
// Deletes a key with everything below it; nothing when it is missing.
void DeleteTree(HKEY root, const std::string& path, REGSAM view = 0);
// Creates a key with one string value.
bool SetString(HKEY root, const std::string& path, const char* name, const std::string& text,
               REGSAM view = 0);

// While it lives, an existing key can be read but not written: its access list denies
// everybody to set its values or make keys below it. Its earlier access list comes back after.
class READONLYKEY {
 public:
  READONLYKEY(HKEY root, const std::string& path);
  ~READONLYKEY();
  READONLYKEY(const READONLYKEY&) = delete;
  READONLYKEY& operator=(const READONLYKEY&) = delete;
  // Whether the key refuses writes now.
  bool Made() const { return made_; }

 private:
  HKEY root_;
  std::string path_;
  std::vector<char> earlier_;  // the earlier access list (self-relative)
  bool made_ = false;
};

// What the system's program list shows: the output of Wine's "uninstaller --list" (lines
// "key|||display name"), run as a 64-bit program when the system has one, as the control
// panel would. Empty when it could not be run.
std::string InstalledProgramsList();

// The files below folder (names below it, lower case, sorted) that PendingFileRenameOperations
// deletes when the system starts next.
std::vector<std::string> PendingDeletionsIn(const std::string& folder);
// Takes the entries of files below folder out of PendingFileRenameOperations again.
void DropPendingDeletions(const std::string& folder);
// Stands in for a restart of the system for the files below folder: their moves and deletions
// of PendingFileRenameOperations are carried out in order (a move replaces its target) and
// taken out of the list.
void ApplyPendingRenames(const std::string& folder);

}  // namespace REGTEST

#endif
