// Tests of AppRootMain as a whole: the probe program (approot_probe.exe) is copied into a
// program folder of each test's own and started from another folder, with command lines and
// side files; its report and its log show what start-up made of them.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testwin.h"

namespace {

using TESTWIN::BinDir;
using TESTWIN::CopyInto;
using TESTWIN::FreshDir;
using TESTWIN::LogLines;
using TESTWIN::OwnDir;
using TESTWIN::ReadFileBytes;
using TESTWIN::RunProgram;
using TESTWIN::WriteFileBytes;

const char* const kLanguageFiles[] = {"setupenglish.dll", "setupgerman.dll", "setupfrench.dll",
                                      "setuphungarian.dll"};

// A program folder holding the probe (as exename) and a start folder to run it from.
class Startup : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests do not see each other's side files, logs
  // or reports.
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = FreshDir("startup_" + test);
    ProgramDir = Root + "\\program";
    StartDir = Root + "\\start";
    CreateDirectoryA(ProgramDir.c_str(), nullptr);
    CreateDirectoryA(StartDir.c_str(), nullptr);
    Report = Root + "\\report.txt";
    // The probe is a child process and inherits these variables, which is how it learns where to
    // write its report.
    SetEnvironmentVariableA("NUVEX_PROBE_REPORT", Report.c_str());
    SetEnvironmentVariableA("NUVEX_PROBE_LANGUAGE", nullptr);
  }
  // Environment changes last as long as the test process, so they are undone even when a test
  // stops at a failed ASSERT.
  void TearDown() override {
    SetEnvironmentVariableA("NUVEX_PROBE_NOMAIN", nullptr);
    SetEnvironmentVariableA("NUVEX_PROBE_REPORT", nullptr);
    SetEnvironmentVariableA("NUVEX_PROBE_LANGUAGE", nullptr);
  }

  // A failed ASSERT leaves only this helper, not the calling test, and Exe then keeps its old
  // value.
  void InstallProbe(const std::string& dir, const std::string& exename = "probe.exe") {
    ASSERT_TRUE(CopyInto(OwnDir() + "\\approot_probe.exe", dir, exename));
    Exe = dir + "\\" + exename;
  }
  void InstallLanguages(const std::vector<std::string>& files) {
    for (const std::string& f : files) ASSERT_TRUE(CopyInto(BinDir() + "\\" + f, ProgramDir)) << f;
  }

  // Runs the probe with the arguments behind its quoted path; the exit code.
  int Run(const std::string& arguments) {
    // Without this, a run that wrote no report would be judged by the one before it.
    DeleteFileA(Report.c_str());
    // The path is quoted because the folder may contain blanks. With no arguments, nothing follows
    // the closing quote.
    std::string line = "\"" + Exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    return RunProgram(line, StartDir);
  }

  // Reads "name=value" lines. The split is at the first '=', so a value may contain more of them;
  // lines without one are skipped, a repeated name keeps its last value, and the last line needs
  // no line break.
  std::map<std::string, std::string> Reported() {
    std::map<std::string, std::string> values;
    std::string text = ReadFileBytes(Report);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
      pos = end + 1;
    }
    return values;
  }

  // Rebuilds the list from argc, arg0, arg1 and so on. A missing argc reads as 0 and gives an
  // empty list; a missing entry becomes an empty string.
  std::vector<std::string> Arguments() {
    std::map<std::string, std::string> r = Reported();
    std::vector<std::string> args;
    int argc = atoi(r["argc"].c_str());
    for (int i = 0; i < argc; ++i) args.push_back(r["arg" + std::to_string(i)]);
    return args;
  }

  std::string Root, ProgramDir, StartDir, Report, Exe;
};

