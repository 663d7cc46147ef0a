// Tests of EVENTSEM, MUTEXSEM and CRITSECT across threads, for both builds: manual-reset
// events and their timeouts, recursive and named mutexes, abandoned mutexes, releases by a
// thread that does not own the mutex, the scoped guards, and the trace lines.
#include "framework/osys/semaphores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "approot/logit.h"
#include "framework/osys/sysport.h"
#include "tests/support/assertlog.h"
#include "tests/support/testfiles.h"

namespace {

// Runs f on a thread of its own and returns its result.
template <class F>
auto OnOtherThread(F f) {
  return std::async(std::launch::async, f).get();
}

// Each test starts with an empty record of assertion reports.
using SemaphoreTest = AssertLogTest;

double Elapsed(double since) { return SYSPORT::Seconds() - since; }

TEST_F(SemaphoreTest, EventStaysSetUntilReset) {
  EVENTSEM e(false);
  EXPECT_FALSE(e.Wait(0));
  EXPECT_TRUE(e.Set());
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(OnOtherThread([&] { return e.Wait(0); }));
  EXPECT_TRUE(e.Reset());
  EXPECT_FALSE(e.Wait(0));
  EVENTSEM set(true);
  EXPECT_TRUE(set.Wait(0));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(SemaphoreTest, EventWaitTimesOut) {
  EVENTSEM e(false);
  double start = SYSPORT::Seconds();
  EXPECT_FALSE(e.Wait(150));
  EXPECT_GE(Elapsed(start), 0.12);
  EXPECT_LT(Elapsed(start), 5.0);
}

TEST_F(SemaphoreTest, SetReleasesEveryWaiter) {
  EVENTSEM e(false);
  std::atomic<int> passed(0);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; i++)
    waiters.emplace_back([&] {
      if (e.Wait(-1)) passed++;
    });
  e.Set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(passed.load(), 3);
  EXPECT_TRUE(e.Wait(0));
}

TEST_F(SemaphoreTest, WaitEndsWhenAnotherThreadSets) {
  EVENTSEM e(false), started(false);
  std::thread setter([&] {
    started.Wait(-1);
    e.Set();
  });
  started.Set();
  double start = SYSPORT::Seconds();
  EXPECT_TRUE(e.Wait(10000));
  EXPECT_LT(Elapsed(start), 5.0);
  setter.join();
}

TEST_F(SemaphoreTest, OwnerObtainsAgainAndOthersWaitForEveryRelease) {
  MUTEXSEM m(false, nullptr);
  ASSERT_TRUE(m.Obtain(-1));
  ASSERT_TRUE(m.Obtain(0));
  EXPECT_FALSE(OnOtherThread([&] { return m.Obtain(0); }));
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(OnOtherThread([&] { return m.Obtain(0); }));
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(OnOtherThread([&] { return m.Obtain(0) && m.Release(); }));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(SemaphoreTest, ObtainTimesOutWhileAnotherThreadOwns) {
  MUTEXSEM m(true, nullptr);  // initially owned by this thread
  double start = SYSPORT::Seconds();
  EXPECT_FALSE(OnOtherThread([&] { return m.Obtain(150); }));
  EXPECT_GE(Elapsed(start), 0.12);
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(OnOtherThread([&] { return m.Obtain(150) && m.Release(); }));
}

TEST_F(SemaphoreTest, AbandonedMutexCountsAsNotObtainedButIsOwned) {
  MUTEXSEM m(false, nullptr);
  std::thread([&] { ASSERT_TRUE(m.Obtain(-1)); }).join();  // ends without releasing
  EXPECT_FALSE(m.Obtain(5000));
  // Abandoned is not failed: no report, and this thread owns the mutex now.
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
  EXPECT_FALSE(OnOtherThread([&] { return m.Obtain(0); }));
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(m.Obtain(0));
  EXPECT_TRUE(m.Release());
}

TEST_F(SemaphoreTest, ReleaseWithoutOwnershipIsReported) {
  MUTEXSEM m(false, nullptr);
  EXPECT_FALSE(m.Release());
  ASSERT_TRUE(m.Obtain(0));
  EXPECT_FALSE(OnOtherThread([&] { return m.Release(); }));
  EXPECT_TRUE(m.Release());
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const ASSERTREPORT& r : reports) {
    EXPECT_EQ(r.Expression, "ok");
    EXPECT_EQ(r.SourceFile, "osys_win32");
    EXPECT_TRUE(std::regex_match(r.AddInfo, std::regex("handle= [0-9a-f]{8}"))) << r.AddInfo;
  }
}

TEST_F(SemaphoreTest, SameNameOpensTheSameMutex) {
  char name[64];
  std::snprintf(name, sizeof(name), "NuVexSemTest_%lu", SYSPORT::CurrentProcessId());
  MUTEXSEM first(false, name);
  MUTEXSEM second(true, name);  // opening an existing mutex does not take it
  EXPECT_TRUE(OnOtherThread([&] { return first.Obtain(0) && first.Release(); }));
  ASSERT_TRUE(first.Obtain(0));
  EXPECT_FALSE(OnOtherThread([&] { return second.Obtain(0); }));
  EXPECT_TRUE(first.Release());
  EXPECT_TRUE(OnOtherThread([&] { return second.Obtain(0) && second.Release(); }));
  // Unnamed mutexes are each their own.
  MUTEXSEM a(false, nullptr), b(false, nullptr);
  ASSERT_TRUE(a.Obtain(0));
  EXPECT_TRUE(OnOtherThread([&] { return b.Obtain(0) && b.Release(); }));
  EXPECT_TRUE(a.Release());
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(SemaphoreTest, NamedMutexOutlivesOneOfItsOwners) {
  char name[64];
  std::snprintf(name, sizeof(name), "NuVexSemTest2_%lu", SYSPORT::CurrentProcessId());
  MUTEXSEM* first = new MUTEXSEM(false, name);
  MUTEXSEM second(false, name);
  delete first;
  ASSERT_TRUE(second.Obtain(0));
  MUTEXSEM third(false, name);
  EXPECT_FALSE(OnOtherThread([&] { return third.Obtain(0); }));
  EXPECT_TRUE(second.Release());
}

TEST_F(SemaphoreTest, CriticalSectionIsReentrantAndExclusive) {
  CRITSECT cs;
  cs.Enter();
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // the holder enters again
  EXPECT_FALSE(OnOtherThread([&] { return cs.TryEnter(); }));
  cs.Leave();
  cs.Leave();
  cs.Leave();
  EXPECT_TRUE(OnOtherThread([&] {
    const bool entered = cs.TryEnter();
    if (entered) cs.Leave();
    return entered;
  }));
  // Unlocked read-modify-write steps stay exact only when the section excludes the others.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; i++) {
        cs.Enter();
        long v = counter;
        std::this_thread::yield();
        counter = v + 1;
        cs.Leave();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

// The scoped guards: held for their scope only; a guard that did not obtain releases nothing.
TEST_F(SemaphoreTest, ScopedLocksHoldForTheirScopeOnly) {
  MUTEXSEM m(false, nullptr);
  {
    MUTEXLOCK hold(m);
    EXPECT_TRUE(hold.Obtained());
    EXPECT_FALSE(OnOtherThread([&] { return m.Obtain(0); }));
    // Not obtained within its timeout: leaving its scope releases nothing.
    EXPECT_FALSE(OnOtherThread([&] { return MUTEXLOCK(m, 0).Obtained(); }));
  }
  EXPECT_TRUE(OnOtherThread([&] { return m.Obtain(0) && m.Release(); }));
  EXPECT_FALSE(MUTEXLOCK(nullptr).Obtained());
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  CRITSECT cs;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; i++) {
        CRITSECTLOCK hold(cs);
        long v = counter;
        std::this_thread::yield();
        counter = v + 1;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST_F(SemaphoreTest, OperationsWriteTheirTraceLinesByLevel) {
  ASSERT_EQ(LogitSetup("/LOGIT:semaphores.log"), 1);
  uint32_t saved = LogitLevel;
  LogitLevel = 11;  // event creation (7) and mutex lines (11), not the event's level 12
  {
    EVENTSEM e(false);
    e.Set();
    MUTEXSEM m(false, "NuVexTraceTest");
    m.Obtain(-1);
    m.Release();
  }
  LogitLevel = 12;
  {
    EVENTSEM e(true);
    e.Wait(0);
    e.Reset();
  }
  LogitSetup("/LOGITCLOSE");
  LogitLevel = saved;
  std::string text = TESTFILES::ReadFileBytes("semaphores.log");
  std::remove("semaphores.log");
  const char* h = "([0-9a-f]{8})";
  for (std::string line :
       {std::string("EVENTSEM::EVENTSEM created ") + h,
        std::string("MUTEXSEM::MUTEXSEM created ") + h + ", name= NuVexTraceTest",
        std::string("MUTEXSEM::Obtain ") + h + " rc= 0", std::string("MUTEXSEM::Release ") + h + " rc= 1",
        std::string("MUTEXSEM::MUTEXSEM delete ") + h, std::string("EVENTSEM::Wait ") + h + " rc=0",
        std::string("EVENTSEM::Reset ") + h, std::string("EVENTSEM::~EVENTSEM deleted ") + h + ", ok= 1"}) {
    EXPECT_TRUE(std::regex_search(text, std::regex("\\] " + line + "\r\n"))) << line << "\n" << text;
  }
  // At level 11 the first event's Set and deletion (level 12) are not traced.
  auto count = [&](const char* what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at++) n++;
    return n;
  };
  EXPECT_EQ(count("EVENTSEM::Set"), 0u);
  EXPECT_EQ(count("EVENTSEM::EVENTSEM created"), 2u);
  EXPECT_EQ(count("EVENTSEM::~EVENTSEM deleted"), 1u);
}

}  // namespace
