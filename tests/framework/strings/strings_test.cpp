// Tests of STRING and BINARY: null against empty, the growth and block policy, the pool, the
// edge rules of the editing, search and cut-out operations, tokens, comparison, concatenation,
// the null-text guard and whole-file loading and saving.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/strings/strings.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

namespace {

// The content of a string as std::string (all StrLen bytes); "<null>" marks a null string.
std::string Bytes(const BINARY& s) {
  return s.Buffer ? std::string(s.Buffer, static_cast<size_t>(s.StrLen)) : "<null>";
}

// Every operation that writes content keeps a zero behind it.
void ExpectTerminated(const BINARY& s) {
  // Null means no buffer and both lengths 0; a length without a buffer would break code that
  // trusts StrLen.
  if (!s.Buffer) {
    EXPECT_EQ(s.StrLen, 0);
    EXPECT_EQ(s.BufLen, 0);
    return;
  }
  // Must stop here on failure, since the next line would read outside the buffer. ASSERT_GT leaves
  // only this helper; the calling test goes on.
  ASSERT_GT(s.BufLen, s.StrLen);
  EXPECT_EQ(s.Buffer[s.StrLen], 0);
}

// A null value removes the variable. On Windows _putenv_s does that when it is given an empty
// value.
void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

using StringsTest = AssertLogTest;

// ---- construction, null and empty ----------------------------------------------------------

TEST_F(StringsTest, NullAndEmptyDiffer) {
  STRING null;
  EXPECT_EQ(null.Buffer, nullptr);
  EXPECT_EQ(null.Length(), 0);
  EXPECT_TRUE(null.IsEmpty());
  EXPECT_EQ(null.BlockSize, 96);
  EXPECT_EQ(null.Flags, 0u);
  EXPECT_EQ(null.CodePage, 1252);

  STRING empty("");
  ASSERT_NE(empty.Buffer, nullptr);
  // Even an empty text takes one whole block, because its terminating zero needs room.
  EXPECT_EQ(empty.BufLen, 96);
  EXPECT_TRUE(empty.IsEmpty());

  EXPECT_EQ(STRING(static_cast<const char*>(nullptr)).Buffer, nullptr);
  EXPECT_TRUE(STRING() == STRING());
  // Null and empty both answer IsEmpty, yet they compare as different; code that needs to know
  // must look at Buffer.
  EXPECT_FALSE(null == empty);
  EXPECT_FALSE(null == "");
  EXPECT_TRUE(null != "");
  EXPECT_TRUE(STRING("Setup") == "SETUP");

  // An int argument is a block size and not content. Zero and negative sizes fall back to 96.
  STRING blocks(0);
  EXPECT_EQ(blocks.BlockSize, 96);
  EXPECT_EQ(blocks.Buffer, nullptr);
  EXPECT_EQ(STRING(-5).BlockSize, 96);

  STRING n = STRING::FromInt(-42);
  EXPECT_EQ(Bytes(n), "-42");
  // Numbers use a small block of 16 bytes instead of 96.
  EXPECT_EQ(n.BlockSize, 16);
  EXPECT_EQ(n.BufLen, 16);

  // NonNull gives a null string an empty buffer, so that Buffer can be read afterwards.
  empty.NonNull();
  null.NonNull();
  EXPECT_NE(null.Buffer, nullptr);
  EXPECT_EQ(null.StrLen, 0);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

TEST_F(StringsTest, CopiesOwnTheirBytesAndKeepTags) {
  STRING source("abc", 1250);
  // Flags and block size are set away from their defaults, so a copy that left them out would be
  // noticed.
  source.Flags |= STRINGFLAG_DYNABLOCK;
  source.BlockSize = 200;
  STRING copy(source);
  EXPECT_NE(copy.Buffer, source.Buffer);
  EXPECT_EQ(Bytes(copy), "abc");
  EXPECT_EQ(copy.CodePage, 1250);
  EXPECT_EQ(copy.BlockSize, 200);
  EXPECT_EQ(copy.Flags, STRINGFLAG_DYNABLOCK);
  // Writes through the copy; a shared buffer would change the source as well.
  copy[0] = 'X';
  EXPECT_EQ(Bytes(source), "abc");

  BINARY bin("x\0y", 3, 0);
  // A block size of 0 is replaced by the default here too.
  EXPECT_EQ(bin.BlockSize, 96);
  STRING fromBinary(bin);
  EXPECT_EQ(fromBinary.CodePage, 1252);
  EXPECT_EQ(Bytes(fromBinary), std::string("x\0y", 3));

  // Starts with its own code page to show that assignment replaces the tags together with the
  // content.
  STRING target("old", 437);
  target = source;
  EXPECT_EQ(Bytes(target), "abc");
  EXPECT_EQ(target.CodePage, 1250);
  EXPECT_EQ(target.BlockSize, 200);
  // Self-assignment must not release the buffer before copying from it.
  target = target;
  EXPECT_EQ(Bytes(target), "abc");
  // Assigning a null string gives up the buffer and also takes over the code page of the source,
  // so 1250 goes back to 1252.
  target = STRING();
  EXPECT_EQ(target.Buffer, nullptr);
  EXPECT_EQ(target.BufLen, 0);
  EXPECT_EQ(target.CodePage, 1252);

  STRING fallback("fb");
  STRING unset;
  // Default fills in only a null string. An empty one counts as set and stays empty, as the next
  // case shows.
  unset.Default(fallback);
  EXPECT_EQ(Bytes(unset), "fb");
  STRING set("");
  set.Default(fallback);
  EXPECT_EQ(Bytes(set), "");
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

// ---- Make: growth and block-size policy ----------------------------------------------------

struct GrowthCase {
  // Content length asked of a fresh string; the other members are the state expected after that
  // single Make.
  int Length;
  int BufLen;
  int BlockSize;
  bool Dynablock;
};

class MakeGrowthTest : public AssertLogTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(MakeGrowthTest, WholeBlocksAndLargerBlocksForLargerBuffers) {
  const GrowthCase& c = GetParam();
  std::string text(static_cast<size_t>(c.Length), 'q');
  STRING s;
  // One Make on a fresh string, so the buffer is sized with the starting block of 96 and the block
  // size read afterwards is the one for the next growth.
  s.Make(c.Length, text.data());
  EXPECT_EQ(s.StrLen, c.Length);
  EXPECT_EQ(s.BufLen, c.BufLen);
  EXPECT_EQ(s.BlockSize, c.BlockSize);
  EXPECT_EQ((s.Flags & STRINGFLAG_DYNABLOCK) != 0, c.Dynablock);
  ExpectTerminated(s);
  EXPECT_EQ(Bytes(s), text);
}

// Each BufLen is the length plus 2, rounded up to whole blocks of 96: 94 + 2 fits in 96, while 95
// + 2 needs 192. For 1000 it is 11 blocks, 1056. The raised block size has no part in this yet,
// which is why 1056 is not a multiple of 1024. The flag appears only in the largest case.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MakeGrowthTest,
    ::testing::Values(GrowthCase{0, 96, 96, false}, GrowthCase{94, 96, 96, false},
                      GrowthCase{95, 192, 96, false}, GrowthCase{1000, 1056, 1024, false},
                      GrowthCase{5000, 5088, 2048, false}, GrowthCase{9000, 9024, 4096, false},
                      GrowthCase{40000, 40032, 32768, true}));

TEST_F(StringsTest, MakeEdgeRules) {
  STRING s(-3);
  // A negative length allocates nothing, so the string stays null.
  s.Make(-1);
  EXPECT_EQ(s.BlockSize, 96);
  EXPECT_EQ(s.Buffer, nullptr);

  // A new buffer is all zeros; a length without data covers them.
  s.Make(10);
  ASSERT_NE(s.Buffer, nullptr);
  EXPECT_EQ(Bytes(s), std::string(10, '\0'));

  // With data the old content is cleared behind the new one.
  STRING t("abcdef");
  t.Make(2, "xy");
  EXPECT_EQ(Bytes(t), "xy");
  // Reads the buffer past StrLen on purpose, to see that no "cdef" is left behind the new content.
  EXPECT_EQ(std::string(t.Buffer, 6), std::string("xy\0\0\0\0", 6));

  // Content taken from the string's own buffer is moved, not cleared first.
  STRING own("abcdef");
  // Source and target overlap: the three bytes from offset 2, "cde", move to the front. Clearing
  // the buffer first would wipe them before they were read.
  own.Make(3, own.Buffer + 2);
  EXPECT_EQ(Bytes(own), "cde");
  EXPECT_EQ(std::string(own.Buffer, 6), std::string("cde\0\0\0", 6));

  // A wide string keeps two zero bytes behind its content.
  BINARY wide;
  // The flag has to be set before Make, which reads it to decide how much room to keep.
  wide.Flags = STRINGFLAG_WIDE;
  // A new wide buffer is sized for the length plus 3, and 93 + 3 fills one block exactly.
  wide.Make(93, std::string(93, 'w').data());
  EXPECT_EQ(wide.BufLen, 96);
  EXPECT_EQ(wide.Buffer[93], 0);
  EXPECT_EQ(wide.Buffer[94], 0);
  // The buffer already exists, so only the content and its two zeros have to fit: 94 + 2 = 96, no
  // growth.
  wide.Make(94, std::string(94, 'w').data());
  EXPECT_EQ(wide.BufLen, 96);  // still room for both zero bytes
  BINARY wider;
  wider.Flags = STRINGFLAG_WIDE;
  // The same 94 bytes in a fresh string are sized as 94 + 3 = 97 and so take a second block. The
  // buffer size therefore depends on the history of the string, not on its length alone.
  wider.Make(94, std::string(94, 'w').data());
  EXPECT_EQ(wider.BufLen, 192);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

TEST_F(StringsTest, GrowingPastBlockLimitsTurnsDynablockOnAndRoundsBlocks) {
  STRING s;
  std::string piece(1000, 'z');
  std::vector<int> blocks;
  while (s.Length() < 200000) {
    s.Append(piece.c_str());
    // Notes a block size only when it differs from the last one, which makes the list a record of
    // the upgrades.
    if (blocks.empty() || blocks.back() != s.BlockSize) blocks.push_back(s.BlockSize);
    ExpectTerminated(s);
  }
  EXPECT_TRUE(s.Flags & STRINGFLAG_DYNABLOCK);
  EXPECT_GE(s.BlockSize, 32768);
  // The starting block of 96 is no multiple of 1024, so this holds only because the later sizes
  // are rounded.
  EXPECT_EQ(s.BlockSize % 1024, 0);
  // Block sizes only ever grow.
  for (size_t i = 1; i < blocks.size(); i++) EXPECT_GT(blocks[i], blocks[i - 1]);
  // Builds the expected text with the same stop condition as the loop above, so both end after 200
  // pieces.
  EXPECT_EQ(Bytes(s), [&] {
    std::string all;
    while (all.size() < 200000) all += piece;
    return all;
  }());

  // The block size stops at 2 MiB.
  STRING big;
  big.Flags = STRINGFLAG_DYNABLOCK;
  // Above the limit from the start, so Make has to bring it down to 2 * 1024 * 1024 = 2097152.
  big.BlockSize = 3000000;
  big.Make(10);
  EXPECT_EQ(big.BlockSize, 2097152);
}

// ---- pool ----------------------------------------------------------------------------------

TEST_F(StringsTest, PoolRecyclesSmallBuffersAndShutsDownCleanly) {
  STRING a("pooled");
  // Kept before Free, which clears Buffer. The comparison below relies on no other string taking a
  // block between Free and the next constructor.
  char* block = a.Buffer;
  a.Free();
  EXPECT_EQ(a.Buffer, nullptr);
  EXPECT_EQ(a.BufLen, 0);
  STRING b("next");
  EXPECT_EQ(b.Buffer, block);  // the most recently returned block comes back

  // Many threads take and return blocks at once.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 2000; i++) {
        STRING copy("x");
        copy.Append(STRING::FromInt(i));
        // The || joins texts here and does not test truth. The parentheses are needed because !=
        // binds tighter than ||.
        if (copy != ("x" || STRING::FromInt(i))) wrong++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Read only after all threads have been joined, so the count is final.
  EXPECT_EQ(wrong, 0);

  // After the shutdown every buffer is allocated and freed directly; strings still work.
  StringPoolShutdown();
  STRING after("after");
  after.Append(" shutdown");
  EXPECT_EQ(Bytes(after), "after shutdown");
  STRING c("c");
  c.Free();
  // This block was taken while the pool was still working and is given back after the shutdown,
  // which must work as well.
  b.Free();
  // A second shutdown must do no harm.
  StringPoolShutdown();
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

// ---- access --------------------------------------------------------------------------------

TEST_F(StringsTest, IndexOutOfRangeReportsAndYieldsScratchZero) {
  STRING s("abc");
  EXPECT_EQ(s[2], 'c');
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  // Index 3 is the terminating zero. It exists in the buffer, but operator[] accepts only content,
  // so reading it is reported.
  EXPECT_EQ(s[3], 0);
  ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, "i>=0 && i<this->StrLen");
  EXPECT_EQ(ASSERTLOG::Reports()[0].SourceFile, "strings");
  EXPECT_EQ(ASSERTLOG::Reports()[0].AddInfo, "i= 3, len= 3, buf= abc");

  // The write goes to a scratch byte. The next read must give 0 again and not the 'X' left there.
  s[-1] = 'X';  // lost
  EXPECT_EQ(s[-1], 0);
  EXPECT_EQ(Bytes(s), "abc");

  const STRING& cs = s;
  EXPECT_EQ(cs[5], 0);
  // One report from s[3], two from the write and the read at -1, and one from the const access.
  EXPECT_EQ(ASSERTLOG::Reports().size(), 4u);

  // Starts the count again, so the checks on CharPtr stand on their own.
  ASSERTLOG::Clear();
  // CharPtr goes one further than operator[]: the position of the terminating zero is allowed, so
  // a pointer to the end can be taken.
  EXPECT_EQ(*s.CharPtr(3), 0);
  EXPECT_EQ(s.CharPtr(3), s.Buffer + 3);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
  // Past the end the call is reported but still returns a readable pointer to a zero.
  EXPECT_EQ(*s.CharPtr(4), 0);
  ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, "i>=0 && i<=this->StrLen");
  EXPECT_EQ(ASSERTLOG::Reports()[0].AddInfo, "i= 4, len= 3, buf= abc");

  // A null string answers a readable empty text.
  STRING null;
  EXPECT_STREQ(null.CharPtr(0), "");
  // Still the one report from before: with a length of 0, index 0 is within the range CharPtr
  // allows.
  EXPECT_EQ(ASSERTLOG::Reports().size(), 1u);
}

TEST_F(StringsTest, NumberConversions) {
  // Reading stops at the first character that is not part of the number.
  EXPECT_EQ(STRING("42abc").atoi(), 42);
  EXPECT_EQ(STRING("-7").atoi(), -7);
  EXPECT_DOUBLE_EQ(STRING("2.5").atof(), 2.5);
  EXPECT_EQ(STRING().atoi(), 0);
  EXPECT_DOUBLE_EQ(STRING().atof(), 0.0);
}

// ---- editing -------------------------------------------------------------------------------

TEST_F(StringsTest, AppendForms) {
  STRING s("ab");
  // The second argument limits how many characters are taken.
  s.Append("cdef", 2);
  EXPECT_EQ(Bytes(s), "abcd");
  // A null pointer is read as the text "<NULL>", and the limit of 2 does not shorten it.
  s.Append(static_cast<const char*>(nullptr), 2);
  EXPECT_EQ(Bytes(s), "abcd<NULL>");
  // A null STRING, unlike a null pointer, adds nothing.
  s.Append(STRING());
  EXPECT_EQ(Bytes(s), "abcd<NULL>");

  STRING zeros;
  zeros.AppendBytes("a\0b", 3).AppendBytes("", 0);
  EXPECT_EQ(Bytes(zeros), std::string("a\0b", 3));
  STRING other("x");
  other.Append(zeros);  // all StrLen bytes
  EXPECT_EQ(Bytes(other), std::string("xa\0b", 4));

  // Appending the string to itself while the buffer moves keeps the bytes.
  STRING self(std::string(60, 's').c_str());
  // 60 + 60 bytes do not fit into the first block of 96, so the buffer is replaced while it is
  // also the source. Releasing the old one before copying would lose the text.
  self.Append(self);
  EXPECT_EQ(Bytes(self), std::string(120, 's'));
  ExpectTerminated(self);

  STRING fresh;
  // Appending zero bytes still turns a null string into an empty one.
  fresh.AppendBytes("", 0);
  EXPECT_NE(fresh.Buffer, nullptr);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

struct EditCase {
  // Becomes part of the test name, so it must be unique and made of letters and digits only.
  const char* Name;
  // nullptr starts the case with a null string.
  const char* Start;
  // The single operation under test. It gets the string by reference, so a case can also pass
  // pieces of the string's own buffer.
  std::function<void(STRING&)> Edit;
  std::string Expected;  // "<null>": a null string
  const char* Report;    // the assertion expected, or nullptr for none
};

class EditTest : public AssertLogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, Edits) {
  const EditCase& c = GetParam();
  STRING s(c.Start);
  // Both values are taken before the edit, for the check on buffer growth at the end.
  const int buflen = s.BufLen;
  const int length = s.Length();
  c.Edit(s);
  EXPECT_EQ(Bytes(s), c.Expected);
  ExpectTerminated(s);
  if (c.Report) {
    // Exactly one report is expected. ASSERT_EQ ends the test otherwise, so the element read below
    // exists.
    ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
    EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, c.Report);
    EXPECT_EQ(ASSERTLOG::Reports()[0].SourceFile, "strings");
  } else {
    EXPECT_EQ(ASSERTLOG::Reports().size(), 0u);
  }
  // A buffer only grows, and only when the content does.
  if (s.Length() <= length) {
    EXPECT_EQ(s.BufLen, buflen);
  }
}

// Counts come before positions: Delete(2, 1) on "abcdef" removes "bc". At the very end, Insert
// adds a text but no repeated character. Passing the string's own buffer start is refused with a
// report, while a pointer into its middle works: "bc" goes in front of "abc". Replace does not
// search what it has just put in, so "aaa" with "a" to "aa" ends at six characters. Literals such
// as "\xDF" "e" are split because the 'e' would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Rules, EditTest,
    ::testing::Values(
        EditCase{"TruncateShortens", "abcdef", [](STRING& s) { s.Truncate(2); }, "ab", nullptr},
        EditCase{"TruncateNeverLengthens", "abc", [](STRING& s) { s.Truncate(9); }, "abc", nullptr},
        EditCase{"TruncateNegative", "abc", [](STRING& s) { s.Truncate(-1); }, "abc", "newlength>=0"},
        EditCase{"CutLeft", "abcdef", [](STRING& s) { s.CutLeft(2); }, "cdef", nullptr},
        EditCase{"CutLeftAll", "abc", [](STRING& s) { s.CutLeft(3); }, "", nullptr},
        EditCase{"CutLeftNegative", "abc", [](STRING& s) { s.CutLeft(-1); }, "abc", "howmany>=0"},
        EditCase{"CutLeftNullStaysNull", nullptr, [](STRING& s) { s.CutLeft(2); }, "<null>", nullptr},
        EditCase{"CutRight", "abcdef", [](STRING& s) { s.CutRight(2); }, "abcd", nullptr},
        EditCase{"CutRightAll", "abc", [](STRING& s) { s.CutRight(7); }, "", nullptr},
        EditCase{"CutRightNegative", "abc", [](STRING& s) { s.CutRight(-2); }, "abc", "howmany>=0"},
        EditCase{"DeleteMiddle", "abcdef", [](STRING& s) { s.Delete(2, 1); }, "adef", nullptr},
        EditCase{"DeletePastEndCuts", "abcdef", [](STRING& s) { s.Delete(10, 3); }, "abc", nullptr},
        EditCase{"DeleteToEndCuts", "abcdef", [](STRING& s) { s.Delete(3, 3); }, "abc", nullptr},
        EditCase{"DeleteAtEnd", "abc", [](STRING& s) { s.Delete(1, 3); }, "abc", nullptr},
        EditCase{"DeleteNegative", "abc", [](STRING& s) { s.Delete(-1, 0); }, "abc", "howmany>=0"},
        EditCase{"InsertChars", "abc", [](STRING& s) { s.Insert(2, 1, 'x'); }, "axxbc", nullptr},
        EditCase{"InsertCharsAtEnd", "abc", [](STRING& s) { s.Insert(2, 3, 'x'); }, "abc", nullptr},
        EditCase{"InsertCharsNegative", "abc", [](STRING& s) { s.Insert(-1, 0, 'x'); }, "abc",
                 "howmany>=0"},
        EditCase{"InsertText", "abc", [](STRING& s) { s.Insert("xy", 0); }, "xyabc", nullptr},
        EditCase{"InsertTextAtEnd", "abc", [](STRING& s) { s.Insert("xy", 3); }, "abcxy", nullptr},
        EditCase{"InsertTextPastEnd", "abc", [](STRING& s) { s.Insert("xy", 4); }, "abc", nullptr},
        EditCase{"InsertOwnBuffer", "abc", [](STRING& s) { s.Insert(s.Buffer, 1); }, "abc",
                 "text!=this->Buffer"},
        EditCase{"InsertPieceOfItself", "abc", [](STRING& s) { s.Insert(s.Buffer + 1, 0); },
                 "bcabc", nullptr},
        EditCase{"InsertGrows", "0123456789",
                 [](STRING& s) { s.Insert(std::string(100, 'g').c_str(), 5); },
                 "01234" + std::string(100, 'g') + "56789",
                 nullptr},
        EditCase{"ReplaceGrowing", "aaa", [](STRING& s) { s.Replace("a", "aa"); }, "aaaaaa",
                 nullptr},
        EditCase{"ReplaceShrinking", "a--b--c", [](STRING& s) { s.Replace("--", "+"); }, "a+b+c",
                 nullptr},
        EditCase{"ReplaceSame", "abab", [](STRING& s) { s.Replace("ab", "ab"); }, "abab", nullptr},
        EditCase{"ReplaceEmptyFrom", "abab", [](STRING& s) { s.Replace("", "x"); }, "abab",
                 nullptr},
        EditCase{"ReplaceCaseSensitive", "%USERNAME%",
                 [](STRING& s) { s.Replace("%username%", "bob", true); }, "%USERNAME%", nullptr},
        EditCase{"ReplaceIgnoringCase", "Hi %USERNAME%!",
                 [](STRING& s) { s.Replace("%username%", "bob", false); }, "Hi bob!", nullptr},
        EditCase{"ReplaceToEmpty", "x.y.z", [](STRING& s) { s.Replace(".", ""); }, "xyz", nullptr},
        EditCase{"ReplaceGrowsBuffer", "ab",
                 [](STRING& s) { s.Replace("b", std::string(200, 'B').c_str()); },
                 "a" + std::string(200, 'B'),
                 nullptr},
        EditCase{"StripBoth", "  a b \t", [](STRING& s) { s.Strip('B', " \t"); }, "a b", nullptr},
        EditCase{"StripAllBlanks", "   ", [](STRING& s) { s.Strip('b', " "); }, "", nullptr},
        EditCase{"StripLeft", "xxaxx", [](STRING& s) { s.Strip('l', "x"); }, "axx", nullptr},
        EditCase{"StripRight", "xxaxx", [](STRING& s) { s.Strip('R', "x"); }, "xxa", nullptr},
        EditCase{"StripBadHow", " a ", [](STRING& s) { s.Strip('x', " "); }, " a ",
                 "how=='L' || how=='R' || how=='B'"},
        EditCase{"StripNull", nullptr, [](STRING& s) { s.Strip('B', " "); }, "<null>", nullptr},
        EditCase{"ToUpperAsciiOnly", "stra\xDF" "e 1", [](STRING& s) { s.ToUpper(); },
                 "STRA\xDF" "E 1", nullptr},
        EditCase{"ToLowerAsciiOnly", "\xC4" "BC", [](STRING& s) { s.ToLower(); }, "\xC4" "bc",
                 nullptr},
        EditCase{"ToUpperNull", nullptr, [](STRING& s) { s.ToUpper(); }, "<null>", nullptr}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.Name); });

