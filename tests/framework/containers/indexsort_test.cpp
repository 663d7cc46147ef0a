// Tests of SortIndices: the order of std::stable_sort over the same keys, with and without the
// work buffer, across the sizes where the insertion runs and the merges meet.
#include "framework/containers/indexsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

typedef void (*SORTFUNCTION)(uint32_t*, size_t, INDEXLESS, const void*);

bool KeyLess(const void* context, uint32_t a, uint32_t b) {
  const std::vector<int>& keys = *static_cast<const std::vector<int>*>(context);
  return keys[a] < keys[b];
}

// Keys with many equal values (ties show whether the order is stable), ascending, descending.
std::vector<std::vector<int>> KeySets(size_t count) {
  std::mt19937 random(static_cast<unsigned>(count));
  std::vector<int> ties(count), ascending(count), descending(count);
  for (size_t i = 0; i < count; i++) {
    ties[i] = static_cast<int>(random() % (count / 4 + 1));
    ascending[i] = static_cast<int>(i / 3);
    descending[i] = static_cast<int>((count - i) / 3);
  }
  return {ties, ascending, descending};
}

TEST(IndexSort, OrderOfAStableSortWithAndWithoutBuffer) {
  const SORTFUNCTION withbuffer = SortIndices;
  const SORTFUNCTION sorts[] = {withbuffer, SortIndicesInPlace};
  for (size_t count : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 64, 100, 257, 1000, 4099}) {
    for (const std::vector<int>& keys : KeySets(count)) {
      std::vector<uint32_t> expected(count);
      for (size_t i = 0; i < count; i++) expected[i] = static_cast<uint32_t>(i);
      std::stable_sort(expected.begin(), expected.end(),
                       [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
      for (SORTFUNCTION sort : sorts) {
        SCOPED_TRACE(testing::Message() << "count " << count << (sort == withbuffer ? "" : " in place"));
        std::vector<uint32_t> items(count);
        for (size_t i = 0; i < count; i++) items[i] = static_cast<uint32_t>(i);
        sort(items.data(), count, KeyLess, &keys);
        EXPECT_EQ(items, expected);
      }
    }
  }
}

TEST(IndexSort, ComparisonObjectAndEmptyInput) {
  std::vector<uint32_t> items = {5, 3, 9, 1, 3};
  SortIndices(items.data(), items.size(), [](uint32_t a, uint32_t b) { return a > b; });
  EXPECT_EQ(items, (std::vector<uint32_t>{9, 5, 3, 3, 1}));
  SortIndices(nullptr, 4, KeyLess, nullptr);  // nothing to sort: nothing read
  SortIndicesInPlace(nullptr, 4, KeyLess, nullptr);
}

}  // namespace
