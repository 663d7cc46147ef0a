// Tests of BASEIO under Wine, over a small in-memory device of the tests: the reader thread
// and the data procedure, time-limited reads with read-until characters, a disconnected
// device, the byte dump of Feed and the base's attributes.
#include "framework/io/baseio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <cstring>
#include <thread>

#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

namespace {

using BaseioTest = AssertLogTest;

// Seconds on a clock that is never set back; only differences between two calls mean anything.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A device whose received bytes are the chunks the test pushes; DevRead waits for one.
class PIPEDEVICE : public BASEIO {
 public:
  // The BASEIO constructor runs before the lock, condition and queue below exist. Signalling from
  // this body, after they are built, tells the base that the overrides can be used.
  explicit PIPEDEVICE(uint32_t flags) : BASEIO("own", "type", "parm", flags) {
    if (flags & BASEIO_CONSTRUCTOR_SIGNALS) ConstructorDone.Set();
  }
  // DropCall comes first because it wakes a DevRead still waiting for a chunk. KillDaemon has to
  // run here and not later, since the members and overrides a reader thread uses are gone once
  // this destructor ends.
  ~PIPEDEVICE() override {
    DropCall();
    KillDaemon(true);
  }
  void Push(const std::string& chunk) {
    std::lock_guard<std::mutex> hold(lock);
    chunks.push_back(chunk);
    changed.notify_all();
  }
  // Three outcomes: 1 with a length above 0 is data, 1 with length 0 is a timeout, and 0 with
  // length 0 is a disconnected device with nothing left. Chunks still queued are delivered even
  // after the disconnection.
  int DevRead(void* buffer, int* length, long timeout) override {
    std::unique_lock<std::mutex> hold(lock);
    // A negative timeout becomes 100000000 ms, about 28 hours, which for a test is without limit.
    const auto limit = std::chrono::milliseconds(timeout < 0 ? 100000000 : timeout);
    changed.wait_for(hold, limit, [&] { return !chunks.empty() || !connected; });
    reads++;
    if (chunks.empty()) {
      *length = 0;
      return connected ? 1 : 0;
    }
    std::string& c = chunks.front();
    // One call takes bytes from the front chunk only and never joins two. With room for 2,
    // "cd\nef" gives "cd" and leaves "\nef" at the front for the next call.
    const int n = std::min<int>(*length, static_cast<int>(c.size()));
    std::memcpy(buffer, c.data(), n);
    c.erase(0, n);
    // Ends the life of the string c refers to, so c must not be used after this line; n was taken
    // before.
    if (c.empty()) chunks.pop_front();
    *length = n;
    return 1;
  }
  int DevWrite(const void* bytes, int length) override {
    written.append(static_cast<const char*>(bytes), length);
    return 1;
  }
  // Counts the front chunk only: with "ab" and "cd\nef" queued it answers 2, not 7. Zero still
  // means that no chunk is queued.
  int DevGetNumAvail() override {
    std::lock_guard<std::mutex> hold(lock);
    return chunks.empty() ? 0 : static_cast<int>(chunks.front().size());
  }
  int DevIsConnected() override {
    std::lock_guard<std::mutex> hold(lock);
    return connected ? 1 : 0;
  }
  int DevIsReady() override { return 1; }
  int MakeCall(const char*) override { return 1; }
  int AcceptCall() override { return 0; }
  // The flag changes under the lock, so a DevRead that has just tested its condition can't miss
  // the wake-up. Calling it again is harmless, as the destructor does after a test has already
  // dropped the call.
  int DropCall() override {
    std::lock_guard<std::mutex> hold(lock);
    connected = false;
    changed.notify_all();
    return 1;
  }
  bool Running() const { return hThread != nullptr; }

  std::string written;
  int reads = 0;

