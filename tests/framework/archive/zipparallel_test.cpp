// Tests of ZIPPARALLEL: the same files as extracting in order, results in archive order on the
// caller's thread whatever the pool's size, the first error kept, retries, stopping with only
// a bounded number of members beyond the stop started, and archives that must stay serial.
#include "framework/archive/zipparallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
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

// How a caller goes on after a member's result.
enum ANSWER { ANSWER_CONTINUE, ANSWER_RETRY, ANSWER_STOP };
typedef ANSWER (*ANSWERPROC)(void* context, const ZIPMEMBERRESULT& result);

// Extracts every member below folder, taking the results as a caller does: each one answered
// by answer (which is not asked again after a stop); the pool's outcome.
int ExtractAll(ZIPPARALLEL& pool, const std::string& folder, ANSWERPROC answer, void* context) {
  pool.Start(folder.c_str());
  ZIPMEMBERRESULT result;
  bool stopped = false;
  while (pool.Next(result)) {
    ANSWER next = answer(context, result);
    while (!stopped && next == ANSWER_RETRY) {
      pool.Retry(result);
      next = answer(context, result);
    }
    if (!stopped && next == ANSWER_STOP) {
      pool.Stop();
      stopped = true;
    }
  }
  return pool.Outcome();
}

// What the answer procedure saw, and how it answers.
struct RECORD {
  std::thread::id caller = std::this_thread::get_id();
  std::vector<size_t> order;
  std::vector<int> results;
  bool otherThread = false;
  size_t stopAt = (size_t)-1;  // answer STOP at this index
  int retries = 0;             // answer RETRY this often for a failed member
  int retried = 0;
  std::vector<size_t> filesWhileRetrying;  // files out at each report of a retried member
  std::function<size_t()> countFiles;
};

ANSWER Record(void* context, const ZIPMEMBERRESULT& result) {
  RECORD& r = *static_cast<RECORD*>(context);
  if (std::this_thread::get_id() != r.caller) r.otherThread = true;
  const size_t index = result.index;
  if (r.countFiles && result.result != ZIP_OK && !result.stopped)
    r.filesWhileRetrying.push_back(r.countFiles());
  r.order.push_back(index);
  r.results.push_back(result.result);
  if (result.result != ZIP_OK &&
      std::string(result.errorText).find("f" + std::to_string(index) + ".txt") == std::string::npos)
    r.results.back() = -1000;  // the text does not name the member
  if (result.result != ZIP_OK && r.retried < r.retries) {
    r.retried++;
    return ANSWER_RETRY;
  }
  return index == r.stopAt ? ANSWER_STOP : ANSWER_CONTINUE;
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
    EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_OK);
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
    r.countFiles = [this] { return FilesOut(); };
    EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_ERR_CRC);
    ASSERT_FALSE(r.order.empty());
    EXPECT_TRUE(std::is_sorted(r.order.begin(), r.order.end()));
    EXPECT_EQ(r.retried, c.retries);
    for (size_t k = 0; k < r.order.size(); k++) {
      const size_t i = r.order[k];
      const bool bad = i == 30 || i == 31 || i == 90;
      // A member being written when the stop came ends early; nothing of it stays.
      const bool cut = i > c.stopAt && r.results[k] == ZIP_ERR_CANCELLED;
      EXPECT_EQ(r.results[k], bad ? ZIP_ERR_CRC : cut ? ZIP_ERR_CANCELLED : ZIP_OK) << "member " << i;
      EXPECT_EQ(fs::exists(Out("d" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".txt")),
                r.results[k] == ZIP_OK);
    }
    if (c.stopAt == (size_t)-1) {
      EXPECT_EQ(r.order.size(), 120u + c.retries);
    } else {
      // Beyond the stop only members already started are finished, and each is reported.
      EXPECT_LE(r.order.back(), 30u + 4 * ZIPPARALLEL::MaxWorkers);
      const size_t reported = r.order.back() + 1;
      EXPECT_EQ(r.order.size(), reported + c.retries);
      EXPECT_EQ(FilesOut(), (size_t)std::count(r.results.begin(), r.results.end(), ZIP_OK));
    }
    // While a member is retried no worker writes.
    if (c.retries > 0) {
      ASSERT_EQ(r.filesWhileRetrying.size(), 1u + c.retries);
      EXPECT_EQ(r.filesWhileRetrying[1], r.filesWhileRetrying.back());
    }
  }
}

TEST_F(ZipParallelTest, StoppingAfterSuccessesIsACancel) {
  Open(Members(200));
  ZIPPARALLEL pool(reader_, 8);
  RECORD r;
  r.stopAt = 5;
  EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_ERR_CANCELLED);
  EXPECT_LE(r.order.size(), 6u + 4 * 8) << "more members started than the window allows";
  EXPECT_EQ(FilesOut(), (size_t)std::count(r.results.begin(), r.results.end(), ZIP_OK));
  for (size_t k = 6; k < r.results.size(); k++)
    EXPECT_TRUE(r.results[k] == ZIP_OK || r.results[k] == ZIP_ERR_CANCELLED) << k;
}