TEST_F(Startup, CommandLineBecomesTheArgumentList) {
  InstallProbe(ProgramDir);
  // 7 is the exit code of a normal probe run. The quotes group words and are dropped, blanks
  // around arguments vanish, and the tab does not separate, so "plain\ttab" stays one argument.
  ASSERT_EQ(Run("  \"two words\"   plain\ttab  "), 7);
  std::map<std::string, std::string> r = Reported();
  EXPECT_EQ(Arguments(), (std::vector<std::string>{Exe, "two words", "plain\ttab"}));
  EXPECT_EQ(r["terminated"], "1");
  EXPECT_EQ(r["program"], "probe");
  // The program folder becomes the working directory.
  EXPECT_EQ(r["cwd"], ProgramDir);
}

TEST_F(Startup, ThreeHundredArgumentsFillTheSlots) {
  InstallProbe(ProgramDir);
  std::string args, rest;
  // With the program's path the 299 words would make 300 arguments, but there are 255 slots. Slots
  // 1 to 253 take w1 to w253, and the last, 254, takes the unsplit remainder "w254 w255 ... w299",
  // which is collected in rest.
  for (int i = 1; i < 300; ++i) {
    std::string word = "w" + std::to_string(i);
    args += (i > 1 ? " " : "") + word;
    if (i >= 254) rest += (i > 254 ? " " : "") + word;
  }
  ASSERT_EQ(Run(args), 7);
  std::vector<std::string> got = Arguments();
  ASSERT_EQ(got.size(), 255u);
  EXPECT_EQ(got[0], Exe);
  EXPECT_EQ(got[253], "w253");
  EXPECT_EQ(got[254], rest);
}

TEST_F(Startup, SideFilesOfProgramAndStartFolder) {
  InstallProbe(ProgramDir);
  // Yields three arguments: "/P1", "/LANG:GER" without its surrounding blanks, and an empty one
  // from the last line.
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\commandline.ini",
                             "/P1\r\n\r\n  \t/LANG:GER  \r\n   \r\n"));
  // Binary garbage neither ends the file nor the run.
  std::string garbage = "/G1";
  // The garbage stays one line because line feed and carriage return are left out; 0x1A is left
  // out as well, being the end-of-file mark of text-mode reading. The first byte added is 1, hence
  // "/G1\x01" below.
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) garbage += static_cast<char>(c);
  // The explicit length 7 keeps the zero byte and "tail" in the file. The argument must end at
  // that zero byte, while the next line is still read, even without a line break after it.
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\probe_commandline.ini",
                             garbage + "\n" + std::string("/Z\0tail", 7) + "\n/P2"));
  ASSERT_TRUE(WriteFileBytes(StartDir + "\\commandline.ini", "/S1\n"));
  ASSERT_TRUE(WriteFileBytes(StartDir + "\\probe_commandline.ini", "-S2\nvalue\n"));

  ASSERT_EQ(Run("/C1"), 7);
  std::vector<std::string> args = Arguments();
  // The path, one argument from the command line, and three each from the program folder's
  // commandline.ini, its probe_commandline.ini, and the two files of the start folder, in that
  // order.
  ASSERT_EQ(args.size(), 11u);
  EXPECT_EQ(args[1], "/C1");
  EXPECT_EQ(args[2], "/P1");
  EXPECT_EQ(args[3], "/LANG:GER");
  EXPECT_EQ(args[4], "");  // a line of blanks is an argument, an empty line is none
  EXPECT_EQ(args[5].substr(0, 4), "/G1\x01");
  EXPECT_EQ(args[6], "/Z");
  EXPECT_EQ(args[7], "/P2");
  EXPECT_EQ(args[8], "/S1");
  EXPECT_EQ(args[9], "-S2");
  EXPECT_EQ(args[10], "value");
  // The side file's language switch acts like one on the command line.
  EXPECT_EQ(Reported()["locale"], "7");
}

TEST_F(Startup, StartFolderEqualToProgramFolderIsReadOnce) {
  InstallProbe(ProgramDir);
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\commandline.ini", "/ONCE\n"));
  // Run starts from StartDir, so this test calls RunProgram itself and has to delete the old
  // report first.
  DeleteFileA(Report.c_str());
  ASSERT_EQ(RunProgram("\"" + Exe + "\"", ProgramDir), 7);
  // Were the folder read once as program folder and again as start folder, "/ONCE" would appear
  // twice.
  EXPECT_EQ(Arguments(), (std::vector<std::string>{Exe, "/ONCE"}));
}

