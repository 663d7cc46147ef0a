// Tests of solid archives (ZIPSOLID under ZIPREADER and ZIPPARALLEL), over archives packed by
// tools/solidpack at build time (make_solid_fixtures.py): the listing and the files equal the
// stored archive's and the tree's, in order, in parallel, read again, with members left to the
// caller and declined, stopped midway; a stream damaged at several points, cut short, or an
// index or format mark that does not fit is refused, never reported as extracted. The buffer
// the decoder holds is the packer's 64 KiB dictionary's floor of 1 MiB while the members
// (3 MiB and 2.5 MiB among them) are larger.
#include "framework/archive/zipsolid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/archive/zipparallel.h"
#include "framework/archive/zipreader.h"
#include "tests/support/testfiles.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const char* name) { return std::string(NUVEX_SOLID_FIXTURES) + "/" + name; }

// The file a member came from in the fixture's tree.
std::string Source(const ZIPMEMBER& m) {
  return TESTFILES::ReadFileBytes(Fixture("solid-src") + "/" + m.exact.CharPtr(), "<missing>");
}

// Where the stream member's LZMA data lies in a solid archive's bytes (its local header is
// the first record).
void StreamRange(const std::string& bytes, size_t* from, size_t* size) {
  auto u16 = [&](size_t at) {
    return (size_t)(unsigned char)bytes[at] | (size_t)(unsigned char)bytes[at + 1] << 8;
  };
  *from = 30 + u16(26) + u16(28) + ZIPSOLID::HeaderSize;
  *size = (u16(18) | u16(20) << 16) - ZIPSOLID::HeaderSize;
}

class ZipSolidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::current_path() /
        ("solid_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the fixture with one byte of the stream changed at fraction of its length, or
  // (fraction 1) 40 bytes before its end, where the stored archive's own directory lies.
  std::string Damaged(double fraction) {
    std::string bytes = TESTFILES::ReadFileBytes(Fixture("solid.fil"));
    size_t from = 0, size = 0;
    StreamRange(bytes, &from, &size);
    bytes[from + (fraction < 1 ? (size_t)(size * fraction) : size - 40)] ^= 0x55;
    const std::string path = (dir_ / "damaged.fil").string();
    EXPECT_TRUE(TESTFILES::WriteFileBytes(path, bytes));
    return path;
  }

  // Every file member of reader extracted below out equals its source; the count of them.
  size_t ExpectTree(const ZIPREADER& reader, const fs::path& out) {
    size_t files = 0;
    for (size_t i = 0; i < reader.Count(); i++) {
      const ZIPMEMBER& m = reader.Member(i);
      if (m.isDirectory) continue;
      EXPECT_EQ(TESTFILES::ReadFileBytes((out / m.exact.CharPtr()).string(), "<missing>"),
                Source(m))
          << m.exact.CharPtr();
      files++;
    }
    return files;
  }

  fs::path dir_;
};

struct RESULTS {
  ZIPREADER* reader = nullptr;
  std::vector<size_t> order;
  std::vector<int> results;
  size_t stopAt = (size_t)-1;
  std::set<size_t> declined;  // members left to the caller that it does not extract
  fs::path unblock;           // removed before the one retry of a member that failed
  int askMs = 0;              // how long the "question" for a member left to the caller takes
};

// Runs the pool over the archive below folder as the copy step does: a member that failed is
// retried once after unblock is removed; a member left to the caller is extracted here after
// its "question", unless declined; stops after stopAt. The pool's outcome.
int RunAll(ZIPPARALLEL& pool, const char* folder, RESULTS& s) {
  pool.Start(folder);
  ZIPMEMBERRESULT r;
  while (pool.Next(r)) {
    if (r.result != ZIP_OK && !r.stopped && !s.unblock.empty()) {
      fs::remove_all(s.unblock);
      s.unblock.clear();
      pool.Retry(r);
    }
    int result = r.result;
    if (r.left && !r.stopped && s.askMs)
      std::this_thread::sleep_for(std::chrono::milliseconds(s.askMs));
    if (r.left && !r.stopped && !s.declined.count(r.index))
      result = s.reader->ExtractTo(r.index, folder, nullptr, nullptr);
    s.order.push_back(r.index);
    s.results.push_back(result);
    if (r.index == s.stopAt) pool.Stop();
  }
  return pool.Outcome();
}

