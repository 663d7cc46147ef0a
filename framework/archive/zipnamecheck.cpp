// The member-name rules that keep extraction inside the destination folder.
#include "framework/archive/zipnamecheck.h"

#include <cstring>

#include "framework/archive/zipresult.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// Whether the part [s, s+n) of a name is a Windows device name: the text before the first dot,
// without trailing blanks, is CON, PRN, AUX, NUL, CONIN$, CONOUT$, COMn or LPTn (n a digit or
// one of the superscripts 1, 2, 3 of code page 1252).
bool IsDevice(const char* s, size_t n) {
  size_t base = 0;
  while (base < n && s[base] != '.') base++;
  while (base > 0 && s[base - 1] == ' ') base--;
  char u[8];
  if (base < 3 || base > 7) return false;
  for (size_t i = 0; i < base; i++) u[i] = Upper(s[i]);
  u[base] = 0;
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kNames)
    if (std::strcmp(u, d) == 0) return true;
  if (base == 4 && (std::strncmp(u, "COM", 3) == 0 || std::strncmp(u, "LPT", 3) == 0)) {
    unsigned char d = (unsigned char)u[3];
    return (d >= '0' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

const char* Problem(const char* name) {
  if (!name || !*name) return "the name is empty";
  if (*name == '/' || *name == '\\') return "the name is an absolute path";
  for (const char* p = name; *p; p++) {
    unsigned char c = (unsigned char)*p;
    if (c == ':') return "the name holds a drive letter or a data stream (\":\")";
    if (c < 0x20 || std::strchr("<>\"|?*", c))
      return "the name holds a character that Windows does not allow in file names";
  }
  const char* part = name;
  while (*part) {
    size_t n = std::strcspn(part, "/\\");
    const char* next = part + n;
    bool last = *next == 0 || next[1] == 0;  // a trailing separator marks a folder
    if (n == 0) return "the name has an empty folder name";
    if (n == 2 && part[0] == '.' && part[1] == '.') return "the name leads out of its folder (\"..\")";
    if (std::strspn(part, ". ") >= n && !(n == 1 && part[0] == '.'))
      return "the name has a part made of dots and blanks only";
    if (IsDevice(part, n)) return "the name is a Windows device name";
    if (last) break;
    part = next + 1;
  }
  return nullptr;
}

}  // namespace

int ZipNameCheck(const char* name, const char** reason) {
  const char* problem = Problem(name);
  if (reason) *reason = problem ? problem : "";
  return problem ? ZIP_ERR_NAME : ZIP_OK;
}
