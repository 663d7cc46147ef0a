// Tests of ZIPPARALLEL: the same files as extracting in order, results in archive order on the
// caller's thread whatever the pool's size, the first error kept, retries, stopping with only
// a bounded number of members beyond the stop started, and archives that must stay serial.
#include "framework/archive/zipparallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

std::string Data(size_t n, unsigned seed) {
  std::string s;
  while (s.size() < n) s += "member " + std::to_string(seed) + " line " + std::to_string(s.size()) + "\n";
  s.resize(n);
  return s;
}

// count members in folders of 10, of varied sizes; damaged lists members whose CRC is wrong.
std::vector<TESTZIPMEMBER> Members(size_t count, const std::vector<size_t>& damaged = {}) {
  std::vector<TESTZIPMEMBER> members;
  for (size_t i = 0; i < count; i++) {
    TESTZIPMEMBER m;
    m.name = "d" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".txt";
    m.data = Data(i % 7 == 0 ? 200000 : 1 + i * 37 % 3000, (unsigned)i);
    m.deflate = i % 3 != 0;
    if (std::count(damaged.begin(), damaged.end(), i)) m.crcXor = 1;
    members.push_back(m);
  }
  return members;
}

// What the result procedure saw, and how it answers.
struct RECORD {
  std::thread::id caller = std::this_thread::get_id();
  std::vector<size_t> order;
  std::vector<int> results;
  bool otherThread = false;
  size_t stopAt = (size_t)-1;  // answer STOP at this index
  int retries = 0;             // answer RETRY this often for a failed member
  int retried = 0;
};

ZIPNEXT Record(void* context, size_t index, int result, const char* errorText) {
  RECORD& r = *static_cast<RECORD*>(context);
  if (std::this_thread::get_id() != r.caller) r.otherThread = true;
  r.order.push_back(index);
  r.results.push_back(result);
  if (result != ZIP_OK && std::string(errorText).find("f" + std::to_string(index) + ".txt") == std::string::npos)
    r.results.back() = -1000;  // the text does not name the member
  if (result != ZIP_OK && r.retried < r.retries) {
    r.retried++;
    return ZIPNEXT_RETRY;
  }
  return index == r.stopAt ? ZIPNEXT_STOP : ZIPNEXT_CONTINUE;
}

class ZipParallelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("parallel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { reader_.Close(); }
  void Open(const std::vector<TESTZIPMEMBER>& members) {
    reader_.Close();
    ASSERT_TRUE(TestWriteFile((dir_ / "test.zip").string(), TestZipWrite(members)));
    ASSERT_EQ(reader_.Open((dir_ / "test.zip").string().c_str()), ZIP_OK) << reader_.ErrorText();
  }
  std::string Out(const std::string& name) const { return (dir_ / "out" / name).string(); }
  size_t FilesOut() const {
    size_t n = 0;
    if (fs::exists(dir_ / "out"))
      for (auto& e : fs::recursive_directory_iterator(dir_ / "out")) n += e.is_regular_file();
    return n;
  }

  fs::path dir_;
  ZIPREADER reader_;
};

}  // namespace

TEST_F(ZipParallelTest, ExtractsEveryMemberWithResultsInArchiveOrder) {
  static const struct {
    size_t members;
    int workers;
  } cases[] = {{0, 4}, {1, 4}, {2, 8}, {37, 1}, {37, 3}, {250, 8}, {250, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.members) + " members, " + std::to_string(c.workers) + " workers");
    fs::remove_all(dir_ / "out");
    const std::vector<TESTZIPMEMBER> members = Members(c.members);
    Open(members);
    ZIPPARALLEL pool(reader_, c.workers);
    EXPECT_GE(pool.Workers(), 1);
    EXPECT_LE(pool.Workers(), ZIPPARALLEL::MaxWorkers);
    RECORD r;
    EXPECT_EQ(pool.ExtractAll((dir_ / "out").string().c_str(), Record, &r), ZIP_OK);
    std::vector<size_t> expected(c.members);
    for (size_t i = 0; i < expected.size(); i++) expected[i] = i;
    EXPECT_EQ(r.order, expected);
    EXPECT_EQ(r.results, std::vector<int>(c.members, ZIP_OK));
    EXPECT_FALSE(r.otherThread) << "a result reached the caller on another thread";
    uint64_t bytes = 0;
    for (const TESTZIPMEMBER& m : members) {
      bytes += m.data.size();
      ASSERT_TRUE(TestReadFile(Out(m.name)) == m.data) << m.name;
    }
    EXPECT_EQ(pool.BytesDone(), bytes);
    EXPECT_EQ(FilesOut(), c.members);
  }
}

