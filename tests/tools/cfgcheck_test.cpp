// Tests of CFGCHECK: settings texts, good and bad, with the exact report lines; the merge of
// language variants and continuation parts before entries are judged; reading a file in text
// mode.
#include "tools/cfgcheck/cfgcheck.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "setup/settingkeys.h"

namespace {

STRINGARRAY Suffixes() {
  STRINGARRAY suffixes;
  suffixes.Add(STRING(".eng"));
  suffixes.Add(STRING(".ger"));
  return suffixes;
}

std::vector<std::string> Lines(const STRINGARRAY& report) {
  std::vector<std::string> lines;
  for (int i = 0; i < report.NumItems(); i++) lines.push_back(report.Get(i)->CharPtr());
  return lines;
}

struct CASE {
  const char* what;
  const char* text;
  std::vector<std::string> report;
};

const CASE kCases[] = {
    {"sound file",
     "// NuVex Demo\n#Key=Setup\n# comment\n\nAppName=NuVex Demo\nappversion=1.00\n"
     "WelcomeMsg.ger=Willkommen\nWelcomeMsg_0= more\nInstallPath=*C:\\\\Data\n"
     "StartmenuOpts=Demo\\\\Read me;readme.txt;;demo.exe:1| Demo;*demo.exe;-x |Web;https://x.test\n"
     "FileTypes=.dvx;DemoDoc=Demo document;demo.exe %1;demo.exe,0;{textedit}|"
     ".dvy;DemoY=Y;{null};y.ico\n"
     "AskOverwrite=docs/demo.ini;Replace the settings?|docs\\\\other.ini\n"
     "ProtectedFiles=*.ini;kept|data/user?.dat\n",
     {}},
    {"lines the parser rejects",
     "AppName=A\nAppName\nInstallPath=C:\\Data\n",
     {"line 2: no \"=\", so the line sets nothing: AppName",
      "line 3: \"InstallPath\": a backslash before another letter is dropped; write a backslash "
      "as \"\\\\\" or use \"/\""}},
    {"keys the installer never reads",
     "AppName =A\nAppNam=A\n=x\nWelcomeMsg.fre=Bienvenue\nFinishMsg_0=x\nWelcomeMsg=a\n"
     "WelcomeMsg_24=x\nWelcomeMsg_01=x\nappname=B\nAPPNAME=C\n",
     {"line 1: \"AppName \": unknown key (blanks around \"=\" belong to the key)",
      "line 2: \"AppNam\": unknown key", "line 3: \"\": unknown key",
      "line 4: \"WelcomeMsg.fre\": no language's suffix (.eng, .ger) ends the key; the installer "
      "drops it",
      "line 5: \"FinishMsg_0\": continues \"FinishMsg\", which the file does not set; the "
      "installer ignores it",
      "line 7: \"WelcomeMsg_24\": unknown key", "line 8: \"WelcomeMsg_01\": unknown key",
      "line 10: \"APPNAME\": set already in line 9; the installer reads that one"}},
    {"a byte-order mark belongs to the first key",
     "\xEF\xBB\xBF" "AppName=A\n",
     {"line 1: \"\xEF\xBB\xBF" "AppName\": unknown key (the file begins with a UTF-8 "
      "byte-order mark; save it without)"}},
    {"a continuation of a key set only in one language counts",
     "FinishMsg.eng=Done\nFinishMsg_0=!\nFinishMsg_1.ger=?\n", {}},
    {"shortcut entries",
     "StartmenuOpts=;a.exe|B|C;*#|..\\\\D;d.exe|E:;e.exe|F?;f.exe|G;g.exe;;g.ico:one|"
     "H;h.exe;;:1|I;i.exe;;i.ico;x\n",
     {"\"StartmenuOpts\" entry 1 (\";a.exe\"): no name",
      "\"StartmenuOpts\" entry 2 (\"B\"): no target",
      "\"StartmenuOpts\" entry 3 (\"C;*#\"): no target",
      "\"StartmenuOpts\" entry 4 (\"..\\D;d.exe\"): the name is no file name inside the program "
      "group",
      "\"StartmenuOpts\" entry 5 (\"E:;e.exe\"): the name is no file name inside the program "
      "group",
      "\"StartmenuOpts\" entry 6 (\"F?;f.exe\"): the name is no file name inside the program "
      "group",
      "\"StartmenuOpts\" entry 7 (\"G;g.exe;;g.ico:one\"): the icon index \"one\" is no number",
      "\"StartmenuOpts\" entry 8 (\"H;h.exe;;:1\"): the icon field names no file (file:index)",
      "\"StartmenuOpts\" entry 9 (\"I;i.exe;;i.ico;x\"): more than four fields "
      "(name;target;arguments;icon)"}},
    {"entries are judged in the value each language reads",
     "StartmenuOpts=A;a.exe|B\nStartmenuOpts_0=;b.exe\nStartmenuOpts.ger=C|\n",
     {"\"StartmenuOpts\" entry 1 (\"C\"): no target [.ger]",
      "\"StartmenuOpts\" entry 2 (\";b.exe\"): no name [.ger]"}},
    {"file-type entries",
     "FileTypes=dvx;D=Doc;d.exe;d.ico|.a\\\\b;D=Doc;d.exe;d.ico|.dvx;D\\\\E=Doc;d.exe;d.ico|"
     ".dvx;=Doc;d.exe;d.ico|.dvx;D;d.exe;d.ico|.dvx;D=Doc;;d.ico|.dvx;D=Doc;d.exe|"
     ".dvx;D=Doc;d.exe;d.ico;{TextEdit}|.dvx;D=Doc;d.exe;d.ico;;x|;D=Doc;d.exe;d.ico\n",
     {"\"FileTypes\" entry 1 (\"dvx;D=Doc;d.exe;d.ico\"): the extension must begin with \".\" "
      "and hold no \"\\\"",
      "\"FileTypes\" entry 2 (\".a\\b;D=Doc;d.exe;d.ico\"): the extension must begin with \".\" "
      "and hold no \"\\\"",
      "\"FileTypes\" entry 3 (\".dvx;D\\E=Doc;d.exe;d.ico\"): the class name must hold no \"\\\"",
      "\"FileTypes\" entry 4 (\".dvx;=Doc;d.exe;d.ico\"): no class name (class=description)",
      "\"FileTypes\" entry 5 (\".dvx;D;d.exe;d.ico\"): no description (class=description)",
      "\"FileTypes\" entry 6 (\".dvx;D=Doc;;d.ico\"): no open command (\"{null}\" registers "
      "none)",
      "\"FileTypes\" entry 7 (\".dvx;D=Doc;d.exe\"): no icon",
      "\"FileTypes\" entry 8 (\".dvx;D=Doc;d.exe;d.ico;{TextEdit}\"): the options "
      "\"{TextEdit}\" have no effect; only \"{textedit}\" (exact case) is known",
      "\"FileTypes\" entry 9 (\".dvx;D=Doc;d.exe;d.ico;;x\"): more than five fields "
      "(extension;class=description;open;icon;options)",
      "\"FileTypes\" entry 10 (\";D=Doc;d.exe;d.ico\"): no extension"}},
    {"overwrite and protection entries",
     "AskOverwrite=;Replace?|*.ini|/etc/a.ini|C:a.ini|docs/../a.ini|a.ini;x;y\n"
     "ProtectedFiles=;kept|\\\\abs.ini|docs//a.ini| |*.ini\n",
     {"\"AskOverwrite\" entry 1 (\";Replace?\"): no member name",
      "\"AskOverwrite\" entry 2 (\"*.ini\"): patterns are not matched here; name the member "
      "exactly",
      "\"AskOverwrite\" entry 3 (\"/etc/a.ini\"): no archive member has this name (relative "
      "path, \"/\" between folders)",
      "\"AskOverwrite\" entry 4 (\"C:a.ini\"): no archive member has this name (relative path, "
      "\"/\" between folders)",
      "\"AskOverwrite\" entry 5 (\"docs/../a.ini\"): no archive member has this name (relative "
      "path, \"/\" between folders)",
      "\"AskOverwrite\" entry 6 (\"a.ini;x;y\"): more than two fields (member;question text)",
      "\"ProtectedFiles\" entry 1 (\";kept\"): no pattern",
      "\"ProtectedFiles\" entry 2 (\"\\abs.ini\"): no archive member matches (relative path, "
      "\"/\" between folders)",
      "\"ProtectedFiles\" entry 3 (\"docs//a.ini\"): no archive member matches (relative path, "
      "\"/\" between folders)"}},
};

TEST(CfgCheck, ReportsEveryProblemKeyByKey) {
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Lines(CFGCHECK::Check(STRING(c.text), Suffixes())),
                testing::ElementsAreArray(c.report));
  }
}

