// Tests of utf8: exact names in UTF-8 beside the installer's code page 1252. Every byte of 1252
// goes to UTF-8 and back unchanged (and, under Wine, reaches the same 16-bit text as the system's
// own conversion of code page 1252); names outside 1252 keep every character in UTF-8 and in
// 16-bit form (surrogate pairs above U+FFFF), and get "_" only in their 1252 form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "tests/support/assertlog.h"

namespace {

class Utf8Test : public AssertLogTest {};

std::string Str(const STRING& s) { return s.Buffer ? std::string(s.Buffer, s.StrLen) : "<null>"; }

std::vector<uint16_t> Units(const WSTRING& w) {
  std::vector<uint16_t> out(static_cast<size_t>(w.StrLen / 2));
  for (size_t i = 0; i < out.size(); i++) std::memcpy(&out[i], w.Buffer + 2 * i, 2);
  return out;
}

TEST_F(Utf8Test, EveryCp1252ByteGoesToUtf8AndBack) {
  for (int b = 1; b < 256; b++) {
    const char text[] = {'x', static_cast<char>(b), 'y', 0};
    const STRING utf8 = Utf8FromCp1252(text);
    EXPECT_TRUE(Utf8IsValid(utf8.Buffer, static_cast<size_t>(utf8.StrLen))) << b;
    bool lossy = true;
    const STRING back = Cp1252FromUtf8(utf8.CharPtr(), &lossy);
    const bool control = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    // The five undefined bytes stand for C1 controls, which have no 1252 form.
    EXPECT_EQ(Str(back), control ? std::string("x_y") : std::string(text)) << b;
    EXPECT_EQ(lossy, control) << b;
    const WSTRING wide(utf8.CharPtr(), -1, CODEPAGE_UTF8);
    ASSERT_EQ(Units(wide).size(), 3u) << b;
#ifdef _WIN32
    // The 16-bit text is what the system makes of the byte in code page 1252: a name written
    // through the 16-bit calls lands where the 8-bit calls put it.
    wchar_t system[4] = {0};
    ASSERT_EQ(MultiByteToWideChar(1252, 0, text, 3, system, 4), 3) << b;
    EXPECT_EQ(Units(wide)[1], static_cast<uint16_t>(system[1])) << b;
#endif
  }
  EXPECT_EQ(Str(Utf8FromCp1252("Gr\xF6\xDF" "e \x80.txt")), "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC.txt");
  EXPECT_EQ(Str(Utf8FromCp1252(nullptr)), "<null>");
  EXPECT_EQ(Str(Utf8FromCp1252("")), "");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(Utf8Test, NamesOutsideCp1252KeepTheirCharacters) {
  const struct {
    const char* Utf8;
    std::vector<uint16_t> Wide;
    const char* Cp1252;
  } cases[] = {
      {"\xCE\x95\xCE\xBB.txt", {0x395, 0x3BB, '.', 't', 'x', 't'}, "__.txt"},       // Greek
      {"\xD0\xB6\xD1\x91/a", {0x436, 0x451, '/', 'a'}, "__/a"},                      // Cyrillic
      {"\xE6\xBC\xA2\xE5\xAD\x97", {0x6F22, 0x5B57}, "__"},                           // Chinese
      {"\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, '!'}, "_!"},                             // U+1F600
      {"\xC3\xA4\xE2\x82\xAC", {0xE4, 0x20AC}, "\xE4\x80"},                           // ä€
      {"a\xFF" "b\xE2\x82", {'a', '_', 'b', '_', '_'}, "a_b__"},                      // damaged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(Units(WSTRING(c.Utf8, -1, CODEPAGE_UTF8)), c.Wide);
    EXPECT_EQ(Str(Cp1252FromUtf8(c.Utf8)), c.Cp1252);
    // Back from the 16-bit form: the same UTF-8 for well-formed text.
    const STRING back = Utf8FromWide(c.Wide.data(), static_cast<int>(c.Wide.size()));
    if (Utf8IsValid(c.Utf8, std::strlen(c.Utf8))) EXPECT_EQ(Str(back), c.Utf8);
  }
  // A zero unit ends a text of unknown length; an unpaired surrogate becomes "_".
  const uint16_t zero[] = {'a', 0x3A9, 0, 'b'};
  EXPECT_EQ(Str(Utf8FromWide(zero)), "a\xCE\xA9");
  const uint16_t unpaired[] = {0xD800, 'x', 0xDC00};
  EXPECT_EQ(Str(Utf8FromWide(unpaired, 3)), "_x_");
  EXPECT_EQ(Str(Utf8FromWide(nullptr)), "<null>");
  // A null text stays null, an empty one has the 16-bit terminator only.
  EXPECT_EQ(WSTRING(nullptr, -1, CODEPAGE_UTF8).Buffer, nullptr);
  const WSTRING empty("", -1, CODEPAGE_UTF8);
  ASSERT_NE(empty.Buffer, nullptr);
  EXPECT_EQ(empty.StrLen, 0);
  EXPECT_EQ(empty.Buffer[0] | empty.Buffer[1], 0);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(Utf8Test, ShownNamesKeepCharactersOutsideCp1252Readable) {
  const struct {
    const char* Utf8;
    const char* Shown;
  } cases[] = {
      {"\xCE\x95\xCE\xBB.txt", "\\u0395\\u03BB.txt"},                              // Greek
      {"\xE6\xBC\xA2\\\xE5\xAD\x97", "\\u6F22\\\\u5B57"},                           // Chinese
      {"x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E", "x\\uFF3C\\uFF0E\\uFF0E"},          // best-fit
      {"\xF0\x9F\x98\x80!", "\\U0001F600!"},                                       // U+1F600
      {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", "Gr\xF6\xDF" "e \x80"},              // in 1252
      {"a\xFF" "b", "a\\xFFb"},                                                   // damaged
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(ShownFromUtf8(c.Utf8)), c.Shown) << c.Utf8;
  EXPECT_EQ(Str(ShownFromUtf8(nullptr)), "<null>");
  // Two names that differ only outside the code page stay apart.
  EXPECT_NE(Str(ShownFromUtf8("\xCE\x91.txt")), Str(ShownFromUtf8("\xCE\x92.txt")));
}

TEST_F(Utf8Test, PathTextsReadAsUtf8OrElseAsCp1252) {
  const struct {
    const char* Text;
    const char* Utf8;
  } cases[] = {
      {"C:\\Program Files\\Acme", "C:\\Program Files\\Acme"},                 // ASCII
      {"C:\\M\xFCller\\Gr\xF6\xDF" "e", "C:\\M\xC3\xBCller\\Gr\xC3\xB6\xC3\x9F" "e"},  // 1252
      {"C:\\\xCE\x95\xCE\xBB", "C:\\\xCE\x95\xCE\xBB"},                       // UTF-8
      {"x\xEF\xBC\xBC..", "x\xEF\xBC\xBC.."},                                 // U+FF3C stays
  };
  for (const auto& c : cases) EXPECT_EQ(Str(Utf8FromPathText(c.Text)), c.Utf8) << c.Text;
  EXPECT_EQ(Str(Utf8FromPathText(nullptr)), "<null>");
  // No byte of a UTF-8 sequence reads as a separator, dot or colon in code page 1252: a name
  // taken either way never gains parts.
  for (int b = 0x80; b < 0x100; b++) {
    const char text[] = {static_cast<char>(b), 0};
    const STRING read = Utf8FromPathText(text);
    EXPECT_EQ(std::strpbrk(read.CharPtr(), "\\/.:"), nullptr) << b;
  }
}

// A text (a language-library string, a window's text) keeps code page 1252 where 1252 holds it
// and reads back the same, and is UTF-8 otherwise; joins and replacements with a part in 1252
// then give one text in one form, never a mixture that reads as neither.
TEST_F(Utf8Test, TextsNeedingUtf8TakeTheirCp1252PartsAlong) {
  const struct {
    const char* Utf8;
    const char* Text;
    int CodePage;
  } forms[] = {
      {"Setup", "Setup", 1252},
      {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xF6\xDF" "e", 1252},                  // 1252 holds it
      {"telep\xC3\xADt\xC5\x91", "telep\xC3\xADt\xC5\x91", CODEPAGE_UTF8},  // \u0151: UTF-8
      // "\u00C3\u00A9" in 1252 would read back as UTF-8 "\u00E9": it stays UTF-8.
      {"\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", CODEPAGE_UTF8},
  };
  for (const auto& f : forms) {
    const STRING text = TextFromUtf8(f.Utf8);
    EXPECT_EQ(Str(text), f.Text) << f.Utf8;
    EXPECT_EQ(text.CodePage, f.CodePage) << f.Utf8;
  }
  EXPECT_EQ(Str(TextFromUtf8(nullptr)), "<null>");

  const STRING hungarian = TextFromUtf8("telep\xC3\xADt\xC5\x91");  // telepítő
  const STRING product("Sz\xE1mla");                                    // Számla in 1252
  EXPECT_EQ(Str(product || " " || hungarian), "Sz\xC3\xA1mla telep\xC3\xADt\xC5\x91");
  EXPECT_EQ(Str(hungarian || product), "telep\xC3\xADt\xC5\x91Sz\xC3\xA1mla");
  EXPECT_EQ(Str(hungarian || "\xE9"), "telep\xC3\xADt\xC5\x91\xC3\xA9");
  EXPECT_EQ(Str("\xE9" || hungarian), "\xC3\xA9telep\xC3\xADt\xC5\x91");
  // Parts in 1252 alone still join byte for byte.
  EXPECT_EQ(Str(product || "\xE9"), "Sz\xE1mla\xE9");
  STRING title = TextFromUtf8("NuVex telep\xC3\xADt\xC5\x91");
  title.Replace("NuVex", product.CharPtr());
  EXPECT_EQ(Str(title), "Sz\xC3\xA1mla telep\xC3\xADt\xC5\x91");
  STRING plain("NuVex Setup");
  plain.Replace("NuVex", product.CharPtr());
  EXPECT_EQ(Str(plain), "Sz\xE1mla Setup");
}

}  // namespace
