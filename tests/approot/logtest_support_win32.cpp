// logtest_support (Windows): see the header.
#include "tests/approot/logtest_support.h"

#include <windows.h>
#include <shlobj.h>


namespace LOGTEST {

std::string ProgramPath() {
  char path[MAX_PATH];
  // The returned length excludes the terminator, and 0 on failure gives an empty path.
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

long long FileBytes(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA fad;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fad)) return -1;
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The cast must come
  // before the shift, which would otherwise exceed the type's width.
  return ((long long)fad.nFileSizeHigh << 32) | fad.nFileSizeLow;
}

std::string DefaultLogPath() {
  char folder[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK) return "";
  return std::string(folder) + "\\NuVex_TEST_APPROOT_LOG_logit.log";
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
void Remove(const std::string& path) { DeleteFileA(path.c_str()); }

std::string FindFile(const std::string& prefix) {
  WIN32_FIND_DATAA fd;
  // Only the first match is used, so the search handle can be closed at once; the name is already
  // in fd.
  HANDLE h = FindFirstFileA((prefix + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return "";
  FindClose(h);
  return fd.cFileName;
}

STDERRTOFILE::STDERRTOFILE(const std::string& file) {
  // Replacing the standard handle does not close the old one, so keeping its value is enough to
  // restore it.
  saved = (long long)(intptr_t)GetStdHandle(STD_ERROR_HANDLE);
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetStdHandle(STD_ERROR_HANDLE, h);
}

STDERRTOFILE::~STDERRTOFILE() {
  // The file's handle is stored nowhere else, so it is fetched before the slot is overwritten,
  // then closed.
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, (HANDLE)(intptr_t)saved);
  CloseHandle(h);
}

bool STDERRTOFILE::WriteThrough(const char* text) {
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)lstrlenA(text), &written,
                   nullptr) &&
         written == (DWORD)lstrlenA(text);
}

}  // namespace LOGTEST
