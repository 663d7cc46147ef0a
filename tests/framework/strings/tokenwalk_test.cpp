// Tests of TOKENWALK: the fields of a text in one pass, the same fields in the same order as
// STRING::Token gives them one by one.
#include "framework/strings/tokenwalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

using FIELDS = std::vector<std::string>;

FIELDS Walked(const STRING& text, const char* separators, std::vector<int>* indexes = nullptr) {
  FIELDS fields;
  TOKENWALK walk(text, separators);
  STRING field;
  while (walk.Next(field)) {
    EXPECT_NE(field.Buffer, nullptr);
    fields.push_back(std::string(field.Buffer, field.Length()));
    if (indexes) indexes->push_back(walk.Index());
  }
  // After the last field the walk stays ended and leaves the field alone.
  STRING untouched("x");
  EXPECT_FALSE(walk.Next(untouched));
  EXPECT_STREQ(untouched.CharPtr(), "x");
  return fields;
}

FIELDS ByToken(const STRING& text, const char* separators) {
  FIELDS fields;
  for (int i = 0;; i++) {
    STRING field = text.Token(i, separators);
    if (!field.Buffer) break;
    fields.push_back(std::string(field.Buffer, field.Length()));
  }
  return fields;
}

TEST(TokenWalk, GivesTheFieldsTokenGives) {
  const struct {
    const char* Text;
    const char* Separators;
    FIELDS Expected;
  } cases[] = {
      {"one|two||four", "|", {"one", "two", "", "four"}},
      {"a|", "|", {"a", ""}},
      {"|a", "|", {"", "a"}},
      {"|", "|", {"", ""}},
      {"", "|", {""}},
      {nullptr, "|", {}},
      {"abc", "|", {"abc"}},
      {"a;b,c", ";,", {"a", "b", "c"}},
      {"C:\\Program Files\\Demo\\", "\\", {"C:", "Program Files", "Demo", ""}},
      {" x | y ", "|", {" x ", " y "}},  // fields are not trimmed
      {"a|b", "", {"a|b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text ? c.Text : "<null>");
    const STRING text(c.Text);
    std::vector<int> indexes;
    EXPECT_EQ(Walked(text, c.Separators, &indexes), c.Expected);
    EXPECT_EQ(Walked(text, c.Separators), ByToken(text, c.Separators));
    for (size_t i = 0; i < indexes.size(); i++) EXPECT_EQ(indexes[i], (int)i);
  }
}

// The walk works on its own copy: changing the text meanwhile changes nothing.
TEST(TokenWalk, WalksItsOwnCopy) {
  STRING text("a|b|c");
  TOKENWALK walk(text, "|");
  STRING field;
  ASSERT_TRUE(walk.Next(field));
  text = "x";
  FIELDS rest;
  while (walk.Next(field)) rest.push_back(field.CharPtr());
  EXPECT_EQ(rest, (FIELDS{"b", "c"}));
}

TEST(TokenWalk, LongListInOrder) {
  std::string list;
  FIELDS expected;
  for (int i = 0; i < 5000; i++) {
    expected.push_back("item" + std::to_string(i));
    list += (i ? "|" : "") + expected.back();
  }
  EXPECT_EQ(Walked(STRING(list.c_str()), "|"), expected);
}

}  // namespace
