// logtest_support: the parts of the log tests' helpers that are the same for both builds.
#include "tests/approot/logtest_support.h"

#include <fstream>
#include <sstream>

#include "approot/logit.h"

namespace LOGTEST {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return (bool)out;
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
