// Tests of ZIPREADER over archives built in memory by the tests' writer: every member shape the
// reader understands, streaming and progress, the file sink's replace-on-success, damaged
// members, and hostile names that must write nothing outside the destination.
#include "framework/archive/zipreader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/osys/sysport.h"
#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

// Compressible text of n bytes that is not just one repeated byte.
std::string Text(size_t n, unsigned seed = 1) {
  std::string s;
  s.reserve(n);
  while (s.size() < n) s += "line " + std::to_string(seed++ * 2654435761u % 100000) + " of text\n";
  // The loop adds whole lines and may overshoot n, so the last line is cut to make the length
  // exact. Tests compare sizes with round numbers such as 1000 or 300000.
  s.resize(n);
  return s;
}

// Bytes that do not compress.
std::string Noise(size_t n) {
  std::string s(n, '\0');
  // The fixed start value makes the bytes repeatable, and a shorter result is a prefix of a longer
  // one: Noise(5000) equals the first 5000 bytes of Noise(300000).
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps (the
    // lowest one merely alternates) and would leave a pattern that deflate can compress.
    c = (char)(x >> 24);
  }
  return s;
}

// zlib's CRC-32 starting from 0 is the checksum that ZIP stores, so this is an independent value
// to hold against the directory's. For an empty string it is 0.
uint32_t Crc(const std::string& s) {
  return (uint32_t)crc32(0, (const Bytef*)s.data(), (uInt)s.size());
}

