// Tests of UNZIPPER and its wildcard matcher: the listing of archives of any size, the
// protection rules on existing files, and members that must fail (damaged, hostile) without
// touching what is on disk.
#include "setup/install/unzipper.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"
#include "tests/support/assertlog.h"

namespace {

// Match is compared as an exact int, so a match must return 1, not just any nonzero value.
struct WILDCASE {
  const char* Pattern;
  const char* Text;
  int Match;
};

// The pattern has to cover the whole text: "*.ini" fails on "config.ini.bak" because ".bak" is
// left over. A star also runs across "/", so "*.ini" takes "data/config.ini", while "?" needs
// exactly one character and so rejects both "ab.txt" and ".txt".
const WILDCASE kWildCases[] = {
    {"*.ini", "config.ini", 1},
    {"*.ini", "CONFIG.INI", 1},
    {"*.ini", "data/config.ini", 1},
    {"*.ini", "config.ini.bak", 0},
    {"data/*.ini", "data/a.ini", 1},
    {"data/*.ini", "other/a.ini", 0},
    {"?.txt", "a.txt", 1},
    {"?.txt", "ab.txt", 0},
    {"?.txt", ".txt", 0},
    {"a*b*c", "aXXbYYc", 1},
    {"a*b*c", "aXXbYY", 0},
    {"*a", "bbba", 1},
    {"**", "", 1},
    {"", "", 1},
    {"", "a", 0},
    {"*", "anything/at all", 1},
    // Many stars against a long text that almost matches: must answer at once.
    {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
};

TEST(WildcardMatch, MatchesStarAndQuestionMarkIgnoringCase) {
  for (const WILDCASE& c : kWildCases)
    EXPECT_EQ(WildcardMatch(c.Pattern, c.Text), c.Match) << c.Pattern << " / " << c.Text;
  // A null on either side is no match, even for "*", whereas an empty text is a valid one that
  // "**" matches.
  EXPECT_EQ(WildcardMatch(nullptr, "a"), 0);
  EXPECT_EQ(WildcardMatch("*", nullptr), 0);
}

// Gives each test a folder named after it. Dest is only a path here: a test that needs files in it
// beforehand creates it, and the others rely on Extract to do so.
class UnzipperTest : public AssertLogTest {
 protected:
  void SetUp() override {
    AssertLogTest::SetUp();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TESTWIN::FreshDir(std::string("unzip_") + info->name());
    Dest = Dir + "\\dest";
  }
  // Every call writes the same test.fil, so a second archive in one test replaces the first; loops
  // let the previous UNZIPPER go out of scope before calling again. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  std::string Archive(const std::vector<TESTZIPMEMBER>& members) {
    std::string path = Dir + "\\test.fil";
    EXPECT_TRUE(TestWriteFile(path, TestZipWrite(members)));
    return path;
  }
  std::string Dir, Dest;
};

TEST_F(UnzipperTest, ListsEveryMemberInOrderBeyondTwoHundredFifty) {
  std::vector<TESTZIPMEMBER> members;
  int64_t total = 0;
  // Member i holds i bytes, so its size also proves its position. The total is 0 + 1 + ... + 299 =
  // 44850.
  for (int i = 0; i < 300; i++) {
    TESTZIPMEMBER m;
    // Stored with a backslash; the listing must return the name with "/".
    m.name = "dir\\file" + std::to_string(i) + ".txt";
    m.data = std::string(i, 'x');
    total += i;
    members.push_back(m);
  }
  UNZIPPER unzipper(Archive(members).c_str(), STRING(), STRING());
  EXPECT_EQ(unzipper.Count(), 300u);
  EXPECT_EQ(unzipper.Total(), total);
  STRING name;
  int64_t size = unzipper.First(name);
  // Next also runs after the last member, so the loop leaves with the result of stepping past the
  // end. That end shows in the empty name, since size 0 is also what the empty member file0.txt
  // gives.
  for (int i = 0; i < 300; i++, size = unzipper.Next(name)) {
    ASSERT_STREQ(name.CharPtr(), ("dir/file" + std::to_string(i) + ".txt").c_str());
    ASSERT_EQ(size, i);
  }
  EXPECT_STREQ(name.CharPtr(), "");
  EXPECT_EQ(size, 0);
  EXPECT_EQ(unzipper.Next(name), 0);
  EXPECT_STREQ(name.CharPtr(), "");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// A missing or damaged archive is a result with its cause, never an assertion.
TEST_F(UnzipperTest, MissingOrDamagedArchiveGivesItsCauseAndListsNothing) {
  TestWriteFile(Dir + "\\garbage.fil", std::string(1000, 'g'));
  const struct {
    std::string Path;
    int Result;
    COPYFAILURE Cause;
  } cases[] = {{Dir + "\\missing.fil", ZIP_ERR_OPEN, COPYFAIL_MISSING},
               {Dir + "\\garbage.fil", ZIP_ERR_NOTZIP, COPYFAIL_DAMAGED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    // Cleared for each case, so that a report can only come from the archive opened next.
    ASSERTLOG::Clear();
    UNZIPPER unzipper(c.Path.c_str(), STRING(), STRING());
    EXPECT_TRUE(ASSERTLOG::Reports().empty());
    EXPECT_EQ(unzipper.OpenResult(), c.Result);
    EXPECT_EQ(unzipper.Failure(), c.Cause);
    EXPECT_NE(std::string(unzipper.ErrorText()).find(c.Path), std::string::npos)
        << unzipper.ErrorText();
    // Starts non-empty to prove that First clears the name when there is nothing to list.
    STRING name("x");
    EXPECT_EQ(unzipper.First(name), 0);
    EXPECT_STREQ(name.CharPtr(), "");
    EXPECT_EQ(unzipper.Total(), 0);
    EXPECT_EQ(unzipper.Extract("a.txt", Dest.c_str()), 0);
  }
}

// Which existing files the protection list keeps: every pattern form the settings use.
struct PROTECTCASE {
  const char* List;
  const char* Member;
  // True when the old contents must survive.
  bool Kept;
};

const PROTECTCASE kProtectCases[] = {
    {"*.ini", "config.ini", true},
    {"*.ini;settings of the user", "sub/user.INI", true},
    {"sub\\user.ini", "sub/user.ini", true},           // "\" in the list means "/"
    {"  readme.txt ; kept | *.dat", "README.TXT", true},  // trimmed, case ignored
    {"readme.txt|*.dat", "store.dat", true},
    {"read?e.txt", "readme.txt", true},
    {"readme", "readme.txt", false},                   // no wildcard: must be equal
    {"*.ini", "config.ini.txt", false},
    {"", "config.ini", false},
};

TEST_F(UnzipperTest, ProtectedExistingFilesStayOthersAreReplaced) {
  for (const PROTECTCASE& c : kProtectCases) {
    std::string dest = TESTWIN::FreshDir("unzip_protect");
    std::string file = dest + "\\" + c.Member;
    // The path on disk needs backslashes; c.Member keeps its "/" for the archive and for Extract.
    for (char& ch : file)
      if (ch == '/') ch = '\\';
    CreateDirectoryA((dest + "\\sub").c_str(), nullptr);
    ASSERT_TRUE(TestWriteFile(file, "old"));
    TESTZIPMEMBER m;
    m.name = c.Member;
    m.data = "new contents";
    UNZIPPER unzipper(Archive({m}).c_str(), STRING(), STRING(c.List));
    // Keeping a protected file counts as success, so the result is 1 in both outcomes and only the
    // contents tell them apart.
    EXPECT_EQ(unzipper.Extract(c.Member, dest.c_str()), 1) << c.List;
    EXPECT_EQ(TestReadFile(file), c.Kept ? "old" : "new contents") << c.List << " / " << c.Member;
  }
}

TEST_F(UnzipperTest, ProtectedMemberWithoutExistingFileIsExtractedIntoNewFolders) {
  TESTZIPMEMBER m;
  m.name = "sub/config.ini";
  m.data = "fresh";
  m.deflate = true;
  UNZIPPER unzipper(Archive({m}).c_str(), STRING(), STRING("*.ini"));
  // Extract has to make four levels here: dest, a, b and the member's own sub.
  std::string deep = Dest + "\\a\\b";  // neither dest nor a nor b exists
  EXPECT_EQ(unzipper.Extract("sub/config.ini", deep.c_str()), 1);
  EXPECT_EQ(TestReadFile(deep + "\\sub\\config.ini"), "fresh");
}

// Members that must fail: the existing file stays as it was and the reason is given.
struct BADCASE {
  const char* Name;
  // Handed to the archive writer to spoil the stored checksum; 0 leaves it correct.
  uint32_t CrcXor;
  const char* Reason;
};

TEST_F(UnzipperTest, DamagedOrHostileMembersFailAndLeaveFilesAlone) {
  // Seen from Dest, "../outside.txt" is the outside.txt in Dir. "sub/../../outside.txt" reaches
  // the same file: into sub, back to Dest, then up to Dir.
  const BADCASE cases[] = {
      {"victim.txt", 0x1234, "CRC"},
      {"../outside.txt", 0, "not allowed"},
      {"sub/../../outside.txt", 0, "not allowed"},
      {"C:/outside.txt", 0, "not allowed"},
      {"nosuch.txt", 0, "no such member"},
  };
  CreateDirectoryA(Dest.c_str(), nullptr);
  ASSERT_TRUE(TestWriteFile(Dest + "\\victim.txt", "old"));
  ASSERT_TRUE(TestWriteFile(Dir + "\\outside.txt", "outside"));
  std::vector<TESTZIPMEMBER> members;
  for (const BADCASE& c : cases) {
    // Left out of the archive so that the lookup itself fails; the other names are really stored
    // in it.
    if (std::string(c.Name) == "nosuch.txt") continue;
    TESTZIPMEMBER m;
    m.name = c.Name;
    m.data = "evil bytes";
    m.crcXor = c.CrcXor;
    members.push_back(m);
  }
  UNZIPPER unzipper(Archive(members).c_str(), STRING(), STRING());
  // One UNZIPPER serves all cases, so each failure must replace the error text of the one before.
  for (const BADCASE& c : cases) {
    EXPECT_EQ(unzipper.Extract(c.Name, Dest.c_str()), 0) << c.Name;
    EXPECT_NE(std::string(unzipper.ErrorText()).find(c.Reason), std::string::npos)
        << c.Name << ": " << unzipper.ErrorText();
  }
  EXPECT_EQ(TestReadFile(Dest + "\\victim.txt"), "old");
  EXPECT_EQ(TestReadFile(Dir + "\\outside.txt"), "outside");
}

TEST_F(UnzipperTest, ByteProgressRunsThroughLargeMembers) {
  TESTZIPMEMBER m;
  m.name = "big.bin";
  m.data = std::string(3 << 20, 'b');
  m.deflate = true;
  UNZIPPER unzipper(Archive({m}).c_str(), STRING(), STRING());
  struct SEEN {
    std::vector<uint64_t> Done;
  } seen;
  // The lambda captures nothing and reaches the record through the context pointer given to
  // Extract.
  ZIPPROGRESS record = [](void* context, uint64_t done, uint64_t size) {
    static_cast<SEEN*>(context)->Done.push_back(done);
  };
  ASSERT_EQ(unzipper.Extract("big.bin", Dest.c_str(), record, &seen), 1);
  // Three reports at least; stopping here also keeps front() and back() off an empty vector.
  ASSERT_GT(seen.Done.size(), 2u);
  EXPECT_LT(seen.Done.front(), m.data.size());
  // Progress counts unpacked bytes: the member is deflated, yet the last report equals its full
  // 3145728 bytes.
  EXPECT_EQ(seen.Done.back(), m.data.size());
  EXPECT_EQ(TestReadFile(Dest + "\\big.bin").size(), m.data.size());
}

}  // namespace
