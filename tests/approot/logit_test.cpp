// Tests of the log facility and the assertion reports that both builds share: switches, files,
// the line format, levels, long lines, threads and "assert.log".
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/sysport.h"
#include "framework/strings/strings.h"
#include "tests/approot/logtest_support.h"

using LOGTEST::ReadText;

namespace {

// One prefix is "[", at least three digits of seconds, three of milliseconds, four lower-case hex
// digits and "] ", as in "[000.015:1a2c] ". The pattern has no anchor of its own, so each user
// anchors it or matches the whole line.
const char* const kPrefix = R"(\[\d{3,}\.\d{3}:[0-9a-f]{4}\] )";

using LogitTest = LOGTEST::CleanLogTest;

// The lines of a log, each without its "\r\n"; text after the last line end is a last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The step runs after the push and skips both characters of the line end: "a\r\nb" gives "a" and
  // "b", and "a\r\n" gives "a" with no empty line after it. A bare "\n" does not split, so an
  // assertion report with inner line feeds stays one entry.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Without the "^" the search would also accept a prefix in the middle of a line, which is what two
// lines run together would look like.
bool HasPrefix(const std::string& line) {
  return std::regex_search(line, std::regex(std::string("^") + kPrefix));
}

// Cuts at the first "] ", the one that ends the prefix, so a later "] " in the message survives. A
// line without it, such as text older than the log, comes back whole.
std::string Body(const std::string& line) {
  size_t end = line.find("] ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

// The two lines that open every log.
void ExpectStartLines(const std::vector<std::string>& lines, size_t first) {
  // A failed ASSERT leaves this helper but not the calling test. It protects the two index
  // accesses below; a caller that reads further lines has to check the size itself.
  ASSERT_GE(lines.size(), first + 2);
  EXPECT_TRUE(std::regex_match(
      lines[first], std::regex(std::string(kPrefix) +
                               R"(Logging starts at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << lines[first];
  // Path and size are compared as plain text because a path holds characters with a meaning in a
  // regular expression. The file date that follows is checked by its form, with two blanks between
  // date and time.
  std::string running = "Running as " + LOGTEST::ProgramPath() + " (" +
                        std::to_string(LOGTEST::FileBytes(LOGTEST::ProgramPath())) + " bytes, ";
  EXPECT_EQ(Body(lines[first + 1]).substr(0, running.size()), running);
  EXPECT_TRUE(std::regex_search(lines[first + 1],
                                std::regex(R"(, \d{4}-\d\d-\d\d  \d\d:\d\d:\d\d\)$)")))
      << lines[first + 1];
}

TEST_F(LogitTest, WithoutSwitchNothingIsWritten) {
  EXPECT_EQ(Logit("nobody reads this\n"), 0);
  // With logging off even level 0 gives 0, although the same call gives 1 once a log is open (see
  // the mask 0, level 0 case of LevelTest).
  EXPECT_EQ(LogitIf(1, "nor this\n"), 0);
  EXPECT_EQ(LogitIf(0, nullptr), 0);
  EXPECT_FALSE(LOGTEST::Exists(defaultlog));
  EXPECT_FALSE(LOGTEST::Exists("logit.log"));
}

TEST_F(LogitTest, NonSwitchesAreIgnored) {
  // Near misses of real switches: no leading slash or dash, extra letters at the end, or a switch
  // that needs a colon and number without them. Each must be refused whole, not accepted by its
  // beginning.
  for (const char* text : {"LOGIT", "/LOGITX", "/LOGITCLOSED", "/NOASSERTS", "", "/LOGX:3",
                           "/DEBUG"}) {
    EXPECT_EQ(LogitSetup(text), 0) << text;
  }
  EXPECT_EQ(LogitSetup(nullptr), 0);
  EXPECT_EQ(Logit("x\n"), 0);
  EXPECT_EQ(LogitLevel, 0u);
}

class DefaultLogTest : public LogitTest, public ::testing::WithParamInterface<const char*> {};

// Exactly three lines may result, the two start lines and the message, so neither opening nor
// closing may add a line of its own.
TEST_P(DefaultLogTest, OpensTheDefaultFileWithItsStartLines) {
  ASSERT_EQ(LogitSetup(GetParam()), 1);
  EXPECT_EQ(Logit("after %s\n", "opening"), 1);
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText(defaultlog));
  ExpectStartLines(lines, 0);
  ASSERT_EQ(lines.size(), 3u) << ReadText(defaultlog);
  EXPECT_EQ(Body(lines[2]), "after opening");
}

// A dash for the slash, lower case, an empty name after the colon and the switch without a name
// must all lead to the default file.
INSTANTIATE_TEST_SUITE_P(Switches, DefaultLogTest,
                         ::testing::Values("/LOGIT", "-LOGIT", "/logit", "/LOGIT:", "/LOGITHARD"));

TEST_F(LogitTest, LinePrefixShowsSecondsAndThreadId) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  Logit("one\n");
  Logit("two\n");
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  ASSERT_EQ(lines.size(), 4u);
  // Seven characters and the terminating null fill the buffer exactly. The mask keeps the id at
  // four digits: 0x12a4c is looked for as ":2a4c] ".
  char tid[8];
  std::snprintf(tid, sizeof(tid), ":%04x] ", (unsigned)(SYSPORT::CurrentThreadId() & 0xFFFF));
  for (const std::string& line : lines) {
    EXPECT_TRUE(HasPrefix(line)) << line;
    EXPECT_NE(line.find(tid), std::string::npos) << line;
  }
  EXPECT_EQ(lines[3].substr(lines[3].size() - 5), "] two");
  // The seconds never run backwards.
  EXPECT_LE(std::stod(lines[0].substr(1)), std::stod(lines[3].substr(1)));
  // Only the final "\n" of a line becomes "\r\n".
  std::string text = ReadText("test.log");
  EXPECT_EQ(text.substr(text.size() - 5), "two\r\n");
}

TEST_F(LogitTest, AnOpenLogCanBeReadAndEachLineIsThereAtOnce) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  Logit("visible while open\n");
  // The read comes before the close on purpose. Text still held in a buffer, or a file opened
  // without sharing for reading, would make the test fail here.
  std::string text = ReadText("test.log");
  LogitSetup("/LOGITCLOSE");
  EXPECT_NE(text.find("] visible while open\r\n"), std::string::npos) << text;
}

TEST(LogitFirstLineTest, ShowsZeroSecondsInAFreshProcess) {
  // In this style the child starts the test program anew and runs just this test, so its clock has
  // had no earlier tests to count. The child compares the nine characters "[000.000:" itself and
  // hands the result back as its exit code.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        LogitSetup("/LOGIT:first.log");
        LogitSetup("/LOGITCLOSE");
        std::string text = ReadText("first.log");
        std::exit(text.compare(0, 9, "[000.000:") == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  LOGTEST::Remove("first.log");
}

TEST_F(LogitTest, KeepAppendsAndPlainLogitReplaces) {
  ASSERT_TRUE(LOGTEST::WriteText("test.log", "old content\r\n"));
  ASSERT_EQ(LogitSetup("/LOGITKEEP:test.log"), 1);
  Logit("kept\n");
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  // Five lines: the old one, an empty one with a prefix that separates the two runs, the two start
  // lines and the new message.
  ASSERT_EQ(lines.size(), 5u) << ReadText("test.log");
  EXPECT_EQ(lines[0], "old content");
  EXPECT_TRUE(HasPrefix(lines[1]));
  EXPECT_EQ(Body(lines[1]), "");
  ExpectStartLines(lines, 2);
  EXPECT_EQ(Body(lines[4]), "kept");

  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  LogitSetup("/LOGITCLOSE");
  lines = Lines(ReadText("test.log"));
  ASSERT_EQ(lines.size(), 2u);
  ExpectStartLines(lines, 0);
}

// The separating line belongs between old and new content; with no old content the log has to
// begin with its start lines.
TEST_F(LogitTest, KeepOnAMissingFileStartsWithoutEmptyLine) {
  ASSERT_EQ(LogitSetup("/LOGITKEEP:test.log"), 1);
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  ASSERT_EQ(lines.size(), 2u);
  ExpectStartLines(lines, 0);
}

TEST_F(LogitTest, OpeningAgainClosesTheFirstLog) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  Logit("first\n");
  ASSERT_EQ(LogitSetup("/LOGIT:second.log"), 1);
  Logit("second\n");
  LogitSetup("/LOGITCLOSE");
  // The two start lines and "first": the switch to another file leaves no trace in the old one.
  EXPECT_EQ(Lines(ReadText("test.log")).size(), 3u);
  EXPECT_EQ(ReadText("test.log").find("second"), std::string::npos);
  EXPECT_NE(ReadText("second.log").find("] second\r\n"), std::string::npos);
  LOGTEST::Remove("second.log");
}

TEST_F(LogitTest, CloseTurnsLoggingOffAndItCanStartAgain) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  EXPECT_EQ(LogitSetup("-logitclose"), 1);
  EXPECT_EQ(Logit("lost\n"), 0);
  EXPECT_EQ(LogitSetup("/LOGITKEEP:test.log"), 1);
  EXPECT_EQ(Logit("back\n"), 1);
  LogitSetup("/LOGITCLOSE");
  std::string text = ReadText("test.log");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("] back\r\n"), std::string::npos);
}

TEST_F(LogitTest, AFileThatCannotBeOpenedLeavesLoggingOff) {
  // The result 1 says that the switch was recognised, not that a file is open. That logging stayed
  // off shows in the 0 from Logit.
  EXPECT_EQ(LogitSetup("/LOGIT:no-such-folder/sub/x.log"), 1);
  EXPECT_EQ(Logit("x\n"), 0);
  std::string longname(300, 'n');
  EXPECT_EQ(LogitSetup(("/LOGIT:" + longname).c_str()), 1);
  EXPECT_EQ(Logit("x\n"), 0);
  // A name too long for a buffer must not be cut and used: no file may appear under its first 255
  // characters.
  EXPECT_FALSE(LOGTEST::Exists(longname.substr(0, 255)));
}

TEST_F(LogitTest, UniqueNameCarriesTimeAndProcessId) {
  long long before = (long long)std::time(nullptr);
  ASSERT_EQ(LogitSetup("/LOGIT:unique"), 1);
  LogitSetup("/LOGITCLOSE");
  std::string name = LOGTEST::FindFile("LOGIT_");
  ASSERT_FALSE(name.empty());
  // Removed before the name is checked, so that a failed match does not leave the file behind for
  // the next search by prefix.
  LOGTEST::Remove(name);
  std::smatch m;
  // The groups are the seconds since 1970, one to three further digits and the process id in
  // upper-case hex. The seconds may lie up to five after the time taken before opening, which
  // leaves room for a slow machine.
  ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(LOGIT_(\d+)_(\d{1,3})_([0-9A-F]+)\.log)")))
      << name;
  long long seconds = std::stoll(m[1]);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, before + 5);
  EXPECT_EQ(std::stoul(m[3], nullptr, 16), SYSPORT::CurrentProcessId());
}

