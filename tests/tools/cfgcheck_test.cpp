// Tests of CFGCHECK: settings texts, good and bad, with the exact report lines; the merge of
// language variants and continuation parts before entries are judged; reading a file in text
// mode.
#include "tools/cfgcheck/cfgcheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "setup/settingkeys.h"

namespace {

// The two languages that every check here runs with. The order shows in the results: messages list
// the suffixes as "(.eng, .ger)", and merged entry lists hold the English entries before the
// German ones. A suffix outside this list is no language to the checker, which is why the
// "WelcomeMsg.fre" line in the table below is expected to be reported; adding a language here
// changes those expected lines.
STRINGARRAY Suffixes() {
  STRINGARRAY suffixes;
  suffixes.Add(STRING(".eng"));
  suffixes.Add(STRING(".ger"));
  return suffixes;
}

// Copies the report into standard strings so that the gmock container matchers can compare it and
// print it when they differ. Callers pass the temporary that CFGCHECK returns; the copies outlive
// it.
std::vector<std::string> Lines(const STRINGARRAY& report) {
  std::vector<std::string> lines;
  for (int i = 0; i < report.NumItems(); i++) lines.push_back(report.Get(i)->CharPtr());
  return lines;
}

// One settings text with the report it must give.
struct CASE {
  const char* what;
  // A std::string rather than a literal, because some cases build their text from parts, such as a
  // name of 256 letters.
  std::string text;
  // The complete report in its order; an empty list means that the checker must find nothing.
  std::vector<std::string> report;
};

// Two escapes lie on top of each other here. "\\\\" in the source is a doubled backslash in the
// settings text, which the parser turns into one, so "..\\\\D" is reported as "..\D". A literal is
// split after "\xBF" because a hex escape takes every hex digit that follows, and the F of
// "FinishMsg" would become part of it. Each text must end in "\n", or the first required key
// appended to it would run on in its last line.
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
    {"a byte-order mark is skipped, as the installer skips it",
     "\xEF\xBB\xBF" "FinishMsg=Done\n", {}},
    {"a continuation of a key set only in one language counts",
     "FinishMsg.eng=Done\nFinishMsg_0=!\nFinishMsg_1.ger=?\n", {}},
    {"shortcut entries",
     "StartmenuOpts=;a.exe|B|C;*#|..\\\\D;d.exe|E:;e.exe|F?;f.exe|G;g.exe;;g.ico:one|"
     "H;h.exe;;:1|I;i.exe;;i.ico;x\n",
     {"line 1: \"StartmenuOpts\" entry 1 (\";a.exe\"): no name",
      "line 1: \"StartmenuOpts\" entry 2 (\"B\"): no target",
      "line 1: \"StartmenuOpts\" entry 3 (\"C;*#\"): no target",
      "line 1: \"StartmenuOpts\" entry 4 (\"..\\D;d.exe\"): the name is no file name inside the program "
      "group",
      "line 1: \"StartmenuOpts\" entry 5 (\"E:;e.exe\"): the name is no file name inside the program "
      "group",
      "line 1: \"StartmenuOpts\" entry 6 (\"F?;f.exe\"): the name is no file name inside the program "
      "group",
      "line 1: \"StartmenuOpts\" entry 7 (\"G;g.exe;;g.ico:one\"): the icon index \"one\" is no number",
      "line 1: \"StartmenuOpts\" entry 8 (\"H;h.exe;;:1\"): the icon field names no file (file:index)",
      "line 1: \"StartmenuOpts\" entry 9 (\"I;i.exe;;i.ico;x\"): more than four fields "
      "(name;target;arguments;icon)"}},
    {"entries are judged in the value each language reads",
     "StartmenuOpts=A;a.exe|B\nStartmenuOpts_0=;b.exe\nStartmenuOpts.ger=C|\n",
     {"line 3: \"StartmenuOpts\" entry 1 (\"C\"): no target [.ger]",
      "line 2: \"StartmenuOpts\" entry 2 (\";b.exe\"): no name [.ger]"}},
    {"file-type entries",
     "FileTypes=dvx;D=Doc;d.exe;d.ico|.a\\\\b;D=Doc;d.exe;d.ico|.dvx;D\\\\E=Doc;d.exe;d.ico|"
     ".dvx;=Doc;d.exe;d.ico|.dvx;D;d.exe;d.ico|.dvx;D=Doc;;d.ico|.dvx;D=Doc;d.exe|"
     ".dvx;D=Doc;d.exe;d.ico;{TextEdit}|.dvx;D=Doc;d.exe;d.ico;;x|;D=Doc;d.exe;d.ico\n",
     {"line 1: \"FileTypes\" entry 1 (\"dvx;D=Doc;d.exe;d.ico\"): the extension must begin with \".\" "
      "and hold no \"\\\"",
      "line 1: \"FileTypes\" entry 2 (\".a\\b;D=Doc;d.exe;d.ico\"): the extension must begin with \".\" "
      "and hold no \"\\\"",
      "line 1: \"FileTypes\" entry 3 (\".dvx;D\\E=Doc;d.exe;d.ico\"): the class name must hold no \"\\\"",
      "line 1: \"FileTypes\" entry 4 (\".dvx;=Doc;d.exe;d.ico\"): no class name (class=description)",
      "line 1: \"FileTypes\" entry 5 (\".dvx;D;d.exe;d.ico\"): no description (class=description)",
      "line 1: \"FileTypes\" entry 6 (\".dvx;D=Doc;;d.ico\"): no open command (\"{null}\" registers "
      "none)",
      "line 1: \"FileTypes\" entry 7 (\".dvx;D=Doc;d.exe\"): no icon",
      "line 1: \"FileTypes\" entry 8 (\".dvx;D=Doc;d.exe;d.ico;{TextEdit}\"): the options "
      "\"{TextEdit}\" have no effect; only \"{textedit}\" (exact case) is known",
      "line 1: \"FileTypes\" entry 9 (\".dvx;D=Doc;d.exe;d.ico;;x\"): more than five fields "
      "(extension;class=description;open;icon;options)",
      "line 1: \"FileTypes\" entry 10 (\";D=Doc;d.exe;d.ico\"): no extension"}},
    {"overwrite and protection entries",
     "AskOverwrite=;Replace?|*.ini|/etc/a.ini|C:a.ini|docs/../a.ini|a.ini;x;y\n"
     "ProtectedFiles=;kept|\\\\abs.ini|docs//a.ini| |*.ini\n",
     {"line 1: \"AskOverwrite\" entry 1 (\";Replace?\"): no member name",
      "line 1: \"AskOverwrite\" entry 2 (\"*.ini\"): patterns are not matched here; name the member "
      "exactly",
      "line 1: \"AskOverwrite\" entry 3 (\"/etc/a.ini\"): no archive member has this name (relative "
      "path, \"/\" between folders)",
      "line 1: \"AskOverwrite\" entry 4 (\"C:a.ini\"): no archive member has this name (relative path, "
      "\"/\" between folders)",
      "line 1: \"AskOverwrite\" entry 5 (\"docs/../a.ini\"): no archive member has this name (relative "
      "path, \"/\" between folders)",
      "line 1: \"AskOverwrite\" entry 6 (\"a.ini;x;y\"): more than two fields (member;question text)",
      "line 2: \"ProtectedFiles\" entry 1 (\";kept\"): no pattern",
      "line 2: \"ProtectedFiles\" entry 2 (\"\\abs.ini\"): no archive member matches (relative path, "
      "\"/\" between folders)",
      "line 2: \"ProtectedFiles\" entry 3 (\"docs//a.ini\"): no archive member matches (relative path, "
      "\"/\" between folders)"}},
    {"a file type whose command is missing",
     "FileTypes=.acn;Acme.Note=Acme note;acme.ico|.acm;Acme.M=M;acme.exe,1\n",
     {"line 1: \"FileTypes\" entry 1 (\".acn;Acme.Note=Acme note;acme.ico\"): no open command: "
      "the third field \"acme.ico\" is an icon; the fields are extension;class=description;open "
      "command;icon",
      "line 1: \"FileTypes\" entry 2 (\".acm;Acme.M=M;acme.exe,1\"): no open command: the third "
      "field \"acme.exe,1\" is an icon; the fields are extension;class=description;open "
      "command;icon"}},
    {"UTF-8 text", "StartmenuName=Acme N\xC3\xB6tes\nFinishMsg.ger=Fertig \xE2\x9C\x93\n",
     {"line 1: \"StartmenuName\": UTF-8 text; the installer reads Windows-1252 and would show "
      "every accented letter as two or three others (\"N\xC3\x83\xC2\xB6tes\" for \"N\xC3\xB6tes\"): "
      "save the file as Windows-1252",
      "line 2: \"FinishMsg.ger\": UTF-8 text; the installer reads Windows-1252 and would show "
      "every accented letter as two or three others (\"N\xC3\x83\xC2\xB6tes\" for \"N\xC3\xB6tes\"): "
      "save the file as Windows-1252"}},
    {"Windows-1252 text", "StartmenuName=Acme N\xF6tes \xC3\n", {}},
    {"UTF-8 with its mark", "\xEF\xBB\xBF" "StartmenuName=Acme N\xC3\xB6tes\nFinishMsg.ger=Fertig \xE2\x9C\x93\n",
     {"line 2: FinishMsg.ger: UTF-8 text with a character that Windows-1252 lacks; the installer "
      "refuses the file: replace the character"}},
    {"a trailing blank in InstallPath", "InstallPath=Acme Notes \nInstallPath.ger=Acme\n",
     {"line 1: \"InstallPath\": ends in a blank, which Windows drops from folder names, so "
      "copying fails midway; remove it [.eng]"}},
    {"the three scopes, in any case", "InstallScope=User\nInstallScope.ger= ask\n", {}},
    {"a scope that is none",
     "InstallScope=everyone\nInstallScope.ger=machine\n",
     {"line 1: \"InstallScope\": must be machine, user or ask [.eng]"}},
    {"a per-user product that needs administrator rights",
     "InstallScope=user\nNeedsAdministrator=1\n",
     {"line 1: \"InstallScope\": user, but \"NeedsAdministrator\" refuses a per-user "
      "installation, so the product could never be installed; choose machine or ask"}},
};

