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

std::atomic<int> gInitialisations[10];
char* volatile gKept;  // keeps an allocation from being left out

// Statics whose initialisers take long enough for every other thread to arrive meanwhile.
template <int N>
int SlowStatic() {
  static const int value = [] {
    gInitialisations[N]++;
    Sleep(10);
    return 42 + N;
  }();
  return value;
}

template <int... N>
struct STATICS {
  static constexpr int (*Get[])() = {SlowStatic<N>...};
};
using TENSTATICS = STATICS<0, 1, 2, 3, 4, 5, 6, 7, 8, 9>;

}  // namespace

TEST(CxxRuntime, AFunctionLocalStaticIsInitialisedOnceWhileOthersWait) {
  // Ten statics in turn, each reached by eight threads at once.
  for (int n = 0; n < 10; n++) {
    std::atomic<bool> go{false};
    std::vector<int> seen(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); i++)
      threads.emplace_back([&, i] {
        while (!go) Sleep(0);
        seen[i] = TENSTATICS::Get[n]();
      });
    go = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(gInitialisations[n], 1) << "static " << n;
    for (int v : seen) EXPECT_EQ(v, 42 + n) << "a thread saw static " << n << " before its initialisation ended";
  }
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
