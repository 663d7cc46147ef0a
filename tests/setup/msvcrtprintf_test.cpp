// Tests of setup.exe's formatted output through msvcrt.dll (setup/msvcrtprintf.c), linked into
// this program as into setup.exe: the conversions the program uses, and C99's results when
// the buffer is too short.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(MsvcrtPrintf, FormatsTheConversionsTheProgramUses) {
  char text[128];
  std::snprintf(text, sizeof text, "%s|%c|%d|%u|%x|%08lx|%lu|%ld", "name", 'z', -42, 42u, 255u,
                0xBEEFul, 4000000000ul, -7l);
  EXPECT_STREQ(text, "name|z|-42|42|ff|0000beef|4000000000|-7");
  std::snprintf(text, sizeof text, "%lld|%llu|%04x|%02d", -(1ll << 40), 18000000000000000000ull,
                0x1Fu, 7);
  EXPECT_STREQ(text, "-1099511627776|18000000000000000000|001f|07");
  std::snprintf(text, sizeof text, "[%07.3lf:%04x] %g %g", 3.14159, 0x2Au, 3.1, 2.0);
  EXPECT_STREQ(text, "[003.142:002a] 3.1 2");
}

TEST(MsvcrtPrintf, ShortBuffersGetTheFullLengthAndAnEndedText) {
  static const struct {
    size_t size;
    const char* expected;
  } cases[] = {{1, ""}, {5, "0123"}, {14, "0123456789abc"}, {15, "0123456789abc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char text[32];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(std::snprintf(text, c.size, "%s%s", "0123456789", "abc"), 13);
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(text[c.size], '#') << "written past the buffer";
  }
  EXPECT_EQ(std::snprintf(nullptr, 0, "%d items", 12345), 11) << "only the length asked for";
}
