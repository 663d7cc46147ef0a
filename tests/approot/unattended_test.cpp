// Tests of reading the switches of an unattended run from the argument list: the levels, the
// values in both forms, values that the command line split at their blanks, and the diagnostic
// /LOG:number that is no record file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "approot/unattended.h"

namespace {

STRINGARRAY Arguments(const std::vector<std::string>& args) {
  STRINGARRAY list;
  list.Add(STRING("C:\\setup\\setup.exe"));
  for (const std::string& arg : args) list.Add(STRING(arg.c_str()));
  return list;
}

std::string Text(const STRING& value) { return value.Buffer ? value.CharPtr() : "<null>"; }

TEST(Unattended, SwitchesAndValues) {
  const struct {
    std::vector<std::string> args;
    int level;
    const char *dir, *group, *log;
    bool noicons, removeuserdata, help;
  } cases[] = {
      {{}, UNATTENDED_NO, "<null>", "<null>", "<null>", false, false, false},
      {{"/silent"}, UNATTENDED_SILENT, "<null>", "<null>", "<null>", false, false, false},
      {{"-VerySilent", "/SILENT"}, UNATTENDED_VERYSILENT, "<null>", "<null>", "<null>", false,
       false, false},
      {{"/SILENTLY", "/DIRECTORY=x", "SILENT"}, UNATTENDED_NO, "<null>", "<null>", "<null>",
       false, false, false},
      {{"/DIR=C:\\Acme", "/group:Acme Tools", "/NOICONS"}, UNATTENDED_NO, "C:\\Acme",
       "Acme Tools", "<null>", true, false, false},
      // What the command line makes of /DIR="C:\Program Files\Acme Notes" /LOG=C:\a.log
      {{"/DIR=\"C:\\Program", "Files\\Acme", "Notes\"", "/LOG=C:\\a.log"}, UNATTENDED_NO,
       "C:\\Program Files\\Acme Notes", "<null>", "C:\\a.log", false, false, false},
      {{"/DIR=\"C:\\unclosed", "rest"}, UNATTENDED_NO, "C:\\unclosed rest", "<null>", "<null>",
       false, false, false},
      {{"/DIR=\"C:\\Acme\""}, UNATTENDED_NO, "C:\\Acme", "<null>", "<null>", false, false, false},
      // /LOG:number is the diagnostic log level; /LOG:file and /LOG=number name the record.
      {{"/LOG:12"}, UNATTENDED_NO, "<null>", "<null>", "<null>", false, false, false},
      {{"/LOG:setup.log"}, UNATTENDED_NO, "<null>", "<null>", "setup.log", false, false, false},
      {{"/LOG=12"}, UNATTENDED_NO, "<null>", "<null>", "12", false, false, false},
      {{"/LOGIT:diag.log"}, UNATTENDED_NO, "<null>", "<null>", "<null>", false, false, false},
      {{"-remove", "Key", "/VERYSILENT", "/REMOVEUSERDATA"}, UNATTENDED_VERYSILENT, "<null>",
       "<null>", "<null>", false, true, false},
      {{"/?"}, UNATTENDED_NO, "<null>", "<null>", "<null>", false, false, true},
      {{"-help"}, UNATTENDED_NO, "<null>", "<null>", "<null>", false, false, true},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const UNATTENDED options = UNATTENDED::FromArguments(Arguments(c.args));
    EXPECT_EQ(options.Level, c.level);
    EXPECT_EQ(Text(options.Destination), c.dir);
    EXPECT_EQ(Text(options.Group), c.group);
    EXPECT_EQ(Text(options.LogFile), c.log);
    EXPECT_EQ(options.NoIcons, c.noicons);
    EXPECT_EQ(options.RemoveUserData, c.removeuserdata);
    EXPECT_EQ(options.Help, c.help);
  }
}

// The program's own path is never taken as a switch.
TEST(Unattended, ProgramPathIsNoSwitch) {
  STRINGARRAY list;
  list.Add(STRING("/SILENT"));
  EXPECT_EQ(UNATTENDED::FromArguments(list).Level, UNATTENDED_NO);
}

}  // namespace