TEST_F(ZipSolidTest, ListsTheStoredArchiveAndExtractsItsFilesInOrderAndInParallel) {
  ZIPREADER stored, solid;
  ASSERT_EQ(stored.Open(Fixture("solid-stored.zip").c_str()), ZIP_OK);
  ASSERT_EQ(solid.Open(Fixture("solid.fil").c_str()), ZIP_OK) << solid.ErrorText();
  ASSERT_NE(solid.Solid(), nullptr);
  EXPECT_EQ(stored.Solid(), nullptr);
  EXPECT_EQ(solid.Solid()->Dictionary(), 64u * 1024);
  ASSERT_EQ(solid.Count(), stored.Count());
  EXPECT_EQ(solid.TotalSize(), stored.TotalSize());
  for (size_t i = 0; i < solid.Count(); i++) {
    EXPECT_STREQ(solid.Member(i).exact.CharPtr(), stored.Member(i).exact.CharPtr());
    EXPECT_EQ(solid.Member(i).crc, stored.Member(i).crc);
    EXPECT_EQ(solid.Member(i).size, stored.Member(i).size);
  }
  ASSERT_GE(solid.Find("empty.txt"), 0);
  EXPECT_EQ(solid.Member((size_t)solid.Find("empty.txt")).size, 0u);

  // In order on this thread.
  for (size_t i = 0; i < solid.Count(); i++)
    ASSERT_EQ(solid.ExtractTo(i, (dir_ / "serial").string().c_str(), nullptr, nullptr), ZIP_OK)
        << solid.ErrorText();
  EXPECT_EQ(ExpectTree(solid, dir_ / "serial"), 60u);
  // Decoded once, in a buffer far smaller than the data.
  EXPECT_EQ(solid.Solid()->BufferSize(), ZIPSOLID::MinBuffer);
  EXPECT_EQ(solid.Solid()->Passes(), 1);

  // The same archive again through a pool, results in archive order.
  for (int workers : {1, 4}) {
    const std::string out = (dir_ / ("pool" + std::to_string(workers))).string();
    ZIPPARALLEL pool(solid, workers);
    RESULTS r;
    r.reader = &solid;
    EXPECT_EQ(RunAll(pool, out.c_str(), r), ZIP_OK);
    ASSERT_EQ(r.order.size(), solid.Count());
    for (size_t i = 0; i < r.order.size(); i++) EXPECT_EQ(r.order[i], i);
    EXPECT_EQ(ExpectTree(solid, out), 60u);
    EXPECT_EQ(pool.BytesDone(), solid.TotalSize());
  }
  // Each run from the first member decoded the stream once more, and only once.
  EXPECT_EQ(solid.Solid()->Passes(), 3);
}

TEST_F(ZipSolidTest, AMemberReadAgainAfterItsBytesLeftTheBufferIsDecodedAgain) {
  ZIPREADER solid;
  ASSERT_EQ(solid.Open(Fixture("solid.fil").c_str()), ZIP_OK);
  const long big = solid.Find("big/noise.bin");
  ASSERT_GE(big, 0);
  ZIPMEMORYSINK last, again, other;
  // The last member in the stream (a folder, perhaps: then nothing but its place is read).
  ASSERT_EQ(solid.Extract(solid.Count() - 1, last, nullptr, nullptr), ZIP_OK);
  if (!solid.Member(solid.Count() - 1).isDirectory) {
    EXPECT_EQ(last.data, Source(solid.Member(solid.Count() - 1)));
  }
  EXPECT_EQ(solid.Solid()->Passes(), 1);
  ASSERT_EQ(solid.Extract((size_t)big, again, nullptr, nullptr), ZIP_OK) << solid.ErrorText();
  EXPECT_EQ(again.data, Source(solid.Member((size_t)big)));
  EXPECT_EQ(solid.Solid()->Passes(), 2);
  // Another extractor reads another member through the same stream.
  const long small = solid.Find("zlast.ini");
  ASSERT_GE(small, 0);
  ZIPEXTRACTOR x;
  ASSERT_EQ(solid.Extract(x, (size_t)small, other, nullptr, nullptr), ZIP_OK);
  EXPECT_EQ(other.data, Source(solid.Member((size_t)small)));
}