// The keys every product needs, appended to a case's text when it does not set them, so that
// each case shows only its own problems (and keeps its line numbers).
std::string WithRequiredKeys(const std::string& text) {
  // The added line break lets a key in the first line be found by the same search as the others: a
  // key counts only directly behind a "\n". For that reason a case that begins with a byte-order
  // mark must not set a required key in its first line, as the key would not be found and would be
  // appended again.
  std::string lower = "\n" + text;
  // Some cases hold bytes above 0x7F, which are negative where char is signed, and std::tolower is
  // undefined for those; hence the cast.
  for (char& c : lower) c = (char)std::tolower((unsigned char)c);
  // The lowered copy serves the search alone; the checker gets the text in its own spelling, since
  // the reports quote it.
  std::string full = text;
  // CopyToDest belongs to the list because IniKey is in it: a text that sets IniKey without naming
  // setup.exe in CopyToDest gets a report line of its own.
  for (const char* line : {"AppName=T", "AppVersion=1", "IniKey=T", "CopyToDest=setup.exe"}) {
    // The "=" stays part of the key: for "AppName=T" find gives 7 and the key is the first 8
    // characters, "AppName=". So "AppNam=A", "AppName =A" and "AppName.ger=" do not count as
    // setting it.
    std::string key = std::string(line).substr(0, std::string(line).find('=') + 1);
    for (char& c : key) c = (char)std::tolower((unsigned char)c);
    // Keys go at the end, so the lines of the case keep their numbers. The search ignores case
    // because the checker does: one case sets "appname=B" in its ninth line, and a further
    // "AppName=T" would add a report of a key set twice.
    if (lower.find("\n" + key) == std::string::npos) full += std::string(line) + "\n";
  }
  return full;
}

