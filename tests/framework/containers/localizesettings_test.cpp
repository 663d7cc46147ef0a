// Tests of LocalizeSettings: the merge of a settings table's language variants and its
// continuation keys, in both builds.
#include "framework/containers/localizesettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/hashpairs.h"

namespace {

using HASHPAIRS::Contents;
using HASHPAIRS::MakeTable;
using HASHPAIRS::PAIRS;

// Each case builds a table from Input, runs LocalizeSettings on it with Suffix and compares what
// is left with Expected. Together the cases fix the order of work: keys ending in the suffix
// overwrite or create their base key, the other dotted keys go, and then the parts _0 to _23 are
// appended to the base text and removed. A separate test repeats the joining with texts of several
// thousand characters.
struct LOCALIZECASE {
  const char* Name;
  const char* Suffix;
  PAIRS Input;
  PAIRS Expected;
};

// The test library prints a failing parameter through this operator, which it finds because it
// shares the type's namespace; otherwise it would dump raw bytes.
std::ostream& operator<<(std::ostream& os, const LOCALIZECASE& c) { return os << c.Name; }

class LOCALIZE : public ::testing::TestWithParam<LOCALIZECASE> {};

TEST_P(LOCALIZE, MergesVariantsAndContinuations) {
  const LOCALIZECASE& c = GetParam();
  HASH table = MakeTable(c.Input);
  LocalizeSettings(table, STRING(c.Suffix));
  EXPECT_EQ(Contents(table), c.Expected);
}

// In the last case "Text.ger" first replaces "base" with "A", "Text_0.ger" becomes "Text_0", and
// "Text_1.eng" is dropped; joining the parts then gives "AB".
const LOCALIZECASE kLocalizeCases[] = {
    {"OnlyTheCurrentLanguageSurvives",
     ".ger",
     {{"WelcomeMsg", "plain"},
      {"WelcomeMsg.ger", "Willkommen"},
      {"WelcomeMsg.eng", "Welcome"},
      {"FinishMsg.fre", "Fini"},
      {"AppName", "Demo"}},
     {{"WelcomeMsg", "Willkommen"}, {"AppName", "Demo"}}},
    {"SuffixComparedIgnoringCaseBaseKeepsItsSpelling",
     ".ger",
     {{"FinishMsg.GER", "Fertig"}},
     {{"FinishMsg", "Fertig"}}},
    {"MissingBaseKeyIsCreated", ".eng", {{"Teaser1.eng", "New"}}, {{"Teaser1", "New"}}},
    {"DottedKeysOfOtherKindsGoToo",
     ".ger",
     {{"Version.Major", "4"}, {"a.b.ger", "x"}, {"Keep", "k"}},
     {{"a.b", "x"}, {"Keep", "k"}}},
    {"SuffixWithoutDotLeavesUndottedKeys",
     "ger",
     {{"Msgger", "1"}, {"Msg", "2"}, {"Other.eng", "3"}},
     {{"Msgger", "1"}, {"Msg", "2"}}},
    {"EmptySuffixOnlyRemovesDottedKeys",
     "",
     {{"Msg.ger", "1"}, {"Msg", "2"}},
     {{"Msg", "2"}}},
    {"ContinuationWithGaps",
     ".ger",
     {{"Text", "A"}, {"Text_0", "B"}, {"Text_2", "C"}},
     {{"Text", "ABC"}}},
    {"ContinuationInNumericOrderNotTableOrder",
     ".ger",
     {{"Text", "<"}, {"Text_10", "ten"}, {"Text_2", "two"}, {"Text_1", "one"}},
     {{"Text", "<onetwoten"}}},
    {"ContinuationRunsTo23Only",
     ".ger",
     {{"Text", "A"}, {"Text_23", "Z"}, {"Text_24", "no"}},
     {{"Text", "AZ"}, {"Text_24", "no"}}},
    {"ContinuationKeysCompareIgnoringCase",
     ".ger",
     {{"Text", "A"}, {"TEXT_1", "B"}},
     {{"Text", "AB"}}},
    {"KeyWithUnderscoreGetsNoParts",
     ".ger",
     {{"My_Key", "a"}, {"My_Key_0", "b"}},
     {{"My_Key", "a"}, {"My_Key_0", "b"}}},
    {"PartsWithoutBaseKeyStay", ".ger", {{"Lonely_0", "x"}}, {{"Lonely_0", "x"}}},
    {"VariantsAreMergedBeforeParts",
     ".ger",
     {{"Text", "base"}, {"Text.ger", "A"}, {"Text_0.ger", "B"}, {"Text_1.eng", "no"}},
     {{"Text", "AB"}}},
};

// The name becomes part of the test's name, so each case needs a unique one made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LOCALIZE, ::testing::ValuesIn(kLocalizeCases),
                         [](const ::testing::TestParamInfo<LOCALIZECASE>& info) {
                           return std::string(info.param.Name);
                         });

TEST(LOCALIZELONG, LongTextsAreJoinedWhole) {
  HASH table;
  std::string expected(10000, 'b');
  table["Description"] = STRING(expected.c_str());
  // All 24 part numbers are used, each with its own letter from A to X, so a lost or misplaced
  // part shows. Every part has 9000 letters plus 10 marker characters, which makes 226240
  // characters with the base text.
  for (int n = 0; n < 24; n++) {
    std::string part(9000, char('A' + n));
    part += "|\"quoted\";";
    table[("Description_" + std::to_string(n)).c_str()] = STRING(part.c_str());
    expected += part;
  }
  LocalizeSettings(table, STRING(".eng"));
  EXPECT_EQ(Contents(table), (PAIRS{{"Description", expected}}));
}

}  // namespace
