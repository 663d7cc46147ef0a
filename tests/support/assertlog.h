// assertlog: the assertion reports a test program makes, recorded from every thread. A program
// that links it has quiet assertions (log and "assert.log" only, never the question box), so no
// test waits for a user who is not there, and its tests can check that an operation reported a
// failed check, and which one, or stayed silent.
#ifndef NUVEX_TESTS_SUPPORT_ASSERTLOG_H
#define NUVEX_TESTS_SUPPORT_ASSERTLOG_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

struct ASSERTREPORT {
  std::string Expression;
  std::string SourceFile;
  int Line = 0;
  std::string AddInfo;
};

namespace ASSERTLOG {

// The reports since the last Clear or Take, in the order they were made.
std::vector<ASSERTREPORT> Reports();
// The same, and forgets them.
std::vector<ASSERTREPORT> Take();
void Clear();
std::size_t Count();
// The expressions of Reports(), in order.
std::vector<std::string> Expressions();
// One of Reports() has exactly this expression.
bool Reported(const std::string& expression);

}  // namespace ASSERTLOG

// Fixture base: every test starts with an empty record.
class AssertLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERTLOG::Clear(); }
};

#endif
