// Tests of WIDEPATH and PathTextFromSystem: a name goes to the system and comes back exactly,
// as code page 1252 where that form is exact and reads back the same, as UTF-8 otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/osys/widepath.h"
#include "framework/strings/pathname.h"

namespace {

TEST(WidePath, NamesFromTheSystemComeBackExactly) {
  const struct {
    const wchar_t* Name;
    const char* Text;  // the path text the program keeps
  } cases[] = {
      {L"C:\\Program Files\\Acme", "C:\\Program Files\\Acme"},
      {L"C:\\M\u00FCller\\\u20AC", "C:\\M\xFC" "ller\\\x80"},                // in code page 1252
      {L"C:\\\u0395\u03BB", "C:\\\xCE\x95\xCE\xBB"},                          // Greek: UTF-8
      {L"x\uFF3C\uFF0E\uFF0E", "x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E"},      // best-fit: UTF-8
      // In code page 1252 this would be the bytes C3 A9, which read as UTF-8 "é": UTF-8.
      {L"\u00C3\u00A9", "\xC3\x83\xC2\xA9"},
  };
  for (const auto& c : cases) {
    const STRING text = PathTextFromSystem(c.Name);
    EXPECT_STREQ(text.CharPtr(), c.Text);
    EXPECT_EQ(std::wstring(WIDEPATH(text).Text()), std::wstring(c.Name)) << c.Text;
  }
  EXPECT_EQ(PathTextFromSystem(nullptr).Buffer, nullptr);
  EXPECT_EQ(WIDEPATH(static_cast<const char*>(nullptr)).Text(), nullptr);
  EXPECT_STREQ(WIDEPATH("").Text(), L"");
}

TEST(WidePath, AnExactNameIsTakenAsUtf8) {
  EXPECT_EQ(std::wstring(WIDEPATH(PATHNAME::FromUtf8("\xCE\x95.txt")).Text()), L"\u0395.txt");
  // A setting in code page 1252 becomes the same name as its UTF-8 form.
  EXPECT_EQ(std::wstring(WIDEPATH(PATHNAME::FromSetting("M\xFC")).Text()), L"M\u00FC");
  EXPECT_EQ(WIDEPATH(PATHNAME()).Text(), nullptr);
}

}  // namespace
