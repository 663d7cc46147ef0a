// setuprun: the fixture of the tests that run the real setup.exe: a folder of the test's own
// holding a copy of setup.exe and the chosen language libraries of the build, and a run of the
// program there with its log in "run.log". Used by the test programs of tests/setup.
#ifndef NUVEX_TESTS_SETUP_SETUPRUN_H
#define NUVEX_TESTS_SETUP_SETUPRUN_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testwin.h"

class SETUPRUN : public ::testing::Test {
 protected:
  // Empties the folder "setup_" plus the test's name (or the folder given) and copies
  // setup.exe and the libraries (file names in the build's bin folder) into it.
  void Prepare(const std::vector<std::string>& libraries, const std::string& folder = "") {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Dir = TESTWIN::FreshDir(folder.empty() ? "setup_" + test : folder);
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\setup.exe", Dir));
    for (const std::string& l : libraries)
      ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\" + l, Dir)) << l;
    Exe = Dir + "\\setup.exe";
    Log = Dir + "\\run.log";
  }
  // The command line of setup.exe with a fresh log and the arguments.
  std::string CommandLine(const std::string& arguments) {
    DeleteFileA(Log.c_str());
    return "\"" + Exe + "\" /LOGIT:" + Log + " " + arguments;
  }
  // Runs setup.exe in its folder; its exit code, or -1 when it did not end within timeout ms.
  int Run(const std::string& arguments, int timeout = 20000) {
    return TESTWIN::RunProgram(CommandLine(arguments), Dir, timeout);
  }
  std::string Dir, Exe, Log;
};

#endif