TEST_F(LogitTest, StderrTargetIsNotClosedWithTheLog) {
  {
    // The inner block ends the life of this object before stderr.txt is read below.
    LOGTEST::STDERRTOFILE redirect("stderr.txt");
    ASSERT_EQ(LogitSetup("/LOGIT:StdErr"), 1);
    Logit("to the error stream\n");
    LogitSetup("/LOGITCLOSE");
    // Written after the log was closed: had closing the log closed the error stream too, this text
    // would be missing from the file.
    EXPECT_TRUE(redirect.WriteThrough("still open\n"));
  }
  std::vector<std::string> lines = Lines(ReadText("stderr.txt"));
  ASSERT_GE(lines.size(), 3u) << ReadText("stderr.txt");
  ExpectStartLines(lines, 0);
  EXPECT_EQ(Body(lines[2]), "to the error stream");
  EXPECT_NE(ReadText("stderr.txt").find("still open"), std::string::npos);
  LOGTEST::Remove("stderr.txt");
}

// The cases follow one rule. The low four bits of level must not exceed those of mask, and
// category bits above them must be shared with mask. Mask 0x103 takes 0x102 (2 is within 3, 0x100
// is set), but refuses 0x104 (4 exceeds 3) and 0x202 (0x200 is not set). Level 0x100 passes 0x10F
// but not 0x00F.
struct LEVELCASE {
  uint32_t mask;
  uint32_t level;
  bool enabled;
};