TEST_F(ZipParallelTest, KeepsTheFirstErrorAndGoesOnOrStopsAsAnswered) {
  Open(Members(120, {30, 31, 90}));
  static const struct {
    const char* what;
    size_t stopAt;
    int retries;
  } cases[] = {{"going on past failures", (size_t)-1, 0},
               {"stopping at the first failure", 30, 0},
               {"retrying twice, then stopping", 30, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    ZIPPARALLEL pool(reader_, 4);
    RECORD r;
    r.stopAt = c.stopAt;
    r.retries = c.retries;
    EXPECT_EQ(pool.ExtractAll((dir_ / "out").string().c_str(), Record, &r), ZIP_ERR_CRC);
    ASSERT_FALSE(r.order.empty());
    EXPECT_TRUE(std::is_sorted(r.order.begin(), r.order.end()));
    EXPECT_EQ(r.retried, c.retries);
    for (size_t k = 0; k < r.order.size(); k++) {
      const size_t i = r.order[k];
      const bool bad = i == 30 || i == 31 || i == 90;
      EXPECT_EQ(r.results[k], bad ? ZIP_ERR_CRC : ZIP_OK) << "member " << i;
      EXPECT_EQ(fs::exists(Out("d" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".txt")), !bad);
    }
    if (c.stopAt == (size_t)-1) {
      EXPECT_EQ(r.order.size(), 120u + c.retries);
    } else {
      // Beyond the stop only members already started are finished, and each is reported.
      EXPECT_LE(r.order.back(), 30u + 4 * ZIPPARALLEL::MaxWorkers);
      const size_t reported = r.order.back() + 1;
      EXPECT_EQ(r.order.size(), reported + c.retries);
      EXPECT_EQ(FilesOut(), reported - (reported > 90 ? 3 : 2));
    }
  }
}

TEST_F(ZipParallelTest, StoppingAfterSuccessesIsACancel) {
  Open(Members(200));
  ZIPPARALLEL pool(reader_, 8);
  RECORD r;
  r.stopAt = 5;
  EXPECT_EQ(pool.ExtractAll((dir_ / "out").string().c_str(), Record, &r), ZIP_ERR_CANCELLED);
  EXPECT_LE(FilesOut(), 6u + 4 * 8) << "more members started than the window allows";
  EXPECT_EQ(FilesOut(), r.order.size());
}

TEST_F(ZipParallelTest, DuplicateNamesAreExtractedInOrder) {
  std::vector<TESTZIPMEMBER> members = Members(30);
  for (int i = 0; i < 5; i++) {
    TESTZIPMEMBER m = members[3];
    m.data = "version " + std::to_string(i);
    members.push_back(m);
  }
  Open(members);
  ZIPPARALLEL pool(reader_, 8);
  EXPECT_EQ(pool.Workers(), 1);
  RECORD r;
  EXPECT_EQ(pool.ExtractAll((dir_ / "out").string().c_str(), Record, &r), ZIP_OK);
  EXPECT_EQ(TestReadFile(Out(members[3].name)), "version 4") << "the last one wins";
}

TEST_F(ZipParallelTest, HostileNamesWriteNothingOutside) {
  std::vector<TESTZIPMEMBER> members = Members(20);
  members[4].name = "../f4.txt";
  members[11].name = "d1/../../f11.txt";
  Open(members);
  ZIPPARALLEL pool(reader_, 4);
  RECORD r;
  EXPECT_EQ(pool.ExtractAll((dir_ / "out").string().c_str(), Record, &r), ZIP_ERR_NAME);
  EXPECT_EQ(r.results[4], ZIP_ERR_NAME);
  EXPECT_EQ(r.results[11], ZIP_ERR_NAME);
  EXPECT_FALSE(fs::exists(dir_ / "f4.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "f11.txt"));
  EXPECT_EQ(FilesOut(), 18u);
}