// Random edit sequences against a std::string model: content, terminator and buffer size.
TEST_F(StringsTest, EditSequencesMatchAModel) {
  // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
  unsigned seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    // Leaves out the lowest 8 bits, which repeat after short periods in this kind of generator.
    // The range must be above 0, as it is the divisor.
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(range));
  };
  const char* pieces[] = {"a", "bc", "xyz", "", "0123456789", "--"};
  STRING s("");
  std::string model;
  for (int step = 0; step < 3000; step++) {
    const int len = static_cast<int>(model.size());
    const std::string piece = pieces[next(6)];
    // Runs from 0 to len + 1, so the end of the text and one position past it are tried too.
    const int pos = next(len + 2);
    // 0 to 7, often more than the short texts hold, which tests the clamping.
    const int count = next(8);
    switch (next(7)) {
      case 0:
        s.Append(piece.c_str());
        model += piece;
        break;
      case 1:
        s.CutLeft(count);
        // std::string::erase limits the count to what is there, just as CutLeft does.
        model.erase(0, static_cast<size_t>(count));
        break;
      case 2:
        s.CutRight(count);
        // Cutting as much as there is, or more, empties the text. Without the test, len - count
        // would go below zero and turn into a huge position.
        model.erase(static_cast<size_t>(count >= len ? 0 : len - count));
        break;
      case 3:
        s.Delete(count, pos);
        // The guard follows the rule that deleting at or behind the end does nothing;
        // std::string::erase would throw for a position past the end.
        if (count > 0 && pos < len) model.erase(static_cast<size_t>(pos), static_cast<size_t>(count));
        break;
      case 4:
        s.Insert(piece.c_str(), pos);
        // A text may go in at the end, so pos == len is allowed. One past the end is ignored by
        // Insert and would throw in the model.
        if (pos <= len) model.insert(static_cast<size_t>(pos), piece);
        break;
      case 5:
        s.Insert(count, pos, 'i');
        // Repeated characters are not added at the end, hence < here and <= for texts.
        if (pos < len) model.insert(static_cast<size_t>(pos), static_cast<size_t>(count), 'i');
        break;
      default:
        // An empty search text changes nothing in Replace and would match everywhere in the model;
        // "a" for "a" has no effect. Both are left out.
        if (!piece.empty() && piece != "a") {
          s.Replace(piece.c_str(), "a");
          // The search goes on behind the one character just put in, so a replacement is not
          // searched again.
          for (size_t at = model.find(piece); at != std::string::npos; at = model.find(piece, at + 1))
            model.replace(at, piece.size(), "a");
        }
        break;
    }
    // Stops at the first step that differs, since later differences would only follow from it.
    ASSERT_EQ(Bytes(s), model) << "step " << step;
    ASSERT_EQ(s.Buffer[s.StrLen], 0) << "step " << step;
  }
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(StringsTest, TextOperationsStopAtZeroByte) {
  STRING s;
  // The five bytes have a zero in the middle; "cd" belongs to the content but lies out of reach of
  // the text operations.
  s.AppendBytes("ab\0cd", 5);
  s.ToUpper();
  EXPECT_EQ(Bytes(s), std::string("AB\0cd", 5));
  EXPECT_EQ(s.Pos("cd"), -1);
  EXPECT_EQ(s.Token(1, "c").Buffer, nullptr);  // only content up to the first zero takes part
  // The comparison ends at the first zero as well, so five bytes equal the two-letter text.
  EXPECT_TRUE(s == "AB");
}

