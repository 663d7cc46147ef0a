// logtest_support: what the log tests need from the system, for both builds: the program's own
// path, where the default log file must appear, a standard error stream redirected into a file,
// small file helpers and the fixture that keeps log state from passing between tests.
#ifndef NUVEX_TESTS_APPROOT_LOGTEST_SUPPORT_H
#define NUVEX_TESTS_APPROOT_LOGTEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

namespace LOGTEST {

std::string ProgramPath();
long long FileBytes(const std::string& path);  // -1 when missing
// The default log file of this test program (the user's documents folder on Windows, the home
// folder natively; natively HOME is pointed at the scratch folder first).
std::string DefaultLogPath();

std::string ReadText(const std::string& path);  // empty when missing
bool WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
void Remove(const std::string& path);
// Names in the working folder that begin with prefix.
std::string FindFile(const std::string& prefix);

// The process's standard error handle (fd 2) goes to file while the object lives.
class STDERRTOFILE {
 public:
  explicit STDERRTOFILE(const std::string& file);
  ~STDERRTOFILE();
  STDERRTOFILE(const STDERRTOFILE&) = delete;
  STDERRTOFILE& operator=(const STDERRTOFILE&) = delete;
  // Writes text through the current standard error handle; false when that fails.
  bool WriteThrough(const char* text);

 private:
  long long saved;
};

// Fixture base: every test starts and ends with logging off, the level mask cleared and no log
// files about (the default log, "test.log", "assert.log").
class CleanLogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Clean();
  std::string defaultlog;
};

}  // namespace LOGTEST

#endif