TEST(CfgCheck, ReportsEveryProblemKeyByKey) {
  for (const CASE& c : kCases) {
    // All cases share one assertion, so a failure has to name the case it belongs to.
    SCOPED_TRACE(c.what);
    // The match covers number, order and wording, so a surplus line fails as well as a missing
    // one. The string from WithRequiredKeys lives until the end of the whole expression, which
    // keeps its c_str() valid during the check.
    EXPECT_THAT(Lines(CFGCHECK::Check(STRING(WithRequiredKeys(c.text).c_str()), Suffixes())),
                testing::ElementsAreArray(c.report));
  }
}

// The keys a product cannot do without, and the installed setup.exe its uninstall entry starts.
const CASE kWholeFileCases[] = {
    {"nothing set", "FinishMsg=x\n",
     {"\"AppName\" is required (the product's name in the wizard, its shortcuts and the list of "
      "installed programs)",
      "\"AppVersion\" is required (the version the welcome page compares with the installed one)",
      "\"IniKey\" is required (the name of the uninstall entry; without it the product cannot be "
      "removed)"}},
    {"empty in one language, blank only in another",
     "AppVersion=1\nAppName=Acme\nAppName.ger=\nIniKey=K\nIniKey.eng= \nCopyToDest=setup.exe\n",
     {"line 2: \"AppName\" is required (the product's name in the wizard, its shortcuts and the "
      "list of installed programs) [.ger]",
      "line 4: \"IniKey\" is required (the name of the uninstall entry; without it the product "
      "cannot be removed) [.eng]"}},
    {"an uninstall entry without setup.exe in CopyToDest",
     "AppName=A\nAppVersion=1\nIniKey=K\nCopyToDest=setupenglish.dll|bin/setup.exe\n",
     {"line 4: \"CopyToDest\" does not name setup.exe: the uninstall entry would start the removal "
      "with a setup.exe that is not installed; add setup.exe and the language libraries "
      "(setupenglish.dll, setupgerman.dll, setupfrench.dll, setuphungarian.dll)"}},
    {"setup.exe named in one language's list, in other case",
     "AppName=A\nAppVersion=1\nIniKey=K\nCopyToDest.ger= Setup.EXE \n", {}},
    {"an IniKey too long for a registry key",
     "AppName=A\nAppVersion=1\nIniKey=" + std::string(256, 'K') + "\nCopyToDest=setup.exe\n",
     {"line 3: \"IniKey\": longer than 255 characters, the longest name of a registry key, so the "
      "uninstall entry cannot be written; shorten it"}},
    {"the longest IniKey, after a byte-order mark",
     "\xEF\xBB\xBF" "AppName=A\nAppVersion=1\nIniKey=" + std::string(255, 'K') +
         "\nCopyToDest=setup.exe\n",
     {}},
};