// Each test works in a fresh folder of its own below the scratch folder.
class ZipReaderTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests do not see each other's files. It is
  // emptied before the test rather than after it: leftovers of an earlier run cannot disturb the
  // exact Tree() comparisons, and the files of a failed test stay for inspection.
  void SetUp() override {
    dir_ = fs::current_path() / ("reader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the archive and opens it (the open archive is closed first: Windows lets nobody
  // write a file that the reader holds).
  int OpenArchive(const std::string& bytes) {
    reader_.Close();
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns int. If the write fails, the test is marked failed and the result of
    // Open is still returned.
    EXPECT_TRUE(TestWriteFile(Path("test.zip"), bytes));
    return reader_.Open(Path("test.zip").c_str());
  }
  // All file names below the test folder, relative, sorted.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    // Folders are listed as well as files, and generic_string gives forward slashes on Windows
    // too, so one expected list serves both platforms. The archive test.zip lies in the same
    // folder and therefore belongs in that list.
    for (auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(fs::relative(e.path(), dir_).generic_string());
    // The iterator's order is unspecified; sorting makes the result comparable with a literal
    // list, which must itself be in sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  // One reader serves all archives of a test, so state left over from an earlier archive or a
  // failed Open would show in the checks that follow.
  ZIPREADER reader_;
};

// All shapes go into a single archive, so member i of the reader must be case i: the listing has
// to keep the order of the archive. Every member is then also extracted into memory and compared
// byte for byte.
TEST_F(ZipReaderTest, ListsAndExtractsEveryMemberShape) {
  struct CASE {
    TESTZIPMEMBER in;
    const char* name;  // expected, code page 1252
    bool substituted;
  };
  // The last two arguments decide how the name's bytes are read. Flag 0x800 declares UTF-8. The
  // high byte of madeBy is the host system: 0x0014 has 0 (MS-DOS), where an unflagged name is
  // expected to be read as code page 437, while 0x031E has 3 (Unix), where unflagged UTF-8 bytes
  // are expected to be recognised.
  auto M = [](const char* name, std::string data, bool deflate, bool descriptor, bool zip64,
              uint16_t flags = 0, uint16_t madeBy = 0x0014) {
    TESTZIPMEMBER m;
    m.name = name, m.data = std::move(data), m.deflate = deflate, m.descriptor = descriptor;
    m.zip64 = zip64, m.flags = flags, m.madeBy = madeBy;
    return m;
  };
  // Literals are split after some hex escapes because an escape swallows every hex digit that
  // follows: "\x81ber" would read on into "be". The box case shows that bytes are converted singly
  // under code page 437: C4 B3 would also be one valid UTF-8 character, yet two underscores are
  // expected. They stand for characters that code page 1252 lacks, hence substituted is true.
  const std::vector<CASE> cases = {
      {M("stored.txt", Text(1000), false, false, false), "stored.txt", false},
      {M("deflated.txt", Text(300000), true, false, false), "deflated.txt", false},
      {M("streamed.txt", Text(70000, 7), true, true, false), "streamed.txt", false},
      {M("streamed-stored.bin", Noise(5000), false, true, false), "streamed-stored.bin", false},
      {M("big/zip64.bin", Noise(20000), false, false, true), "big/zip64.bin", false},
      {M("big/zip64-streamed.txt", Text(50000, 3), true, true, true), "big/zip64-streamed.txt", false},
      {M("empty.txt", "", false, false, false), "empty.txt", false},
      {M("empty-deflated.txt", "", true, false, false), "empty-deflated.txt", false},
      {M("folder/", "", false, false, false), "folder/", false},
      {M("win\\style\\name.txt", "x", false, false, false), "win/style/name.txt", false},
      {M("\x81" "ber \x9c.txt", "cp437", false, false, false), "\xFC" "ber \xA3.txt", false},
      {M("box \xC4\xB3.txt", "cp437", false, false, false), "box __.txt", true},
      {M("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt", "utf8", false, false, false, 0x800), "Gr\xFC\xDF" "e \x80.txt", false},
      {M("\xCE\xA9mega.txt", "utf8", false, false, false, 0x800), "_mega.txt", true},
      {M("unix-\xC3\xA9t\xC3\xA9.txt", "raw utf8", false, false, false, 0, 0x031E), "unix-\xE9t\xE9.txt", false},
  };
  std::vector<TESTZIPMEMBER> members;
  uint64_t total = 0;
  // The total counts uncompressed bytes, since TotalSize() is compared with it whatever the method
  // of each member.
  for (const CASE& c : cases) members.push_back(c.in), total += c.in.data.size();
  ASSERT_EQ(OpenArchive(TestZipWrite(members, "an archive comment")), ZIP_OK) << reader_.ErrorText();
  ASSERT_EQ(reader_.Count(), cases.size());
  EXPECT_EQ(reader_.TotalSize(), total);
  EXPECT_STREQ(reader_.Comment(), "an archive comment");
  for (size_t i = 0; i < cases.size(); i++) {
    const CASE& c = cases[i];
    const ZIPMEMBER& m = reader_.Member(i);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Str(m.name), c.name);
    EXPECT_EQ(m.substituted, c.substituted);
    EXPECT_EQ(m.size, c.in.data.size());
    // 8 is ZIP's method number for deflate and 0 the one for stored. Empty members keep the method
    // they were written with.
    EXPECT_EQ(m.method, c.in.deflate ? 8 : 0);
    // A stored member takes exactly its own size. For deflate a gain is demanded just above 1000
    // bytes, because even an empty deflate stream takes some bytes: empty-deflated.txt is larger
    // compressed than its size of 0.
    if (!c.in.deflate) {
      EXPECT_EQ(m.compressedSize, m.size);
    } else if (m.size > 1000) {
      EXPECT_LT(m.compressedSize, m.size);
    }
    EXPECT_EQ(m.crc, Crc(c.in.data));
    EXPECT_EQ(m.dosDate, kTestDosDate);
    EXPECT_EQ(m.dosTime, kTestDosTime);
    // A folder is known by the slash at the end of its name, the one sign that the expected value
    // rests on.
    EXPECT_EQ(m.isDirectory, c.in.name.back() == '/');
    EXPECT_FALSE(m.encrypted);
    ZIPMEMORYSINK sink;
    // This runs for the folder and the empty members too: extracting them must succeed, finish the
    // sink and deliver no bytes.
    ASSERT_EQ(reader_.Extract(i, sink, nullptr, nullptr), ZIP_OK) << reader_.ErrorText();
    EXPECT_TRUE(sink.finished);
    EXPECT_TRUE(sink.data == c.in.data);
  }
}

TEST_F(ZipReaderTest, FindsArchivesBehindAProgramAndWithoutMembers) {
  TESTZIPMEMBER m;
  m.name = "a.txt", m.data = Text(20000), m.deflate = true;
  // The file begins with 7000 bytes that are no ZIP data, as in a self-extracting program, so the
  // reader cannot rely on a signature at the start. Extracting as well as opening proves that the
  // member's data is found at the right place.
  ASSERT_EQ(OpenArchive(TestZipWrite({m}, "", Noise(7000))), ZIP_OK) << reader_.ErrorText();
  ZIPMEMORYSINK sink;
  ASSERT_EQ(reader_.Extract(0, sink, nullptr, nullptr), ZIP_OK) << reader_.ErrorText();
  EXPECT_TRUE(sink.data == m.data);

  // An archive without members is valid. It opens with ZIP_OK and a count of 0, unlike an empty
  // file, which is refused as ZIP_ERR_NOTZIP.
  ASSERT_EQ(OpenArchive(TestZipWrite({}, "only a comment")), ZIP_OK) << reader_.ErrorText();
  EXPECT_EQ(reader_.Count(), 0u);
  EXPECT_EQ(reader_.TotalSize(), 0u);
  EXPECT_STREQ(reader_.Comment(), "only a comment");
}

// An archive that is a stretch of a larger file (behind a program, before another archive) is
// read within the stretch only: its offsets count from the stretch's start, the workers'
// extractors read the same stretch, texts name it as asked, and a stretch that the file does
// not hold, or that is cut short, is refused.
TEST_F(ZipReaderTest, ReadsAnArchiveThatIsAStretchOfAFile) {
  TESTZIPMEMBER stored, deflated, other;
  stored.name = "setup.cfg", stored.data = Text(3000);
  deflated.name = "lib/big.bin", deflated.data = Noise(300000), deflated.deflate = true;
  other.name = "other.txt", other.data = "the archive after it";
  const std::string inner = TestZipWrite({stored, deflated});
  const std::string before = Noise(5000);
  // The layout is 5000 bytes of noise, the inner archive, then a second complete archive. A reader
  // that searched from the end of the file would find the second one and list other.txt.
  ASSERT_TRUE(TestWriteFile(Path("program.exe"), before + inner + TestZipWrite({other})));
  const std::string file = Path("program.exe");

  // Start and length bound the stretch; the last argument is the name that error texts begin with
  // in place of the full path.
  ASSERT_EQ(reader_.Open(file.c_str(), before.size(), inner.size(), "program.exe"), ZIP_OK)
      << reader_.ErrorText();
  ASSERT_EQ(reader_.Count(), 2u);
  EXPECT_EQ(reader_.Find("other.txt"), -1);
  for (const TESTZIPMEMBER* m : {&stored, &deflated}) {
    ZIPMEMORYSINK sink;
    // The extractor is separate from the reader and holds its own error text, so a failure here
    // has to be read from worker and not from reader_.
    ZIPEXTRACTOR worker;
    const long index = reader_.Find(m->name.c_str());
    ASSERT_GE(index, 0) << m->name;
    ASSERT_EQ(reader_.Extract(worker, (size_t)index, sink, nullptr, nullptr), ZIP_OK) << worker.ErrorText();
    EXPECT_TRUE(sink.data == m->data) << m->name;
  }
  ZIPMEMORYSINK none;
  // With two members the valid indexes are 0 and 1. An index beyond them on an open archive gives
  // ZIP_ERR_NOTFOUND, whereas without an open archive the result is ZIP_ERR_STATE.
  EXPECT_EQ(reader_.Extract(5, none, nullptr, nullptr), ZIP_ERR_NOTFOUND);
  EXPECT_EQ(std::string(reader_.ErrorText()).rfind("program.exe", 0), 0u) << reader_.ErrorText();
  reader_.Close();

  // The file ends before the stretch does; the stretch lacks its last byte.
  EXPECT_EQ(reader_.Open(file.c_str(), before.size(), inner.size() + 1000000, nullptr), ZIP_ERR_TRUNCATED);
  // Any failure will do here, as the test does not fix which code a missing last byte gives. The
  // count afterwards must be 0, so a failed Open leaves no members listed.
  EXPECT_NE(reader_.Open(file.c_str(), before.size(), inner.size() - 1, nullptr), ZIP_OK);
  EXPECT_EQ(reader_.Count(), 0u);
}

TEST_F(ZipReaderTest, RefusesWhatIsNoArchive) {
  // A file that cannot be opened has its own code, apart from one that opens but holds no archive,
  // and the text must name the file.
  EXPECT_EQ(reader_.Open(Path("missing.zip").c_str()), ZIP_ERR_OPEN);
  EXPECT_NE(std::string(reader_.ErrorText()).find("missing.zip"), std::string::npos);
  EXPECT_EQ(OpenArchive(""), ZIP_ERR_NOTZIP);
  EXPECT_EQ(OpenArchive(Noise(100000)), ZIP_ERR_NOTZIP);
  TESTZIPMEMBER m;
  m.name = "a.txt", m.data = Text(5000);
  std::string zip = TestZipWrite({m});
  // The record that ends an archive takes at least 22 bytes, so losing 10 leaves it incomplete and
  // nothing marks the file as an archive.
  EXPECT_EQ(OpenArchive(zip.substr(0, zip.size() - 10)), ZIP_ERR_NOTZIP);
  // Here the end is whole and the first 200 bytes are gone. The records at the end then describe
  // more data than the file holds, which is reported as truncated. Extra bytes in front are
  // accepted; missing ones are not.
  EXPECT_EQ(OpenArchive(zip.substr(200)), ZIP_ERR_TRUNCATED);
  EXPECT_EQ(reader_.Count(), 0u);
  ZIPMEMORYSINK sink;
  // After the failed opens no archive is open, and that is checked before the index: the code is
  // ZIP_ERR_STATE, not ZIP_ERR_NOTFOUND.
  EXPECT_EQ(reader_.Extract(0, sink, nullptr, nullptr), ZIP_ERR_STATE);
}

// Records how the data arrives.
struct PIECESINK : ZIPMEMORYSINK {
  size_t pieces = 0, largest = 0;
  int Write(const void* bytes, size_t size) override {
    pieces++;
    largest = std::max(largest, size);
    // The bytes are passed on to the base class, so a test can compare the content as well as the
    // pieces.
    return ZIPMEMORYSINK::Write(bytes, size);
  }
};

TEST_F(ZipReaderTest, StreamsLargeMembersInBoundedPiecesWithProgress) {
  std::vector<TESTZIPMEMBER> members(2);
  // 5u << 20 is 5242880 bytes, deflated; the second member is 3145728 bytes, stored. Both ways of
  // reading data must keep to the same limits.
  members[0].name = "text.txt", members[0].data = Text(5u << 20), members[0].deflate = true;
  members[1].name = "noise.bin", members[1].data = Noise(3u << 20);
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK) << reader_.ErrorText();
  for (size_t i = 0; i < members.size(); i++) {
    PIECESINK sink;
    std::vector<uint64_t> seen;
    // The lambda captures nothing, so that it converts to a plain function pointer; the vector
    // travels through the context pointer instead.
    auto progress = [](void* ctx, uint64_t done, uint64_t size) {
      auto* v = (std::vector<uint64_t>*)ctx;
      // Each report must be greater than the one before, so repeating the same count is a failure
      // too.
      EXPECT_TRUE(v->empty() || done > v->back());
      EXPECT_LE(done, size);
      v->push_back(done);
    };
    ASSERT_EQ(reader_.Extract(i, sink, progress, &seen), ZIP_OK) << reader_.ErrorText();
    EXPECT_TRUE(sink.data == members[i].data);
    EXPECT_GT(sink.pieces, 2u);
    // No piece may exceed 1048576 bytes, which keeps memory use independent of the member's size.
    // At that limit the 3 MiB member needs at least three pieces, which agrees with the check for
    // more than two.
    EXPECT_LE(sink.largest, size_t(1) << 20);
    // ASSERT, because back() on an empty vector in the next check would be undefined. The last
    // report must equal the full size, so a caller's progress display reaches its end.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), members[i].data.size());
  }
}