class LevelTest : public LogitTest, public ::testing::WithParamInterface<LEVELCASE> {};

TEST_P(LevelTest, LevelAndCategoryDecideTheLine) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  LogitLevel = GetParam().mask;
  // A null format turns the call into a question whether the level is enabled; it must give the
  // same answer as the call with text below.
  EXPECT_EQ(LogitIf(GetParam().level, nullptr), GetParam().enabled ? 1 : 0);
  EXPECT_EQ(LogitIf(GetParam().level, "levelled %x\n", GetParam().level),
            GetParam().enabled ? 1 : 0);
  LogitSetup("/LOGITCLOSE");
  EXPECT_EQ(ReadText("test.log").find("levelled") != std::string::npos, GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, LevelTest,
    ::testing::Values(LEVELCASE{3, 2, true}, LEVELCASE{3, 3, true}, LEVELCASE{3, 4, false},
                      LEVELCASE{3, 12, false}, LEVELCASE{0, 0, true}, LEVELCASE{0, 1, false},
                      LEVELCASE{0x103, 0x102, true}, LEVELCASE{0x103, 0x202, false},
                      LEVELCASE{0x103, 0x104, false}, LEVELCASE{0x302, 0x202, true},
                      LEVELCASE{0x10F, 0x100, true}, LEVELCASE{0x00F, 0x100, false}));