// A stop at the very last member leaves nothing more to skip, and is still no success: on the
// workers, with one worker, and on the caller's thread (two members of one name go in order).
TEST_F(ZipParallelTest, AStopAtTheLastMemberIsACancel) {
  static const struct {
    const char* what;
    int workers;
    bool sameName;
  } kCases[] = {{"workers", 2, false}, {"one worker", 1, false}, {"in order", 2, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<TESTZIPMEMBER> members = Members(2);
    if (c.sameName) members[1].name = members[0].name;
    Open(members);
    ZIPPARALLEL pool(reader_, c.workers);
    EXPECT_EQ(pool.Workers(), c.sameName ? 1 : c.workers);
    RECORD r;
    r.stopAt = 1;
    EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_ERR_CANCELLED);
    EXPECT_EQ(r.order, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(r.results, (std::vector<int>{ZIP_OK, ZIP_OK}));
  }
}

// A caller that leaves before the last result ends the run with its pool: the workers are
// stopped and joined, and no more members are started than the window allows; a new run of the
// same pool then extracts everything.
TEST_F(ZipParallelTest, ARunLeftBeforeItsEndEndsWithThePool) {
  Open(Members(200));
  {
    ZIPPARALLEL pool(reader_, 4);
    pool.Start((dir_ / "out").string().c_str());
    ZIPMEMBERRESULT result;
    for (int k = 0; k < 3; k++) ASSERT_TRUE(pool.Next(result));
  }
  EXPECT_LE(FilesOut(), 3u + 4 * 4) << "more members written than the window allows";
  ZIPPARALLEL pool(reader_, 4);
  pool.Start((dir_ / "out").string().c_str());
  ZIPMEMBERRESULT result;
  ASSERT_TRUE(pool.Next(result));
  pool.Start((dir_ / "out").string().c_str());  // the first run is left after one result
  size_t taken = 0;
  while (pool.Next(result)) EXPECT_EQ(result.index, taken++);
  EXPECT_EQ(taken, 200u);
  EXPECT_EQ(pool.Outcome(), ZIP_OK);
  EXPECT_FALSE(pool.Next(result)) << "a run taken to its end hands out nothing more";
  EXPECT_EQ(FilesOut(), 200u);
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
  EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_OK);
  EXPECT_EQ(TestReadFile(Out(members[3].name)), "version 4") << "the last one wins";
}

