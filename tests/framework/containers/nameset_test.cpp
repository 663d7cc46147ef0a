// Tests of NAMESET: the same answers as std::unordered_set over thousands of names (through
// the growth of the table), names compared byte for byte, the null name as the empty one.
#include "framework/containers/nameset.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

// Path-like names that share prefixes and differ only near the end.
std::string NameOf(int i) { return "folder" + std::to_string(i % 37) + "/file" + std::to_string(i); }

TEST(NameSet, AgreesWithAStandardSetThroughGrowth) {
  NAMESET set;
  std::unordered_set<std::string> model;
  for (int i = 0; i < 5000; i++) {
    const std::string name = NameOf((i * 7919) % 3000);  // every name comes more than once
    ASSERT_EQ(set.Add(name.c_str()), model.insert(name).second) << name;
    ASSERT_EQ(set.Count(), model.size());
  }
  for (int i = 0; i < 4000; i++) {
    const std::string name = NameOf(i);
    EXPECT_EQ(set.Contains(name.c_str()), model.count(name) > 0) << name;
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
