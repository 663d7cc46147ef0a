// HASH: the setting-file format as people write it, look-ups, and the table's lifecycle.
#include "framework/containers/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixturefile.h"
#include "tests/support/assertlog.h"

namespace {

// Key and value in table order. Comparing whole lists checks order, duplicates and the spelling of
// keys together.
typedef std::vector<std::pair<std::string, std::string>> PAIRS;

// The length is passed explicitly so that zero bytes inside a value survive the conversion. A null
// buffer becomes "<null>", which keeps a null value distinct from an empty one in the
// expectations.
std::string Bytes(const STRING& s) { return s.Buffer ? std::string(s.Buffer, s.Length()) : "<null>"; }

// All pairs in table order, duplicates included: peels a copy pair by pair (a look-up finds the
// first of equal keys, Remove deletes it).
PAIRS Pairs(const HASH& table) {
  // Peeling deletes entries, so it works on a copy and the caller's table stays as it was.
  HASH rest(table);
  PAIRS pairs;
  while (rest.Keys().NumItems() > 0) {
    // The key is copied before Remove deletes its entry. Item 0 is the first of its equal keys, so
    // the look-up and Remove both meet that same entry: with A=1 and a=3 the first round yields
    // ("A", "1"), the second ("a", "3").
    STRING key = *rest.Keys().Get(0);
    pairs.emplace_back(Bytes(key), Bytes(rest[key]));
    rest.Remove(key);
  }
  return pairs;
}

class Hash : public AssertLogTest {};

struct FormatCase {
  const char* name;
  // A std::string rather than a C string, since one case holds a zero byte in the middle of its
  // text.
  std::string text;
  PAIRS pairs;
  int reports;  // assertion reports expected while reading
};

}  // namespace

TEST_F(Hash, SettingFileLines) {
  // Expected pairs stand in key order ignoring case, not in file order. Literals such as "\x1A"
  // "c=3" are split because a hex escape would otherwise swallow the following hex digit. The case
  // with a zero byte gives its length, 12, or the text would end at that zero. In the base64 case
  // AEEA decodes to the bytes 00 41 00.
  const FormatCase cases[] = {
      {"comments and fields", "// comment\n# comment\n#Key=Setup\n#Handle=42\nAppName=XAV\n",
       {{"AppName", "XAV"}}, 0},
      {"nothing trimmed", "appname = XAV\n", {{"appname ", " XAV"}}, 0},
      {"blank before a comment mark", " //x=1\n #y=2\n", {{" #y", "2"}, {" //x", "1"}}, 0},
      {"hash lines other than the two fields", "#Handlex=1\n#Keys=2\n#=3\n", {}, 0},
      {"value keeps further equal signs", "k=a=b\n=empty key\n", {{"", "empty key"}, {"k", "a=b"}}, 0},
      {"stable order ignoring case", "b=2\nA=1\na=3\nB=4\n",
       {{"A", "1"}, {"a", "3"}, {"b", "2"}, {"B", "4"}}, 0},
      {"base64", "Blob=={{QUJD}}\nEmpty=={{}}\n", {{"Blob", "ABC"}, {"Empty", ""}}, 0},
      {"base64 needs the leading equal sign", "v={{x}}\n", {{"v", "{{x}}"}}, 0},
      {"base64 holds any bytes", "z=={{AEEA}}\n", {{"z", std::string("\0A\0", 3)}}, 0},
      {"escapes", "v=a\\tb\nx=\\x41\\x4a\\n\\\\\n", {{"v", "a\tb"}, {"x", "AJ\n\\"}}, 0},
      {"doubled backslash in a path", "Path=C:\\\\Data\n", {{"Path", "C:\\Data"}}, 0},
      {"single backslash in a path", "Path=C:\\Data\n", {{"Path", "C:Data"}}, 0},
      {"line without equal sign", "x\nok=1\n", {{"ok", "1"}}, 0},
      {"utf-8 byte-order mark", "\xEF\xBB\xBF" "AppName=Demo\n", {{"AppName", "Demo"}}, 0},
      {"utf-8 after its mark becomes code page 1252", "\xEF\xBB\xBF" "AppName=Acme N\xC3\xB6tes\n",
       {{"AppName", "Acme N\xF6tes"}}, 0},
      {"code page 1252 without the mark stays", "AppName=Acme N\xC3\xB6tes\n",
       {{"AppName", "Acme N\xC3\xB6tes"}}, 0},
      {"last line without line end", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}, 0},
      {"crlf line ends", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}, 0},
      {"cr-only line ends make one line", "a=1\rb=2\r", {{"a", "1\rb=2\r"}}, 0},
      {"ctrl-z ends the data", "a=1\n" "b=2\x1A" "c=3\n", {{"a", "1"}, {"b", "2"}}, 0},
      {"zero byte ends the text", std::string("a=1\nb=2\0c=3\n", 12), {{"a", "1"}, {"b", "2"}}, 0},
      {"empty file", "", {}, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each case, and writing truncates it, so nothing of a longer
    // earlier text remains.
    WriteFixture("setup.cfg", c.text);
    HASH table;
    EXPECT_TRUE(table.Load("setup.cfg"));
    EXPECT_EQ(Pairs(table), c.pairs);
    // Taken after Pairs, so reports made by the look-ups and removals there count as well as those
    // from reading.
    EXPECT_EQ((int)ASSERTLOG::Take().size(), c.reports);
  }
}

