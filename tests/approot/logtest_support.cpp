// logtest_support: the parts of the log tests' helpers that are the same for both builds.
#include "tests/approot/logtest_support.h"

#include <fstream>
#include <sstream>

#include "approot/logit.h"
#include "tests/support/testfiles.h"

namespace LOGTEST {

std::string ReadText(const std::string& path) { return TESTFILES::ReadFileBytes(path); }

bool WriteText(const std::string& path, const std::string& text) {
  return TESTFILES::WriteFileBytes(path, text);
}

void CleanLogTest::SetUp() {
  defaultlog = DefaultLogPath();
  Clean();
}

void CleanLogTest::TearDown() { Clean(); }

void CleanLogTest::Clean() {
  LogitSetup("/LOGITCLOSE");
  LogitLevel = 0;
  Remove(defaultlog);
  Remove("test.log");
  Remove("assert.log");
}

}  // namespace LOGTEST
