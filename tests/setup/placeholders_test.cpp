// Tests of placeholder replacement: every occurrence in exact case, replacements never searched
// again, "$PROG" apart from "$PROGRAM", null values and texts, long texts.
#include <gtest/gtest.h>

#include <string>

#include "setup/placeholders.h"

namespace {

// Puts a table of texts through SETUP::ReplacePlaceholder, one gtest case per row, and then one
// long text on its own. The function changes the STRING it is given and returns that same object,
// so the checks look at the text afterwards. A null Text or Value stands for a null STRING, and a
// null Expected means that the text must still be null after the call.
struct PLACEHOLDERCASE {
  const char* Name;
  const char* Text;  // null: a null string
  const char* Placeholder;
  const char* Value;  // null: a null string
  const char* Expected;
};

// gtest prints a parameter with this operator, so a failing case shows its name instead of the
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const PLACEHOLDERCASE& c) { return os << c.Name; }

class PLACEHOLDERS : public ::testing::TestWithParam<PLACEHOLDERCASE> {};

TEST_P(PLACEHOLDERS, ReplacesEveryOccurrence) {
  const PLACEHOLDERCASE& c = GetParam();
  STRING text(c.Text);
  STRING& result = SETUP::ReplacePlaceholder(text, c.Placeholder, STRING(c.Value));
  EXPECT_EQ(&result, &text);
  // Looks at Buffer itself, because a null text that had turned into an empty one must fail here.
  if (!c.Expected) {
    EXPECT_EQ(text.Buffer, nullptr);
  } else {
    ASSERT_NE(text.Buffer, nullptr);
    EXPECT_STREQ(text.Buffer, c.Expected);
  }
}

const PLACEHOLDERCASE kCases[] = {
    {"EveryOccurrence", "$PROGRAM: install $PROGRAM now.$PROGRAM", PLACEHOLDER::Program, "Demo 1.0",
     "Demo 1.0: install Demo 1.0 now.Demo 1.0"},
    {"ExactCaseOnly", "$program $Program $PROGRAM", PLACEHOLDER::Program, "X",
     "$program $Program X"},
    {"ShortFormLeavesTheLongOne", "$PROGRAM and $PROG, $PROGR", PLACEHOLDER::Prog, "Demo",
     "$PROGRAM and Demo, DemoR"},
    {"LongFormAfterTheShortOne", "$PROG$PROGRAM", PLACEHOLDER::Program, "Demo", "$PROGDemo"},
    {"ReplacementNotSearchedAgain", "a $DIR b $DIR", PLACEHOLDER::Dir, "[$DIR]",
     "a [$DIR] b [$DIR]"},
    {"AdjacentOccurrences", "$FILE$FILE", PLACEHOLDER::File, "f", "ff"},
    {"NullValueRemoves", "in $(PATH)!", PLACEHOLDER::Path, nullptr, "in !"},
    {"MailError", "Error: $error ($ERROR)", PLACEHOLDER::Error, "550 denied",
     "Error: 550 denied ($ERROR)"},
    {"NoOccurrence", "nothing here", PLACEHOLDER::Program, "X", "nothing here"},
    {"EmptyText", "", PLACEHOLDER::Program, "X", ""},
    {"NullTextStaysNull", nullptr, PLACEHOLDER::Program, "X", nullptr},
    {"ValueWithQuotesAndBars", "\"$PROGRAM\"", PLACEHOLDER::Program, "a|\"b\";c",
     "\"a|\"b\";c\""},
    // Names are shown in code page 1252, a character outside it by its number.
    {"FolderOutsideTheCodePage", "in $DIR.", PLACEHOLDER::Dir, "C:\\\xCE\x95\xCE\xBB",
     "in C:\\\\u0395\\u03BB."},
    {"FolderInTheCodePage", "in $DIR.", PLACEHOLDER::Dir, "C:\\M\xFCller", "in C:\\M\xFCller."},
    {"FolderInUtf8InTheCodePage", "$DIR", PLACEHOLDER::Dir, "C:\\M\xC3\xBCller", "C:\\M\xFCller"},
    {"MemberOutsideTheCodePage", "$FILE", PLACEHOLDER::File, "x\xEF\xBC\xBC..", "x\\uFF3C.."},
    // A text that needs UTF-8 (telepítő) takes a value in 1252 (Számla) along into UTF-8.
    {"Utf8TextTakesACp1252Value", "telep\xC3\xADt\xC5\x91: $PROGRAM", PLACEHOLDER::Program,
     "Sz\xE1mla", "telep\xC3\xADt\xC5\x91: Sz\xC3\xA1mla"},
    {"Cp1252TextTakesAUtf8Folder", "\xC9l $DIR", PLACEHOLDER::Dir, "C:\\\xC5\x91",
     "\xC9l C:\\\\u0151"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PLACEHOLDERS, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PLACEHOLDERCASE>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and hold only letters, digits and underscores.
                           return std::string(info.param.Name);
                         });

// Each replacement turns 8 characters into 15, so the 3000 lines grow by 21000 characters in all.
TEST(PLACEHOLDERLONG, LongTextsAreReplacedWhole) {
  std::string text, expected;
  for (int i = 0; i < 3000; i++) {
    text += "line " + std::to_string(i) + " of $PROGRAM\r\n";
    expected += "line " + std::to_string(i) + " of NuVex Demo 2.00\r\n";
  }
  STRING s(text.c_str());
  SETUP::ReplacePlaceholder(s, PLACEHOLDER::Program, STRING("NuVex Demo 2.00"));
  EXPECT_EQ(std::string(s.CharPtr()), expected);
}

}  // namespace