// A sink that cannot take more (a full disk) stops the member with a write error.
TEST_F(ZipReaderTest, SinkFailureStopsTheMember) {
  struct FULLSINK : ZIPMEMORYSINK {
    bool discarded = false;
    int Write(const void* bytes, size_t size) override {
      // A result of 0 means failure. The limit is tested before the piece is added, so data may
      // pass 100000 by part of one piece; the call after that is refused.
      return data.size() < 100000 && ZIPMEMORYSINK::Write(bytes, size);
    }
    // The override records the call and does not call the base class. The reader must call Discard
    // and leave finished unset when Write fails, or a file sink would keep half a member.
    void Discard() override { discarded = true; }
  };
  std::vector<TESTZIPMEMBER> members(2);
  members[0].name = "a.txt", members[0].data = Text(3u << 20), members[0].deflate = true;
  members[1].name = "b.bin", members[1].data = Noise(3u << 20);
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
  // The first member is deflated and the second stored, so a failing sink is tried on both ways of
  // reading.
  for (size_t i = 0; i < members.size(); i++) {
    FULLSINK sink;
    EXPECT_EQ(reader_.Extract(i, sink, nullptr, nullptr), ZIP_ERR_WRITE);
    EXPECT_TRUE(sink.discarded);
    EXPECT_FALSE(sink.finished);
    EXPECT_NE(std::string(reader_.ErrorText()).find("cannot write"), std::string::npos);
  }
}