TEST_F(StringsTest, ReplaceKeepsBytesBehindTheFirstZeroAndHandlesManyMatches) {
  STRING s;
  s.AppendBytes("a$Pb\0$P", 7);
  // The match before the zero grows by one byte, from "$P" to "xyz", so the zero and the "$P"
  // behind it have to move along: 7 bytes become 8.
  s.Replace("$P", "xyz");
  EXPECT_EQ(Bytes(s), std::string("axyzb\0$P", 8)) << "only the text up to the zero is searched";

  // A licence-sized text with a placeholder every few bytes: every match is replaced once, in
  // both directions, and the result equals the one a plain model gives.
  std::string model;
  // Each third word is the placeholder, which makes 66667 matches.
  for (int i = 0; i < 200000; i++) model += (i % 3) ? "word " : "$PROGRAM ";
  STRING big(model.c_str());
  // Written in lower case, so the matches are found only because case is ignored.
  big.Replace("$program", "Demo Product 1.0", false);
  std::string expected;
  // Builds the expected text in one forward pass: copy up to the next placeholder, add the product
  // text, go on behind it.
  for (size_t at = 0;;) {
    size_t hit = model.find("$PROGRAM", at);
    expected += model.substr(at, hit == std::string::npos ? std::string::npos : hit - at);
    if (hit == std::string::npos) break;
    expected += "Demo Product 1.0";
    // 8 is the length of "$PROGRAM".
    at = hit + 8;
  }
  EXPECT_EQ(Bytes(big), expected);
  // The way back shrinks the text, from 16 to 8 characters per match, and must restore the model
  // exactly.
  big.Replace("Demo Product 1.0", "$PROGRAM");
  EXPECT_EQ(Bytes(big), model);
}