TEST_F(ZipParallelTest, HostileNamesWriteNothingOutside) {
  std::vector<TESTZIPMEMBER> members = Members(20);
  members[4].name = "../f4.txt";
  members[11].name = "d1/../../f11.txt";
  Open(members);
  ZIPPARALLEL pool(reader_, 4);
  RECORD r;
  EXPECT_EQ(ExtractAll(pool, (dir_ / "out").string(), Record, &r), ZIP_ERR_NAME);
  EXPECT_EQ(r.results[4], ZIP_ERR_NAME);
  EXPECT_EQ(r.results[11], ZIP_ERR_NAME);
  EXPECT_FALSE(fs::exists(dir_ / "f4.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "f11.txt"));
  EXPECT_EQ(FilesOut(), 18u);
}

namespace {

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// What the caller saw of members left to it and of the workers' records.
struct LEFTRUN {
  ZIPREADER* reader;
  std::string out;
  std::vector<bool> left;
  std::vector<bool> existed;  // the member's file was there before
  std::vector<std::string> names;
  bool newOnly = false;              // workers write only new files
  std::vector<std::string> folders;  // every folder a record names, in order
  std::vector<std::string> problems;
  std::vector<uint64_t> progress;
  std::atomic<int> inProgress{0};
};

ANSWER CheckRecord(void* context, const ZIPMEMBERRESULT& result) {
  LEFTRUN& run = *static_cast<LEFTRUN*>(context);
  const size_t i = result.index;
  const std::string target = run.out + "/" + run.names[i];
  const ZIPEXTRACTED& done = *result.done;
  const bool left = run.left[i] || (run.newOnly && run.existed[i]);
  if (result.left != left) run.problems.push_back("left flag of " + run.names[i]);
  if (result.left) {
    // No worker has touched it: the caller extracts it now, in order.
    if (TestReadFile(target) != (run.existed[i] ? "earlier " + run.names[i] : "<missing>"))
      run.problems.push_back(run.names[i] + " written by a worker");
    if (run.reader->ExtractTo(i, run.out.c_str(), nullptr, nullptr) != ZIP_OK)
      run.problems.push_back(run.reader->ErrorText());
    for (const STRING& folder : done.Folders) run.folders.push_back(Slashed(folder.CharPtr()));
    return ANSWER_CONTINUE;
  }
  if (result.result != ZIP_OK) run.problems.push_back(result.errorText);
  if (Slashed(done.Target.CharPtr()) != Slashed(target)) run.problems.push_back("target " + target);
  if (done.Replaced != run.existed[i]) run.problems.push_back("replaced " + target);
  if (done.Replaced && TestReadFile(done.Kept.CharPtr()) != "earlier " + run.names[i])
    run.problems.push_back("kept original of " + target);
  for (const STRING& folder : done.Folders) run.folders.push_back(Slashed(folder.CharPtr()));
  return ANSWER_CONTINUE;
}

void RecordProgress(void* context, uint64_t done, uint64_t size) {
  LEFTRUN& run = *static_cast<LEFTRUN*>(context);
  if (run.inProgress++ != 0) std::abort();  // two calls at once
  run.progress.push_back(done);
  run.inProgress--;
}

}  // namespace

// Members left to the caller are never written by a worker, and each worker's record says
// what it changed: the file, whether it replaced one (kept when asked), and every folder made,
// each named by exactly one member. With new files only, earlier files are the caller's too.
TEST_F(ZipParallelTest, LeftMembersAreTheCallersAndRecordsTellWhatChanged) {
  const std::vector<TESTZIPMEMBER> members = Members(150);
  Open(members);
  for (bool newOnly : {false, true}) {
    SCOPED_TRACE(newOnly ? "new files only" : "replacing");
    fs::remove_all(dir_ / "out");
    LEFTRUN run;
    run.reader = &reader_;
    run.out = Slashed((dir_ / "out").string());
    run.newOnly = newOnly;
    uint64_t workersBytes = 0;
    for (size_t i = 0; i < members.size(); i++) {
      run.names.push_back(members[i].name);
      run.left.push_back(i % 10 == 4);
      run.existed.push_back(i >= 100 && i % 10 == 7);
      if (run.existed[i]) {
        fs::create_directories(fs::path(Out(members[i].name)).parent_path());
        ASSERT_TRUE(TestWriteFile(Out(members[i].name), "earlier " + members[i].name));
      }
      if (!run.left[i] && !(newOnly && run.existed[i])) workersBytes += members[i].data.size();
    }
    ZIPPARALLEL pool(reader_, 4);
    pool.KeepReplaced(true);
    pool.LeaveToCaller(run.left);
    pool.NewFilesOnly(newOnly);
    pool.SetProgress(RecordProgress, &run, 10000);
    EXPECT_EQ(ExtractAll(pool, run.out, CheckRecord, &run), ZIP_OK);
    EXPECT_EQ(run.problems, std::vector<std::string>{});
    for (const TESTZIPMEMBER& m : members) ASSERT_TRUE(TestReadFile(Out(m.name)) == m.data) << m.name;

    // The folders made: d0..d9 (d10..d14 and "out" hold earlier files), each once.
    std::vector<std::string> expected;
    for (int d = 0; d < 10; d++) expected.push_back(run.out + "/d" + std::to_string(d));
    std::vector<std::string> seen = run.folders;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);

    // Told one step at a time (the last step may not be full).
    ASSERT_FALSE(run.progress.empty());
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    for (size_t k = 1; k < run.progress.size(); k++)
      EXPECT_GE(run.progress[k] - run.progress[k - 1], 10000u) << k;
    EXPECT_GT(run.progress.back() + 10000, workersBytes);
    EXPECT_EQ(pool.BytesDone(), workersBytes);
  }
}

namespace {

// Stops at member 0 once the worker of member 1 has begun writing its file (or the temporary
// file beside an earlier one).
struct STOPRUN {
  fs::path out;
  bool earlier = false;
  std::vector<int> results;
};

bool Writing(const STOPRUN& run) {
  if (!run.earlier) return fs::exists(run.out / "big.bin");
  std::error_code e;
  for (auto& entry : fs::directory_iterator(run.out, e))
    if (entry.path().filename().string().rfind("~nvx", 0) == 0) return true;
  return false;
}

ANSWER StopWhileWriting(void* context, const ZIPMEMBERRESULT& result) {
  STOPRUN& run = *static_cast<STOPRUN*>(context);
  run.results.push_back(result.result);
  if (result.index != 0) return ANSWER_CONTINUE;
  // Bounded, so that a member that ended before it was seen fails the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Writing(run) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  return ANSWER_STOP;
}

}  // namespace

// A stop ends a member being written at its next piece of data: a new file goes, an earlier
// file stays as it was.
TEST_F(ZipParallelTest, AStopEndsTheMembersBeingWritten) {
  std::vector<TESTZIPMEMBER> members(2);
  members[0].name = "small.txt";
  members[0].data = "small";
  members[1].name = "big.bin";
  members[1].data.assign(128u << 20, '\0');
  members[1].deflate = true;
  Open(members);
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "new file");
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    if (earlier) {
      ASSERT_TRUE(TestWriteFile(Out("big.bin"), "earlier"));
    }
    ZIPPARALLEL pool(reader_, 2);
    STOPRUN run;
    run.out = dir_ / "out";
    run.earlier = earlier;
    EXPECT_EQ(ExtractAll(pool, run.out.string(), StopWhileWriting, &run), ZIP_ERR_CANCELLED);
    EXPECT_EQ(run.results, (std::vector<int>{ZIP_OK, ZIP_ERR_CANCELLED}));
    EXPECT_LT(pool.BytesDone(), members[1].data.size());
    EXPECT_EQ(TestReadFile(Out("big.bin")), earlier ? "earlier" : "<missing>");
    EXPECT_EQ(FilesOut(), earlier ? 2u : 1u);
  }
}
