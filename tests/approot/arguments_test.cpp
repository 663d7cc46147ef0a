// Tests of the command-line splitter and the three argument queries over gArgs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "approot/arguments.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  char* slots[NUVEX_ARGSLOTS];
  int count = SplitCommandLine(buffer.data(), slots);
  return std::vector<std::string>(slots, slots + count);
}

struct SPLITCASE {
  const char* Line;
  std::vector<std::string> Expected;
};

TEST(SplitCommandLine, Table) {
  const SPLITCASE cases[] = {
      {"\"C:\\Program Files\\setup.exe\"", {"C:\\Program Files\\setup.exe"}},
      {"setup.exe   a    b   ", {"setup.exe", "a", "b"}},
      {"   lead", {"lead"}},
      {"setup.exe \"two words\" word", {"setup.exe", "two words", "word"}},
      {"a\tb c", {"a\tb", "c"}},
      {"a \"unclosed text", {"a", "unclosed text"}},
      {"\"x\"y z", {"x", "y", "z"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a \"b c\" \"d", {"a", "b c", "d"}},
      {"", {}},
      {"     ", {}},
  };
  for (const SPLITCASE& c : cases) EXPECT_EQ(Split(c.Line), c.Expected) << "line: " << c.Line;
}

std::string Words(int from, int to, int quoted = -1) {
  std::string line;
  for (int i = from; i < to; ++i) {
    if (!line.empty()) line += ' ';
    line += i == quoted ? "\"q " + std::to_string(i) + "\"" : "a" + std::to_string(i);
  }
  return line;
}

TEST(SplitCommandLine, AfterTheLimitTheRestIsOneArgument) {
  std::vector<std::string> args = Split(Words(0, 300));
  ASSERT_EQ(args.size(), 255u);
  EXPECT_EQ(args[0], "a0");
  EXPECT_EQ(args[253], "a253");
  EXPECT_EQ(args[254], Words(254, 300));

  // Past the limit a quote stays part of the text.
  args = Split(Words(0, 300, 254));
  ASSERT_EQ(args.size(), 255u);
  EXPECT_EQ(args[254], Words(254, 300, 254));
  EXPECT_EQ(args[254].substr(0, 7), "\"q 254\"");

  // Exactly 255 arguments fit, each on its own.
  args = Split(Words(0, 255));
  ASSERT_EQ(args.size(), 255u);
  EXPECT_EQ(args[254], "a254");
}

// Replaces gArgs for one test and puts the previous list back afterwards.
class ArgumentQueries : public ::testing::Test {
 protected:
  void SetUp() override { Saved = gArgs; }
  void TearDown() override { gArgs = Saved; }
  void Use(const std::vector<std::string>& args) {
    gArgs.Clear();
    for (const std::string& a : args) gArgs.Add(STRING(a.c_str()));
  }
  STRINGARRAY Saved;
};

// "<null>" stands for a null STRING.
std::string Text(const STRING& s) { return s.Buffer ? std::string(s.Buffer) : "<null>"; }

struct QUERYCASE {
  std::vector<std::string> Args;
  const char* Name;
  int Index;
  int TestArgResult;       // TestArg(name)
  int TestArgValueResult;  // TestArgValue(name, index)
  const char* Value;       // GetArgValue(name, index)
};

TEST_F(ArgumentQueries, MatchingRules) {
  const QUERYCASE cases[] = {
      // "/name:value": a value, not a plain switch.
      {{"prog", "/REMOVE:Product"}, "REMOVE", 0, 0, 1, "Product"},
      {{"prog", "/REMOVE:Product"}, "remove", 1, 0, 0, "<null>"},
      // "-name value": both a switch and a value (the next element).
      {{"prog", "-REMOVE", "Product"}, "REMOVE", 0, 1, 1, "Product"},
      {{"prog", "-remove"}, "REMOVE", 0, 1, 1, ""},
      // "/name" alone: a switch without a value.
      {{"prog", "/REMOVE"}, "REMOVE", 0, 1, 0, ""},
      {{"prog", "/REMOVE:"}, "REMOVE", 0, 0, 1, ""},
      {{"prog", "/STARTUPDELAY::3"}, "STARTUPDELAY", 0, 0, 1, ":3"},
      // GetArgValue counts elements that only begin with the name.
      {{"prog", "/LANGUAGE", "/lang:ger", "-LANG", "fr"}, "LANG", 0, 1, 1, "UAGE"},
      {{"prog", "/LANGUAGE", "/lang:ger", "-LANG", "fr"}, "LANG", 1, 1, 1, "ger"},
      {{"prog", "/LANGUAGE", "/lang:ger", "-LANG", "fr"}, "LANG", 2, 1, 0, "fr"},
      {{"prog", "/LANGUAGE", "/lang:ger", "-LANG", "fr"}, "LANG", 3, 1, 0, "<null>"},
      {{"prog", "-LANGFILE", "x"}, "LANG", 0, 0, 0, "x"},
      // Only elements beginning with "/" or "-" take part.
      {{"REMOVE", "x/REMOVE:a", "REMOVE:b"}, "REMOVE", 0, 0, 0, "<null>"},
      {{"prog", ""}, "REMOVE", 0, 0, 0, "<null>"},
      // A negative index matches nothing.
      {{"prog", "/REMOVE:Product"}, "REMOVE", -1, 0, 0, "<null>"},
  };
  for (const QUERYCASE& c : cases) {
    Use(c.Args);
    std::string where = std::string(c.Name) + " " + std::to_string(c.Index) + " in " + c.Args[1];
    EXPECT_EQ(TestArg(c.Name), c.TestArgResult) << where;
    EXPECT_EQ(TestArgValue(c.Name, c.Index), c.TestArgValueResult) << where;
    EXPECT_EQ(Text(GetArgValue(c.Name, c.Index)), c.Value) << where;
  }
}

TEST_F(ArgumentQueries, EachQueryLogsItsResult) {
  Use({"prog", "/LANG:GER"});
  std::remove("queries.log");
  ASSERT_EQ(LogitSetup("/LOGIT:queries.log"), 1);
  TestArg("LANG");
  TestArgValue("LANG", 0);
  GetArgValue("LANG", 0);
  GetArgValue("MISSING", 0);
  LogitSetup("/LOGITCLOSE");

  std::ifstream in("queries.log", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  std::string log = content.str();
  for (const char* line :
       {"TestArg(\"LANG\") returned 0\r\n", "TestArgValue(\"LANG\", 0) returned 1\r\n",
        "GetArgValue(\"LANG\", 0) returned GER\r\n", "GetArgValue(\"MISSING\", 0) returned <NULL>\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " not in:\n" << log;
}

}  // namespace