// ---- Format --------------------------------------------------------------------------------

TEST_F(StringsTest, FormatTakesTheResultLikeAFreshString) {
  STRING s(1000);
  // Block size, flags and code page are all moved off their defaults, so the checks after Format
  // show each one being reset.
  s.Flags = STRINGFLAG_DYNABLOCK;
  s.CodePage = 1250;
  EXPECT_EQ(s.Format("%s=%d", "n", 5), 3);
  EXPECT_EQ(Bytes(s), "n=5");
  EXPECT_EQ(s.BlockSize, 96);
  EXPECT_EQ(s.Flags, 0u);
  EXPECT_EQ(s.CodePage, 1252);

  s.CodePage = 1250;
  // AppendFormat returns the length of the added piece, not of the whole string, and leaves the
  // code page alone.
  EXPECT_EQ(s.AppendFormat(" %03d", 7), 4);
  EXPECT_EQ(Bytes(s), "n=5 007");
  EXPECT_EQ(s.CodePage, 1250);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(StringsTest, FormatAcceptsAtMost8190Characters) {
  STRING s;
  EXPECT_EQ(s.Format("%s", std::string(8190, 'f').c_str()), 8190);
  EXPECT_EQ(s.Length(), 8190);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  // One character more than the accepted 8190 is reported, though the text still arrives in full.
  EXPECT_EQ(s.Format("%s", std::string(8191, 'f').c_str()), 8191);
  EXPECT_EQ(s.Length(), 8191);
  ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, "rc>=0 && rc<sizeof(buf)-1");

  // The result is the length the text would have had, 9000, but only 8191 characters are added.
  // The return value is thus no measure of what was stored.
  EXPECT_EQ(s.AppendFormat("%s", std::string(9000, 'g').c_str()), 9000);
  EXPECT_EQ(s.Length(), 8191 + 8191);
  EXPECT_EQ(ASSERTLOG::Reports().size(), 2u);
  ExpectTerminated(s);
}

