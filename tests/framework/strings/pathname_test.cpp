// Tests of PATHNAME: an exact name is no text. Neither converts to the other by itself, each
// crossing names what it takes, and joins keep the exact name.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"

namespace {

// The compiler refuses a text where a name is expected and a name where a text is expected.
static_assert(!std::is_convertible<STRING, PATHNAME>::value, "a text is no name");
static_assert(!std::is_convertible<const char*, PATHNAME>::value, "a text is no name");
static_assert(!std::is_convertible<PATHNAME, STRING>::value, "a name is no text");
static_assert(!std::is_convertible<PATHNAME, const char*>::value, "a name is no text");

std::string Str(const PATHNAME& p) { return p.IsNull() ? "<null>" : std::string(p.CharPtr()); }

TEST(PathName, EachCrossingNamesWhatItTakes) {
  const struct {
    PATHNAME Name;
    const char* Utf8;
    const char* Shown;
  } cases[] = {
      // A setting's text in code page 1252 (M\xFCller) and the same name from the system.
      {PATHNAME::FromSetting("C:\\M\xFCller"), "C:\\M\xC3\xBCller", "C:\\M\xFCller"},
      {PATHNAME::FromText("C:\\M\xFCller"), "C:\\M\xC3\xBCller", "C:\\M\xFCller"},
      {PATHNAME::FromText("C:\\M\xC3\xBCller"), "C:\\M\xC3\xBCller", "C:\\M\xFCller"},
      // An exact name outside the code page, best-fit characters included.
      {PATHNAME::FromUtf8("x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E"),
       "x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E", "x\\uFF3C\\uFF0E\\uFF0E"},
      {PATHNAME::FromUtf8("\xCE\x95.txt"), "\xCE\x95.txt", "\\u0395.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Str(c.Name), c.Utf8);
    EXPECT_EQ(std::string(c.Name.Shown().CharPtr()), c.Shown);
  }
  // A setting is code page 1252 even where its bytes would read as UTF-8.
  EXPECT_EQ(Str(PATHNAME::FromSetting("\xC3\xBC")), "\xC3\x83\xC2\xBC");
  EXPECT_TRUE(PATHNAME().IsNull());
  EXPECT_TRUE(PATHNAME::FromUtf8(static_cast<const char*>(nullptr)).IsNull());
}

TEST(PathName, JoinsKeepTheExactName) {
  const PATHNAME folder = PATHNAME::FromText("C:\\Acme");
  EXPECT_EQ(Str(folder.Join(PATHNAME::FromUtf8("docs/\xCE\x95.txt"))), "C:\\Acme\\docs\\\xCE\x95.txt");
  EXPECT_EQ(Str(PATHNAME::FromText("C:\\Acme\\").Join(PATHNAME::FromUtf8("a"))), "C:\\Acme\\a");
  EXPECT_EQ(Str(PATHNAME::FromText("").Join(PATHNAME::FromUtf8("a"))), "a");
  EXPECT_EQ(Str(folder.Join(PATHNAME::FromUtf8("a\\b")).Parent()), "C:\\Acme\\a");
  EXPECT_EQ(Str(PATHNAME::FromUtf8("a").Parent()), "a");
  // Names compare byte for byte: another spelling is another name here.
  EXPECT_EQ(PATHNAME::FromText("C:\\M\xFCller"), PATHNAME::FromUtf8("C:\\M\xC3\xBCller"));
  EXPECT_NE(PATHNAME::FromUtf8("C:\\A"), PATHNAME::FromUtf8("C:\\a"));
  EXPECT_NE(PATHNAME(), PATHNAME::FromUtf8(""));
  EXPECT_EQ(PATHNAME(), PATHNAME());
}

}  // namespace
