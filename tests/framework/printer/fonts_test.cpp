// Character sets of code pages, and screen fonts by point size on the display's real device
// context. The display's resolution is the prefix's (96 dots per inch) unless NUVEX_TEST_DPI
// names another: the same tests then run in a prefix set to that resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/printer/fonts.h"
#include "tests/framework/printer/printertest.h"
#include "tests/support/assertlog.h"

namespace {

// Runs two table-driven suites: one maps code pages to character sets, the other creates fonts and
// compares both their LOGFONT and the metrics the display reports for them. The font suite first
// reads the display's vertical resolution and goes no further unless it is the expected one,
// because each case carries separate heights for 96 and 144 dots per inch. A font's expected
// character set comes from CodePageToCharset, the function the first suite checks.
struct CHARSETCASE {
  int codepage;
  int def;
  int charset;
};

class Charset : public ::testing::TestWithParam<CHARSETCASE> {};

TEST_P(Charset, OfCodePage) {
  EXPECT_EQ(CodePageToCharset(GetParam().codepage, GetParam().def), GetParam().charset);
}

// Code pages the function does not map hand back the default: 65001 with 7 gives 7, 932 with 1
// gives 1. A mapped one ignores it: 1251 with 0 still gives 204.
const CHARSETCASE kCharsetCases[] = {
    {0, 7, 0},      {850, 7, 0},    {1000, 7, 0},   {1252, 7, 0},   {437, 7, 255},
    {737, 7, 255},  {852, 7, 255},  {866, 7, 255},  {1250, 7, 238}, {1251, 0, 204},
    {1253, 7, 161}, {-1, 7, 1},     {65001, 7, 7},  {1254, 0, 0},   {932, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Fonts, Charset, ::testing::ValuesIn(kCharsetCases),
                         [](const ::testing::TestParamInfo<CHARSETCASE>& info) {
                           std::string cp = std::to_string(info.param.codepage);
                           // Test names may hold only letters, digits and underscores, so -1 with
                           // default 7 becomes "CodePagem1Default7".
                           if (cp[0] == '-') cp[0] = 'm';
                           return "CodePage" + cp + "Default" + std::to_string(info.param.def);
                         });

int ExpectedDpi() {
  const char* dpi = getenv("NUVEX_TEST_DPI");
  // An empty variable counts as unset.
  return dpi && *dpi ? atoi(dpi) : 96;
}

struct SCREENFONTCASE {
  const char* face;
  int points;
  bool bold, italic, fixedpitch;
  int codepage;
  int height96, height144;  // character height in pixels
};

class ScreenFont : public ::testing::TestWithParam<SCREENFONTCASE> {
 protected:
  void SetUp() override {
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(display);
    dpi = GetDeviceCaps(display, LOGPIXELSY);
    DeleteDC(display);
    // A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(dpi, ExpectedDpi()) << "the display does not have the resolution under test";
  }
  int dpi = 0;
};

TEST_P(ScreenFont, HasTheHeightOfItsPointsOnTheDisplay) {
  const SCREENFONTCASE& c = GetParam();
  const int height = dpi == 144 ? c.height144 : c.height96;
  ASSERT_TRUE(dpi == 96 || dpi == 144);
  // Reports left by earlier tests must not count against this font.
  ASSERTLOG::Clear();
  HFONT font = CreateScreenFont(c.face, c.points, c.bold, c.italic, c.fixedpitch, c.codepage);
  ASSERT_TRUE(font);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  LOGFONTA made = {};
  ASSERT_EQ(GetObjectA(font, sizeof(made), &made), (int)sizeof(made));
  // A negative lfHeight asks for the character height, without internal leading; a positive one
  // would mean the cell height.
  EXPECT_EQ(made.lfHeight, -height);
  EXPECT_EQ(made.lfWeight, c.bold ? 700 : 400);
  EXPECT_EQ(made.lfItalic != 0, c.italic);
  EXPECT_EQ(made.lfCharSet, CodePageToCharset(c.codepage, DEFAULT_CHARSET));
  EXPECT_EQ(made.lfPitchAndFamily, c.fixedpitch ? (FIXED_PITCH | FF_MODERN) : 0);
  EXPECT_STREQ(made.lfFaceName, c.face);

  // What the display makes of it.
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA tm = {};
  ASSERT_TRUE(GetTextMetricsA(screen, &tm));
  // The font must be out of the device context before DeleteObject can free it.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, height, 1);
  EXPECT_EQ(tm.tmWeight, c.bold ? 700 : 400);
  EXPECT_EQ(tm.tmItalic != 0, c.italic);
  // The pitch bit is set for variable-pitch fonts.
  if (c.fixedpitch) {
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  }
}

// Heights are points * dpi / 72, cut off rather than rounded: 8 points at 96 give 10.67, so 10,
// and 11 points give 14.67, so 14.
const SCREENFONTCASE kScreenFontCases[] = {
    {"Arial", 8, false, false, false, 1252, 10, 16},
    {"Arial", 9, true, false, false, 1252, 12, 18},
    {"Tahoma", 10, false, true, false, 1250, 13, 20},
    {"Courier New", 12, false, false, true, 1252, 16, 24},
    {"Times New Roman", 11, true, true, false, 1251, 14, 22},
};

INSTANTIATE_TEST_SUITE_P(Fonts, ScreenFont, ::testing::ValuesIn(kScreenFontCases),
                         [](const ::testing::TestParamInfo<SCREENFONTCASE>& info) {
                           // The point size alone keeps these names distinct, as in "9PointsBold".
                           return std::to_string(info.param.points) + "Points" +
                                  (info.param.bold ? "Bold" : "") +
                                  (info.param.italic ? "Italic" : "") +
                                  (info.param.fixedpitch ? "Fixed" : "");
                         });

}  // namespace