// ---- search --------------------------------------------------------------------------------

struct SearchCase {
  const char* Text;
  const char* Needle;
  // Where the search begins. The expected positions still count from the start of the text.
  int Start;
  int Pos;
  int iPos;
};

class SearchTest : public AssertLogTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, PosAndIPos) {
  const SearchCase& c = GetParam();
  STRING s(c.Text);
  EXPECT_EQ(s.Pos(c.Needle, c.Start), c.Pos);
  EXPECT_EQ(s.iPos(c.Needle, c.Start), c.iPos);
  // A value no search can give here, so the checks below prove that a failed search stores -1
  // instead of leaving the variable alone.
  int index = 99;
  EXPECT_EQ(s.Find(c.Needle, &index, c.Start), c.Pos >= 0);
  EXPECT_EQ(index, c.Pos);
  EXPECT_EQ(s.iFind(c.Needle, &index, c.Start), c.iPos >= 0);
  EXPECT_EQ(index, c.iPos);
  // The index may be left out when only the answer matters.
  EXPECT_EQ(s.Find(c.Needle, nullptr, c.Start), c.Pos >= 0);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// A start at or behind the end finds nothing, not even an empty needle, though an empty needle at
// 1 in "abc" is found at 1. A null needle is searched as the text "<NULL>". The second "bc" in
// "abcabc" is at 4 although the search starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTest,
    ::testing::Values(SearchCase{"abcabc", "bc", 0, 1, 1}, SearchCase{"abcabc", "bc", 2, 4, 4},
                      SearchCase{"abcabc", "BC", 0, -1, 1}, SearchCase{"abc", "", 1, 1, 1},
                      SearchCase{"abc", "a", 3, -1, -1}, SearchCase{"abc", "", 3, -1, -1},
                      SearchCase{"abc", "abcd", 0, -1, -1}, SearchCase{"", "", 0, -1, -1},
                      SearchCase{nullptr, "a", 0, -1, -1},
                      SearchCase{"x<NULL>", nullptr, 0, 1, 1},
                      SearchCase{"Stra\xDF" "e", "\xDF", 0, 4, 4},
                      SearchCase{"%USERNAME%", "%username%", 0, -1, 0}));