TEST_F(ZipReaderTest, FindIgnoresCaseAndSlashKind) {
  std::vector<TESTZIPMEMBER> members(3);
  members[0].name = "Data/ReadMe.TXT", members[1].name = "data/other.txt", members[2].name = "top.ini";
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
  // The first two members match despite different case and a backslash in the query. The result is
  // the member's index, with -1 for none.
  EXPECT_EQ(reader_.Find("data\\readme.txt"), 0);
  EXPECT_EQ(reader_.Find("DATA/OTHER.TXT"), 1);
  EXPECT_EQ(reader_.Find("top.ini"), 2);
  // A name must match as a whole: "top" is just the start of "top.ini". An empty name matches
  // nothing.
  EXPECT_EQ(reader_.Find("top"), -1);
  EXPECT_EQ(reader_.Find(""), -1);
}

TEST_F(ZipReaderTest, ExtractToMakesFoldersAndReplacesExistingFiles) {
  std::vector<TESTZIPMEMBER> members(4);
  // "bin/" has a member of its own, but doc, doc/deep and doc/deep/er have none, so ExtractTo must
  // make the missing parents of a file itself.
  members[0].name = "bin/", members[1].name = "bin/app.exe", members[1].data = Noise(300000);
  members[2].name = "doc/deep/er/readme.txt", members[2].data = Text(100000), members[2].deflate = true;
  members[3].name = "empty/";
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
  fs::create_directories(dir_ / "dest" / "bin");
  ASSERT_TRUE(TestWriteFile(Path("dest/bin/app.exe"), "old version"));
  // The destination folder is created too, with or without a trailing separator.
  for (size_t i = 0; i < members.size(); i++)
    ASSERT_EQ(reader_.ExtractTo(i, Path(i % 2 ? "dest/" : "dest").c_str(), nullptr, nullptr), ZIP_OK)
        << reader_.ErrorText();
  // The old file held 11 bytes and the new one has 300000; comparing the whole content proves a
  // replacement and not a partial overwrite.
  EXPECT_TRUE(TestReadFile(Path("dest/bin/app.exe")) == members[1].data);
  EXPECT_TRUE(TestReadFile(Path("dest/doc/deep/er/readme.txt")) == members[2].data);
  EXPECT_TRUE(fs::is_directory(dir_ / "dest" / "empty"));
  std::vector<std::string> expected = {"dest", "dest/bin", "dest/bin/app.exe", "dest/doc",
                                       "dest/doc/deep", "dest/doc/deep/er",
                                       "dest/doc/deep/er/readme.txt", "dest/empty", "test.zip"};
  EXPECT_EQ(Tree(), expected);  // no temporary file left behind
}

