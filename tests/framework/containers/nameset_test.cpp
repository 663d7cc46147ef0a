// Tests of NAMESET: the same answers as std::unordered_map over thousands of names and their
// numbers (through the growth of the table), names compared byte for byte, the null name as the
// empty one.
#include "framework/containers/nameset.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

namespace {

// Path-like names that share prefixes and differ only near the end.
std::string NameOf(int i) { return "folder" + std::to_string(i % 37) + "/file" + std::to_string(i); }

TEST(NameSet, AgreesWithAStandardMapThroughGrowth) {
  NAMESET set;
  std::unordered_map<std::string, uint64_t> model;
  for (int i = 0; i < 5000; i++) {
    const std::string name = NameOf((i * 7919) % 3000);  // every name comes more than once
    const uint64_t number = (uint64_t)i << 33 | (uint64_t)i;  // the first number stays
    ASSERT_EQ(set.Add(name.c_str(), number), model.emplace(name, number).second) << name;
    ASSERT_EQ(set.Count(), model.size());
  }
  for (int i = 0; i < 4000; i++) {
    const std::string name = NameOf(i);
    uint64_t number = 0;
    const auto found = model.find(name);
    ASSERT_EQ(set.Find(name.c_str(), &number), found != model.end()) << name;
    EXPECT_EQ(set.Contains(name.c_str()), found != model.end()) << name;
    if (found != model.end()) {
      EXPECT_EQ(number, found->second) << name;
    }
  }
}

TEST(NameSet, ComparesBytesAndTakesNullAsEmpty) {
  NAMESET set;
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_FALSE(set.Contains("a"));
  EXPECT_FALSE(set.Contains(nullptr));
  EXPECT_TRUE(set.Add("a/b"));
  EXPECT_TRUE(set.Add("A/b"));
  EXPECT_TRUE(set.Add("a/b/"));
  EXPECT_FALSE(set.Add(STRING("a/b")));
  EXPECT_FALSE(set.Contains("a"));
  EXPECT_TRUE(set.Add(nullptr));
  EXPECT_FALSE(set.Add(""));
  EXPECT_TRUE(set.Contains(STRING()));
  EXPECT_EQ(set.Count(), 4u);
}

}  // namespace
