// assertwatch: collects the assertion reports made during a test, and keeps reports from
// asking the user (no message box in a test run).
#ifndef NUVEX_TESTS_CONTAINERS_ASSERTWATCH_H
#define NUVEX_TESTS_CONTAINERS_ASSERTWATCH_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ASSERTREPORT {
  std::string Expression;
  std::string Source;
  std::string Info;
};

// Fixture base: watching starts empty for every test.
class AssertWatch : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The reports since the test began (or since the last Take), and forgets them.
  std::vector<ASSERTREPORT> Take();
};

// Writes a fixture file in binary, exactly these bytes.
void WriteFixture(const char* name, const std::string& bytes);

#endif