// Names that land on one file of a Windows folder: case (of accented, Greek and Cyrillic letters
// too), the kind of slash and trailing dots or blanks (of any part) do not tell files apart; folders may
// repeat. Names outside code page 1252 are told apart by their exact form (UTF-8 names), also
// when their code page 1252 forms are alike.
TEST_F(ZipReaderTest, FindCollisionComparesNamesAsWindowsDoes) {
  // First and Second are member indexes, the earlier one first. In {"Read.Me", "x", "READ.ME"} the
  // pair is 0 and 2, so names need not be neighbours to collide. A file "dir" beside a folder
  // "dir/" is expected not to be reported, and neither are two files in folders that differ by a
  // trailing dot.
  const struct {
    std::vector<std::string> Names;
    long First, Second;  // -1: no collision
  } cases[] = {
      {{"a.txt", "b.txt", "dir/", "dir/"}, -1, -1},
      {{"Read.Me", "x", "READ.ME"}, 0, 2},
      {{"data\\x.txt", "y", "Data/X.TXT"}, 0, 2},
      {{"\xC3\x89t\xC3\xA9.txt", "\xC3\xA9T\xC3\x89.TXT"}, 0, 1},                   // Été, éTÉ
      {{"\xC5\xA1\xC3\xBF", "\xC5\xA0\xC5\xB8"}, 0, 1},                            // šÿ, ŠŸ
      {{"\xCE\xB1\xCE\xB2\xCF\x82.txt", "\xCE\x91\xCE\x92\xCE\xA3.TXT"}, 0, 1},   // αβς, ΑΒΣ
      {{"\xD0\xB6\xD1\x91", "x", "\xD0\x96\xD0\x81"}, 0, 2},                       // жё, ЖЁ
      {{"\xCE\xB1.txt", "\xCE\xB2.txt", "\xE6\xBC\xA2.txt", "\xE5\xAD\x97.txt"}, -1, -1},  // α β 漢 字
      {{"\xD0\xB0.txt", "a.txt"}, -1, -1},  // Cyrillic а is no Latin a
      {{"name.", "name"}, 0, 1},
      {{"dir./a.txt", "b", "dir/a.txt"}, 0, 2},
      {{"dir .\\sub. /a.txt", "DIR/SUB/A.TXT"}, 0, 1},
      {{"dir./a.txt", "dir/b.txt"}, -1, -1},
      {{"dir", "dir/"}, -1, -1},
      // A name longer than the key's pieces.
      {{std::string(300, 'n') + "\xC3\xA9.txt", std::string(300, 'N') + "\xC3\x89.TXT"}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Names[0]);
    std::vector<TESTZIPMEMBER> members(c.Names.size());
    for (size_t i = 0; i < members.size(); i++) {
      members[i].name = c.Names[i];
      // Without the UTF-8 flag the bytes of the accented, Greek and Cyrillic names could be read
      // in another code page, and the expected pairs would no longer be tested.
      members[i].flags = 0x800;
    }
    ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
    // 99 is no index in these small archives, so a collision reported without setting both results
    // fails the checks below. Without a collision the two values are not looked at.
    size_t first = 99, second = 99;
    EXPECT_EQ(reader_.FindCollision(&first, &second), c.First >= 0);
    if (c.First < 0) continue;
    EXPECT_EQ((long)first, c.First);
    EXPECT_EQ((long)second, c.Second);
  }
}

