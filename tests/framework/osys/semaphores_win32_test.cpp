// Windows-only tests of the semaphores: MUTEXSEM::WinObtain keeps dispatching the waiting
// thread's window messages, and RAISETHREADPRIORITY raises and restores the thread priority.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "approot/logit.h"
#include "framework/osys/semaphores.h"
#include "tests/support/assertlog.h"
#include "tests/support/testfiles.h"
#include "tests/support/threadwindow.h"

namespace {

const UINT kProbe = WM_APP + 1;
EVENTSEM* gDispatched = nullptr;

LRESULT CALLBACK ProbeProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kProbe && gDispatched) gDispatched->Set();
  return DefWindowProcA(w, m, wp, lp);
}

TEST(WinObtainTest, DispatchesMessagesWhileItWaits) {
  // A message-only window of this thread that sets gDispatched when it gets kProbe.
  const THREADWINDOW probe("NuVexSemaphoreProbe", ProbeProc);
  ASSERT_TRUE(probe.Handle());
  EVENTSEM dispatched(false), owned(false);
  gDispatched = &dispatched;
  MUTEXSEM m(false, nullptr);
  // The owner lets go only once this thread's window has handled the posted message, which
  // can happen only inside the wait.
  std::thread owner([&] {
    m.Obtain(-1);
    owned.Set();
    dispatched.Wait(5000);
    m.Release();
  });
  ASSERT_TRUE(owned.Wait(5000));
  PostMessageA(probe.Handle(), kProbe, 0, 0);
  EXPECT_EQ(m.WinObtain(3000), 1);
  EXPECT_TRUE(dispatched.Wait(0));
  EXPECT_TRUE(m.Release());
  owner.join();
  gDispatched = nullptr;
}

TEST(WinObtainTest, TimesOutOnAHeldMutexAndPassesAFreeOne) {
  MUTEXSEM m(false, nullptr);
  EVENTSEM owned(false), done(false);
  std::thread owner([&] {
    m.Obtain(-1);
    owned.Set();
    done.Wait(5000);
    m.Release();
  });
  ASSERT_TRUE(owned.Wait(5000));
  EXPECT_EQ(m.WinObtain(100), 0);
  done.Set();
  owner.join();
  EXPECT_EQ(m.WinObtain(0), 1);
  EXPECT_TRUE(m.Release());
}

int Priority() { return GetThreadPriority(GetCurrentThread()); }

// Each case runs on a fresh thread, so the test thread's priority stays as it was.
template <class F>
void OnFreshThread(F f) {
  std::thread(f).join();
}

TEST(RaiseThreadPriorityTest, RaisesForTheScopeAndRestores) {
  OnFreshThread([] {
    ASSERT_EQ(Priority(), THREAD_PRIORITY_NORMAL);
    {
      RAISETHREADPRIORITY raise(THREAD_PRIORITY_ABOVE_NORMAL);
      EXPECT_TRUE(raise.Raised());
      EXPECT_EQ(Priority(), THREAD_PRIORITY_ABOVE_NORMAL);
    }
    EXPECT_EQ(Priority(), THREAD_PRIORITY_NORMAL);
  });
}

TEST(RaiseThreadPriorityTest, GivenPreviousPriorityIsRestored) {
  OnFreshThread([] {
    {
      RAISETHREADPRIORITY raise(THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_LOWEST);
      EXPECT_EQ(Priority(), THREAD_PRIORITY_HIGHEST);
    }
    EXPECT_EQ(Priority(), THREAD_PRIORITY_LOWEST);
  });
}

TEST(RaiseThreadPriorityTest, FailedRaiseRestoresNothing) {
  ASSERT_EQ(LogitSetup("/LOGIT:priority.log"), 1);
  uint32_t saved = LogitLevel;
  LogitLevel |= 1;
  OnFreshThread([] {
    {
      RAISETHREADPRIORITY raise(99);  // not a priority level
      EXPECT_FALSE(raise.Raised());
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    }
    EXPECT_EQ(Priority(), THREAD_PRIORITY_BELOW_NORMAL);
  });
  LogitSetup("/LOGITCLOSE");
  LogitLevel = saved;
  std::string text = TESTFILES::ReadFileBytes("priority.log");
  DeleteFileA("priority.log");
  for (const char* line :
       {"] RAISETHREADPRIORITY::RAISETHREADPRIORITY prio= 99\r\n",
        "] RAISETHREADPRIORITY::SetPriority called, prio= 99\r\n",
        "] RAISETHREADPRIORITY::RAISETHREADPRIORITY done, ok= 0, origclass= 0\r\n",
        "] RAISETHREADPRIORITY::~RAISETHREADPRIORITY (RaiseOk=0)\r\n",
        "] RAISETHREADPRIORITY::~RAISETHREADPRIORITY done (rc= 0)\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// A name already taken by an event cannot be a mutex: creation fails, and every operation on
// the mutex that does not exist is reported and fails (quietly: this program's assertions are).
TEST(MutexWithoutHandleTest, EveryOperationIsReportedAndFails) {
  char name[64];
  wsprintfA(name, "NuVexSemClash_%lu", GetCurrentProcessId());
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
  ASSERT_TRUE(event);
  ASSERTLOG::Clear();
  {
    MUTEXSEM m(false, name);
    EXPECT_FALSE(m.Obtain(0));
    EXPECT_EQ(m.WinObtain(0), 0);
    EXPECT_FALSE(m.Release());
  }
  CloseHandle(event);
  std::vector<std::string> reports;
  for (const ASSERTREPORT& r : ASSERTLOG::Reports())
    reports.push_back(r.SourceFile + ":" + r.Expression);
  EXPECT_EQ(reports, (std::vector<std::string>{"osys_win32:this->hmux",
                                               "osys_win32:rc!=WAIT_FAILED", "osys_win32:ok"}));
}

}  // namespace