TEST_F(Hash, FieldLines) {
  // Field names match ignoring case and the last line wins, so Handle ends as 7, not 42. Escapes
  // are resolved in Key as in ordinary values, and neither field becomes a table entry.
  HASH table(STRING("#handle=42\n#KEY=Setup\\tX\nk=v\n#Handle=7\n"));
  EXPECT_EQ(table.Handle, 7);
  EXPECT_EQ(Bytes(table.Key), "Setup\tX");
  EXPECT_FALSE(table.Contains("#Handle"));
  EXPECT_FALSE(table.Contains("#Key"));
  EXPECT_EQ(Pairs(table), (PAIRS{{"k", "v"}}));

  // Without field lines Handle is 0 and Key has a null buffer, not an empty string.
  HASH plain(STRING("k=v"));
  EXPECT_EQ(plain.Handle, 0);
  EXPECT_EQ(plain.Key.Buffer, nullptr);
}

// Lines that set nothing are listed once, with their numbers, instead of one report each; a
// file of many such lines is still read in one pass.
TEST_F(Hash, LinesWithoutEqualSignAreListedWithTheirNumbers) {
  // The blank line and the comment are not listed but still count as lines, which is why the
  // second rejected line is number 6.
  HASH table(STRING("a=1\nnot a setting\n\n// note\nb=2\nanother one\n"));
  EXPECT_TRUE(ASSERTLOG::Take().empty());
  ASSERT_EQ(table.Rejected().NumItems(), 2);
  EXPECT_STREQ(table.Rejected().Get(0)->CharPtr(), "line 2: not a setting");
  EXPECT_STREQ(table.Rejected().Get(1)->CharPtr(), "line 6: another one");
  EXPECT_EQ(Pairs(table), (PAIRS{{"a", "1"}, {"b", "2"}}));

  std::string many;
  for (int i = 0; i < 20000; i++) many += "bad line " + std::to_string(i) + "\n";
  HASH big(STRING((many + "k=v\n").c_str()));
  EXPECT_TRUE(ASSERTLOG::Take().empty());
  EXPECT_EQ(big.Rejected().NumItems(), 20000);
  EXPECT_STREQ(big.Rejected().Get(19999)->CharPtr(), "line 20000: bad line 19999");
  EXPECT_EQ(Pairs(big), (PAIRS{{"k", "v"}}));

  HASH copy;
  copy = table;
  EXPECT_EQ(copy.Rejected().NumItems(), 2);
}

// A backslash before a letter it cannot escape is dropped as before, but told once for the
// whole file: its lines are listed, no report is made per escape.
// Characters that code page 1252 lacks in a UTF-8 file are listed with their lines and keys.
TEST_F(Hash, UnconvertibleLinesAreListedWithTheirKeys) {
  const HASH table(STRING("\xEF\xBB\xBF" "a=\xC3\xA9t\xC3\xA9\nTitle=\xCE\xA9mega\nno equals \xE2\x9C\x93\nb=2\n"));
  ASSERT_EQ(table.Unconvertible().NumItems(), 2);
  EXPECT_STREQ(table.Unconvertible().Get(0)->CharPtr(), "line 2: Title");
  EXPECT_STREQ(table.Unconvertible().Get(1)->CharPtr(), "line 3: no equals _");
  EXPECT_EQ(HASH(STRING("a=\xCE\xA9\n")).Unconvertible().NumItems(), 0);  // no mark: 1252
  const HASH copy = table;
  EXPECT_EQ(copy.Unconvertible().NumItems(), 2);
}

