// assertrecorder: a fixture that records the assertion reports made during a test, so tests can
// check that an operation reported (and which check) or stayed silent. Assertions are made quiet
// once per process so that no message box appears.
#ifndef NUVEX_TESTS_STRINGS_ASSERTRECORDER_H
#define NUVEX_TESTS_STRINGS_ASSERTRECORDER_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approot/logit.h"

struct ASSERTREPORT {
  std::string Expression;
  std::string SourceFile;
  std::string AddInfo;
};

class AssertRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool quiet = LogitSetup("/NOASSERT") != 0;
    (void)quiet;
    Reports().clear();
    previous = SetAssertObserver(&Record);
  }
  void TearDown() override { SetAssertObserver(previous); }

  static std::vector<ASSERTREPORT>& Reports() {
    static std::vector<ASSERTREPORT> reports;
    return reports;
  }
  // The expressions reported so far, in order.
  static std::vector<std::string> Expressions() {
    std::vector<std::string> out;
    for (const ASSERTREPORT& r : Reports()) out.push_back(r.Expression);
    return out;
  }

 private:
  static void Record(const char* expression, const char* sourcefile, int line,
                     const char* addinfo) {
    Reports().push_back({expression ? expression : "", sourcefile ? sourcefile : "",
                         addinfo ? addinfo : ""});
  }
  ASSERTOBSERVER previous = nullptr;
};

#endif