// With Keep the replaced file is moved aside under a temporary name, and ZIPEXTRACTED tells
// the caller the folders made, the file written and where the original is.
TEST_F(ZipReaderTest, ExtractToKeepsTheReplacedFileAndTellsWhatItChanged) {
  std::vector<TESTZIPMEMBER> members(2);
  members[0].name = "old.txt", members[0].data = "new bytes";
  members[1].name = "deep/er/new.txt", members[1].data = "fresh";
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
  fs::create_directories(dir_ / "dest");
  ASSERT_TRUE(TestWriteFile(Path("dest/old.txt"), "original"));
  ZIPEXTRACTED replaced, created;
  // Keep is set by the caller before the call; the other fields are read after it. It is set for
  // both members, to show that Kept stays empty where there was no file to replace.
  replaced.Keep = created.Keep = true;
  ASSERT_EQ(reader_.ExtractTo(0, Path("dest").c_str(), nullptr, nullptr, &replaced), ZIP_OK);
  ASSERT_EQ(reader_.ExtractTo(1, Path("dest").c_str(), nullptr, nullptr, &created), ZIP_OK);
  EXPECT_TRUE(replaced.Replaced);
  // dest was made by the test itself, and Folders names just what the extraction created.
  EXPECT_TRUE(replaced.Folders.empty());
  // ASSERT, since the path is used next. Kept is opened as it stands, without joining it to the
  // destination.
  ASSERT_FALSE(replaced.Kept.IsEmpty());
  EXPECT_EQ(TestReadFile(replaced.Kept.CharPtr()), "original");
  EXPECT_EQ(TestReadFile(Path("dest/old.txt")), "new bytes");
  const std::string kept = fs::path(replaced.Kept.CharPtr()).filename().string();
  // Prefix and ending are part of what is tested, so changing how temporary names are formed means
  // changing these lines too.
  EXPECT_EQ(kept.substr(0, 4), "~nvx");
  EXPECT_EQ(kept.substr(kept.size() - 4), ".tmp");
  EXPECT_FALSE(created.Replaced);
  EXPECT_TRUE(created.Kept.IsEmpty());
  // The parent comes before its child: deep, then deep/er. Whoever undoes an extraction has to
  // remove them in reverse order, because a folder must be empty before it can be removed. The
  // count is asserted first so that both indexes exist.
  ASSERT_EQ(created.Folders.size(), 2u);
  EXPECT_EQ(fs::path(created.Folders[0].CharPtr()), dir_ / "dest" / "deep");
  EXPECT_EQ(fs::path(created.Folders[1].CharPtr()), dir_ / "dest" / "deep" / "er");
  EXPECT_EQ(TestReadFile(created.Target.CharPtr()), "fresh");
}