TEST_F(LogitTest, LevelsWriteNothingWhileLoggingIsOff) {
  LogitLevel = 15;
  EXPECT_EQ(LogitIf(1, nullptr), 0);
  EXPECT_EQ(LogitIf(1, "x\n"), 0);
}

TEST_F(LogitTest, LogNumberOpensTheDefaultLogWhenOff) {
  ASSERT_EQ(LogitSetup("/LOG:3"), 1);
  EXPECT_EQ(LogitLevel, 3u);
  ASSERT_EQ(LogitSetup("/log:256"), 1);  // logging on: the same file goes on
  // Numbers are added to the mask, not put in its place: 256 is 0x100, and 3 | 0x100 is 0x103.
  EXPECT_EQ(LogitLevel, 0x103u);
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText(defaultlog));
  ASSERT_EQ(lines.size(), 4u) << ReadText(defaultlog);
  ExpectStartLines(lines, 0);
  EXPECT_EQ(Body(lines[2]), "LogitLevel 00000003");
  EXPECT_EQ(Body(lines[3]), "LogitLevel 00000103");
}

TEST_F(LogitTest, DebugNumberOnlySetsTheMask) {
  ASSERT_EQ(LogitSetup("/D:3"), 1);
  EXPECT_EQ(LogitLevel, 3u);
  EXPECT_EQ(Logit("x\n"), 0);
  EXPECT_FALSE(LOGTEST::Exists(defaultlog));
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  ASSERT_EQ(LogitSetup("-d:512"), 1);
  // Opening the log in between has kept the 3, and 512 is 0x200, so the mask is 0x203. The change
  // is logged this time because a log is now open.
  EXPECT_EQ(LogitLevel, 0x203u);
  LogitSetup("/LOGITCLOSE");
  EXPECT_NE(ReadText("test.log").find("] LogitLevel 00000203\r\n"), std::string::npos);
}

TEST_F(LogitTest, TextWithoutPercentIsWrittenUnchanged) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  // The backslash and "n" here are two ordinary characters. Neither they nor the braces may be
  // taken for formatting when the text itself is passed as the format.
  const char* literal = "C:\\dir\\{0} \\n stays";
  Logit((std::string(literal) + "\n").c_str());
  Logit("%d%% done, %s\n", 50, "half");
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Body(lines[2]), literal);
  EXPECT_EQ(Body(lines[3]), "50% done, half");
}

