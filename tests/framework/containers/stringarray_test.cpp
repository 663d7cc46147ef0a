// STRINGARRAY: splitting, the orderings, and reading text files line by line.
#include "framework/containers/stringarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixturefile.h"
#include "tests/support/assertlog.h"

namespace {

// The items as byte strings; a null item shows as "<null>".
std::vector<std::string> Items(const STRINGARRAY& a) {
  std::vector<std::string> v;
  for (int i = 0; i < a.NumItems(); i++) {
    const STRING* s = a.Get(i);
    // The length is passed along, so a zero byte inside an item would show up in the comparison
    // instead of cutting the text short.
    v.push_back(s->Buffer ? std::string(s->Buffer, s->Length()) : "<null>");
  }
  return v;
}

class StringArray : public AssertLogTest {};

// An expected {} means no items at all, which is not the same as {""}, one empty item.
struct SplitCase {
  const char* source;  // null: a null STRING
  const char* separators;
  std::vector<std::string> items;
};

}  // namespace

TEST_F(StringArray, SplitClosesAPieceAtEverySeparator) {
  // Each separator closes a piece and the rest of the text is the last one, so n separators give n
  // + 1 items: "a,b," has two commas and gives "a", "b" and an empty third. Empty text still gives
  // one item, a null text none.
  const SplitCase cases[] = {
      {"a,b,", ",", {"a", "b", ""}},
      {"a||b", "|", {"a", "", "b"}},
      {"|a", "|", {"", "a"}},
      {"", "|", {""}},
      {nullptr, "|", {}},
      {"a;b|c d", ";|", {"a", "b", "c d"}},
      {"no separator", ",", {"no separator"}},
      {"a,b", nullptr, {"a,b"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.source ? c.source : "<null>");
    STRINGARRAY a(STRING(c.source), c.separators);
    EXPECT_EQ(Items(a), c.items);
    EXPECT_STREQ(a.TypeName(), "STRINGARRAY");
  }
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(StringArray, SplitSeesTheTextUpToItsFirstZeroByte) {
  STRING s;
  // The count of 7 takes in the zero byte and the "c,d" behind it, so the STRING holds two commas,
  // yet only the first one splits.
  s.Make(7, "a,b\0c,d");
  STRINGARRAY a(s, ",");
  EXPECT_EQ(Items(a), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StringArray, ItemsKeepBlockSizeFlagsAndCodePage) {
  STRING s("text", 850);
  s.BlockSize = 8;
  // With room for one item the second Add must grow the array, so the loop checks an item carried
  // over by the growth as well as the one that caused it.
  STRINGARRAY a(1);
  a.Add(s);
  a.Add(s);  // grows past its room
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(a.Get(i)->BlockSize, 8);
    EXPECT_EQ(a.Get(i)->CodePage, 850);
    EXPECT_STREQ(a.Get(i)->Buffer, "text");
  }
}

struct CompareCase {
  const char* a;
  const char* b;
  int flags;
  int sign;
};

TEST_F(StringArray, CompareByNumberCaseOrBytes) {
  // As numbers 10 is above 9, as bytes '1' sorts before '9'. The int limits catch a comparison by
  // subtraction: 2147483647 - (-2147483648) is 4294967295, which wraps to -1 in 32 bits and
  // reverses the order.
  const CompareCase cases[] = {
      {"10", "9", STRINGARRAY::COMPARE_NUMERIC, 1},
      {"10", "9", 0, -1},
      {"007", "7", STRINGARRAY::COMPARE_NUMERIC, 0},
      {"2147483647", "-2147483648", STRINGARRAY::COMPARE_NUMERIC, 1},
      {"-2147483648", "1", STRINGARRAY::COMPARE_NUMERIC, -1},
      {"ABC", "abc", STRINGARRAY::COMPARE_NOCASE, 0},
      {"abc", "ABD", STRINGARRAY::COMPARE_NOCASE, -1},
      {"ABC", "abc", 0, -1},
      {"b", "B", 0, 1},
      {"same", "same", 0, 0},
      {"\xe9", "z", 0, 1},  // bytes compare unsigned
  };
  STRINGARRAY a(4);
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    STRING x(c.a), y(c.b);
    int r = a.Compare(&x, &y, c.flags);
    // Only the sign of the result counts; its size is left open.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

TEST_F(StringArray, LoadReadsOneItemPerLine) {
  const std::string huge(100000, 'h');
  // A line ends at LF, and a CR directly before it is dropped; a CR alone stays in the text. A
  // line end at the close of the file starts no further item, so "\n\n\n" gives three items, not
  // four.
  const LoadCase cases[] = {
      {"plain", "one\ntwo\nthree\n", {"one", "two", "three"}},
      {"last line without line end", "one\ntwo", {"one", "two"}},
      {"three empty lines", "\n\n\n", {"", "", ""}},
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"cr only", "one\rtwo\r", {"one\rtwo\r"}},
      {"blanks kept", "  a b \t\n", {"  a b \t"}},
      {"ctrl-z ends the data", "one\ntwo\x1Athree\n", {"one", "two"}},
      {"empty file", std::string(), {}},
      {"huge line", "x\n" + huge + "\ny", {"x", huge, "y"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFixture("lines.txt", c.bytes);
    STRINGARRAY a(4);
    EXPECT_EQ(a.Load("lines.txt"), (int)c.items.size());
    EXPECT_EQ(Items(a), c.items);
  }
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(StringArray, LoadedLinesComeBeforeHeldItems) {
  WriteFixture("lines.txt", "one\ntwo\n");
  STRINGARRAY a(4);
  a.Add(STRING("held"));
  // The result counts the lines read, 2, and not the 3 items then held.
  EXPECT_EQ(a.Load(STRING("lines.txt")), 2);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"one", "two", "held"}));
}

TEST_F(StringArray, LoadUnescapesOnRequest) {
  WriteFixture("escaped.txt", "a\\tb\nc\\\\d\n\\x41\\qz\n");
  STRINGARRAY raw(4), unescaped(4);
  EXPECT_EQ(raw.Load("escaped.txt"), 3);
  EXPECT_EQ(Items(raw), (std::vector<std::string>{"a\\tb", "c\\\\d", "\\x41\\qz"}));
  // Taking the reports here proves the raw load made none, so the single one below belongs to the
  // unescaping load.
  EXPECT_TRUE(ASSERTLOG::Take().empty());
  EXPECT_EQ(unescaped.Load("escaped.txt", true), 3);
  // "\x41" becomes "A", while the unknown "\q" loses its backslash and keeps the "q".
  EXPECT_EQ(Items(unescaped), (std::vector<std::string>{"a\tb", "c\\d", "Aqz"}));
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
  ASSERT_EQ(reports.size(), 1u);  // the unknown escape "\q"
  EXPECT_EQ(reports[0].Expression, "FALSE");
}

TEST_F(StringArray, LoadOfAMissingFileGivesNoLines) {
  STRINGARRAY a(4);
  a.Add(STRING("held"));
  // A missing file and a null name both count as zero lines, keep the held items and raise no
  // assertion.
  EXPECT_EQ(a.Load("no-such-file.txt"), 0);
  EXPECT_EQ(a.Load(nullptr), 0);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"held"}));
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}