TEST_F(ZipReaderTest, DamagedMemberNeverReplacesTheOldFile) {
  // crcXor flips bits of the recorded checksum and sizeDelta shifts the declared size, while the
  // data itself stays good. With 1500000 bytes and a delta of -1000 the member declares 1499000
  // and inflates past it. A stored member with -10 declares 1499990 against 1500000 compressed
  // bytes.
  struct CASE {
    const char* what;
    bool deflate;
    uint32_t crcXor;
    int64_t sizeDelta;
    int expected;
    bool refusedBeforeData;  // no byte reaches the sink or the progress callback
  } cases[] = {
      {"wrong CRC, deflated", true, 0x1, 0, ZIP_ERR_CRC, false},
      {"wrong CRC, stored", false, 0x80000000, 0, ZIP_ERR_CRC, false},
      {"inflates past its declared size", true, 0, -1000, ZIP_ERR_SIZE, false},
      {"inflates short of its declared size", true, 0, 1000, ZIP_ERR_SIZE, false},
      {"stored sizes differ", false, 0, 10, ZIP_ERR_SIZE, true},
      {"stored, compressed size 10 bytes more than its size", false, 0, -10, ZIP_ERR_SIZE, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    TESTZIPMEMBER m;
    m.name = "sub/file.dat", m.data = Text(1500000), m.deflate = c.deflate, m.crcXor = c.crcXor;
    m.sizeDelta = c.sizeDelta;
    // Opening must succeed in every case: the damage is found when the member is extracted, so one
    // bad member does not close off the rest of an archive.
    ASSERT_EQ(OpenArchive(TestZipWrite({m})), ZIP_OK) << reader_.ErrorText();
    PIECESINK sink;
    size_t progressCalls = 0;
    auto progress = [](void* ctx, uint64_t, uint64_t) { ++*static_cast<size_t*>(ctx); };
    EXPECT_EQ(reader_.Extract(0, sink, progress, &progressCalls), c.expected);
    EXPECT_FALSE(sink.finished);
    EXPECT_TRUE(sink.data.empty());  // discarded
    // For a stored member both sizes are known before any data is read, so a difference is refused
    // at once. In the other cases the error appears only while or after data flows, and the sink
    // has to take back what it received.
    if (c.refusedBeforeData) {
      EXPECT_EQ(sink.pieces, 0u);
      EXPECT_EQ(progressCalls, 0u);
      EXPECT_NE(std::string(reader_.ErrorText()).find("sizes differ"), std::string::npos);
    }
    EXPECT_NE(std::string(reader_.ErrorText()).find("sub/file.dat"), std::string::npos);

    fs::create_directories(dir_ / "dest" / "sub");
    // The old file is written anew for each case, as the loop shares one destination folder.
    ASSERT_TRUE(TestWriteFile(Path("dest/sub/file.dat"), "the old file"));
    // The same member now goes through the file sink. The old content must survive, and the Tree()
    // comparison below shows that no temporary file remains beside it.
    EXPECT_EQ(reader_.ExtractTo(0, Path("dest").c_str(), nullptr, nullptr), c.expected);
    EXPECT_EQ(TestReadFile(Path("dest/sub/file.dat")), "the old file");
    std::vector<std::string> expected = {"dest", "dest/sub", "dest/sub/file.dat", "test.zip"};
    EXPECT_EQ(Tree(), expected);
  }
}

// A new file is written under its own name; a damaged member removes it again.
TEST_F(ZipReaderTest, DamagedNewMemberLeavesNoFileBehind) {
  TESTZIPMEMBER bad, good;
  bad.name = "sub/bad.dat", bad.data = Text(1500000), bad.deflate = true, bad.crcXor = 1;
  good.name = "sub/good.dat", good.data = Noise(200000);
  ASSERT_EQ(OpenArchive(TestZipWrite({bad, good})), ZIP_OK) << reader_.ErrorText();
  // dest does not exist yet, so there is no old file to protect and this differs from the test
  // above: the partly written file itself has to go.
  EXPECT_EQ(reader_.ExtractTo(0, Path("dest").c_str(), nullptr, nullptr), ZIP_ERR_CRC);
  // Extracting the next member after a failure shows that the reader is still usable. The folder
  // sub belongs to the expected tree, whereas bad.dat must be missing from it.
  ASSERT_EQ(reader_.ExtractTo(1, Path("dest").c_str(), nullptr, nullptr), ZIP_OK)
      << reader_.ErrorText();
  EXPECT_TRUE(TestReadFile(Path("dest/sub/good.dat")) == good.data);
  std::vector<std::string> expected = {"dest", "dest/sub", "dest/sub/good.dat", "test.zip"};
  EXPECT_EQ(Tree(), expected);
}

// Windows refuses to replace a file that another program holds open; the extraction then fails
// with the old file intact and no temporary file left. POSIX replaces it.
TEST_F(ZipReaderTest, FileInUseIsLeftAsItWas) {
  TESTZIPMEMBER m;
  m.name = "app.exe", m.data = Noise(100000);
  ASSERT_EQ(OpenArchive(TestZipWrite({m})), ZIP_OK);
  fs::create_directories(dir_ / "dest");
  ASSERT_TRUE(TestWriteFile(Path("dest/app.exe"), "running"));
  FILE* held = SYSPORT::OpenShared(Path("dest/app.exe").c_str(), "r");
  // ASSERT, because the file is closed below and fclose must not be given a null pointer.
  ASSERT_NE(held, nullptr);
  // The result is kept in a variable and checked after the handle is closed, so that the test's
  // own handle does not get in the way of reading the file back.
  int rc = reader_.ExtractTo(0, Path("dest").c_str(), nullptr, nullptr);
  std::fclose(held);
#ifdef _WIN32
  EXPECT_EQ(rc, ZIP_ERR_WRITE);
  EXPECT_NE(std::string(reader_.ErrorText()).find("app.exe"), std::string::npos);
  EXPECT_EQ(TestReadFile(Path("dest/app.exe")), "running");
#else
  EXPECT_EQ(rc, ZIP_OK) << reader_.ErrorText();
  EXPECT_TRUE(TestReadFile(Path("dest/app.exe")) == m.data);
#endif
  // The list is the same on both platforms: whether the replacement succeeded or was refused, a
  // single app.exe remains.
  std::vector<std::string> expected = {"dest", "dest/app.exe", "test.zip"};
  EXPECT_EQ(Tree(), expected);
}

TEST_F(ZipReaderTest, ListsEncryptedMembersButRefusesThem) {
  std::vector<TESTZIPMEMBER> members(2);
  // Flag bit 0 marks a member as encrypted. The data is plain text all the same, so the refusal
  // must rest on the flag and not on the content.
  members[0].name = "secret.txt", members[0].data = "xxxxxxxxxxxxxxxx", members[0].flags = 1;
  members[1].name = "plain.txt", members[1].data = "plain";
  std::string zip = TestZipWrite(members);
  ASSERT_EQ(OpenArchive(zip), ZIP_OK);
  EXPECT_TRUE(reader_.Member(0).encrypted);
  EXPECT_FALSE(reader_.Member(1).encrypted);
  ZIPMEMORYSINK sink;
  EXPECT_EQ(reader_.Extract(0, sink, nullptr, nullptr), ZIP_ERR_ENCRYPTED);
  EXPECT_NE(std::string(reader_.ErrorText()).find("encrypted"), std::string::npos);
  // Encryption concerns single members: after refusing one, the reader must still extract its
  // neighbour.
  EXPECT_EQ(reader_.Extract(1, sink, nullptr, nullptr), ZIP_OK);
  EXPECT_EQ(sink.data, "plain");
}

TEST_F(ZipReaderTest, HostileNamesWriteNothingOutsideTheDestination) {
  // The groups are parent steps, absolute paths, drive and network prefixes, a stream name after a
  // colon, reserved device names (in any case, with an extension or a blank), parts made of dots
  // and blanks, and a control character. Device and stream names must be refused on every
  // platform. The last literal is split because the e of "evil13" would otherwise count as a hex
  // digit of the escape.
  const char* hostile[] = {
      "../evil1.txt", "..\\evil2.txt", "sub/../../evil3.txt", "/evil4.txt", "\\evil5.txt",
      "C:evil6.txt", "C:/evil7.txt", "C:\\evil8.txt", "\\\\server\\share\\evil9.txt",
      "good.txt:evil10", "CON", "sub/nul.txt", "COM1.log", "lpt9", "aux .txt", ".../evil11.txt",
      "sub/.. /evil12.txt", "a\x01" "evil13.txt",
  };
  std::vector<TESTZIPMEMBER> members;
  for (const char* name : hostile) {
    TESTZIPMEMBER m;
    m.name = name, m.data = "evil";
    members.push_back(m);
  }
  // A harmless member in the same archive proves that the refusals come from the names and not
  // from a destination that cannot be written.
  TESTZIPMEMBER good;
  good.name = "sub/good.txt", good.data = "good";
  members.push_back(good);
  ASSERT_EQ(OpenArchive(TestZipWrite(members)), ZIP_OK);
  // The working folder belongs to the whole process, so it is saved and restored below. The checks
  // in between are EXPECTs: an ASSERT would leave the function early and later tests would start
  // in the wrong folder.
  fs::path cwd = fs::current_path();
  fs::current_path(dir_);  // relative and drive-relative names would land here
  // The last member is the good one and is left out. The others were added in the order of the
  // list, so i indexes both.
  for (size_t i = 0; i + 1 < members.size(); i++) {
    SCOPED_TRACE(hostile[i]);
    EXPECT_EQ(reader_.ExtractTo(i, Path("dest").c_str(), nullptr, nullptr), ZIP_ERR_NAME);
    EXPECT_NE(std::string(reader_.ErrorText()).find(": the name "), std::string::npos) << reader_.ErrorText();
  }
  EXPECT_EQ(reader_.ExtractTo(members.size() - 1, Path("dest").c_str(), nullptr, nullptr), ZIP_OK);
  fs::current_path(cwd);
  std::vector<std::string> expected = {"dest", "dest/sub", "dest/sub/good.txt", "test.zip"};
  // A name that climbed one level, such as "../evil1.txt", would land beside dest in the test
  // folder and appear in this list.
  EXPECT_EQ(Tree(), expected);
  for (const char* root : {"/", "C:/"}) {
    // The overload with an error code does not throw, so a root that cannot be queried, such as a
    // missing drive, does not end the test.
    std::error_code ec;
    for (int k = 1; k <= 13; k++)
      EXPECT_FALSE(fs::exists(fs::path(root) / ("evil" + std::to_string(k) + ".txt"), ec)) << k;
  }
}

}  // namespace