TEST_F(LogitTest, OverlongLinesAreCutToTheLineBuffer) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  std::string huge(100000, 'x');
  EXPECT_EQ(Logit("%s\n", huge.c_str()), 1);
  std::string literal(20000, 'y');
  // This text has no "\n" at all, and in the line before it the "\n" lies far behind the cut. Both
  // must still end with a line end, or "after" would not get a line of its own.
  EXPECT_EQ(Logit(literal.c_str()), 1);
  Logit("after\n");
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  ASSERT_EQ(lines.size(), 5u);
  for (int i : {2, 3}) {
    EXPECT_TRUE(HasPrefix(lines[i]));
    // The 2 counts the "\r\n" that Lines took off: prefix, text and line end together stay below
    // 8192, while the lower bound shows that the buffer is nearly filled.
    EXPECT_LT(lines[i].size() + 2, 8192u);
    EXPECT_GT(lines[i].size(), 8100u);
    EXPECT_EQ(Body(lines[i]).find_first_not_of(i == 2 ? 'x' : 'y'), std::string::npos);
  }
  EXPECT_EQ(Body(lines[4]), "after");
}

TEST_F(LogitTest, TheLogLocksOwnTraceDoesNotRecurse) {
  // Level 15 enables the mutex trace lines (level 11) of the log lock itself.
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  LogitLevel = 15;
  EXPECT_EQ(Logit("deep\n"), 1);
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  // Two start lines and the message: besides not recursing, the lock must leave no trace line in
  // the log, even with the level enabled.
  ASSERT_EQ(lines.size(), 3u) << ReadText("test.log");
  EXPECT_EQ(Body(lines[2]), "deep");
}

TEST_F(LogitTest, LoggingKeepsTheLastError) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  // Nothing may come between this call, the Logit and the query, since other system calls can
  // change the last error too.
  SYSPORT::SetLastError(1234);
  Logit("line\n");
  EXPECT_EQ(SYSPORT::LastError(), 1234);
}

TEST_F(LogitTest, LinesOfManyThreadsStayWhole) {
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  const int threads = 8, count = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++)
    workers.emplace_back([t] {
      for (int i = 0; i < count; i++) Logit("worker %d line %d %s\n", t, i, "abcdefghijklmnop");
    });
  for (std::thread& w : workers) w.join();
  LogitSetup("/LOGITCLOSE");
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  // Two start lines and 8 * 200 messages, 1602 in all: a lost line fails here, a torn or mixed one
  // in the full match below.
  ASSERT_EQ(lines.size(), 2u + threads * count);
  // The number each worker's next line must carry. Lines of different workers may mix freely, so
  // the order is checked per worker.
  std::vector<int> next(threads, 0);
  std::regex body(std::string(kPrefix) + R"(worker (\d) line (\d+) abcdefghijklmnop)");
  for (size_t i = 2; i < lines.size(); i++) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, body)) << lines[i];
    int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines in its own order
  }
}

TEST_F(LogitTest, SwitchingTheLogWhileOtherThreadsLogKeepsLinesWhole) {
  std::atomic<bool> stop(false);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; t++)
    workers.emplace_back([&stop, t] {
      while (!stop) Logit("worker %d keeps logging\n", t);
    });
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(LogitSetup("/LOGITKEEP:test.log"), 1);
    ASSERT_EQ(LogitSetup("/LOGITCLOSE"), 1);
  }
  stop = true;
  for (std::thread& w : workers) w.join();
  std::vector<std::string> lines = Lines(ReadText("test.log"));
  // Twenty rounds write two start lines each. How many worker lines are added depends on timing,
  // as those logged between a close and the next opening are dropped.
  ASSERT_GE(lines.size(), 40u);
  // The empty first alternative stands for the separating line that appending to an existing file
  // writes.
  std::regex whole(std::string(kPrefix) +
                   R"((|Logging starts at .*|Running as .*|worker \d keeps logging))");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

// ---- Assertion reports (quiet: no question box)

struct SEEN {
  std::string expression, file, addinfo;
  int line = 0;
  int calls = 0;
};
SEEN gSeen;
// Copies the texts, so the tests can compare them after the report's own buffers are gone. A null
// pointer must not arrive here, as a std::string cannot be assigned from one; missing information
// is expected as "<null>".
void Watch(const char* expression, const char* file, int line, const char* addinfo) {
  gSeen.expression = expression;
  gSeen.file = file;
  gSeen.addinfo = addinfo;
  gSeen.line = line;
  gSeen.calls++;
}

