// testfiles: see the header.
#include "tests/support/testfiles.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#endif

namespace TESTFILES {

// An empty file and one that cannot be opened both give "" unless missing is a text that tells
// them apart, such as "<missing>". missing must not be null.
std::string ReadFileBytes(const std::string& path, const char* missing) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return missing;
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may be written only then.
  return std::fclose(f) == 0 && written;
}

#ifdef _WIN32
namespace {

// prefix is empty at the top and ends in a backslash further down: "b" found under prefix "a\" is
// recorded as "a\b". A folder that cannot be listed is recorded without contents.
void WalkInto(const std::wstring& folder, const std::string& prefix, bool enterlinks,
              std::vector<WALKENTRY>& found) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    WALKENTRY entry;
    entry.Relative = prefix + Utf8Of(name);
    entry.Folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.Link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.ReadOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.Size = ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    found.push_back(entry);
    if (entry.Folder && (enterlinks || !entry.Link))
      WalkInto(folder + L"\\" + name, entry.Relative + "\\", enterlinks, found);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// Goes through 16-bit text, since Windows has no direct conversion between two code pages. Both
// calls count the terminating null, hence n - 1; a failed call returns 0 and gives an empty text.
std::string Convert(const std::string& text, UINT from, UINT to) {
  std::wstring wide(text.size() + 1, L'\0');
  int n = MultiByteToWideChar(from, 0, text.c_str(), -1, &wide[0], (int)wide.size());
  wide.resize(n > 0 ? n - 1 : 0);
  std::string out(wide.size() * 4 + 1, '\0');
  n = WideCharToMultiByte(to, 0, wide.c_str(), -1, &out[0], (int)out.size(), nullptr, nullptr);
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

}  // namespace

std::vector<WALKENTRY> Walk(const std::string& folder, bool enterlinks) {
  std::vector<WALKENTRY> found;
  WalkInto(WideOf(folder), "", enterlinks, found);
  // Makes the result independent of the order the file system reports. Bytes are compared, so
  // "a.txt" comes before "a\x" ("." is 0x2E, "\" is 0x5C).
  std::sort(found.begin(), found.end(),
            [](const WALKENTRY& a, const WALKENTRY& b) { return a.Relative < b.Relative; });
  return found;
}

std::wstring WideOf(const std::string& utf8) {
  // UTF-8 never needs more 16-bit units than it has bytes: a two-byte "é" gets room for 3 units
  // and uses 2, the null included.
  std::wstring out(utf8.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], (int)out.size());
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

std::string Utf8Of(const std::wstring& wide) {
  std::string out(wide.size() * 4 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], (int)out.size(),
                                    nullptr, nullptr);
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

std::string AnsiOf(const std::string& utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }

std::string Utf8OfAnsi(const std::string& ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }
#endif

}  // namespace TESTFILES
