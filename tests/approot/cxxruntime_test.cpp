// Tests of setup.exe's ends of the C++ runtime (approot/cxxruntime.cpp), linked into this
// program as into setup.exe: function-local statics under racing threads, allocation failures
// and the language library's error paths.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gInitialisations{0};
char* volatile gKept;  // keeps an allocation from being left out

// A static whose initialiser takes long enough for every other thread to arrive meanwhile.
int SlowStatic() {
  static const int value = [] {
    gInitialisations++;
    Sleep(50);
    return 42;
  }();
  return value;
}


}  // namespace

TEST(CxxRuntime, AFunctionLocalStaticIsInitialisedOnceWhileOthersWait) {
  std::atomic<bool> go{false};
  std::vector<int> seen(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); i++)
    threads.emplace_back([&, i] {
      while (!go) Sleep(0);
      seen[i] = SlowStatic();
    });
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(gInitialisations, 1);
  for (int v : seen) EXPECT_EQ(v, 42) << "a thread saw the static before its initialisation ended";
}

TEST(CxxRuntime, NothrowAllocationReportsExhaustedMemoryAsNull) {
  volatile size_t huge = (size_t)-64;
  EXPECT_EQ(::operator new((size_t)huge, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[]((size_t)huge, std::nothrow), nullptr);
  void* small = ::operator new(0);  // a zero-byte request still gives a distinct block
  void* other = ::operator new(0);
  EXPECT_NE(small, nullptr);
  EXPECT_NE(small, other);
  ::operator delete(small);
  ::operator delete(other);
}

// The process ends as on any fault, with the system's code, through the unhandled-exception
// filter.
TEST(CxxRuntimeDeathTest, FailuresEndTheProcessWithTheirCodes) {
  static const struct {
    const char* what;
    void (*fail)();
    DWORD code;
  } cases[] = {
      {"plain new without memory",
       [] {
         volatile size_t huge = (size_t)-64;
         gKept = new char[huge];
       },
       0xC0000017},
      {"a container's length error",
       [] {
         std::vector<int> v;
         v.reserve(v.max_size() + (size_t)1);
       },
       0xC0000409},
      {"terminate", [] { std::terminate(); }, 0xC0000409},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.fail(), ::testing::ExitedWithCode((int)c.code), "");
  }
}
