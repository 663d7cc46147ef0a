// The platform-neutral code's system services, in both builds.
#include "framework/osys/sysport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

TEST(Sysport, FileSizeAndSharedOpen) {
  const char* name = "sysport_size.bin";
  FILE* f = SYSPORT::OpenShared(name, "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite("0123456789", 1, 10, f), 10u);
  EXPECT_EQ(SYSPORT::SyncFile(f), 1);
  std::fclose(f);
  EXPECT_EQ(SYSPORT::FileSize(name), 10);
  std::remove(name);
  EXPECT_EQ(SYSPORT::FileSize(name), -1);
  EXPECT_EQ(SYSPORT::OpenShared("no-such-dir/x.txt", "r"), nullptr);
  EXPECT_NE(SYSPORT::LastError(), 0);
}

TEST(Sysport, ErrorTextNamesNoErrorForZero) {
  char buf[256];
  SYSPORT::ErrorText(0, buf, sizeof buf);
  EXPECT_STREQ(buf, "<no error>");
  SYSPORT::ErrorText(2, buf, sizeof buf);
  EXPECT_GT(std::strlen(buf), 0u);
  EXPECT_EQ(std::strchr(buf, '\n'), nullptr);
}

TEST(Sysport, ClockAdvances) {
  double a = SYSPORT::Seconds();
  SYSPORT::SleepMs(20);
  double b = SYSPORT::Seconds();
  EXPECT_GE(b - a, 0.015);
  EXPECT_NE(SYSPORT::CurrentThreadId(), 0u);
}