TEST_F(Hash, BadEscapesAreListedWithTheirNumbers) {
  HASH table(STRING("a=C:\\Data\\x\nb=ok\\n\nc=\\q\\q\\q\nd=\\xZZ end\ne=={{\\q}}\n"));
  EXPECT_TRUE(ASSERTLOG::Take().empty());
  ASSERT_EQ(table.BadEscapes().NumItems(), 3);
  EXPECT_STREQ(table.BadEscapes().Get(0)->CharPtr(), "line 1: a=C:\\Data\\x");
  EXPECT_STREQ(table.BadEscapes().Get(1)->CharPtr(), "line 3: c=\\q\\q\\q");
  EXPECT_STREQ(table.BadEscapes().Get(2)->CharPtr(), "line 4: d=\\xZZ end");
  EXPECT_EQ(Bytes(table["a"]), "C:Data\\x");  // a last "\x" stays
  EXPECT_EQ(Bytes(table["b"]), "ok\n");
  EXPECT_EQ(Bytes(table["c"]), "qqq");
  // The expected value is a zero byte and " end", five bytes in all, so the length must be given.
  EXPECT_EQ(Bytes(table["d"]), std::string("\0 end", 5));
  EXPECT_EQ(table.Rejected().NumItems(), 0);
  HASH copy;
  copy = table;
  EXPECT_EQ(copy.BadEscapes().NumItems(), 3);
}

TEST_F(Hash, LookUpFindsTheFirstOfEqualKeys) {
  // The table order is A=1, a=3, b=2: equal keys keep their file order, which puts "B" at index 2
  // and "a" at index 0.
  HASH table(STRING("b=2\nA=1\na=3\n"));
  EXPECT_EQ(Bytes(table["a"]), "1");
  EXPECT_EQ(table.IndexOf("B"), 2);
  EXPECT_EQ(table.IndexOf("a"), 0);
  EXPECT_EQ(table.IndexOf("c"), -1);
  EXPECT_TRUE(table.Remove("A"));
  // With A=1 removed, the same look-up reaches the second of the equal keys.
  EXPECT_EQ(Bytes(table["a"]), "3");
  EXPECT_TRUE(table.Remove("a"));
  EXPECT_FALSE(table.Remove("a"));
  EXPECT_EQ(Pairs(table), (PAIRS{{"b", "2"}}));
}

