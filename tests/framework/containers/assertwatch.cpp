// assertwatch: the observer behind AssertWatch and the fixture-file writer.
#include "assertwatch.h"

#include <cstdio>
#include <mutex>

#include "approot/logit.h"

namespace {

std::mutex gReportsLock;
std::vector<ASSERTREPORT> gReports;

void Observe(const char* expression, const char* sourcefile, int line, const char* addinfo) {
  std::lock_guard<std::mutex> hold(gReportsLock);
  gReports.push_back({expression ? expression : "", sourcefile ? sourcefile : "",
                      addinfo ? addinfo : ""});
}

// Reports go to the log and "assert.log" only: the switch turns the question to the user off.
class QUIETREPORTS : public ::testing::Environment {
 public:
  void SetUp() override { LogitSetup("/NOASSERT"); }
};

::testing::Environment* const gQuiet = ::testing::AddGlobalTestEnvironment(new QUIETREPORTS);

}  // namespace

void AssertWatch::SetUp() {
  SetAssertObserver(Observe);
  Take();
}

void AssertWatch::TearDown() { SetAssertObserver(nullptr); }

std::vector<ASSERTREPORT> AssertWatch::Take() {
  std::lock_guard<std::mutex> hold(gReportsLock);
  std::vector<ASSERTREPORT> reports;
  reports.swap(gReports);
  return reports;
}

void WriteFixture(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr) << name;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}