// ---- cut-outs ------------------------------------------------------------------------------

TEST_F(StringsTest, CutOutsAreNeverNull) {
  STRING s("hello");
  EXPECT_EQ(Bytes(s.Mid(1, 3)), "ell");
  EXPECT_EQ(Bytes(s.Mid(2)), "llo");
  // A count past the end is cut to what is left.
  EXPECT_EQ(Bytes(s.Mid(3, 10)), "lo");
  // A start behind the end gives an empty string, not a null one, so callers can use the result
  // without a test.
  EXPECT_EQ(Bytes(s.Mid(7)), "");
  EXPECT_EQ(Bytes(s.Mid(5)), "");
  EXPECT_EQ(Bytes(s.Left(2)), "he");
  EXPECT_EQ(Bytes(s.Left(0)), "");
  EXPECT_EQ(Bytes(s.Right(2)), "lo");
  EXPECT_EQ(Bytes(STRING("abc").Right(10)), "abc");
  EXPECT_EQ(Bytes(STRING().Mid(0)), "");
  EXPECT_EQ(Bytes(STRING().Right(3)), "");

  STRING zeros;
  zeros.AppendBytes("a\0b\0c", 5);
  // Cut-outs work on bytes and do not stop at a zero.
  EXPECT_EQ(Bytes(zeros.Mid(1, 3)), std::string("\0b\0", 3));
  EXPECT_EQ(zeros.Mid(0).CodePage, 1252);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

struct TokenCase {
  const char* Text;
  const char* Separators;
  // Counted from 0.
  int Index;
  int Flags;
  const char* Expected;  // nullptr: a null string
};

class TokenTest : public AssertLogTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, Fields) {
  const TokenCase& c = GetParam();
  STRING field = STRING(c.Text).Token(c.Index, c.Separators, c.Flags);
  EXPECT_EQ(Bytes(field), c.Expected ? c.Expected : "<null>");
}

// Neighbouring separators enclose an empty field, so "a|b||c" has four fields and field 4 is null,
// or empty with TOKEN_NONULL. TOKEN_REST returns the rest from that field on, separators included:
// "v=w". An empty text has one empty field, a null text has none. Each character of the separator
// list separates by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenTest,
    ::testing::Values(TokenCase{"a|b||c", "|", 0, 0, "a"}, TokenCase{"a|b||c", "|", 1, 0, "b"},
                      TokenCase{"a|b||c", "|", 2, 0, ""}, TokenCase{"a|b||c", "|", 3, 0, "c"},
                      TokenCase{"a|b||c", "|", 4, 0, nullptr},
                      TokenCase{"a|b||c", "|", 4, TOKEN_NONULL, ""},
                      TokenCase{"a|", "|", 1, 0, ""}, TokenCase{"|a", "|", 0, 0, ""},
                      TokenCase{"k=v=w", "=", 1, TOKEN_REST, "v=w"},
                      TokenCase{"k=v=w", "=", 1, 0, "v"},
                      TokenCase{"a;b,c", ";,", 2, 0, "c"}, TokenCase{"abc", "|", 0, 0, "abc"},
                      TokenCase{"", "|", 0, 0, ""}, TokenCase{"", "|", 1, 0, nullptr},
                      TokenCase{nullptr, "|", 0, 0, nullptr},
                      TokenCase{nullptr, "|", 0, TOKEN_NONULL, ""},
                      TokenCase{"abc", "|", -1, 0, nullptr}));