TEST_F(ZipSolidTest, MembersLeftToTheCallerKeepTheirDataUntilTheirResultIsTaken) {
  ZIPREADER solid;
  ASSERT_EQ(solid.Open(Fixture("solid.fil").c_str()), ZIP_OK);
  // Every fourth member, the two large ones among them, waits for the caller (a question);
  // of those, every other one is declined. Every fifth other file exists already, so that the
  // workers, which write only new files, leave it to the caller too, which replaces it.
  std::vector<bool> left(solid.Count());
  RESULTS r;
  r.reader = &solid;
  const std::string out = (dir_ / "left").string();
  for (size_t i = 0; i < solid.Count(); i++) {
    const ZIPMEMBER& m = solid.Member(i);
    const std::string name = m.exact.CharPtr();
    left[i] = i % 4 == 1 || name.find("big/") == 0;
    if (left[i] && i % 8 == 1) r.declined.insert(i);
    if (!left[i] && !m.isDirectory && i % 5 == 3) {
      fs::create_directories((fs::path(out) / name).parent_path());
      ASSERT_TRUE(TESTFILES::WriteFileBytes((fs::path(out) / name).string(), "old"));
    }
  }
  ZIPPARALLEL pool(solid, 4);
  pool.LeaveToCaller(left);
  pool.NewFilesOnly(true);
  EXPECT_EQ(RunAll(pool, out.c_str(), r), ZIP_OK);
  // Every member the caller wrote was still in the buffer: one pass over the stream.
  EXPECT_EQ(solid.Solid()->Passes(), 1);
  ASSERT_EQ(r.order.size(), solid.Count());
  for (size_t i = 0; i < solid.Count(); i++) {
    EXPECT_EQ(r.results[i], ZIP_OK) << i;
    const ZIPMEMBER& m = solid.Member(i);
    if (m.isDirectory) continue;
    const std::string got =
        TESTFILES::ReadFileBytes((fs::path(out) / m.exact.CharPtr()).string(), "<missing>");
    EXPECT_EQ(got, r.declined.count(i) ? std::string("<missing>") : Source(m)) << m.exact.CharPtr();
  }
}

// A member whose file exists is declined by the workers (they write only new files) and left
// to the caller: its bytes stay while a worker reads a large member after it, so that the
// caller writes it without decoding the stream again. A member that failed is retried after
// the workers have finished what they read, from the stream decoded once more.
TEST_F(ZipSolidTest, DeclinedMembersKeepTheirBytesAndAFailedOneIsRetried) {
  ZIPREADER solid;
  ASSERT_EQ(solid.Open(Fixture("solid.fil").c_str()), ZIP_OK);
  size_t before = 0;  // the file member right before a member larger than the buffer
  for (size_t i = 1; i < solid.Count() && !before; i++)
    if (solid.Member(i).size > ZIPSOLID::MinBuffer && !solid.Member(i - 1).isDirectory)
      before = i - 1;
  ASSERT_GT(before, 0u);
  const fs::path out = dir_ / "declined";
  const std::string name = solid.Member(before).exact.CharPtr();
  fs::create_directories((out / name).parent_path());
  ASSERT_TRUE(TESTFILES::WriteFileBytes((out / name).string(), "old"));
  {
    ZIPPARALLEL pool(solid, 4);
    pool.NewFilesOnly(true);
    RESULTS r;
    r.reader = &solid;
    r.askMs = 300;  // while the workers go on
    EXPECT_EQ(RunAll(pool, out.string().c_str(), r), ZIP_OK);
    EXPECT_EQ(TESTFILES::ReadFileBytes((out / name).string()), Source(solid.Member(before)));
    EXPECT_EQ(solid.Solid()->Passes(), 1);
  }
  // The same member blocked by a folder where its file goes: it fails, and its retry succeeds.
  const fs::path again = dir_ / "retry";
  RESULTS r;
  r.reader = &solid;
  r.unblock = again / name;
  fs::create_directories(r.unblock);
  ZIPPARALLEL pool(solid, 4);
  EXPECT_EQ(RunAll(pool, again.string().c_str(), r), ZIP_OK);
  ASSERT_TRUE(r.unblock.empty()) << "no member failed";
  EXPECT_EQ(TESTFILES::ReadFileBytes((again / name).string()), Source(solid.Member(before)));
  EXPECT_EQ(ExpectTree(solid, again), 60u);
}

