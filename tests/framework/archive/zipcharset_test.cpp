// Tests of the name conversion to code page 1252.
#include "framework/archive/zipcharset.h"
#include "tests/support/testzipwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(ZipCharset, ConvertsCp437AndUtf8ToCp1252) {
  struct CASE {
    std::string in;
    bool utf8;
    std::string out;
    bool substituted;
    size_t length = std::string::npos;  // bytes converted; the whole text unless given
  } cases[] = {
      {"plain ASCII.txt", false, "plain ASCII.txt", false},
      {"\x80\x81\x8E\x94\x99\x9A\xE1", false, "\xC7\xFC\xC4\xF6\xD6\xDC\xDF", false},  // ÇüÄöÖÜß
      {"\x9F\xF8\xFD", false, "\x83\xB0\xB2", false},                                   // ƒ°²
      {"\xC9\xCD\xBB\xE0", false, "____", true},  // box drawing and alpha: not in 1252
      {"\xC3\xA4\xE2\x82\xAC\xE2\x80\x9C", true, "\xE4\x80\x93", false},  // ä€“
      {"\xC5\x92\xC5\xB8", true, "\x8C\x9F", false},                      // ŒŸ
      {"\xCE\xA9\xF0\x9F\x98\x80x", true, "__x", true},  // Greek and emoji
      {"\xC2\x81", true, "_", true},                     // a C1 control is not a 1252 character
      {"\xC0\xAF", true, "__", true},                    // overlong "/"
      {"\xED\xA0\x80", true, "___", true},               // surrogate
      {"a\xE2\x82", true, "a__", true},                  // cut short
      {"a\xE2\x82\xAC", true, "a__", true, 3},           // cut by the length: nothing past it
      {"\xFF", true, "_", true},
      {std::string("a\0b", 3), false, "a_b", true},
      {std::string("a\0b", 3), true, "a_b", true},
  };
  for (const CASE& c : cases) {
    bool substituted = !c.substituted;
    const size_t length = std::min(c.length, c.in.size());
    EXPECT_EQ(Str(ZipTextToCp1252(c.in.data(), length, c.utf8, &substituted)), c.out) << c.in;
    EXPECT_EQ(substituted, c.substituted) << c.in;
  }
}

// The exact name keeps every character: code page 437 as UTF-8, UTF-8 as it stands; only a zero
// byte and a damaged sequence become "_".
TEST(ZipCharset, KeepsTheExactNameInUtf8) {
  const struct {
    std::string in;
    bool utf8;
    std::string out;
  } cases[] = {
      {"plain.txt", false, "plain.txt"},
      {"\x80\xE0\xC9\xEA", false, "\xC3\x87\xCE\xB1\xE2\x95\x94\xCE\xA9"},  // Çα╔Ω
      {"\xCE\x95\xD0\xB6\xE6\xBC\xA2\xF0\x9F\x98\x80", true,
       "\xCE\x95\xD0\xB6\xE6\xBC\xA2\xF0\x9F\x98\x80"},  // Greek, Cyrillic, Chinese, emoji
      {"a\xC0\xAF\xE2\x82", true, "a____"},
      {std::string("a\0b", 3), true, "a_b"},
      {std::string("a\0b", 3), false, "a_b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(ZipTextToUtf8(c.in.data(), c.in.size(), c.utf8)), c.out) << c.in;
}

TEST(ZipCharset, TellsUtf8FromOtherBytes) {
  EXPECT_TRUE(ZipIsUtf8("", 0));
  EXPECT_TRUE(ZipIsUtf8("abc", 3));
  EXPECT_TRUE(ZipIsUtf8("\xC3\xBC\xE2\x82\xAC", 5));
  EXPECT_FALSE(ZipIsUtf8("\x81" "ber", 4));  // code page 437
  EXPECT_FALSE(ZipIsUtf8("\xC3", 1));
}

}  // namespace