TEST_F(Startup, BuildFolderInsideTheSourceTreeUsesTheSourceFolder) {
  std::string release = ProgramDir + "\\Release";
  CreateDirectoryA(release.c_str(), nullptr);
  // The presence of approot.cpp in the parent folder is what marks a source tree; its contents
  // play no part here.
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\approot.cpp", "// source\n"));
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\commandline.ini", "/FROMSOURCE\n"));
  InstallProbe(release);
  ASSERT_EQ(Run(""), 7);
  EXPECT_EQ(Reported()["cwd"], ProgramDir);
  EXPECT_EQ(Arguments(), (std::vector<std::string>{Exe, "/FROMSOURCE"}));

  // Without a source file beside it, the build folder is the program folder.
  DeleteFileA((ProgramDir + "\\approot.cpp").c_str());
  // Nothing else has changed since the first run, so the different working directory is due to the
  // removed source file.
  ASSERT_EQ(Run(""), 7);
  EXPECT_EQ(Reported()["cwd"], release);
}

TEST_F(Startup, ServiceDoesNotTakeLogSwitchesFromSideFiles) {
  // The same probe is run under the name service.exe, which is the one difference from the other
  // tests' installation.
  InstallProbe(ProgramDir, "service.exe");
  std::string log = Root + "\\service.log";
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\commandline.ini", "/LOGIT:" + log + "\n"));
  ASSERT_EQ(Run(""), 7);
  // The switch still reaches the argument list; it just must not open a log.
  EXPECT_EQ(Arguments().at(1), "/LOGIT:" + log);
  EXPECT_EQ(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);

  // The same switch on the command line does open the log.
  ASSERT_EQ(Run("/LOGIT:" + log), 7);
  // Also shows that the path can be written, so the missing file after the first run was no
  // accident of the folder.
  EXPECT_NE(GetFileAttributesA(log.c_str()), INVALID_FILE_ATTRIBUTES);
}

struct LANGUAGECASE {
  const char* Arguments;
  bool FrenchInstalled;
  // The primary language id in decimal, as the probe reports it.
  const char* Locale;
  const char* Text3300;  // beginning of the language's text 3300
};

TEST_F(Startup, LanguageChoiceAndFallBack) {
  InstallProbe(ProgramDir);
  InstallLanguages({"setupenglish.dll", "setupgerman.dll", "setuphungarian.dll"});
  SetEnvironmentVariableA("NUVEX_PROBE_LANGUAGE", "1");
  // The cases cover names in either letter case, the name as a separate argument after "-LANG",
  // the fall back from French to English (9) without its file, and two switches, of which the
  // first wins. The expected texts break off before the first accented letter, so the comparison
  // does not depend on the encoding.
  const LANGUAGECASE cases[] = {
      {"/LANG:GER", false, "7", "Der Drucker wurde hinzugef"},
      {"/LANG:ger", false, "7", "Der Drucker wurde hinzugef"},
      {"-LANG hungarian", false, "14", "A nyomtat"},
      {"/LANG:ENGL", false, "9", "The printer has been added."},
      {"/LANG:FRENCH", false, "9", "The printer has been added."},
      {"/LANG:FRENCH", true, "12", "L'imprimante a "},
      {"/LANG:french /LANG:GER", true, "12", "L'imprimante a "},
  };
  for (const LANGUAGECASE& c : cases) {
    // The program folder is kept from case to case, so the French file is put in or taken out each
    // time.
    std::string french = ProgramDir + "\\setupfrench.dll";
    if (c.FrenchInstalled)
      ASSERT_TRUE(CopyInto(BinDir() + "\\setupfrench.dll", ProgramDir));
    else
      DeleteFileA(french.c_str());
    ASSERT_EQ(Run(c.Arguments), 7) << c.Arguments;
    std::map<std::string, std::string> r = Reported();
    EXPECT_EQ(r["locale"], c.Locale) << c.Arguments;
    EXPECT_EQ(r["text3300"].substr(0, strlen(c.Text3300)), c.Text3300) << c.Arguments;
    EXPECT_EQ(r["program"], "Setup") << c.Arguments;
    EXPECT_EQ(r["version"], "1.00") << c.Arguments;
  }
}