TEST_F(ZipSolidTest, AStopEndsTheExtractionMidStream) {
  ZIPREADER solid;
  ASSERT_EQ(solid.Open(Fixture("solid.fil").c_str()), ZIP_OK);
  ZIPPARALLEL pool(solid, 4);
  RESULTS r;
  r.reader = &solid;
  r.stopAt = 10;
  const std::string out = (dir_ / "stopped").string();
  EXPECT_EQ(RunAll(pool, out.c_str(), r), ZIP_ERR_CANCELLED);
  // Only members handed out before the stop are reported, and the last members never began.
  EXPECT_LT(r.order.size(), solid.Count());
  EXPECT_FALSE(fs::exists(fs::path(out) / solid.Member(solid.Count() - 1).exact.CharPtr()));
  for (size_t i = 0; i <= 10; i++) EXPECT_EQ(r.results[i], ZIP_OK) << i;
}

// A stream damaged early, midway, late or in its last bytes (which no member's data depends
// on: the stream's end and CRC-32 are checked with the last member), or cut short: the
// extraction ends with an error for some member at or after the damage, never with every
// member extracted, and a member that failed leaves no file.
TEST_F(ZipSolidTest, ADamagedOrCutStreamFailsTheExtraction) {
  struct CASE {
    const char* what;
    double fraction;  // < 0: the cut fixture
  } cases[] = {
      {"early", 0.02}, {"midway", 0.5}, {"late", 0.9}, {"in the last bytes", 1}, {"cut short", -1}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.fraction < 0 ? Fixture("solid-cut.fil") : Damaged(c.fraction);
    ZIPREADER solid;
    ASSERT_EQ(solid.Open(path.c_str()), ZIP_OK) << "the index is intact: " << solid.ErrorText();
    const std::string out = (dir_ / "out").string();
    fs::remove_all(out);
    ZIPPARALLEL pool(solid, 4);
    RESULTS r;
    r.reader = &solid;
    const int rc = RunAll(pool, out.c_str(), r);
    EXPECT_NE(rc, ZIP_OK);
    EXPECT_TRUE(rc == ZIP_ERR_DATA || rc == ZIP_ERR_CRC || rc == ZIP_ERR_TRUNCATED ||
                rc == ZIP_ERR_FORMAT || rc == ZIP_ERR_SIZE)
        << rc;
    ASSERT_EQ(r.order.size(), solid.Count());
    for (size_t i = 0; i < solid.Count(); i++) {
      const ZIPMEMBER& m = solid.Member(i);
      if (m.isDirectory) continue;
      const std::string got = TESTFILES::ReadFileBytes((fs::path(out) / m.exact.CharPtr()).string(), "<missing>");
      EXPECT_EQ(got, r.results[i] == ZIP_OK ? Source(m) : std::string("<missing>")) << m.exact.CharPtr();
    }
  }
}

TEST_F(ZipSolidTest, AnIndexOrMarkThatDoesNotFitIsRefusedAtOpen) {
  const std::string good = TESTFILES::ReadFileBytes(Fixture("solid.fil"));
  ASSERT_FALSE(good.empty());
  struct CASE {
    const char* what;
    std::string bytes;
  };
  std::string version = good, index = good, props = good;
  version[version.size() - 1] = '2';  // "nuvex-solid 2"
  // The index's first central record loses its signature.
  const size_t dir = good.find("solid.dir");
  ASSERT_NE(dir, std::string::npos);
  index[dir + std::string("solid.dir").size()] ^= 0x20;
  // A dictionary beyond what the decoder takes.
  size_t from = 0, size = 0;
  StreamRange(good, &from, &size);
  props[from - 1] = 0x7f;
  const CASE cases[] = {
      {"unknown version", version}, {"damaged index", index}, {"huge dictionary", props}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir_ / "bad.fil").string();
    ASSERT_TRUE(TESTFILES::WriteFileBytes(path, c.bytes));
    ZIPREADER reader;
    const int rc = reader.Open(path.c_str());
    EXPECT_TRUE(rc == ZIP_ERR_FORMAT || rc == ZIP_ERR_DATA) << rc << " " << reader.ErrorText();
    EXPECT_EQ(reader.Count(), 0u);
  }
}

}  // namespace