TEST_F(Hash, LookUpOfAMissingKeyAddsItWithANullValue) {
  HASH table(STRING("b=2\nd=4\nEmpty=\n"));
  EXPECT_NE(table["Empty"].Buffer, nullptr);  // present but empty
  EXPECT_FALSE(table.Contains("C"));
  // The look-up itself inserts "C". Assigning through the returned reference below fills that
  // entry in the table, and the key keeps the spelling it was created with although "c" finds it
  // too.
  STRING& value = table["C"];
  EXPECT_EQ(value.Buffer, nullptr);
  EXPECT_TRUE(table.Contains("c"));
  value = STRING("3");
  table["a"] = STRING("1");
  EXPECT_EQ(Pairs(table), (PAIRS{{"a", "1"}, {"b", "2"}, {"C", "3"}, {"d", "4"}, {"Empty", ""}}));
  STRINGARRAY keys = table.Keys();
  // Items 0 and 2 are "a" and "C", the two keys that look-ups added.
  EXPECT_EQ(keys.Get(0)->BlockSize, 8);  // created by a look-up
  EXPECT_EQ(keys.Get(2)->BlockSize, 8);
  EXPECT_STREQ(keys.TypeName(), "STRINGARRAY");
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(Hash, NullKeysAreEqual) {
  HASH table;
  table[static_cast<const char*>(nullptr)] = STRING("n");
  table[""] = STRING("e");
  // A null key equals another null key but not the empty one, and sorts before it. Removing it
  // therefore leaves the "" entry in place.
  EXPECT_EQ(table.IndexOf(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(Bytes(table[""]), "e");
  EXPECT_TRUE(table.Remove(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(table.Contains(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(table.Contains(""));
}

TEST_F(Hash, CopiesAreIndependent) {
  HASH table(STRING("#Handle=5\n#Key=K\na=1\n"));
  HASH copy(table);
  HASH assigned;
  // An entry that the assignment must discard, since assigning replaces the contents rather than
  // merging them.
  assigned["old"] = STRING("x");
  assigned = table;
  // Changed after both copies were made: a buffer still shared with the original would show
  // "changed" in them.
  table["a"] = STRING("changed");
  for (HASH* h : {&copy, &assigned}) {
    EXPECT_EQ(h->Handle, 5);
    EXPECT_EQ(Bytes(h->Key), "K");
    EXPECT_EQ(Pairs(*h), (PAIRS{{"a", "1"}}));
  }
}

TEST_F(Hash, LoadReplacesTheTableAndKeepsTheKeyWhenTheFileHasNone) {
  HASH table(STRING("#Key=Kept\nold=1\n"));
  WriteFixture("second.cfg", "new=2\n");
  EXPECT_TRUE(table.Load("second.cfg"));
  EXPECT_EQ(Pairs(table), (PAIRS{{"new", "2"}}));
  EXPECT_EQ(Bytes(table.Key), "Kept");

  // A file with nothing but a field line still replaces the table, leaving it empty.
  WriteFixture("third.cfg", "#Key=Other\n");
  EXPECT_TRUE(table.Load(STRING("third.cfg")));
  EXPECT_EQ(Bytes(table.Key), "Other");
  EXPECT_EQ(Pairs(table), PAIRS{});
}

TEST_F(Hash, FailedLoadLeavesTheTable) {
  HASH table(STRING("#Handle=3\nkeep=1\n"));
  // A missing file and a null name both return false without an assertion report, and neither
  // touches the fields or the pairs.
  EXPECT_FALSE(table.Load("no-such-file.cfg"));
  EXPECT_FALSE(table.Load(static_cast<const char*>(nullptr)));
  EXPECT_EQ(table.Handle, 3);
  EXPECT_EQ(Pairs(table), (PAIRS{{"keep", "1"}}));
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

// Files that are not setting files at all: whatever they hold, reading them ends, and the table
// keeps its invariant (keys in order ignoring case).
TEST_F(Hash, GarbageAndHugeLinesAreReadSafely) {
  std::string garbage;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the byte is taken from bit 16 up because the low bits of
  // such a generator repeat after short periods.
  unsigned seed = 12345;
  for (int i = 0; i < 200000; i++) {
    seed = seed * 1103515245u + 12345u;
    garbage.push_back((char)(seed >> 16));
  }
  const std::string hugevalue(300000, 'v');
  const std::string inputs[] = {
      garbage,
      "k=" + hugevalue + "\n",
      std::string(300000, 'x') + "\nk=1\n",  // a huge line without "="
      "={{" + std::string(100000, '{') + "\n",
  };
  for (const std::string& bytes : inputs) {
    WriteFixture("garbage.cfg", bytes);
    HASH table;
    ASSERT_TRUE(table.Load("garbage.cfg"));
    STRINGARRAY keys = table.Keys();
    // Equal neighbours are allowed here, as random input may repeat a key.
    for (int i = 1; i < keys.NumItems(); i++)
      ASSERT_LE(stricmp(keys.Get(i - 1)->Buffer, keys.Get(i)->Buffer, false), 0) << i;
    // Reports are tolerated for such input, but their added text must stay within 511 characters
    // even when a line has 300000.
    for (const ASSERTREPORT& r : ASSERTLOG::Take()) EXPECT_LE(r.AddInfo.size(), 511u);
  }
  HASH big(STRING(("k=" + hugevalue).c_str()));
  EXPECT_EQ(big["k"].Length(), (int)hugevalue.size());
}

// Two threads add keys to one table at once: every pair arrives, in key order.
TEST_F(Hash, LookUpsFromTwoThreads) {
  HASH table;
  const int kKeys = 400;
  // Numbers run down from 0400 to 0001, so each new key belongs before those its thread added
  // earlier. The prefixes differ in case on purpose of order: by byte value "B" precedes "a",
  // ignoring case it follows.
  auto fill = [&table](char prefix) {
    for (int i = 0; i < kKeys; i++) {
      STRING key;
      key.Format("%c%04d", prefix, kKeys - i);
      table[key] = STRING::FromInt(i);
    }
  };
  std::thread a(fill, 'a'), b(fill, 'B');
  // Both threads must have ended before the keys are read without further coordination.
  a.join();
  b.join();
  STRINGARRAY keys = table.Keys();
  ASSERT_EQ(keys.NumItems(), 2 * kKeys);
  // Strictly ascending, because the 800 keys are all different; a key inserted twice would fail
  // here.
  for (int i = 1; i < keys.NumItems(); i++)
    ASSERT_LT(stricmp(keys.Get(i - 1)->Buffer, keys.Get(i)->Buffer, false), 0) << i;
  // Key number 1 is written last, at i = 399, and number 400 first, at i = 0.
  EXPECT_EQ(table["a0001"].atoi(), kKeys - 1);
  EXPECT_EQ(table["b0400"].atoi(), 0);
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}