TEST(CfgCheck, ReadsTheFileInTextMode) {
  const char* path = "cfgcheck_crlf.cfg";
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  // "\r\n" line ends are plain line ends; the data ends at 0x1A.
  std::fputs("AppName=A\r\n\r\nStartmenuOpts=A;a.exe\r\n\x1a" "Bad line\r\n", f);
  std::fclose(f);
  STRING text;
  ASSERT_TRUE(CFGCHECK::Read(path, text));
  EXPECT_STREQ(text.CharPtr(), "AppName=A\n\nStartmenuOpts=A;a.exe\n");
  EXPECT_THAT(Lines(CFGCHECK::Check(text, Suffixes())), testing::IsEmpty());
  std::remove(path);
  EXPECT_FALSE(CFGCHECK::Read("no-such-setup.cfg", text));
}

// The advertisement file has keys of its own; entry lists are no concern of it.
TEST(CfgCheck, AdvertisementKeys) {
  const STRING text("Url=https://x.test\nTeaser1.ger=Neu\nDescription_0=more\nAppName=A\n"
                    "StartmenuOpts=B\n");
  EXPECT_THAT(Lines(CFGCHECK::Check(text, Suffixes(), CFGFILE_ADVERTISEMENT)),
              testing::ElementsAre(
                  "line 3: \"Description_0\": continues \"Description\", which the file does "
                  "not set; the installer ignores it",
                  "line 4: \"AppName\": unknown key", "line 5: \"StartmenuOpts\": unknown key"));
}