TEST_F(Startup, UnknownLanguageNameKeepsTheThreadLanguage) {
  InstallProbe(ProgramDir);
  ASSERT_EQ(Run(""), 7);
  std::string thread = Reported()["locale"];
  // The mask keeps the primary language and drops the country: 0x0407, German in Germany, gives 7.
  EXPECT_EQ(thread, std::to_string(GetThreadLocale() & 0x3FF));
  // "GER" is a known name, but the longer "german" is not, and an unknown name must change
  // nothing.
  ASSERT_EQ(Run("/LANG:german"), 7);
  EXPECT_EQ(Reported()["locale"], thread);
}

TEST_F(Startup, MissingMainRoutineIsReportedAndEndsWithZero) {
  InstallProbe(ProgramDir);
  SetEnvironmentVariableA("NUVEX_PROBE_NOMAIN", "1");
  // The switch turns off the question box, which would otherwise wait for an answer; the assertion
  // is still logged. The exit code is 0, not the probe's 7.
  EXPECT_EQ(Run("/NOASSERT"), 0);
  std::string report = ReadFileBytes(ProgramDir + "\\assert.log");
  EXPECT_NE(report.find("Condition: pfnAppMain"), std::string::npos) << report;
  EXPECT_NE(report.find("Location : approot line"), std::string::npos) << report;
}

TEST_F(Startup, StartupDelayCountsSeconds) {
  InstallProbe(ProgramDir);
  DWORD start = GetTickCount();
  ASSERT_EQ(Run("/STARTUPDELAY:1"), 7);
  // Only a lower limit is checked, since starting the process takes time of its own.
  EXPECT_GE(GetTickCount() - start, 1000u);
}

TEST_F(Startup, LogShowsStartAndExitSequence) {
  InstallProbe(ProgramDir);
  ASSERT_TRUE(WriteFileBytes(ProgramDir + "\\commandline.ini", "/SIDE\n"));
  std::string log = Root + "\\run.log";
  // A negative start-up delay must not sleep for ever.
  ASSERT_EQ(Run("/LOGIT:" + log + " /STARTUPDELAY:-5 /LANG:FRENCH"), 7);
  std::string lines = LogLines(log);
  // Fragments of the log in the order they must appear. The side file's switch is argument 4
  // because the path and three switches from the command line come before it.
  const std::vector<std::string> expected = {
      "NUVEXAPP processing of " + ProgramDir + "\\commandline.ini done",
      "NUVEXAPP arguments acquired",
      "NUVEXAPP program argument 0= '" + Exe + "'",
      "NUVEXAPP program argument 1= '/LOGIT:" + log + "'",
      "NUVEXAPP program argument 4= '/SIDE'",
      "NUVEXAPP sleeping for startupdelay",
      "NUVEXAPP gLocale= 12",
      "] \n",
      "Welcome back probe, you have safely returned to NUVEXAPP with exit code 7\n",
      "Taxi to your hangar and have a pleasant stay.\n",
      "Over and out.\n"};
  size_t at = 0;
  for (const std::string& e : expected) {
    // Each search starts behind the previous match, so an entry that appears too early counts as
    // missing.
    size_t found = lines.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << e << "\nlog:\n" << lines;
    at = found + e.size();
  }
  // "/LOGITCLOSE" ends the log with the farewell.
  EXPECT_EQ(lines.substr(lines.size() - 14), "Over and out.\n");
}

}  // namespace
