// regtest: direct registry access and the installed-programs list for the setup tests.
#include "tests/support/regtest.h"

#include <cstdio>
#include <vector>

#include "tests/support/testwin.h"

namespace REGTEST {

std::string UniqueName(const char* prefix) {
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
  for (DWORD i = 0;; i++) {
    char name[512];
    DWORD namesize = sizeof(name), type = 0, size = 0;
    if (RegEnumValueA(key, i, name, &namesize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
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
  LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           (DWORD)text.size() + 1);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

std::string InstalledProgramsList() {
  char windir[MAX_PATH] = "";
  GetWindowsDirectoryA(windir, sizeof(windir));
  std::string program = std::string(windir) + "\\sysnative\\uninstaller.exe";
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    program = std::string(windir) + "\\system32\\uninstaller.exe";

  return TESTWIN::RunCaptured("\"" + program + "\" --list");
}

}  // namespace REGTEST