TEST(CfgCheck, RequiredKeysAndTheInstalledUninstaller) {
  for (const CASE& c : kWholeFileCases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Lines(CFGCHECK::Check(STRING(c.text.c_str()), Suffixes())),
                testing::ElementsAreArray(c.report));
  }
}

// Covers the way from a file on disk through Read to Check, where the other tests pass their texts
// in memory.
TEST(CfgCheck, ReadsTheFileInTextMode) {
  const char* path = "cfgcheck_crlf.cfg";
  // Binary mode puts the bytes on disk exactly as written below; text mode on Windows would turn
  // each "\r\n" into "\r\r\n".
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  // "\r\n" line ends are plain line ends; the data ends at 0x1A.
  std::fputs("AppName=A\r\n\r\nStartmenuOpts=A;a.exe\r\n\x1a" "Bad line\r\n", f);
  // Closing flushes the buffered bytes, so it must come before Read opens the file.
  std::fclose(f);
  STRING text;
  ASSERT_TRUE(CFGCHECK::Read(path, text));
  // The blank line has to survive, because reports count lines; the 0x1A and what follows it must
  // be gone.
  EXPECT_STREQ(text.CharPtr(), "AppName=A\n\nStartmenuOpts=A;a.exe\n");
  // "Bad line" has no "=" and would be reported if it had been read, so an empty report confirms
  // the cut at 0x1A.
  EXPECT_THAT(Lines(CFGCHECK::Check(STRING(WithRequiredKeys(text.CharPtr()).c_str()), Suffixes())),
              testing::IsEmpty());
  std::remove(path);
  EXPECT_FALSE(CFGCHECK::Read("no-such-setup.cfg", text));
}

