// osys_test_support: shared helpers of the OSYS tests, see the header.
#include "osys_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/testwin.h"

// Keeps the last backslash, so a file name can be appended directly: "C:\t\a.exe" gives "C:\t\".
std::string TestProgramDir() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  std::string path(buf, n);
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string ChildPath() { return TestProgramDir() + "osys_child.exe"; }

// Returns the data of the first matching line. When none matches, found is false and the result
// empty; an existing empty value differs only in found.
std::string RegQueryText(const std::string& key, const std::string& name, const char* view,
                         bool* found) {
  *found = false;
  std::string output =
      TESTWIN::RunCaptured("reg.exe query \"" + key + "\" /v \"" + name + "\" " + view);
  // Lines of the form "    <name>    REG_SZ    <data>".
  size_t pos = 0;
  while (pos < output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::string lead = "    " + name + "    ";
    // Registry names ignore case, so the comparison does too.
    if (line.size() < lead.size() || lstrcmpiA(line.substr(0, lead.size()).c_str(), lead.c_str()))
      continue;
    size_t type = line.find("    ", lead.size());
    if (type == std::string::npos) continue;
    *found = true;
    // Skips the type and the four blanks behind it.
    return line.substr(type + 4);
  }
  return std::string();
}

std::string RecordField(const std::string& record, const std::string& key) {
  std::string lead = key + "=";
  size_t pos = record.find(lead);
  // A key counts only at the start of a line, so the same text inside another field's value is not
  // taken for it.
  if (pos != 0 && pos != std::string::npos) pos = record.find("\n" + lead);
  if (pos == std::string::npos) return "<missing>";
  // The match may begin at the line break before the key.
  if (record[pos] == '\n') pos++;
  pos += lead.size();
  size_t end = record.find('\n', pos);
  return record.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

bool MakeFolders(const std::string& path) {
  // Starts behind "C:\" and creates parents first: "C:\a\b" makes "C:\a", then "C:\a\b".
  for (size_t i = 3; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '\\') {
      std::string part = path.substr(0, i);
      if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
  }
  return true;
}