// The entries tools/package takes from a key: every language's, merged, each once.
TEST(CfgCheck, EntriesOfAKeyInEveryLanguage) {
  const STRING text(
      "CopyToDest= a b.txt |;x|| -dash.txt\nCopyToDest_0=|extra.txt\n"
      "CopyToDest.ger=liesmich.txt|extra.txt\n");
  EXPECT_THAT(Lines(CFGCHECK::Entries(text, "CopyToDest", Suffixes())),
              testing::ElementsAre("a b.txt", ";x", "-dash.txt", "extra.txt", "liesmich.txt"));
  EXPECT_THAT(Lines(CFGCHECK::Entries(text, "DeleteAfterExtract", Suffixes())),
              testing::IsEmpty());
}

}  // namespace

// docs/setup-cfg.md holds the key tables as the checker generates them from the installer's
// list of keys; tools/gendocs rewrites them.
TEST(CfgCheck, ReferenceTablesMatchTheInstallersKeys) {
  std::FILE* f = std::fopen(NUVEX_SOURCE_DIR "/docs/setup-cfg.md", "rb");
  ASSERT_NE(f, nullptr) << "docs/setup-cfg.md is missing";
  std::string doc;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) doc.append(buffer, n);
  std::fclose(f);
  const struct {
    const char* marker;
    CFGFILE kind;
  } tables[] = {{"<!-- generated: cfgcheck --reference -->\n", CFGFILE_SETTINGS},
                {"<!-- generated: cfgcheck --reference --advertisement -->\n",
                 CFGFILE_ADVERTISEMENT}};
  for (const auto& table : tables) {
    const size_t begin = doc.find(table.marker);
    ASSERT_NE(begin, std::string::npos) << table.marker;
    const size_t from = begin + std::strlen(table.marker);
    const size_t end = doc.find(CFGCHECK::ReferenceEnd, from);
    ASSERT_NE(end, std::string::npos) << table.marker;
    EXPECT_EQ(doc.substr(from, end - from), CFGCHECK::Reference(table.kind).CharPtr())
        << "docs/setup-cfg.md is out of date: run tools/gendocs";
  }
  // Every key the installer reads has its row.
  for (const SETTINGKEY& key : SETUPKEY::All)
    EXPECT_NE(doc.find(std::string("| `") + key.Name + "` |"), std::string::npos) << key.Name;
}
