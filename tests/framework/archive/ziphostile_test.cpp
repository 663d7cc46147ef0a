// Tests of ZIPREADER over damaged and hostile archives written by make_fixtures.py (native
// build: the script runs under python3 into the test's scratch folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "framework/archive/zipreader.h"
#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

// The archives are built once for the whole suite and shared through the static members, while
// GoogleTest makes a new fixture object, and so a new reader_, for each test. Within one test the
// same reader opens archive after archive, so state left from one would show in the next.
class ZipHostileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = (fs::current_path() / "fixtures").string();
    // Clears archives of an earlier run, so that a script that fails cannot leave old ones to be
    // tested.
    fs::remove_all(folder_);
    // Without the variable the source tree is looked for three levels above the current directory.
    // The single quotes below keep paths with spaces whole in the shell.
    const char* src = std::getenv("NUVEX_TEST_SOURCE");
    std::string script = std::string(src ? src : "../../..") + "/tests/framework/archive/make_fixtures.py";
    made_ = std::system(("python3 '" + script + "' '" + folder_ + "'").c_str()) == 0;
  }
  void SetUp() override { ASSERT_TRUE(made_) << "make_fixtures.py failed"; }
  static std::string Fixture(const char* name) { return folder_ + "/" + name; }

  static std::string folder_;
  static bool made_;
  ZIPREADER reader_;
};
std::string ZipHostileTest::folder_;
bool ZipHostileTest::made_ = false;

// Counts what the reader hands over, also of members that are discarded later.
struct COUNTINGSINK : ZIPSINK {
  uint64_t written = 0;
  bool finished = false, discarded = false;
  int Write(const void*, size_t size) override {
    written += size;
    return 1;
  }
  // The assignment yields true, which becomes 1, the same value Write returns.
  int Finish() override { return finished = true; }
  void Discard() override { discarded = true; }
};

TEST_F(ZipHostileTest, RefusesDamagedArchivesWhenOpening) {
  struct CASE {
    const char* file;
    int expected;
  } cases[] = {
      {"cut-end.zip", ZIP_ERR_NOTZIP},
      {"garbage.zip", ZIP_ERR_NOTZIP},
      {"empty.zip", ZIP_ERR_NOTZIP},
      {"directory-past-end.zip", ZIP_ERR_TRUNCATED},
      {"count-mismatch.zip", ZIP_ERR_FORMAT},
      {"shared-header.zip", ZIP_ERR_OVERLAP},
      {"header-inside-data.zip", ZIP_ERR_OVERLAP},
      {"data-into-directory.zip", ZIP_ERR_OVERLAP},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(reader_.Open(Fixture(c.file).c_str()), c.expected) << reader_.ErrorText();
    EXPECT_EQ(reader_.LastError(), c.expected);
    EXPECT_NE(std::string(reader_.ErrorText()).find(c.file), std::string::npos);
    // A refused archive must leave no members listed, whatever part of its directory was read
    // before the error.
    EXPECT_EQ(reader_.Count(), 0u);
  }
  // The same reader must still open a good archive after the refusals above.
  ASSERT_EQ(reader_.Open(Fixture("good.zip").c_str()), ZIP_OK) << reader_.ErrorText();
  EXPECT_EQ(reader_.Count(), 2u);
}

TEST_F(ZipHostileTest, RefusesDamagedMembersWithoutKeepingTheirData) {
  struct CASE {
    const char* file;
    int expected;
    // ~0ull sets no limit, as a wrong CRC is certain only once all the data is out; 0 demands
    // refusal before the first byte.
    uint64_t maxWritten;  // the reader may hand over no more than this before it gives up
  } cases[] = {
      {"crc-mismatch.zip", ZIP_ERR_CRC, ~0ull},
      {"bomb.zip", ZIP_ERR_SIZE, 1000},
      {"short.zip", ZIP_ERR_SIZE, ~0ull},
      {"damaged-data.zip", ZIP_ERR_DATA, ~0ull},
      {"cut-stream.zip", ZIP_ERR_DATA, ~0ull},
      {"encrypted-flag.zip", ZIP_ERR_ENCRYPTED, 0},
      {"bad-local-signature.zip", ZIP_ERR_FORMAT, 0},
      {"method-bzip2.zip", ZIP_ERR_METHOD, 0},
      {"zip64-huge-claim.zip", ZIP_ERR_SIZE, ~0ull},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    // The damage lies in the member, so opening succeeds and only extraction reports it.
    ASSERT_EQ(reader_.Open(Fixture(c.file).c_str()), ZIP_OK) << reader_.ErrorText();
    COUNTINGSINK sink;
    EXPECT_EQ(reader_.Extract(0, sink, nullptr, nullptr), c.expected) << reader_.ErrorText();
    // Discard is expected even where nothing was written, and Finish must not have been called.
    EXPECT_TRUE(sink.discarded);
    EXPECT_FALSE(sink.finished);
    EXPECT_LE(sink.written, c.maxWritten);
    EXPECT_NE(std::string(reader_.ErrorText()).find(Str(reader_.Member(0).name)), std::string::npos);
  }
  // The 64-bit size of the ZIP64 field is listed as it stands.
  ASSERT_EQ(reader_.Open(Fixture("zip64-huge-claim.zip").c_str()), ZIP_OK);
  // 5 << 30 is 5368709120, more than 32 bits hold; cut to 32 bits it would read 1073741824.
  EXPECT_EQ(reader_.Member(0).size, 5ull << 30);
  EXPECT_EQ(reader_.TotalSize(), 5ull << 30);
}

