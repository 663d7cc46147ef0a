// DYNARRAY: growth, insertion order, owned copies, invalid positions and the lock.
#include "framework/containers/dynarray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixturefile.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/sysport.h"
#include "tests/support/assertlog.h"

namespace {

// Each test runs one small array through its public calls and compares the outcome, often by way
// of this copy into a std::vector. Assertion reports raised on the way are fetched with
// ASSERTLOG::Take, which also empties the list, so a test can show what the array did and what it
// reported. The last two tests share one array between two threads and use Lock and Unlock to
// control who may touch it.
std::vector<int> Items(const DYNARRAY<int>& a) {
  std::vector<int> v;
  for (int i = 0; i < a.NumItems(); i++) v.push_back(*a.Get(i));
  return v;
}

class DynArray : public AssertLogTest {};

}  // namespace

TEST_F(DynArray, GrowsPastItsRoomAndKeepsOrder) {
  DYNARRAY<int> a(2);  // grows by 2
  for (int i = 0; i < 7; i++) EXPECT_EQ(a.Add(i), i);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(a.Insert(0, 100), 0);
  EXPECT_EQ(a.Insert(4, 200), 4);
  // A position equal to the count is valid and appends; seven items plus two inserts make that
  // position 9.
  EXPECT_EQ(a.Insert(a.NumItems(), 300), 9);
  EXPECT_EQ(Items(a), (std::vector<int>{100, 0, 1, 2, 200, 3, 4, 5, 6, 300}));
  a.DeleteItem(0);
  // Deleting item 0 has moved the rest down by one, so the 200 inserted at 4 is now at 3.
  a.DeleteItem(3);
  a.DeleteItem(a.NumItems() - 1);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  a.Swap(0, 6);
  EXPECT_EQ(Items(a), (std::vector<int>{6, 1, 2, 3, 4, 5, 0}));
  a.Clear();
  EXPECT_EQ(a.NumItems(), 0);
  EXPECT_EQ(a.Add(9), 0);
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(DynArray, ArrayWithoutRoomStillGrows) {
  // Growing by a start size of zero would add nothing, so Add has to find its room another way.
  DYNARRAY<int> a(0);
  for (int i = 0; i < 100; i++) ASSERT_EQ(a.Add(i), i);
  EXPECT_EQ(*a.Get(99), 99);
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(DynArray, StoresCopiesItOwns) {
  STRING s("first");
  DYNARRAY<STRING> a(4);
  a.Add(s);
  s.Append("-changed");
  EXPECT_STREQ(a.Get(0)->Buffer, "first");
  EXPECT_NE(a.Get(0)->Buffer, s.Buffer);

  DYNARRAY<STRING> copy(a);
  a.Get(0)->Append("!");
  EXPECT_STREQ(copy.Get(0)->Buffer, "first");

  DYNARRAY<STRING> target(1);
  // The target holds more items than the source, so the assignment must also drop the surplus one.
  target.Add(STRING("old"));
  target.Add(STRING("older"));
  target = a;
  ASSERT_EQ(target.NumItems(), 1);
  EXPECT_STREQ(target.Get(0)->Buffer, "first!");
  // Self-assignment must keep the item; freeing the old items before copying would lose "first!".
  target = target;
  EXPECT_STREQ(target.Get(0)->Buffer, "first!");
}

TEST_F(DynArray, CopyTakesItemsButNotTheTypeName) {
  STRINGARRAY keys(8, "HASH-KEYS");
  keys.Add(STRING("k"));
  STRINGARRAY named(4, "HASH-VALUES");
  named = keys;
  // Assignment keeps the target's own name, while a copy-constructed array falls back to the
  // default one.
  EXPECT_STREQ(named.TypeName(), "HASH-VALUES");
  EXPECT_STREQ(STRINGARRAY(keys).TypeName(), "STRINGARRAY");
  EXPECT_STREQ(named.Get(0)->Buffer, "k");
}

// The op makes one invalid call on a three-item array and checks its return value itself;
// expression is the text the single report must carry.
struct BadPosition {
  const char* name;
  void (*op)(DYNARRAY<int>&);
  const char* expression;
};

TEST_F(DynArray, InvalidPositionsAreReportedAndChangeNothing) {
  const BadPosition cases[] = {
      {"Get(-1)", [](DYNARRAY<int>& a) { EXPECT_EQ(a.Get(-1), nullptr); }, "FALSE"},
      {"Get(count)", [](DYNARRAY<int>& a) { EXPECT_EQ(a[3], nullptr); }, "FALSE"},
      {"Insert(count+1)", [](DYNARRAY<int>& a) { EXPECT_EQ(a.Insert(4, 9), -1); },
       "pos>=0 && pos<=this->ItemCount"},
      {"Insert(-1)", [](DYNARRAY<int>& a) { EXPECT_EQ(a.Insert(-1, 9), -1); },
       "pos>=0 && pos<=this->ItemCount"},
      {"DeleteItem(count)", [](DYNARRAY<int>& a) { a.DeleteItem(3); },
       "pos>=0 && pos<this->ItemCount"},
      {"DeleteItem(-1)", [](DYNARRAY<int>& a) { a.DeleteItem(-1); },
       "pos>=0 && pos<this->ItemCount"},
      {"Swap(3,0)", [](DYNARRAY<int>& a) { a.Swap(3, 0); }, "pos1>=0 && pos1<this->ItemCount"},
      {"Swap(0,-1)", [](DYNARRAY<int>& a) { a.Swap(0, -1); }, "pos2>=0 && pos2<this->ItemCount"},
  };
  for (const BadPosition& c : cases) {
    SCOPED_TRACE(c.name);
    // Room for 64 with only three items puts position 3 inside the room but past the count, so the
    // checks must go by the count.
    DYNARRAY<int> a(64);
    a.Add(1);
    a.Add(2);
    a.Add(3);
    c.op(a);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Expression, c.expression);
    EXPECT_EQ(reports[0].SourceFile, "dynarray");
  }
}

TEST_F(DynArray, IndexReportNamesIndexRoomCountAndType) {
  STRINGARRAY a(64);
  a.Add(STRING("x"));
  EXPECT_EQ(a.Get(1), nullptr);
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
  ASSERT_EQ(reports.size(), 1u);
  // rfind with start 0 succeeds only at the beginning, so this compares the prefix and leaves out
  // the address, which differs between runs.
  EXPECT_EQ(reports[0].AddInfo.rfind("i= 1, max= 64, count= 1, type= STRINGARRAY, this= ", 0), 0u)
      << reports[0].AddInfo;
  ASSERT_NE(a.Get(0), nullptr);
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

TEST_F(DynArray, BaseCompareIsReported) {
  DYNARRAY<int> a(4);
  int x = 1, y = 2;
  // The two values differ, so the 0 is not the result of comparing them.
  EXPECT_EQ(a.Compare(&x, &y, 0), 0);
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Expression, "FALSE");
  EXPECT_EQ(reports[0].SourceFile, "dynarray");
}

// One thread fills the array while another walks it under the lock: every item it sees is
// whole, and the lock may be taken again by the thread that holds it.
TEST_F(DynArray, FilledByOneThreadWhileAnotherReads) {
  STRINGARRAY a(4);
  const int kItems = 3000;
  std::thread writer([&a] {
    for (int i = 0; i < kItems; i++) a.Add(STRING::FromInt(i));
  });
  int seen = 0;
  while (seen < kItems) {
    ASSERT_TRUE(a.Lock());
    ASSERT_TRUE(a.Lock());
    int count = a.NumItems();
    ASSERT_EQ(count > 0 ? a.Get(0)->atoi() : 0, 0);
    // The count was read under the lock and holds until the last Unlock; only items not seen in an
    // earlier round are checked.
    for (int i = seen; i < count; i++) ASSERT_EQ(a.Get(i)->atoi(), i);
    a.Unlock();
    a.Unlock();
    seen = count;
  }
  writer.join();
  EXPECT_EQ(a.NumItems(), kItems);
  EXPECT_TRUE(ASSERTLOG::Take().empty());
}

// A lock held by another thread is waited for up to the timeout only; once it is left, the
// array is taken at once.
TEST_F(DynArray, LockWithTimeoutGivesUpWhileAnotherThreadHoldsIt) {
  STRINGARRAY a(4);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    a.Lock();
    held = true;
    while (!release) std::this_thread::yield();
    a.Unlock();
  });
  while (!held) std::this_thread::yield();
  // The clock starts after the holder has the lock, so thread start-up is not measured.
  const double start = SYSPORT::Seconds();
  EXPECT_FALSE(a.Lock(0));
  EXPECT_FALSE(a.Lock(100));
  // The timeout of 100 is in milliseconds and the clock in seconds; 0.09 leaves 10 ms of tolerance
  // for timer rounding.
  EXPECT_GE(SYSPORT::Seconds() - start, 0.09);
  release = true;
  holder.join();
  ASSERT_TRUE(a.Lock(100));
  a.Add(STRING("after"));
  a.Unlock();
  EXPECT_EQ(a.NumItems(), 1);
}