 private:
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::string> chunks;
  bool connected = true;
};

// Read takes the room in n and returns the count there. Each call also checks that the result is 1
// exactly when bytes were delivered.
std::string ReadText(BASEIO& device, int length, long timeout, const char* until) {
  std::string out(length, '?');
  int n = length;
  const int ok = device.Read(&out[0], &n, timeout, until);
  EXPECT_EQ(ok, n > 0 ? 1 : 0);
  out.resize(n);
  return out;
}

TEST_F(BaseioTest, ReaderThreadFillsTheRingAndReadStopsAtTheLineEnd) {
  PIPEDEVICE device(BASEIO_CONSTRUCTOR_SIGNALS);
  EXPECT_TRUE(device.Running());
  device.Push("first line\nsecond");
  const double start = Now();
  EXPECT_EQ(ReadText(device, 100, 5000, "\n"), "first line\n");
  // Well under the 5 second limit, which shows that the line end finished the read and not the
  // timeout.
  EXPECT_LT(Now() - start, 2.0);
  device.Push(" half\nrest");
  // The line is put together from the "second" left by the first read and the chunk pushed
  // afterwards.
  EXPECT_EQ(ReadText(device, 100, 5000, "\n"), "second half\n");
  // A read that asks for fewer bytes than wait is complete at once.
  EXPECT_EQ(ReadText(device, 2, 5000, nullptr), "re");
  // Of "rest" two bytes were read, so "st" remains.
  EXPECT_EQ(device.GetNumAvail(), 2);
}

TEST_F(BaseioTest, DeviceWithoutReaderThreadIsReadByTheCaller) {
  PIPEDEVICE device(BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON);
  EXPECT_FALSE(device.Running());
  device.Push("ab");
  device.Push("cd\nef");
  // Without a reader thread, one Read has to fetch both chunks itself and stop at the line end,
  // keeping "ef" for the next call.
  EXPECT_EQ(ReadText(device, 100, 5000, "\n"), "abcd\n");
  EXPECT_EQ(ReadText(device, 100, 0, nullptr), "ef");
  // A length of -1 stands for the whole zero-terminated text; with 2 only "12" is written, hence
  // "xyz12".
  EXPECT_EQ(device.Write("xyz", -1), 1);
  EXPECT_EQ(device.Write("12345", 2), 1);
  EXPECT_EQ(device.written, "xyz12");
}

TEST_F(BaseioTest, ReadsEndAtTheirLimitOrAtOnceWhenDisconnected) {
  for (uint32_t flags : {BASEIO_CONSTRUCTOR_SIGNALS, BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON}) {
    SCOPED_TRACE(flags);
    PIPEDEVICE device(flags);
    double start = Now();
    EXPECT_EQ(ReadText(device, 100, 1000, "\n"), "");
    // Slightly below the full second to allow for timer rounding; the upper bound leaves room for
    // a busy machine.
    EXPECT_GE(Now() - start, 0.95);
    EXPECT_LT(Now() - start, 3.0);
    device.Push("tail");
    // Until all four bytes are in the ring (none left in the device or in the reader thread).
    for (int i = 0; i < 500 && (device.GetNumAvail() < 4 || device.DevGetNumAvail() > 0); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device.DropCall();
    // What was received is still delivered; then an empty, disconnected device answers at once.
    start = Now();
    // "tail" has no line end, so it is the disconnection that finishes this read, not the until
    // character or the 5 second limit.
    EXPECT_EQ(ReadText(device, 100, 5000, "\n"), "tail");
    EXPECT_EQ(ReadText(device, 100, 5000, "\n"), "");
    EXPECT_LT(Now() - start, 1.5);
  }
}

TEST_F(BaseioTest, DataProcedureReceivesTheBytesOnTheReaderThread) {
  PIPEDEVICE device(BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON);
  struct SINK {
    std::mutex lock;
    std::string bytes;
    DWORD thread = 0;
  } sink;
  // The procedure is a plain function pointer, so the lambda captures nothing and reaches the sink
  // through the datum argument. The device was built without a reader thread; setting the
  // procedure must start one, as the next check shows.
  device.SetDataCallback(
      [](void* datum, const void* bytes, int length) {
        SINK* s = static_cast<SINK*>(datum);
        std::lock_guard<std::mutex> hold(s->lock);
        s->bytes.append(static_cast<const char*>(bytes), length);
        s->thread = GetCurrentThreadId();
      },
      &sink);
  EXPECT_TRUE(device.Running());
  device.Push("packet one|");
  device.Push("packet two");
  // Waits at most 5 seconds for 21 bytes, 11 of "packet one|" and 10 of "packet two". The lock is
  // released before each sleep so that the procedure can append.
  for (int i = 0; i < 500; i++) {
    {
      std::lock_guard<std::mutex> hold(sink.lock);
      if (sink.bytes.size() >= 21) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard<std::mutex> hold(sink.lock);
  EXPECT_EQ(sink.bytes, "packet one|packet two");
  EXPECT_NE(sink.thread, GetCurrentThreadId());
  // Bytes handed to the procedure are not kept for Read as well.
  EXPECT_EQ(device.GetNumAvail(), 0);
}

TEST_F(BaseioTest, FeedDumpsTheBytesSixteenToALine) {
  PIPEDEVICE device(BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON);
  std::string bytes;
  // Gives f0 to ff for the first sixteen and 70 to 73 for the last four: i = 16 is 0xF0 + 0 - 0x80
  // = 0x70. Bytes above 0x7F would show a sign extension in the dump.
  for (int i = 0; i < 20; i++) bytes += static_cast<char>(0xF0 + i % 16 - (i >= 16 ? 0x80 : 0));
  const std::string log = LogOf([&] { device.Feed(bytes.data(), 20); }, 0x10F);
  const std::string dump =
      "\n      f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff\n      70 71 72 73\n";
  EXPECT_NE(log.find("BASEIO::Feed data=\n"), std::string::npos) << log;
  EXPECT_NE(log.find(dump), std::string::npos) << log;
  const std::string quiet = LogOf([&] { device.Feed(bytes.data(), 20); }, 0x103);
  EXPECT_EQ(quiet.find(" f0 f1"), std::string::npos) << quiet;
  // Both Feed calls stored their 20 bytes, whether or not they were dumped, so 40 come back in
  // order.
  EXPECT_EQ(ReadText(device, 40, 0, nullptr), bytes + bytes);
}

TEST_F(BaseioTest, BaseAttributesIgnoreTheCaseOfTheirNames) {
  PIPEDEVICE device(BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON);
  struct CASE {
    const char* name;
    const char* value;
  };
  // ONLINE reads "0" although this device counts as connected: the values come from the base, not
  // from the overrides. An unknown name gets a fixed text and, as the last check shows, no
  // assertion.
  const CASE cases[] = {
      {"ONLINE", "0"},          {"lasterror", "0"},         {"LastErrorString", "<unknown>"},
      {"ownid", "own"},         {"CALLERID", "<unknown>"},  {"DeviceName", "BASEIO"},
      {"colour", "BASEIO::BAD-REQUEST"},
  };
  for (const CASE& c : cases) EXPECT_STREQ(device.GetAttribute(c.name).CharPtr(), c.value) << c.name;
  device.SetOurId("other");
  EXPECT_STREQ(device.GetAttribute("OWNID").CharPtr(), "other");
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

}  // namespace