// The advertisement file has keys of its own; entry lists are no concern of it.
TEST(CfgCheck, AdvertisementKeys) {
  // The required keys are not added here: AppName is unknown in this kind of file, and none of
  // them is demanded. "StartmenuOpts=B" would lack a target in a settings file, but here the
  // unknown key is the whole report.
  const STRING text("Url=https://x.test\nTeaser1.ger=Neu\nDescription_0=more\nAppName=A\n"
                    "StartmenuOpts=B\n");
  // The third argument selects the list of keys to judge by. "Teaser1.ger" passes because language
  // suffixes work as in the settings file.
  EXPECT_THAT(Lines(CFGCHECK::Check(text, Suffixes(), CFGFILE_ADVERTISEMENT)),
              testing::ElementsAre(
                  "line 3: \"Description_0\": continues \"Description\", which the file does "
                  "not set; the installer ignores it",
                  "line 4: \"AppName\": unknown key", "line 5: \"StartmenuOpts\": unknown key"));
}

// The entries tools/package takes from a key: every language's, merged, each once.
TEST(CfgCheck, EntriesOfAKeyInEveryLanguage) {
  // The unsuffixed "_0" part continues both languages. English reads " a b.txt |;x||
  // -dash.txt|extra.txt" and German "liesmich.txt|extra.txt|extra.txt". Blanks around an entry go,
  // the empty entry between "||" is dropped, and ";x" stays whole because fields are not split.
  // From the German list only "liesmich.txt" is new. The "|" that begins the "_0" part is needed,
  // or its text would join "-dash.txt".
  const STRING text(
      "CopyToDest= a b.txt |;x|| -dash.txt\nCopyToDest_0=|extra.txt\n"
      "CopyToDest.ger=liesmich.txt|extra.txt\n");
  EXPECT_THAT(Lines(CFGCHECK::Entries(text, "CopyToDest", Suffixes())),
              testing::ElementsAre("a b.txt", ";x", "-dash.txt", "extra.txt", "liesmich.txt"));
  // A key that the text does not set gives an empty list.
  EXPECT_THAT(Lines(CFGCHECK::Entries(text, "DeleteAfterExtract", Suffixes())),
              testing::IsEmpty());
}

// The value the package manager's manifest takes: the English text with its continuation
// parts; a key the file does not set is told from one set empty.
TEST(CfgCheck, ValueOfAKeyInOneLanguage) {
  // "Publisher_1" counts although there is no "Publisher_0", and the blank after its "=" is part
  // of the value, which gives "Acme Ltd". It has no suffix, so it also continues the German text.
  const STRING text("Publisher=Acme\nPublisher_1= Ltd\nPublisher.ger=Acme GmbH\nHelpLink=\n");
  STRING value;
  EXPECT_EQ(CFGCHECK::Value(text, "Publisher", STRING(".eng"), value), 1);
  EXPECT_STREQ(value.CharPtr(), "Acme Ltd");
  EXPECT_EQ(CFGCHECK::Value(text, "Publisher", STRING(".ger"), value), 1);
  EXPECT_STREQ(value.CharPtr(), "Acme GmbH Ltd");
  // An empty value still returns 1 and replaces the text left in value by the call before.
  EXPECT_EQ(CFGCHECK::Value(text, "HelpLink", STRING(".eng"), value), 1);
  EXPECT_STREQ(value.CharPtr(), "");
  // The 0 is what tells an unset key from "HelpLink=", as both leave an empty text.
  EXPECT_EQ(CFGCHECK::Value(text, "URLInfoAbout", STRING(".eng"), value), 0);
  EXPECT_STREQ(value.CharPtr(), "");
}

}  // namespace

// docs/setup-cfg.md holds the key tables as the checker generates them from the installer's
// list of keys; tools/gendocs rewrites them.
TEST(CfgCheck, ReferenceTablesMatchTheInstallersKeys) {
  // NUVEX_SOURCE_DIR must be a string literal, since it is joined to the path when compiling. The
  // file is read as bytes, so it needs plain "\n" line ends: the markers below end in "\n"
  // directly after "-->".
  std::FILE* f = std::fopen(NUVEX_SOURCE_DIR "/docs/setup-cfg.md", "rb");
  ASSERT_NE(f, nullptr) << "docs/setup-cfg.md is missing";
  std::string doc;
  char buffer[4096];
  // The loop ends when fread returns 0. The buffer has no terminating zero, so exactly n bytes are
  // appended.
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) doc.append(buffer, n);
  std::fclose(f);
  // Each marker takes in its line end, so the table starts on the next line. The first marker
  // cannot match the second one's line, because "-->" follows "--reference" directly.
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
    // Searching from the table's own start finds the end mark that belongs to it, not that of a
    // table further up.
    const size_t end = doc.find(CFGCHECK::ReferenceEnd, from);
    ASSERT_NE(end, std::string::npos) << table.marker;
    // The comparison is exact to the byte, including the last line break before the end mark. It
    // does not stop the loop, so one run shows both tables when both are out of date.
    EXPECT_EQ(doc.substr(from, end - from), CFGCHECK::Reference(table.kind).CharPtr())
        << "docs/setup-cfg.md is out of date: run tools/gendocs";
  }
  // Every key the installer reads has its row.
  for (const SETTINGKEY& key : SETUPKEY::All)
    EXPECT_NE(doc.find(std::string("| `") + key.Name + "` |"), std::string::npos) << key.Name;
}

