// The platform-neutral code's system services, in both builds.
#include "framework/osys/sysport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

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

// Files read in text mode give the same bytes in both builds, whether read whole and passed
// through TextModeLength or piece by piece through ReadText, whatever the piece size.
TEST(Sysport, TextModeReadsAlikeInBothBuilds) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n\r", "a\rb\n\r"},          // a lone "\r" stays
      {"a\r\r\nb", "a\r\nb"},            // only the "\r" in front of "\n" goes
      {"ab\x1A" "cd\r\n", "ab"},          // the data ends at 0x1A
      {"\x1A", ""},
      {"\r\n\r\n", "\n\n"},
      {"", ""},
  };
  const char* name = "textmode.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FILE* out = std::fopen(name, "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
    std::fclose(out);
    for (size_t piece : {1, 2, 3, 4096}) {
      FILE* in = SYSPORT::OpenShared(name, "r");
      ASSERT_NE(in, nullptr);
      std::string read;
      char buffer[4096];
      for (size_t got; (got = SYSPORT::ReadText(in, buffer, piece)) > 0;) read.append(buffer, got);
      std::fclose(in);
      EXPECT_EQ(read, c.text) << "pieces of " << piece;
    }
    FILE* in = SYSPORT::OpenShared(name, "r");
    ASSERT_NE(in, nullptr);
    char whole[4096];
    const size_t got = std::fread(whole, 1, sizeof(whole), in);
    std::fclose(in);
    EXPECT_EQ(std::string(whole, SYSPORT::TextModeLength(whole, got)), c.text);
  }
  std::remove(name);
}
