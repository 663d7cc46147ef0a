// testfiles: whole files for the tests of both builds, read and written with the C runtime in
// binary (never through the code under test).
#ifndef NUVEX_TESTS_SUPPORT_TESTFILES_H
#define NUVEX_TESTS_SUPPORT_TESTFILES_H

#include <string>

namespace TESTFILES {

// The bytes of a file; missing (given, empty by default) when it cannot be opened.
std::string ReadFileBytes(const std::string& path, const char* missing = "");
// Replaces a file by exactly these bytes; true when all were written.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace TESTFILES

#endif