// Looks up the files that shortcuts, file types, firewall entries, icons and start commands name.
// Letter case and the kind of slash do not matter: "help\notes.chm" is found as "Help/Notes.chm".
TEST(CfgCheck, FilesTheInstallationNamesAreInTheProduct) {
  STRINGARRAY files;
  for (const char* name : {"acmenotes.exe", "Help/Notes.chm", "icons/note.ico", "help"})
    files.Add(STRING(name));
  // Names are reduced before the lookup: a leading "*" or "#", an icon index (":1" or ",1"),
  // quotes and arguments fall away, so "#tips.txt" is looked up as "tips.txt" and the quoted
  // "bin\acme x.exe" keeps its blank. A web address, a path starting with %PATH%, an absolute path
  // and "{null}" are not looked up. setup.exe is missing from files but counts as present because
  // CopyToDest names it.
  const char* text =
      "StartmenuOpts=Acme;*acmenotes.exe;;icons\\\\note.ico:1|Help;help\\\\notes.chm|"
      "Guide;help\\\\guide.chm|Tips;#tips.txt;;tips.ico|Web;https://acme.test|Pad;%PATH%\\\\notepad.exe|"
      "Sys;C:\\\\Windows\\\\a.exe|Remove;setup.exe;-remove K;setup.exe:1\n"
      "FileTypes=.acn;A.N=Note;acmenotes.exe \"%1\";acmenotes.exe,1|"
      ".acx;A.X=X;\"bin\\\\acme x.exe\" \"%1\";x.ico|.acy;A.Y=Y;{null};icons/note.ico\n"
      "AddToFirewall=acmenotes.exe|server.exe\nUninstallIcon=acme.ico\n"
      "RunAfterInstall=\"acmenotes.exe\" /first\nRunAfterInstall.ger=notes.exe /erst\n"
      "CopyToDest=setup.exe\n";
  EXPECT_THAT(
      Lines(CFGCHECK::CheckTargets(STRING(text), Suffixes(), files)),
      testing::ElementsAre(
          "line 1: \"StartmenuOpts\" entry \"Guide;help\\guide.chm\": the target "
          "\"help\\guide.chm\" is not in the product (files/ or CopyToDest)",
          "line 1: \"StartmenuOpts\" entry \"Tips;#tips.txt;;tips.ico\": the target \"tips.txt\" "
          "is not in the product (files/ or CopyToDest)",
          "line 1: \"StartmenuOpts\" entry \"Tips;#tips.txt;;tips.ico\": the icon \"tips.ico\" is "
          "not in the product (files/ or CopyToDest)",
          "line 2: \"FileTypes\" entry \".acx;A.X=X;\"bin\\acme x.exe\" \"%1\";x.ico\": the "
          "program \"bin\\acme x.exe\" is not in the product (files/ or CopyToDest)",
          "line 2: \"FileTypes\" entry \".acx;A.X=X;\"bin\\acme x.exe\" \"%1\";x.ico\": the "
          "icon \"x.ico\" is not in the product (files/ or CopyToDest)",
          "line 3: \"AddToFirewall\": the program \"server.exe\" is not in the product (files/ "
          "or CopyToDest)",
          "line 4: \"UninstallIcon\": the icon \"acme.ico\" is not in the product (files/ or "
          "CopyToDest)",
          "line 6: \"RunAfterInstall\" entry \"notes.exe /erst\": the program \"notes.exe\" is "
          "not in the product (files/ or CopyToDest)"));
}
