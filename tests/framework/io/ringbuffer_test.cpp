// Tests of RINGBUFFER, for both builds (and natively under ThreadSanitizer as well): reads with
// and without waiting, stop characters, wrapping at the end of the storage, a writer waiting
// for room, and a producer and a consumer thread hammering one queue.
#include "framework/io/ringbuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/osys/sysport.h"
#include "tests/support/assertlog.h"

namespace {

using RingbufferTest = AssertLogTest;

double Since(double start) { return SYSPORT::Seconds() - start; }

std::string ReadText(RINGBUFFER& ring, int length, long timeout = 0,
                     const char* stopchars = nullptr) {
  std::string out(length > 0 ? length : 1, '?');
  int n = length;
  int ok = ring.Read(&out[0], &n, timeout, stopchars);
  EXPECT_EQ(ok, n != 0 ? 1 : 0);
  out.resize(n);
  return out;
}

int WriteText(RINGBUFFER& ring, const std::string& text) {
  return ring.Write(text.data(), static_cast<int>(text.size()));
}

// The byte at stream position i of the hammer tests.
unsigned char Pattern(uint32_t i) { return static_cast<unsigned char>((i * 131u + (i >> 9)) ^ 0x5A); }

TEST_F(RingbufferTest, EmptyQueueWithoutWaitAnswersAtOnce) {
  RINGBUFFER ring(1000);
  for (long timeout : {0L, -1L}) {
    const double start = SYSPORT::Seconds();
    int n = 10;
    char buf[10];
    EXPECT_EQ(ring.Read(buf, &n, timeout, nullptr), 0);
    EXPECT_EQ(n, 0);
    EXPECT_LT(Since(start), 0.05);
  }
  EXPECT_EQ(ring.Available(), 0);
}

TEST_F(RingbufferTest, TimedReadEndsOnTimeAndReturnsAsSoonAsDataArrives) {
  RINGBUFFER ring(1000);
  double start = SYSPORT::Seconds();
  EXPECT_EQ(ReadText(ring, 10, 300), "");
  EXPECT_GE(Since(start), 0.28);
  EXPECT_LT(Since(start), 3.0);

  start = SYSPORT::Seconds();
  std::thread writer([&] {
    SYSPORT::SleepMs(100);
    WriteText(ring, "hello");
  });
  EXPECT_EQ(ReadText(ring, 10, 5000), "hello");
  EXPECT_LT(Since(start), 3.0);
  writer.join();
}

TEST_F(RingbufferTest, StopCharactersEndTheRead) {
  struct CASE {
    std::string data;
    const char* stop;
    std::vector<std::string> reads;  // successive reads of 10 bytes
  };
  const std::vector<CASE> cases = {
      {"ab\ncd", "\n", {"ab\n", "cd"}},
      {"ab\ncd", nullptr, {"ab\ncd"}},
      {std::string("ab\0cd", 5), "\n", {std::string("ab\0", 3), "cd"}},
      {std::string("ab\0cd", 5), "", {std::string("ab\0", 3), "cd"}},
      {"x;y,z", ",;", {"x;", "y,", "z"}},
      {"\n\n", "\n", {"\n", "\n"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.data);
    RINGBUFFER ring(64);
    ASSERT_EQ(WriteText(ring, c.data), 1);
    for (const std::string& expected : c.reads) EXPECT_EQ(ReadText(ring, 10, 0, c.stop), expected);
    EXPECT_EQ(ring.Available(), 0);
  }
}

TEST_F(RingbufferTest, ShortReadsLeaveTheRestAndEmptyingRestartsAtTheBeginning) {
  RINGBUFFER ring(10);
  ASSERT_EQ(WriteText(ring, "0123456"), 1);
  EXPECT_EQ(ReadText(ring, 3), "012");
  EXPECT_EQ(ring.Available(), 4);
  EXPECT_EQ(ReadText(ring, 4), "3456");
  EXPECT_EQ(ring.Available(), 0);
  // The queue was emptied: ten bytes fit again at once.
  const double start = SYSPORT::Seconds();
  ASSERT_EQ(WriteText(ring, "abcdefghij"), 1);
  EXPECT_LT(Since(start), 0.09);
  EXPECT_EQ(ReadText(ring, 20), "abcdefghij");
}

TEST_F(RingbufferTest, BlocksWrapAroundTheEndOfTheStorage) {
  RINGBUFFER ring(10);
  ASSERT_EQ(WriteText(ring, "abcdef"), 1);
  EXPECT_EQ(ReadText(ring, 4), "abcd");
  // Two bytes wait at positions 4 and 5; eight more fit and wrap past the end.
  ASSERT_EQ(WriteText(ring, "ghijklmn"), 1);
  EXPECT_EQ(ring.Available(), 10);
  EXPECT_EQ(ReadText(ring, 10, 0, "k"), "efghijk");
  EXPECT_EQ(ReadText(ring, 10), "lmn");
  // Repeated partial turns keep the order.
  std::string expected, got;
  for (int round = 0; round < 50; round++) {
    std::string block;
    for (int i = 0; i < 7; i++) block += static_cast<char>('A' + (round * 7 + i) % 26);
    ASSERT_EQ(WriteText(ring, block), 1);
    expected += block;
    got += ReadText(ring, round % 2 ? 5 : 9);
  }
  got += ReadText(ring, 20);
  EXPECT_EQ(got, expected);
}

TEST_F(RingbufferTest, WriteOfExactlyTheFreeSpaceDoesNotWaitOneByteMoreWaitsForTheReader) {
  RINGBUFFER ring(8);
  ASSERT_EQ(WriteText(ring, "abc"), 1);
  double start = SYSPORT::Seconds();
  ASSERT_EQ(WriteText(ring, "defgh"), 1);
  EXPECT_LT(Since(start), 0.09);

  std::atomic<bool> done(false);
  std::thread writer([&] {
    EXPECT_EQ(WriteText(ring, "i"), 1);
    done = true;
  });
  SYSPORT::SleepMs(300);
  EXPECT_FALSE(done) << "the write did not wait for room";
  EXPECT_EQ(ReadText(ring, 1), "a");
  writer.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(ReadText(ring, 20), "bcdefghi");
}

TEST_F(RingbufferTest, BlockLargerThanTheQueueIsRefusedAtOnce) {
  RINGBUFFER ring(8);
  const double start = SYSPORT::Seconds();
  EXPECT_EQ(WriteText(ring, "123456789"), 0);
  EXPECT_EQ(ring.Write("x", -1), 0);
  EXPECT_LT(Since(start), 0.09);
  EXPECT_EQ(ring.Available(), 0);
  EXPECT_EQ(WriteText(ring, "12345678"), 1);
}

// A producer and a consumer thread on one small queue: every byte arrives once, in order,
// through reads of varying lengths, with and without stop characters and waits. The producer
// stops after two seconds at the latest (a full queue lets it wait in 100 ms steps).
TEST_F(RingbufferTest, ProducerAndConsumerThreadsKeepTheStreamIntact) {
  constexpr int kSize = 65521;  // not a power of two: wrapping positions vary
  RINGBUFFER ring(kSize);
  constexpr uint32_t kLimit = 40000000;
  std::atomic<bool> producerOk(true), producerDone(false);
  std::atomic<uint32_t> produced(0);
  std::thread producer([&] {
    std::vector<unsigned char> block(4000);
    uint32_t pos = 0, seed = 12345;
    const double start = SYSPORT::Seconds();
    while (pos < kLimit && Since(start) < 2.0) {
      seed = seed * 1103515245u + 12345u;
      uint32_t n = 1 + (seed >> 16) % 4000;
      for (uint32_t i = 0; i < n; i++) block[i] = Pattern(pos + i);
      if (ring.Write(block.data(), static_cast<int>(n)) != 1) producerOk = false;
      pos += n;
    }
    produced = pos;
    producerDone = true;
  });
  std::vector<unsigned char> buf(8000);
  uint32_t pos = 0, seed = 777, mismatches = 0, stopreads = 0;
  const char stop[] = {static_cast<char>(Pattern(99)), 0};
  const double start = SYSPORT::Seconds();
  while (!(producerDone && pos == produced) && Since(start) < 60) {
    seed = seed * 1103515245u + 12345u;
    int n = 1 + static_cast<int>((seed >> 16) % 8000);
    const bool withstop = (seed & 3) == 0;
    if (ring.Read(buf.data(), &n, (seed & 4) ? 50 : 0, withstop ? stop : nullptr) == 0) continue;
    for (int i = 0; i < n; i++)
      if (buf[i] != Pattern(pos + i)) mismatches++;
    // A read with the stop set ends just after the first stop byte (or where it was cut).
    if (withstop) {
      for (int i = 0; i + 1 < n; i++)
        if (buf[i] == static_cast<unsigned char>(stop[0])) mismatches++;
      stopreads++;
    }
    pos += static_cast<uint32_t>(n);
  }
  producer.join();
  EXPECT_TRUE(producerOk);
  EXPECT_EQ(pos, produced.load());
  EXPECT_GT(pos, 20u * kSize) << "too little traffic to cross the end of the storage often";
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(stopreads, 0u);
  EXPECT_EQ(ring.Available(), 0);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

}  // namespace