class AssertTest : public LogitTest {
 protected:
  void SetUp() override {
    LogitTest::SetUp();
    // The record is shared by the tests, so calls and texts of an earlier one are cleared before
    // the observer is set.
    gSeen = SEEN();
    previous = SetAssertObserver(Watch);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the observer goes first, then the base class cleans
    // up.
    SetAssertObserver(previous);
    LogitTest::TearDown();
  }
  ASSERTOBSERVER previous = nullptr;
};

// Turns quiet assertions on for a scope ("/NOASSERT" toggles).
struct QUIET {
  // Since the switch toggles, two of these alive at once would cancel each other and a failing
  // assertion would ask its question. Use one per scope and no other "/NOASSERT" inside it.
  QUIET() { LogitSetup("/NOASSERT"); }
  ~QUIET() { LogitSetup("-noassert"); }
};

// Asks the system at run time, so that the expected report fits whatever language the system's
// messages have.
std::string ErrorText(int code) {
  char text[512];
  SYSPORT::ErrorText(code, text, sizeof(text));
  return text;
}

TEST_F(AssertTest, AHoldingConditionReportsNothing) {
  EXPECT_EQ(AssertCheck(1, "x", "f.cpp", 1, nullptr, 0), 1);
  int value = 3;
  EXPECT_EQ(ASSERTCHECK(value == 3), 1);
  EXPECT_EQ(ASSERTCHECKINFO(value == 3, "%d", value), 1);
  EXPECT_EQ(gSeen.calls, 0);
  EXPECT_FALSE(LOGTEST::Exists("assert.log"));
}

TEST_F(AssertTest, QuietFailureGoesToLogAndAssertLog) {
  QUIET quiet;
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  // Set after the log is opened, because opening a file may change the last error that the report
  // is to show.
  SYSPORT::SetLastError(5);
  // A backslash, a slash and a colon all separate folders from the name, and the extension goes as
  // well: this path must be reported as "module". The 1 for a failed condition is the result of
  // AssertCheck itself; the macros give 0 for one.
  EXPECT_EQ(AssertCheck(0, "a==b", "C:\\src\\dir/sub:module.cpp", 42, "more", 0), 1);
  LogitSetup("/LOGITCLOSE");
  std::string detail = "    Condition: a==b\n    Location : module line 42\n    Last Err.: 5L (" +
                       ErrorText(5) + ")\n    Add. Info: more\n";
  std::string text = ReadText("assert.log");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(^--- NuVex \S+ \([^)]*\) --- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ---\r?\n\r?\n)")))
      << text;
  std::string rest = text.substr(m.length());
  // Text mode on Windows writes "\r\n" for each "\n".
  std::string expected = detail + "\n\n";
  if (rest.find('\r') != std::string::npos) expected = std::regex_replace(expected, std::regex("\n"), "\r\n");
  EXPECT_EQ(rest, expected);
  // In the log the inner line feeds stay bare and the final one alone becomes "\r\n". In
  // assert.log, opened in text mode, each may be converted, hence the adjustment of the expected
  // text above.
  EXPECT_NE(ReadText("test.log").find("] *** ASSERTION FAILED: \n" + detail + "\r\n"),
            std::string::npos)
      << ReadText("test.log");
  EXPECT_EQ(gSeen.calls, 1);
  EXPECT_EQ(gSeen.file, "module");
  EXPECT_EQ(gSeen.line, 42);
}

TEST_F(AssertTest, AssertLogGrowsAndNullInfoReads) {
  QUIET quiet;
  // An error of 0 has to give empty brackets, not a system text for success.
  SYSPORT::SetLastError(0);
  AssertCheck(0, "first", "one.cpp", 1, nullptr, 0);
  AssertCheck(0, "second", "two.cpp", 2, nullptr, 0);
  std::string text = ReadText("assert.log");
  size_t first = text.find("Condition: first");
  size_t second = text.find("Condition: second");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("    Last Err.: 0L ()"), std::string::npos);
  EXPECT_NE(text.find("    Add. Info: <null>"), std::string::npos);
  EXPECT_EQ(gSeen.addinfo, "<null>");
}