TEST_F(StringsTest, WalkingAListEndsAtTheNullField) {
  STRING list("one|two||four");
  std::vector<std::string> fields;
  for (int i = 0;; i++) {
    STRING f = list.Token(i, "|");
    // Only a null buffer ends the walk. Testing IsEmpty would stop at the empty third field and
    // lose "four".
    if (!f.Buffer) break;
    fields.push_back(Bytes(f));
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"one", "two", "", "four"}));
  EXPECT_EQ(Bytes(STRING("l1\nl2\n").GetLine(1)), "l2");
  // The line end after "l2" opens one more, empty line; the line after that is null.
  EXPECT_EQ(Bytes(STRING("l1\nl2\n").GetLine(2)), "");
  EXPECT_EQ(STRING("l1\nl2\n").GetLine(3).Buffer, nullptr);
  EXPECT_EQ(Bytes(STRING("l1\nl2\nl3").GetLine(1, TOKEN_REST)), "l2\nl3");
}

// ---- comparison and concatenation ----------------------------------------------------------

struct CompareCase {
  const char* A;
  const char* B;
  int NullSafe;    // sign of stricmp with nullsafe
  int NotNullSafe; // sign of stricmp without
};

class CompareTest : public AssertLogTest, public ::testing::WithParamInterface<CompareCase> {};

// Reduces a result to -1, 0 or 1, so the cases do not depend on how large a difference stricmp
// returns.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST_P(CompareTest, Stricmp) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(Sign(stricmp(c.A, c.B, true)), c.NullSafe);
  EXPECT_EQ(Sign(stricmp(c.A, c.B, false)), c.NotNullSafe);
  const STRING a(c.A), b(c.B);
  // Equality follows the null-safe comparison, while < and > follow the other one. A null string
  // and "<null>" are therefore unequal, yet neither is smaller.
  EXPECT_EQ(a == b, c.NullSafe == 0);
  EXPECT_EQ(a != b, c.NullSafe != 0);
  EXPECT_EQ(a == c.B, c.NullSafe == 0);
  // The text on the left uses its own operator and must give the same answer.
  EXPECT_EQ(c.A == b, c.NullSafe == 0);
  EXPECT_EQ(a < b, c.NotNullSafe < 0);
  EXPECT_EQ(a > b, c.NotNullSafe > 0);
}

// Without null safety a null pointer is compared as "<NULL>", which sorts behind an empty text.
// The null-safe result for one null operand is 1 on either side, so it tells only that they
// differ. Letters outside ASCII are not folded: 0xE4 stays above 0xC4. '_' sorts before 'a', which
// holds only when letters are compared in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTest,
    ::testing::Values(CompareCase{"Setup", "SETUP", 0, 0}, CompareCase{"abc", "abd", -1, -1},
                      CompareCase{"b", "A", 1, 1}, CompareCase{"ab", "abc", -1, -1},
                      CompareCase{nullptr, nullptr, 0, 0}, CompareCase{nullptr, "", 1, 1},
                      CompareCase{"", nullptr, 1, -1}, CompareCase{nullptr, "<null>", 1, 0},
                      CompareCase{"\xE4", "\xC4", 1, 1}, CompareCase{"_", "a", -1, -1}));

