// testfiles: whole files for the tests of both builds, read and written with the C runtime in
// binary (never through the code under test), and in the Windows build the one folder walker
// the tests share.
#ifndef NUVEX_TESTS_SUPPORT_TESTFILES_H
#define NUVEX_TESTS_SUPPORT_TESTFILES_H

#include <string>
#include <vector>

namespace TESTFILES {

// The bytes of a file; missing (given, empty by default) when it cannot be opened.
std::string ReadFileBytes(const std::string& path, const char* missing = "");
// Replaces a file by exactly these bytes; true when all were written.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

#ifdef _WIN32
// One entry below a walked folder (Walk): its path relative to that folder ("\" between parts)
// in UTF-8, whether it is a folder, a link (a reparse point) or read-only, and its size.
struct WALKENTRY {
  std::string Relative;
  bool Folder;
  bool Link;
  bool ReadOnly;
  unsigned long long Size;
};
// The one folder walker of the tests: every file and folder below folder (UTF-8) through the
// system's 16-bit calls, sorted by relative path, without "." and "..". Links are listed and,
// unless enterlinks, not entered.
std::vector<WALKENTRY> Walk(const std::string& folder, bool enterlinks = false);
// A UTF-8 text in 16-bit form and back, and a UTF-8 name in the form the 8-bit calls give it
// (the process code page, the system's best fit) and back.
std::wstring WideOf(const std::string& utf8);
std::string Utf8Of(const std::wstring& wide);
std::string AnsiOf(const std::string& utf8);
std::string Utf8OfAnsi(const std::string& ansi);
#endif

}  // namespace TESTFILES

#endif