TEST_F(AssertTest, MacrosNameExpressionFileAndFormattedInfo) {
  QUIET quiet;
  int count = 7;
  // The macro call must stay on the very next line: anything put between the two, a comment
  // included, makes the expected line number wrong.
  int line = __LINE__ + 1;
  EXPECT_EQ(ASSERTCHECKINFO(count < 5, "count= %d of %s", count, "five"), 0);
  EXPECT_EQ(gSeen.expression, "count < 5");
  EXPECT_EQ(gSeen.file, "logit_test");
  EXPECT_EQ(gSeen.line, line);
  EXPECT_EQ(gSeen.addinfo, "count= 7 of five");
  EXPECT_EQ(ASSERTCHECK(count == 0), 0);
  EXPECT_EQ(gSeen.expression, "count == 0");
  EXPECT_EQ(gSeen.calls, 2);
}

TEST_F(AssertTest, OverlongInfoIsCut) {
  QUIET quiet;
  std::string info(3000, 'i');
  EXPECT_EQ(ASSERTCHECKINFO(false, "%s", info.c_str()), 0);
  // A buffer of 512 characters less its terminating null. The limit on the file's size below shows
  // that the long text did not reach assert.log by another way.
  EXPECT_EQ(gSeen.addinfo.size(), 511u);
  std::string text = ReadText("assert.log");
  EXPECT_NE(text.find("    Condition: false"), std::string::npos);
  EXPECT_LT(text.size(), 700u);
}

TEST_F(AssertTest, QuietFlagAloneKeepsTheReportQuiet) {
  // No QUIET here: the last argument, 1, has to suppress the question box by itself, and the
  // report is still written.
  EXPECT_EQ(AssertCheck(0, "quiet", "q.cpp", 3, "flag", 1), 1);
  EXPECT_NE(ReadText("assert.log").find("    Condition: quiet"), std::string::npos);
}

TEST_F(AssertTest, MissingAssertLogFolderSkipsOnlyTheFile) {
  // "assert.log" as a folder cannot be opened for appending; the report goes on.
  QUIET quiet;
  ASSERT_EQ(LogitSetup("/LOGIT:test.log"), 1);
  ASSERT_EQ(std::system("mkdir assert.log"), 0);
  EXPECT_EQ(AssertCheck(0, "nofile", "n.cpp", 4, nullptr, 0), 1);
  LogitSetup("/LOGITCLOSE");
  EXPECT_NE(ReadText("test.log").find("Condition: nofile"), std::string::npos);
  // A folder left behind would keep later tests from writing their assert.log.
  std::system("rmdir assert.log");
}

// The heading names the vendor, program and version; German users get German texts.
class ApplicationTest : public AssertTest {
 protected:
  // Language, name and version are globals of the whole program. They are saved here and put back
  // in TearDown, so that other tests keep their own heading and language.
  void SetUp() override {
    AssertTest::SetUp();
    savedlocale = gLocale;
    savedname = gProgramName;
    savedversion = gProgramVersion;
  }
  void TearDown() override {
    gLocale = savedlocale;
    gProgramName = savedname;
    gProgramVersion = savedversion;
    AssertTest::TearDown();
  }
  int savedlocale = 0;
  STRING savedname, savedversion;
};

TEST_F(ApplicationTest, GermanReportWithTheProgramsHeading) {
  QUIET quiet;
  gLocale = NUVEX_LANG_GERMAN;
  gProgramName = STRING("Setup");
  gProgramVersion = STRING("1.00");
  SYSPORT::SetLastError(0);
  AssertCheck(0, "x>0", "dir/datei.cpp", 12, "mehr", 0);
  std::string text = ReadText("assert.log");
  EXPECT_EQ(text.rfind("--- NuVex Setup (1.00) --- ", 0), 0u) << text;
  std::string detail = "    Bedingung: x>0\n    Datei: datei Zeile 12\n    Code : 0L ()\n    Info : mehr\n";
  // Carriage returns are taken out first, so one expected text serves with either kind of line
  // end.
  EXPECT_NE(std::regex_replace(text, std::regex("\r\n"), "\n").find(detail), std::string::npos)
      << text;
}

}  // namespace