TEST_F(ZipHostileTest, ConvertsNamesAndExtractsOnlyTheSafeOnes) {
  ASSERT_EQ(reader_.Open(Fixture("names.zip").c_str()), ZIP_OK) << reader_.ErrorText();
  ASSERT_EQ(reader_.Count(), 11u);
  // The literal is split because the hex escape would otherwise take the letters b and e as
  // further digits. The name holds one byte for the letter, where exact holds its two UTF-8 bytes.
  EXPECT_EQ(Str(reader_.Member(0).name), "\xFC" "ber.txt");
  EXPECT_EQ(Str(reader_.Member(1).name), "Gr\xFC\xDF" "e \x80.txt");
  EXPECT_EQ(Str(reader_.Member(2).name), "_mega.txt");
  EXPECT_TRUE(reader_.Member(2).substituted);
  EXPECT_EQ(Str(reader_.Member(0).exact), "\xC3\xBC" "ber.txt");
  EXPECT_EQ(Str(reader_.Member(2).exact), "\xCE\xA9mega.txt");
  EXPECT_FALSE(reader_.Member(1).substituted);
  // Listing keeps an escaping path as it stands; the refusal comes from ExtractTo below.
  EXPECT_EQ(Str(reader_.Member(9).name), "sub/../../evil5.txt");

  fs::path work = fs::current_path() / "names";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::path cwd = fs::current_path();
  // With work as the current directory, a file written to a relative path by mistake also lands in
  // the tree compared below. The setting is process-wide, so it is put back after the loop.
  fs::current_path(work);
  // Indexes of the members that may be written; the other seven must give ZIP_ERR_NAME.
  std::set<size_t> safe = {0, 1, 2, 10};
  for (size_t i = 0; i < reader_.Count(); i++) {
    SCOPED_TRACE(Str(reader_.Member(i).name));
    EXPECT_EQ(reader_.ExtractTo(i, (work / "dest").string().c_str(), nullptr, nullptr),
              safe.count(i) ? ZIP_OK : ZIP_ERR_NAME)
        << reader_.ErrorText();
  }
  fs::current_path(cwd);
  std::set<std::string> tree;
  for (auto& e : fs::recursive_directory_iterator(work)) tree.insert(fs::relative(e.path(), work).string());
  // On disk the exact names (UTF-8 in the native build).
  std::set<std::string> expected = {"dest", "dest/\xC3\xBC" "ber.txt",
                                    "dest/Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt",
                                    "dest/" + Str(reader_.Member(2).exact), "dest/sub",
                                    "dest/sub/ok.txt"};
  // Comparing the whole tree makes a stray file or folder fail, also one beside dest.
  EXPECT_EQ(tree, expected);
  // An absolute path lies outside work, so the tree cannot show it.
  EXPECT_FALSE(fs::exists("/tmp/nuvex-evil2.txt"));
  EXPECT_EQ(TestReadFile((work / "dest/sub/ok.txt").string()), "fine");
}

TEST_F(ZipHostileTest, ListsMoreThan65535Members) {
  ASSERT_EQ(reader_.Open(Fixture("many.zip").c_str()), ZIP_OK) << reader_.ErrorText();
  // The classic end record counts members in 16 bits, at most 65535, so this total cannot come
  // from that field alone.
  ASSERT_EQ(reader_.Count(), 66000u);
  EXPECT_EQ(Str(reader_.Member(65999).name), "d49/f65999.txt");
  // Asked for in capitals, the member must still be found at its own index.
  EXPECT_EQ(reader_.Find("D07/F65507.TXT"), 65507);
  for (size_t i : {size_t(0), size_t(65535), size_t(65999)}) {
    ZIPMEMORYSINK sink;
    ASSERT_EQ(reader_.Extract(i, sink, nullptr, nullptr), ZIP_OK) << reader_.ErrorText();
    // Each member holds its own index as text, so data taken from another member would differ.
    EXPECT_EQ(sink.data, std::to_string(i));
  }
}

}  // namespace
