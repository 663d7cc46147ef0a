// Native tests of RAISETHREADPRIORITY: priorities are the thread's nice values, so lowering
// always works and raising needs the right to do so.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "framework/osys/semaphores.h"

namespace {

int Priority() { return -getpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid)); }

TEST(RaiseThreadPriorityTest, LowersForTheScope) {
  std::thread([] {
    int before = Priority();
    {
      RAISETHREADPRIORITY lower(before - 1);
      EXPECT_TRUE(lower.Raised());
      EXPECT_EQ(Priority(), before - 1);
    }
    // Going back up is a raise: it works only with the right to raise.
    if (geteuid() == 0) {
      EXPECT_EQ(Priority(), before);
    }
  }).join();
}

TEST(RaiseThreadPriorityTest, FailedRaiseRestoresNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root may raise any priority";
  std::thread([] {
    {
      RAISETHREADPRIORITY raise(5);
      EXPECT_FALSE(raise.Raised());
      setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 3);
    }
    EXPECT_EQ(Priority(), -3);
  }).join();
}

}  // namespace