TEST_F(StringsTest, ConcatenationOperands) {
  STRING left;
  left.AppendBytes("a\0b", 3);
  STRING right;
  right.AppendBytes("c\0d", 3);
  // The left STRING gives all its bytes, the right one only those up to its first zero, so the 'd'
  // is lost.
  EXPECT_EQ(Bytes(left || right), std::string("a\0bc", 4));
  EXPECT_EQ(Bytes(left || "xy"), std::string("a\0bxy", 5));
  EXPECT_EQ(Bytes("xy" || right), "xyc");
  EXPECT_EQ(Bytes(STRING() || "xy"), "xy");
  // The sides differ for null as well: a null STRING on the left adds nothing, on the right it
  // reads as "<NULL>".
  EXPECT_EQ(Bytes(STRING() || STRING()), "<NULL>");
  EXPECT_EQ(Bytes(STRING("a") || static_cast<const char*>(nullptr)), "a<NULL>");
  // A null pointer on the left, unlike a null STRING there, does read as "<NULL>".
  EXPECT_EQ(Bytes(static_cast<const char*>(nullptr) || STRING("b")), "<NULL>b");
  EXPECT_EQ(Bytes(STRING("") || ""), "");
  EXPECT_EQ(Bytes(STRING("path") || "\\" || "file"), "path\\file");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// ---- null-text guard -----------------------------------------------------------------------

class NullTextTest : public AssertLogTest {
 protected:
  void TearDown() override {
    // Back to mode 0 for the other tests: the mode changes only while the variable exists.
    SetEnv("NUVEXFAILONNULL", "0");
    // Calling the guard makes it take up the mode just set, so this has to happen before the
    // variable is removed.
    NullTextGuard(nullptr, nullptr);
    SetEnv("NUVEXFAILONNULL", nullptr);
    // Comes last, after the guard is back in mode 0.
    AssertLogTest::TearDown();
  }
};

TEST_F(NullTextTest, ModeZeroReadsNull) {
  // The label plays no part in this mode; a null text is simply replaced.
  EXPECT_STREQ(NullTextGuard(nullptr, "label"), "<NULL>");
  EXPECT_STREQ(NullTextGuard("text", "label"), "text");
  EXPECT_EQ(NullTextMode(), 0);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(NullTextTest, ModeThreeReportsWithTheOperationsLabel) {
  SetEnv("NUVEXFAILONNULL", "3");
  STRING s("ab");
  s.Append(static_cast<const char*>(nullptr));
  EXPECT_EQ(Bytes(s), "ab");  // the guard yields no text: nothing appended
  EXPECT_EQ(NullTextMode(), 3);
  // Without a text for the null side the comparison gives -1 instead of comparing with "<NULL>".
  EXPECT_EQ(stricmp(nullptr, "x", false), -1);
  EXPECT_EQ(s.Pos(nullptr), -1);
  EXPECT_EQ(Bytes(s || static_cast<const char*>(nullptr)), "ab");
  EXPECT_EQ(STRING().atoi(), 0);
  STRING().ToLower();
  EXPECT_STREQ(NullTextGuard("ok", "x"), "ok");
  NullTextGuard(nullptr, nullptr);

  std::vector<std::string> labels;
  for (const ASSERTREPORT& r : ASSERTLOG::Reports()) {
    EXPECT_EQ(r.Expression, "p!=NULL");
    EXPECT_EQ(r.SourceFile, "strings");
    labels.push_back(r.AddInfo);
  }
  // The labels stand in the order of the calls above, so moving or adding a null operation there
  // means changing this list too. The call with "ok" leaves no entry.
  EXPECT_EQ(labels, (std::vector<std::string>{"STRING::Append op1", "stricmp p1", "Pos str",
                                              "STR::op2||", "atoi", "ToLower", "<none>"}));
}

TEST_F(NullTextTest, ModeOneYieldsNoTextSilently) {
  SetEnv("NUVEXFAILONNULL", "1");
  STRING s("ab");
  s.Append(static_cast<const char*>(nullptr));
  EXPECT_EQ(Bytes(s), "ab");
  // The guard itself can return null in this mode, so its callers have to cope with that.
  EXPECT_EQ(NullTextGuard(nullptr, "x"), nullptr);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// ---- files ---------------------------------------------------------------------------------

TEST_F(StringsTest, SaveAndLoadKeepEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; i++) bytes.push_back(static_cast<char>(i));
  bytes += std::string(70000, 'L');  // more than two read pieces
  STRING out;
  out.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
  // Binary mode is needed: the bytes include line ends and 0x1A, which text mode changes on
  // Windows.
  ASSERT_TRUE(out.Save("binary.dat", "wb"));

  // Starts with content to show that Load replaces it and does not append.
  STRING in("old content");
  ASSERT_TRUE(in.Load("binary.dat", "rb"));
  EXPECT_EQ(Bytes(in), bytes);
  // Loading leaves a block size in multiples of 65536, even for the 100-byte file below.
  EXPECT_EQ(in.BlockSize % 65536, 0);
  ExpectTerminated(in);

  STRING small(std::string(100, 's').c_str());
  ASSERT_TRUE(small.Save("small.txt", "w"));
  STRING loaded;
  ASSERT_TRUE(loaded.Load("small.txt", "r"));
  EXPECT_EQ(loaded.BlockSize, 65536);
  EXPECT_EQ(loaded.Length(), 100);

  // An empty file loads as an empty, non-null string; a null string saves an empty file.
  ASSERT_TRUE(STRING().Save("empty.txt", "w"));
  STRING none("x");
  ASSERT_TRUE(none.Load("empty.txt", "r"));
  EXPECT_EQ(Bytes(none), "");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(StringsTest, TextModeChangesLineEnds) {
  ASSERT_TRUE(STRING("a\nb\n").Save("lines.txt", "w"));
  STRING raw;
  // Reads the bytes as they are in the file; the text-mode read below turns the line ends back.
  ASSERT_TRUE(raw.Load("lines.txt", "rb"));
  STRING text;
  ASSERT_TRUE(text.Load("lines.txt", "r"));
  EXPECT_EQ(Bytes(text), "a\nb\n");
#ifdef _WIN32
  EXPECT_EQ(Bytes(raw), "a\r\nb\r\n");
  // A 0x1A byte ends a text-mode read.
  ASSERT_TRUE(STRING("ab\x1A" "cd").Save("eof.txt", "wb"));
  ASSERT_TRUE(text.Load("eof.txt", "r"));
  EXPECT_EQ(Bytes(text), "ab");
#else
  EXPECT_EQ(Bytes(raw), "a\nb\n");
#endif
}

TEST_F(StringsTest, FileOperationsAndBlockUpgradesAreLogged) {
  const std::string missing = LogOf([] { STRING("kept").Load("no-such-file.txt", "r"); });
  EXPECT_NE(missing.find("BINARY::Load no-such-file.txt (-1 bytes)"), std::string::npos) << missing;
  // The 4 bytes are "kept": after a failed load the log shows the length of the content that is
  // still there.
  const size_t returns = missing.find("BINARY::Load returns        0, 4 bytes, ");
  ASSERT_NE(returns, std::string::npos) << missing;
  EXPECT_EQ(missing.find("bytes, OK", returns), std::string::npos) << missing;  // the error text

  const std::string saved = LogOf([] { STRING("abc").Save("logged.txt", "w"); });
  EXPECT_NE(saved.find("BINARY::Save logged.txt"), std::string::npos) << saved;
  EXPECT_NE(saved.find(", 3 bytes, OK"), std::string::npos) << saved;

  // The first Make turns the flag on. The second has to grow again and so raises the block size to
  // 65536, which is the other message looked for.
  const std::string grown = LogOf([] {
    STRING s;
    s.Make(40000);
    s.Make(100000);
  });
  EXPECT_NE(grown.find("STRING::Make Upgrade String to STRINGFLAG_DYNABLOCK"), std::string::npos)
      << grown;
  EXPECT_NE(grown.find("STRING::Make STRINGFLAG_DYNABLOCK new blocksize 65536"),
            std::string::npos)
      << grown;
}

TEST_F(StringsTest, FileErrorsAreResultsNotReports) {
  STRING s("unchanged");
  const int buflen = s.BufLen;
  EXPECT_FALSE(s.Load("no-such-file.txt", "r"));
  EXPECT_EQ(Bytes(s), "unchanged");
  // The buffer must not be touched before the file is known to be readable.
  EXPECT_EQ(s.BufLen, buflen);
  EXPECT_FALSE(s.Save("no-such-folder/out.txt", "w"));
  // The file has to exist, so that the next load can fail only because of its mode.
  ASSERT_TRUE(s.Save("present.txt", "w"));
  EXPECT_FALSE(s.Load("present.txt", "q"));  // not an open mode
  EXPECT_EQ(Bytes(s), "unchanged");
  // A folder cannot be read as a file: the content stays.
  EXPECT_FALSE(s.Load(".", "r"));
  // On Linux a folder can be opened with "r" and only the read fails, so the old content has to
  // survive until reading has succeeded.
  EXPECT_EQ(Bytes(s), "unchanged");
#ifndef _WIN32
  // A write that fails after the open is a failure too.
  EXPECT_FALSE(STRING("data").Save("/dev/full", "w"));
#endif
  // All these failures show up as a false result only; none of them counts as a programming error.
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

}  // namespace
