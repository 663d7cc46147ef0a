// assertlog: the observer behind ASSERTLOG and the environment that installs it once per
// program. "/NOASSERT" toggles, so it is given here and nowhere else in a program that links
// this file.
#include "tests/support/assertlog.h"

#include <mutex>

#include "approot/logit.h"

namespace {

std::mutex gLock;
std::vector<ASSERTREPORT> gReports;

void Observe(const char* expression, const char* sourcefile, int line, const char* addinfo) {
  std::lock_guard<std::mutex> hold(gLock);
  gReports.push_back({expression ? expression : "", sourcefile ? sourcefile : "", line,
                      addinfo ? addinfo : ""});
}

class QUIETASSERTIONS : public ::testing::Environment {
 public:
  void SetUp() override {
    LogitSetup("/NOASSERT");
    SetAssertObserver(Observe);
  }
};

::testing::Environment* const gQuiet = ::testing::AddGlobalTestEnvironment(new QUIETASSERTIONS);

}  // namespace

namespace ASSERTLOG {

std::vector<ASSERTREPORT> Reports() {
  std::lock_guard<std::mutex> hold(gLock);
  return gReports;
}

std::vector<ASSERTREPORT> Take() {
  std::lock_guard<std::mutex> hold(gLock);
  std::vector<ASSERTREPORT> taken;
  taken.swap(gReports);
  return taken;
}

void Clear() {
  std::lock_guard<std::mutex> hold(gLock);
  gReports.clear();
}

std::size_t Count() {
  std::lock_guard<std::mutex> hold(gLock);
  return gReports.size();
}

std::vector<std::string> Expressions() {
  std::vector<std::string> expressions;
  for (const ASSERTREPORT& r : Reports()) expressions.push_back(r.Expression);
  return expressions;
}

bool Reported(const std::string& expression) {
  for (const ASSERTREPORT& r : Reports())
    if (r.Expression == expression) return true;
  return false;
}

}  // namespace ASSERTLOG
