// Tests of the hook families of the main product line, called directly: the page and file
// rules, the steps they insert, the choice of a family, the search for an earlier version in
// fabricated registry keys of the Wine user, the take-over from fabricated earlier-version
// folders, the clean-up of older uninstall entries and the data-folder removal offer (its
// question answered from the test's thread).
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "approot/approot.h"
#include "approot/winnuvex.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "lang/ids.h"
#include "setup/hooks/xavfamily.h"
#include "setup/hooks/xavhooks.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "tests/support/testwin.h"
#include "tests/support/filecase.h"
#include "tests/support/regtest.h"
#include "tests/support/assertlog.h"

namespace {

using namespace XAVHOOK;

// Registry paths below HKEY_CURRENT_USER that the tests fill with fabricated values and delete
// again. The deletion is real, so the account that runs the tests must not hold keys of its own
// under these names.
const char kNuVex[] = "Software\\NuVex";
const char kExecOptions[] = "Software\\Enterprise Alternatives\\REXX\\ExecOptions";
// The blank at the end is part of the key name. Without it the version 3 values would be written
// to a different key from the one that is searched.
const char kQuillomat[] = "Software\\Quillomat ";

// A null buffer becomes the text "<null>", because a std::string must not be built from a null
// pointer. An expectation of "" therefore also demands that the STRING has a buffer.
std::string S(const STRING& s) { return s.Buffer ? std::string(s.CharPtr()) : "<null>"; }

// The two records serve the data-folder rule below. They differ there in their folder names and in
// the all-users place, which is the bare %ALLUSERPROFILE% for family 5 and a subfolder of it for
// family 6.
const FAMILYPAGES kFamily5 = {5, "XAV5", "XAV Files", "XAV Dateien", "%APPDATA%\\XAV",
                              "%ALLUSERPROFILE%", true, nullptr, nullptr, nullptr, nullptr, 0, false};
const FAMILYPAGES kFamily6 = {6, "XAV6", "XAV6 Files", "XAV6 Dateien", "%APPDATA%\\XAV6",
                              "%ALLUSERPROFILE%\\XAV6", false, nullptr, nullptr, nullptr, nullptr, 0, true};

// ---- Rules ------------------------------------------------------------------------------------

TEST(XavRules, SubsystemCodesFromPresetAndList) {
  // The last digit of both codes follows List: "2" gives 122 and 112 with Preset "1", and 112
  // twice with Preset "5". The unknown List "7" and the empty Preset end at 111 for both codes.
  // Preset "4" is the case here whose first code starts with 2.
  struct CASE {
    const char *Preset, *List, *First, *Second;
  } cases[] = {
      {"1", "2", "122", "112"}, {"2", "0", "120", "110"}, {"3", "1", "121", "111"},
      {"4", "0", "210", "110"}, {"4", "2", "212", "112"}, {"5", "2", "112", "112"},
      {"5", "7", "111", "111"}, {"", "1", "111", "111"},
  };
  for (const CASE& c : cases) {
    // Both codes are set up anew for each case, so a result of the case before cannot show
    // through.
    STRING codes[2] = {STRING("111"), STRING("111")};
    SubsystemCodes(STRING(c.Preset), STRING(c.List), codes);
    EXPECT_EQ(S(codes[0]), c.First) << c.Preset << "/" << c.List;
    EXPECT_EQ(S(codes[1]), c.Second) << c.Preset << "/" << c.List;
  }
}

TEST(XavRules, AdminIniLineByLine) {
  // A default-constructed state supplies the preset and the codes, so the first expectation also
  // pins those defaults: preset 5 and 111 for both codes.
  const FAMILYSTATE initial;
  // The empty script folder and the false flag leave out their lines altogether, instead of
  // writing them with an empty value. Each three-digit code is filled up with zeros to eight
  // digits, so 111 becomes 11100000, and a dot joins the two.
  EXPECT_EQ(S(AdminIniText(STRING("%USERPROFILE%\\XAV6 Files"), STRING(), false, initial.Preset,
                           initial.Codes)),
            "ConfigDataFolder=\"%USERPROFILE%\\XAV6 Files\"\nSetupCreatedConfig=yes\n"
            "SetupDefaultConfig=\"5\"\nSetupSubsystems=\"11100000.11100000\"");
  // Two different codes show the order in the file: 210 comes before the dot as 21000000, 110
  // after it as 11000000.
  const STRING codes[2] = {STRING("210"), STRING("110")};
  EXPECT_EQ(S(AdminIniText(STRING("C:\\XAV"), STRING("C:\\XAV\\Script"), true, STRING("4"),
                           codes)),
            "ConfigDataFolder=\"C:\\XAV\"\nDefaultScriptFolder=\"C:\\XAV\\Script\"\n"
            "SharedInstall=yes\nSetupCreatedConfig=yes\nSetupDefaultConfig=\"4\"\n"
            "SetupSubsystems=\"21000000.11000000\"");
  // This text ends with a newline, while the one from AdminIniText ends without.
  EXPECT_EQ(S(DefaultAdminIniText()), "ConfigDataFolder=\"%XAV%\"\nInstallerConfig=yes\n");
}

TEST(XavRules, DataFolderOfEachChoice) {
  // Choice 3 lies below the destination, D:\Prog here, and choice 5 takes the entered folder as it
  // is. The unknown choice "0" falls back to the folder of choice 1. Language 7 picks the German
  // folder names, 9 and 12 the English ones. Environment variables stay unexpanded in the result.
  struct CASE {
    const FAMILYPAGES* Family;
    const char* Choice;
    int Language;
    const char* Folder;
  } cases[] = {
      {&kFamily6, "1", 9, "%USERPROFILE%\\XAV6 Files"},
      {&kFamily6, "1", 7, "%USERPROFILE%\\XAV6 Dateien"},
      {&kFamily6, "2", 9, "%APPDATA%\\XAV6"},
      {&kFamily6, "3", 9, "D:\\Prog\\Userfiles"},
      {&kFamily6, "3", 7, "D:\\Prog\\Benutzerdateien"},
      {&kFamily6, "4", 9, "%ALLUSERPROFILE%\\XAV6"},
      {&kFamily6, "5", 9, "E:\\Mine"},
      {&kFamily6, "0", 12, "%USERPROFILE%\\XAV6 Files"},
      {&kFamily5, "1", 9, "%USERPROFILE%\\XAV Files"},
      {&kFamily5, "1", 7, "%USERPROFILE%\\XAV Dateien"},
      {&kFamily5, "2", 9, "%APPDATA%\\XAV"},
      {&kFamily5, "4", 9, "%ALLUSERPROFILE%"},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(S(DataFolderFor(*c.Family, STRING(c.Choice), STRING("D:\\Prog"), STRING("E:\\Mine"),
                              c.Language)),
              c.Folder)
        << c.Family->Version << " choice " << c.Choice << " language " << c.Language;
}

TEST(XavRules, PathRewritesIgnoreCaseAndKeepOtherPaths) {
  // The first two lines name the old folder in different case and must change. The other three
  // must stay in this pass: one points to another folder, one has no quotation mark after the
  // equals sign, and one has another key.
  STRING text("path=\"C:\\Old XAV\\Options\\a.cfg\"\nPATH=\"c:\\old xav\\b\"\n"
              "Path=\"C:\\Other\\c\"\nPath=C:\\Old XAV\\unquoted\nscript=\"C:\\Old XAV\\s\"\n");
  // The result is the number of replaced paths. The old folder is given with a trailing separator
  // here and without one in the "script=" call below, and both forms have to work.
  EXPECT_EQ(RewritePathText(text, "Path=", STRING("C:\\Old XAV\\")), 2);
  // The key is written back as the caller spelt it, so "path=" and "PATH=" both become "Path=".
  // The rest of the path keeps its case.
  EXPECT_EQ(S(text), "Path=\"%XAVFILES%\\Options\\a.cfg\"\nPath=\"%XAVFILES%\\b\"\n"
                     "Path=\"C:\\Other\\c\"\nPath=C:\\Old XAV\\unquoted\nscript=\"C:\\Old XAV\\s\"\n");
  EXPECT_EQ(RewritePathText(text, "script=", STRING("C:\\Old XAV")), 1);
  EXPECT_EQ(S(text).substr(S(text).rfind("script")), "script=\"%XAVFILES%\\s\"\n");
  // An empty old folder must match nothing. Taken as a plain prefix it would fit every path in the
  // text.
  STRING untouched("Path=\"C:\\Old\"");
  EXPECT_EQ(RewritePathText(untouched, "Path=", STRING("")), 0);
  EXPECT_EQ(S(untouched), "Path=\"C:\\Old\"");
}

TEST(XavRules, NewFolderInsideThePreviousOne) {
  // The comparison has to stop at a folder boundary: "C:\XAV4 Data" begins with the text "C:\XAV4"
  // but is its neighbour. The folder itself counts as inside, case and the kind of slash do not
  // matter, and an empty previous folder contains nothing.
  struct CASE {
    const char *New, *Previous;
    bool Inside;
  } cases[] = {
      {"C:\\XAV4", "C:\\XAV4\\", true},         {"c:\\xav4\\Data", "C:\\XAV4", true},
      {"C:\\XAV4 Data", "C:\\XAV4", false},     {"C:\\Data", "C:\\XAV4", false},
      {"C:\\XAV4/", "C:\\XAV4", true},          {"C:\\Data", "", false},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(InsidePrevious(STRING(c.New), STRING(c.Previous)), c.Inside)
        << c.New << " in " << c.Previous;
  // A whole run of trailing separators, mixed or not, shrinks to one backslash.
  EXPECT_EQ(S(WithSeparator(STRING("C:\\a//\\"))), "C:\\a\\");
}

TEST(XavRules, QuestionFormatTakesOnlyItsStringArgument) {
  // The "%s" within the inserted path stays as it is, so the argument is not scanned for formats
  // in turn. "%%" becomes one percent sign, while "%d" and "%n" remain plain text; a printf would
  // look for arguments that the call does not pass.
  EXPECT_EQ(S(FormatOneString(STRING("Found in %s. 100%% sure? %d %n"), STRING("C:\\50%s"))),
            "Found in C:\\50%s. 100% sure? %d %n");
}

TEST(XavRules, FamilyChoiceByProductAndVersionAndByRemovalKey) {
  // The version decides between the families: 4.7 and an empty version give 4, 4.8 and 5.55 give
  // 5, 5.6 and 6.0 give 6. The name must match as a whole but in any case, so "XAVX" gets 0, which
  // stands for no family.
  struct CASE {
    const char *Name, *Version;
    int Family;
  } cases[] = {
      {"XAV", "4.7", 4},  {"XAV", "", 4},     {"xav", "4.8", 5},   {"XAV", "5.55", 5},
      {"XAV", "5.6", 6},  {"Xav", "6.0", 6},  {"XAVX", "6.0", 0},  {"NuVex Demo", "6.0", 0},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(SETUP::ProductHookFamily(SETUP::ProductHookForInstall(STRING(c.Name),
                                                                    STRING(c.Version))),
              c.Family)
        << c.Name << " " << c.Version;
  // At removal only the key of the uninstall entry is known, and it alone selects the hook. XAV4
  // has no removal hook, so its result is a null pointer, as for a foreign product.
  EXPECT_EQ(SETUP::ProductHookFamily(SETUP::ProductHookForRemoval(STRING("XAV5"))), 5);
  EXPECT_EQ(SETUP::ProductHookFamily(SETUP::ProductHookForRemoval(STRING("xav6"))), 6);
  EXPECT_EQ(SETUP::ProductHookForRemoval(STRING("XAV4")), nullptr);
  EXPECT_EQ(SETUP::ProductHookForRemoval(STRING("NuVexDemo")), nullptr);
}

// ---- Steps ------------------------------------------------------------------------------------

// The install table as the driver builds it: seven steps, zero records, the guard.
void DriverTable(SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE], bool withadvert = true) {
  // The callers pass an uninitialised local array, so every record is cleared first. An idstep of
  // 0 marks a free record.
  for (SETUPSTEP& s : steps) s = SETUPSTEP{};
  const int ids[] = {STEPWELCOME, STEPLICENSE, STEPDESTINATION, STEPCOPY, STEPPROGRAMGROUP,
                     STEPADV, STEPFINISH};
  int n = 0;
  for (int id : ids) {
    // Leaving the step out closes the gap, because n advances only for records that were written.
    if (id == STEPADV && !withadvert) continue;
    steps[n].idstep = id;
    // The title is derived from the id, which lets a test see whether a record was moved as a
    // whole or only its id.
    steps[n].idtitle = 100 + id;
    n++;
  }
  // The guard sits in the last record whatever the number of steps. With 15 records, at most 14
  // steps fit before it.
  steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
}

// The ids of the whole table are returned, with the free records and the guard, so one comparison
// also shows a guard that was overwritten.
std::vector<int> Ids(const SETUPSTEP (&steps)[SETUPSTEP_TABLESIZE]) {
  std::vector<int> ids;
  for (const SETUPSTEP& s : steps) ids.push_back(s.idstep);
  return ids;
}

class XavSteps : public AssertLogTest {};

TEST_F(XavSteps, FamiliesFiveAndSixInsertTheirPagesBeforeTheAdvertisement) {
  // Both hooks must change the table in the same way, so each gets a fresh one and the same
  // expectations.
  for (NEWSETUPHOOKPROC hook : {SETUP::NewSetupHookXAV5, SETUP::NewSetupHookXAV6}) {
    SETUPSTEP steps[SETUPSTEP_TABLESIZE];
    DriverTable(steps);
    EXPECT_EQ(hook(NEWHOOK_INSTALLSTEPS, 0, nullptr, nullptr, nullptr, reinterpret_cast<intptr_t>(steps)), 1);
    // The pages 16 and 15 go in after the program-group step 5. Steps 6 and 7 move back by two
    // records, which leaves five of the seven free ones, and the guard 9 keeps its place.
    EXPECT_EQ(Ids(steps), (std::vector<int>{1, 2, 3, 4, 5, 16, 15, 6, 7, 0, 0, 0, 0, 0, 9}));
    EXPECT_EQ(steps[5].idtitle, IDS_SUBSYSTEMS_TITLE);
    EXPECT_EQ(steps[5].iddesc, IDS_SUBSYSTEMS_DESC);
    EXPECT_EQ(steps[5].iddialog, IDD_PAGE_SUBSYSTEMS);
    EXPECT_EQ(steps[6].idtitle, IDS_DATAFOLDER_TITLE);
    EXPECT_EQ(steps[6].iddesc, IDS_DATAFOLDER_DESC);
    EXPECT_EQ(steps[6].iddialog, IDD_PAGE_DATAFOLDER);
    // Each page needs a function of its own. Two equal pointers would show the same page behaviour
    // under two titles.
    EXPECT_TRUE(steps[5].pfnPage && steps[6].pfnPage && steps[5].pfnPage != steps[6].pfnPage);
    EXPECT_EQ(steps[5].hmodule, nullptr);
    EXPECT_EQ(steps[6].hookdata, 0);
    EXPECT_EQ(steps[7].idtitle, 100 + STEPADV);  // the moved records keep their fields
    EXPECT_EQ(steps[8].idtitle, 100 + STEPFINISH);
  }
  // A table in good order must not trip a check in either hook.
  EXPECT_EQ(ASSERTLOG::Count(), 0u);
}

TEST_F(XavSteps, VersionFourAddsNoPages) {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  DriverTable(steps);
  SETUP::NewSetupHookXAV4(NEWHOOK_INSTALLSTEPS, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(steps));
  EXPECT_EQ(Ids(steps), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 9}));
}

TEST_F(XavSteps, WithoutAdvertisementStepTheCheckReportsAndNothingMoves) {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  DriverTable(steps, false);
  SETUP::NewSetupHookXAV6(NEWHOOK_INSTALLSTEPS, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(steps));
  EXPECT_EQ(Ids(steps), (std::vector<int>{1, 2, 3, 4, 5, 7, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
  // The number of reports is asserted before they are indexed, as a shorter list would be read
  // past its end. The single missing step trips two checks, and the one for STEPFINISH comes first
  // in the list.
  const std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].Expression, "steps[idadv].idstep==STEPADV");
  EXPECT_EQ(reports[1].SourceFile, "xavsetuphook6");
  EXPECT_EQ(reports[0].Expression, "steps[idend+1].idstep==STEPFINISH");
}

TEST_F(XavSteps, AFullTableIsLeftAloneAndReported) {
  SETUPSTEP steps[SETUPSTEP_TABLESIZE];
  DriverTable(steps);
  // Records 7 to 12 are filled, which leaves only record 13 free before the guard in record 14.
  // The two pages need two.
  for (int i = 7; i < 13; i++) steps[i].idstep = 20 + i;  // room for only one more record
  steps[12].idstep = STEPFINISH;
  // The ids are noted after the table is filled, so the comparison covers the added records too.
  const std::vector<int> before = Ids(steps);
  SETUP::NewSetupHookXAV5(NEWHOOK_INSTALLSTEPS, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(steps));
  EXPECT_EQ(Ids(steps), before);
  const std::vector<ASSERTREPORT> reports = ASSERTLOG::Take();
  // The advertisement step is still where the hook looks for it, so only the check of the finish
  // step reports here.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Expression, "steps[idend+1].idstep==STEPFINISH");
  EXPECT_EQ(reports[0].SourceFile, "xavsetuphook5");
}

// ---- Earlier versions in the registry ---------------------------------------------------------

// Removes every key of the product line that the tests fabricate.
void ForgetEarlierVersions() {
  // Only these three subkeys go; the NuVex key above them stays. The function runs before and
  // after the tests, so that keys left by an aborted run cannot pass for an earlier version.
  for (const char* key : {"XAV4", "XAV5", "XAV6"})
    REGTEST::DeleteTree(HKEY_CURRENT_USER, std::string(kNuVex) + "\\" + key);
  REGTEST::DeleteTree(HKEY_CURRENT_USER, kQuillomat);
  REGTEST::DeleteTree(HKEY_CURRENT_USER, kExecOptions);
}

struct MACHINE {
  const char* Name;
  // Each inner list must hold exactly three strings, since Fabricate reads them by index without
  // looking at the length.
  std::vector<std::vector<std::string>> Values;  // key below HKCU, value name, text
};

void Fabricate(const MACHINE& m) {
  // A failed ASSERT ends only this helper, and the calling test goes on. The macro also requires
  // that the function returns void.
  for (const auto& v : m.Values) ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, v[0], v[1].c_str(), v[2]));
}

class XavRegistry : public AssertLogTest {
 protected:
  void SetUp() override {
    AssertLogTest::SetUp();
    ForgetEarlierVersions();
  }
  void TearDown() override { ForgetEarlierVersions(); }
};

TEST_F(XavRegistry, PreviousInstallationOfEachFamily) {
  // The three keys stand for the versions 3, 4 and 5 of the product line.
  const std::string v3 = kQuillomat, v4 = std::string(kNuVex) + "\\XAV4",
                    v5 = std::string(kNuVex) + "\\XAV5";
  // Families 4 and 5 do not see version 3. Family 5 prefers the version 4 key and turns to version
  // 5 only when that is absent. Family 6 looks for 5, then 4, then 3, and skips a version 5 key
  // without %XAVFILES%: in that case it ends at C:\XAV4 with C:\W4. A version 4 without WorkPath
  // uses its home as the work folder and leaves the marker empty.
  struct CASE {
    MACHINE Machine;
    const char *Home4, *Home5, *Home6, *Work6, *Marker6;
  } cases[] = {
      {{"none", {}}, "", "", "", "", ""},
      {{"V3 only", {{v3, "HomePath", "C:\\Quill"}}}, "", "", "C:\\Quill", "", "V3"},
      {{"V4 with WorkPath", {{v4, "HomePath", "C:\\XAV4"}, {v4, "WorkPath", "C:\\XAV4\\Work"}}},
       "C:\\XAV4", "C:\\XAV4", "C:\\XAV4", "C:\\XAV4\\Work", "V4"},
      {{"V4 without WorkPath", {{v4, "HomePath", "C:\\XAV4"}, {v3, "HomePath", "C:\\Quill"}}},
       "C:\\XAV4", "C:\\XAV4", "C:\\XAV4", "C:\\XAV4", ""},
      {{"V5", {{v5, "%XAV%", "C:\\XAV5"}, {v5, "%XAVFILES%", "C:\\XAV5 Files"},
               {v4, "HomePath", "C:\\XAV4"}}},
       "C:\\XAV4", "C:\\XAV4", "C:\\XAV5", "C:\\XAV5 Files", "V5"},
      {{"V5 without its files", {{v5, "%XAV%", "C:\\XAV5"}, {v4, "HomePath", "C:\\XAV4"},
                                 {v4, "WorkPath", "C:\\W4"}}},
       "C:\\XAV4", "C:\\XAV4", "C:\\XAV4", "C:\\W4", "V4"},
      {{"V5 alone", {{v5, "%XAV%", "C:\\XAV5"}, {v5, "%XAVFILES%", "C:\\F5"}}}, "", "C:\\XAV5",
       "C:\\XAV5", "C:\\F5", "V5"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Machine.Name);
    // SetUp runs once for the whole test, so each case has to clear the keys of the one before.
    // Otherwise the case "V5 alone" would still find version 4.
    ForgetEarlierVersions();
    Fabricate(c.Machine);
    // Each search gets a state of its own, so no family can see what another one found.
    FAMILYSTATE s4, s5, s6;
    FindPreviousHome4(s4);
    FindPreviousHome5(s5);
    FindPrevious6(s6);
    EXPECT_EQ(S(s4.PreviousHome), c.Home4);
    EXPECT_EQ(S(s5.PreviousHome), c.Home5);
    EXPECT_EQ(S(s6.PreviousHome), c.Home6);
    EXPECT_EQ(S(s6.PreviousWork), c.Work6);
    EXPECT_EQ(S(s6.Marker), c.Marker6);
  }
}

// ---- Take-over from fabricated folders --------------------------------------------------------

DWORD GlobalScbs() {
  // A missing value, a wrong type and a wrong size all give 0xFFFFFFFF, which equals neither the 0
  // that the tests expect nor the 7 they start from.
  const auto values = REGTEST::Values(HKEY_CURRENT_USER, kExecOptions);
  const auto found = values.find("GlobalSCBs");
  if (found == values.end() || found->second.Type != REG_DWORD || found->second.Data.size() != 4)
    return 0xFFFFFFFF;
  // The size was compared with 4 above, so the cast reads no byte beyond the data.
  return *reinterpret_cast<const DWORD*>(found->second.Data.data());
}

class XavMigration : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    ForgetEarlierVersions();
    // Another value, so that "set to 0" is seen.
    REGISTRY options(HKEY_CURRENT_USER, kExecOptions, nullptr, REGISTRY_CREATE);
    // The 7 is what makes the later check for 0 meaningful: a take-over that left the value alone
    // would leave 7.
    options.Write("GlobalSCBs", 7);
  }
  void TearDown() override {
    ForgetEarlierVersions();
    FileCase::TearDown();
  }
  // A version 4 folder: options with paths into it in mixed case, scripts, keys.
  void EarlierTree(const std::string& home, bool hosts = true) {
    // The first two paths lead into the old folder, with keys in different case, and are to be
    // rewritten. The third leads elsewhere and must survive unchanged.
    ASSERT_TRUE(Write(home + "\\Options\\standard.cfg",
                      "[x]\r\npath=\"" + home + "\\Options\\a\"\r\nPATH=\"" + home + "\\b\"\r\n"
                      "Path=\"D:\\Elsewhere\"\r\n"));
    // This colour table and the one in the home hold different texts, so a test can tell which of
    // them was taken: Migrate6 uses this one, Migrate5 the one in the home.
    ASSERT_TRUE(Write(home + "\\Options\\Colortable.cfg", "colours"));
    // Without the hosts file the phone book below is what remains for the fallback.
    if (hosts) {
      ASSERT_TRUE(Write(home + "\\Options\\XAVHOSTS.INI", "SCRIPT=\"" + home + "\\logon.rex\"\r\n"));
    }
    // A file one level deeper shows that folders are copied with their subfolders.
    ASSERT_TRUE(Write(home + "\\Options\\deep\\more.cfg", "more"));
    ASSERT_TRUE(Write(home + "\\Script\\logon.rex", "say hi"));
    ASSERT_TRUE(Write(home + "\\SSH\\known_hosts", "host key"));
    ASSERT_TRUE(Write(home + "\\PHONEBK", "phone book"));
    ASSERT_TRUE(Write(home + "\\Colortable.cfg", "home colours"));
  }
};

// Folders named by values the user can write are checked before the installer copies into
// them: never into a place of the system or its users itself.
TEST_F(XavMigration, NothingIsCopiedIntoAPlaceOfTheSystem) {
  // The real Documents folder of the user is the target here, because the rule concerns the actual
  // places of the system and not a test folder.
  char documents[MAX_PATH] = "";
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  const std::string source = Path("home");
  // An unusual name keeps the test from touching a document that the user already has.
  const std::string name = "nuvex-xavmigration-canary.txt";
  ASSERT_TRUE(Write(source + "\\" + name, "x"));
  // The folder copy and the copy of a single file are tried separately, as each has to refuse the
  // target by itself.
  CopyFolder(STRING(source.c_str()), STRING(documents));
  EXPECT_FALSE(IsFile(std::string(documents) + "\\" + name));
  EXPECT_FALSE(CopyOne(STRING((source + "\\" + name).c_str()),
                       STRING((std::string(documents) + "\\" + name).c_str())));
  EXPECT_FALSE(IsFile(std::string(documents) + "\\" + name));
  // Should one of the copies have gone through, the canary must not stay behind in the user's
  // folder. When nothing was copied the call simply fails.
  DeleteFileA((std::string(documents) + "\\" + name).c_str());
  // Below such a place is the product's own folder.
  EXPECT_TRUE(CopyOne(STRING((source + "\\" + name).c_str()),
                      STRING((Path("data\\Options") + "\\" + name).c_str())));
}

TEST_F(XavMigration, VersionSixTakesOverAVersionFourTree) {
  const std::string home = Path("Old XAV"), data = Path("Data");
  EarlierTree(home);
  // The data folder already holds a colour table. The copy replaces it, so the renamed ".old" file
  // below reads "colours" and not "new colours".
  ASSERT_TRUE(Write(data + "\\Options\\Colortable.cfg", "new colours"));
  FAMILYSTATE state;
  state.PreviousHome = home.c_str();
  // With the work folder empty the files come from the home.
  state.PreviousWork = "";
  state.Marker = "V4";
  state.Import = true;
  Migrate6(state, STRING(data.c_str()));
  EXPECT_TRUE(state.Import);
  const std::string backup = data + "\\Previous Version Files (Backup)";
  // Each file must arrive twice, once in the backup and once in its place in the data folder. The
  // two configuration files are checked separately because their paths are rewritten there.
  for (const char* f : {"Options\\deep\\more.cfg", "Script\\logon.rex", "SSH\\known_hosts"}) {
    EXPECT_EQ(Read(backup + "\\" + f), Read(home + "\\" + f)) << f;
    EXPECT_EQ(Read(data + "\\" + f), Read(home + "\\" + f)) << f;
  }
  // The new colour table is made from the copy in the Options folder, not from the "home colours"
  // file.
  EXPECT_EQ(Read(data + "\\Options\\Colortable.xavini"), "colours");
  EXPECT_EQ(Read(data + "\\Options\\Colortable.cfg.old"), "colours");  // the copied one, renamed
  EXPECT_EQ(Read(data + "\\Options\\standard.cfg"),
            "[x]\r\nPath=\"%XAVFILES%\\Options\\a\"\r\nPath=\"%XAVFILES%\\b\"\r\n"
            "Path=\"D:\\Elsewhere\"\r\n");
  EXPECT_EQ(Read(data + "\\Options\\XAVHOSTS.INI"), "script=\"%XAVFILES%\\logon.rex\"\r\n");
  // The first eleven characters reach just past the quotation mark after "path=". The key still in
  // lower case shows that only the copy was rewritten.
  EXPECT_EQ(Read(home + "\\Options\\standard.cfg").substr(0, 11), "[x]\r\npath=\"");  // source kept
  EXPECT_EQ(GlobalScbs(), 0u);
}

TEST_F(XavMigration, HostsFileFallsBackToThePhoneBook) {
  const std::string home = Path("V4"), data = Path("Data");
  // The tree is built without XAVHOSTS.INI, so the phone book has to take its place under that
  // name, with its text unchanged.
  EarlierTree(home, false);
  FAMILYSTATE state;
  state.PreviousHome = home.c_str();
  state.PreviousWork = "";
  state.Marker = "V3";
  state.Import = true;
  Migrate6(state, STRING(data.c_str()));
  EXPECT_EQ(Read(data + "\\Options\\XAVHOSTS.INI"), "phone book");
}

TEST_F(XavMigration, OneUnreadableFileAndALinkDoNotStopTheCopy) {
  const std::string home = Path("V4"), data = Path("Data"), outside = Path("Outside");
  EarlierTree(home);
  ASSERT_TRUE(Write(home + "\\Options\\locked.cfg", "locked"));
  ASSERT_TRUE(Write(outside + "\\secret.txt", "not part of the tree"));
  // The link leads out of the tree to a folder with a file of its own. The result is kept and
  // checked last, so that the other expectations still run where no link can be made.
  const bool linked = MakeFolderLink(home + "\\Options\\link", outside);
  // A share mode of 0 makes each further open of the file fail, also from the same process. The
  // handle therefore has to stay open throughout Migrate6.
  HANDLE locked = CreateFileA((home + "\\Options\\locked.cfg").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  FAMILYSTATE state;
  state.PreviousHome = home.c_str();
  state.PreviousWork = home.c_str();
  state.Marker = "V4";
  state.Import = true;
  Migrate6(state, STRING(data.c_str()));
  // The file is let go before the checks, which also allows the test folder to be removed later.
  CloseHandle(locked);
  // The locked file is merely missing from the result. The files around it, in the same folder and
  // in others, must have been copied.
  EXPECT_FALSE(IsFile(data + "\\Options\\locked.cfg"));
  EXPECT_EQ(Read(data + "\\Options\\deep\\more.cfg"), "more");
  EXPECT_EQ(Read(data + "\\Script\\logon.rex"), "say hi");
  EXPECT_EQ(Read(data + "\\Options\\Colortable.xavini"), "colours");
  if (linked) {
    // The linked folder's content may appear neither in the data folder nor in the backup, since
    // both copies go over the same source.
    EXPECT_FALSE(IsFile(data + "\\Options\\link\\secret.txt"));
    EXPECT_FALSE(IsFile(data + "\\Previous Version Files (Backup)\\Options\\link\\secret.txt"));
  }
  EXPECT_TRUE(linked) << "no folder link could be made";
}

TEST_F(XavMigration, VersionSixTakesOverAVersionFiveWorkFolder) {
  const std::string work = Path("XAV5 Files"), data = Path("Data");
  // Of these files only the colour table, standard.cfg and a.rex are taken over. The log, the help
  // files, a.fee and book.xph stay behind, yet the help folder itself is created empty.
  ASSERT_TRUE(Write(work + "\\options\\colortable.ini", "ini colours"));
  ASSERT_TRUE(Write(work + "\\options\\standard.cfg", "cfg"));
  ASSERT_TRUE(Write(work + "\\trace.log", "log"));
  ASSERT_TRUE(Write(work + "\\help\\xav.hlp", "help"));
  ASSERT_TRUE(Write(work + "\\help\\xav.gid", "index"));
  ASSERT_TRUE(Write(work + "\\scripts\\a.fee", "fee"));
  ASSERT_TRUE(Write(work + "\\scripts\\a.rex", "rex"));
  ASSERT_TRUE(Write(work + "\\book.xph", "xph"));
  FAMILYSTATE state;
  // This home is never created on disk; for version 5 the files come from the work folder.
  state.PreviousHome = Path("XAV5").c_str();
  state.PreviousWork = work.c_str();
  state.Marker = "V5";
  state.Import = true;
  Migrate6(state, STRING(data.c_str()));
  const std::vector<std::string> kept = {"help\\", "options\\", "options\\standard.cfg",
                                         "scripts\\", "scripts\\a.rex"};
  std::vector<std::string> backup = kept;
  // The backup keeps the colour table under its old name, while the data folder has it only as
  // ColorTable.xavini. The position after "help\" and "options\" matters, because the lists are
  // compared entry by entry.
  backup.insert(backup.begin() + 2, "options\\colortable.ini");
  EXPECT_EQ(Listing(data + "\\XAV Files V5 Backup"), backup);
  std::vector<std::string> inside = Listing(data);
  // The complete listing is compared, so a file too many fails the test just as a missing one
  // does.
  EXPECT_EQ(inside, (std::vector<std::string>{
                        "XAV Files V5 Backup\\", "XAV Files V5 Backup\\help\\",
                        "XAV Files V5 Backup\\options\\",
                        "XAV Files V5 Backup\\options\\colortable.ini",
                        "XAV Files V5 Backup\\options\\standard.cfg",
                        "XAV Files V5 Backup\\scripts\\", "XAV Files V5 Backup\\scripts\\a.rex",
                        "help\\", "options\\", "options\\ColorTable.xavini",
                        "options\\standard.cfg", "scripts\\", "scripts\\a.rex"}));
  EXPECT_EQ(GlobalScbs(), 0u);
}

TEST_F(XavMigration, NothingIsTakenOverIntoTheEarlierFolderOrWithoutConsent) {
  const std::string home = Path("V4");
  EarlierTree(home);
  // The first two cases consent but aim at the old folder or into it, where the copy would run
  // into its own source. The third has a proper target but no consent.
  struct CASE {
    std::string Data;
    bool Import;
  } cases[] = {{home + "\\Data", true}, {home, true}, {Path("Data"), false}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Data);
    // The case before has set the value to 0, so it is put back to 7. Otherwise the check at the
    // end of the loop would hold without any action.
    REGISTRY(HKEY_CURRENT_USER, kExecOptions, nullptr, REGISTRY_CREATE).Write("GlobalSCBs", 7);
    FAMILYSTATE state;
    state.PreviousHome = home.c_str();
    state.Marker = "V4";
    state.Import = c.Import;
    Migrate6(state, STRING(c.Data.c_str()));
    // The refusal is written back to the state, so code that reads Import later sees that nothing
    // was taken over.
    EXPECT_FALSE(state.Import);
    EXPECT_FALSE(IsDir(c.Data + "\\Previous Version Files (Backup)"));
    EXPECT_FALSE(IsFile(c.Data + "\\Options\\Colortable.xavini"));
    // This option is reset even though no file is copied.
    EXPECT_EQ(GlobalScbs(), 0u);
  }
}

TEST_F(XavMigration, VersionFiveTakesOverTheHome) {
  const std::string home = Path("XAV4"), data = Path("Data");
  // The ASSERTs in EarlierTree end only the helper itself. This wrapper stops the test as well
  // when the tree could not be built.
  ASSERT_NO_FATAL_FAILURE(EarlierTree(home));
  FAMILYSTATE state;
  state.PreviousHome = home.c_str();
  state.Import = true;
  Migrate5(state, STRING(data.c_str()));
  // Version 5 puts its backup into the old home as OptionsV4.bak, not into the data folder as
  // version 6 does.
  EXPECT_EQ(Read(home + "\\OptionsV4.bak\\deep\\more.cfg"), "more");
  EXPECT_EQ(Read(data + "\\Options\\deep\\more.cfg"), "more");
  EXPECT_EQ(Read(data + "\\Script\\logon.rex"), "say hi");
  // The SSH folder is not part of this take-over, in contrast to Migrate6.
  EXPECT_FALSE(IsDir(data + "\\SSH"));
  // The colour table comes from the home folder here, hence "home colours", and it gets the ending
  // ".ini".
  EXPECT_EQ(Read(data + "\\Options\\Colortable.ini"), "home colours");
  EXPECT_EQ(Read(data + "\\Options\\XavHosts.ini"), "script=\"%XAVFILES%\\logon.rex\"\r\n");
  EXPECT_EQ(Read(data + "\\Options\\standard.cfg"),
            "[x]\r\nPath=\"%XAVFILES%\\Options\\a\"\r\nPath=\"%XAVFILES%\\b\"\r\n"
            "Path=\"D:\\Elsewhere\"\r\n");
  EXPECT_EQ(GlobalScbs(), 0u);
}

TEST_F(XavMigration, VersionFourTakesOverIntoTheDestinationOnlyWithConsent) {
  const std::string home = Path("XAV4"), dest = Path("Dest");
  ASSERT_NO_FATAL_FAILURE(EarlierTree(home));
  FAMILYSTATE state;
  state.PreviousHome = home.c_str();
  // Without consent not even the destination folder may be created, but the option is still set to
  // 0.
  state.Import = false;
  TakeOver4(state, STRING(dest.c_str()));
  EXPECT_FALSE(IsDir(dest));
  EXPECT_EQ(GlobalScbs(), 0u);
  // The same state is used again with only the consent changed, so the difference in the result
  // comes from that alone.
  state.Import = true;
  TakeOver4(state, STRING(dest.c_str()));
  EXPECT_EQ(Read(dest + "\\OPTIONS\\deep\\more.cfg"), "more");
  EXPECT_EQ(Read(dest + "\\SCRIPT\\logon.rex"), "say hi");
  // Version 4 keeps the phone book under its own name and does not turn it into a hosts file.
  EXPECT_EQ(Read(dest + "\\PHONEBK"), "phone book");
  EXPECT_FALSE(IsDir(dest + "\\SSH"));
}

// An existing "admin.ini" is kept as the backup, but an earlier backup is never replaced.
TEST_F(XavMigration, AdminIniKeepsOneBackup) {
  const std::string dest = Path("Dest");
  ASSERT_TRUE(Write(dest + "\\admin.ini", "first"));
  // The newline in the text reaches the file as a carriage return and a line feed, as the next
  // check shows.
  WriteAdminIni(STRING(dest.c_str()), STRING("second\nline"));
  EXPECT_EQ(Read(dest + "\\admin.ini"), "second\r\nline");
  EXPECT_EQ(Read(dest + "\\admin.ini.bak"), "first");
  // On this second write the backup exists already, so "second" is overwritten without a copy and
  // "first" remains the saved text.
  WriteAdminIni(STRING(dest.c_str()), STRING("third"));
  EXPECT_EQ(Read(dest + "\\admin.ini"), "third");
  EXPECT_EQ(Read(dest + "\\admin.ini.bak"), "first");
}

// ---- Older uninstall entries ------------------------------------------------------------------

class XavCleanUp : public FileCase {
 protected:
  // The uninstall entries lie below HKEY_LOCAL_MACHINE, so these tests need the right to write
  // there.
  static std::string Entry(const char* key) {
    return std::string(UninstallEntry::KeyPath) + "\\" + key;
  }
  void SetUp() override {
    FileCase::SetUp();
    Forget();
  }
  void TearDown() override {
    Forget();
    // The two globals outlive the test, so they are emptied for whatever runs next in the same
    // process.
    gDestDir = "";
    gProgramGroupDir = "";
    FileCase::TearDown();
  }
  static void Forget() {
    for (const char* key : {"XAV", "XAV4", "XAV5"}) REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, Entry(key));
  }
  void Older(const char* key, const std::string& path, const std::string& menu) {
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry(key), "UninstallPath", path));
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry(key), "UninstallStartmenu", menu));
    // The subkey makes the removal harder: RegDeleteKey refuses a key that has subkeys, so the
    // entry disappears only when its whole tree is deleted.
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry(key) + "\\Sub", "x", "y"));
  }
  // The clean-up calls of the program-group step; the datum of the second is the IniKey.
  static void Hook(NEWSETUPHOOKPROC hook, int type, const char* inikey = "XAV6") {
    // Only the call after the group was made receives the IniKey as its datum; the call before
    // gets 0.
    hook(type, 0, nullptr, nullptr, nullptr,
         type == NEWHOOK_GROUPAFTER ? reinterpret_cast<intptr_t>(inikey) : 0);
  }
};

TEST_F(XavCleanUp, EntriesInTheDestinationGoAndTheirProgramGroupWithThem) {
  const std::string dest = Path("Prog"), group = Path("Group XAV4"), group5 = Path("Group XAV5");
  ASSERT_TRUE(Write(group + "\\XAV.lnk", "link"));
  ASSERT_TRUE(Write(group + "\\Help.lnk", "link"));
  ASSERT_TRUE(Write(group5 + "\\XAV.lnk", "link"));
  Older("XAV4", Path("prog\\"), group);   // the same folder, spelt otherwise
  // This entry belongs to an installation in another folder, so both the entry and its program
  // group must be left as they are.
  Older("XAV5", Path("Elsewhere"), group5);
  // An entry without a start-menu folder is removed as well, and there is no group to delete with
  // it.
  Older("XAV", dest, "");
  gDestDir = dest.c_str();
  gProgramGroupDir = Path("New Group").c_str();
  // The two calls come in the order of the program-group step. The results are looked at only
  // after both, so the test does not depend on which call does which part.
  Hook(SETUP::NewSetupHookXAV6, NEWHOOK_GROUPBEFORE);
  Hook(SETUP::NewSetupHookXAV6, NEWHOOK_GROUPAFTER);
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV4")));
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV")));
  // The subkey is checked instead of the entry, which shows that the foreign entry is still there
  // in full.
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV5") + "\\Sub"));
  EXPECT_FALSE(IsDir(group));
  EXPECT_EQ(Read(group5 + "\\XAV.lnk"), "link");
}

TEST_F(XavCleanUp, GroupsStayForVersionFiveTheNewGroupAndTheOwnEntry) {
  const std::string dest = Path("Prog"), group = Path("Group");
  ASSERT_TRUE(Write(group + "\\XAV.lnk", "link"));
  // In each case the entry points to the destination, so only the listed reason can save the
  // group. In the third, "xav5" matches the key XAV5 although the case differs, and the entry
  // stays too.
  struct CASE {
    const char* Key;
    std::string NewGroup;
    const char* IniKey;
    bool EntryStays;
  } cases[] = {{"XAV5", Path("New"), "XAV6", false},  // a version 5 entry leaves its group
               {"XAV4", group, "XAV6", false},        // the old group is the new one now
               {"XAV5", Path("New"), "xav5", true}};  // the installation's own entry
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " " + c.IniKey);
    Older(c.Key, dest, group);
    gDestDir = dest.c_str();
    gProgramGroupDir = c.NewGroup.c_str();
    Hook(SETUP::NewSetupHookXAV5, NEWHOOK_GROUPBEFORE);
    Hook(SETUP::NewSetupHookXAV5, NEWHOOK_GROUPAFTER, c.IniKey);
    EXPECT_EQ(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry(c.Key)), c.EntryStays);
    EXPECT_EQ(Read(group + "\\XAV.lnk"), "link");
    // An entry that stayed, as in the third case, must not be left over for a following round.
    Forget();
  }
}

// An earlier version's program group that is the Programs folder itself (in any spelling)
// survives the new installation with every shortcut in it.
TEST_F(XavCleanUp, AnOlderGroupThatIsTheProgramsFolderStays) {
  char programs[MAX_PATH] = "", shortname[MAX_PATH] = "";
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs), S_OK);
  // The short 8.3 form is a second spelling of the same folder. A comparison of the bare texts
  // would miss it.
  ASSERT_TRUE(GetShortPathNameA(programs, shortname, MAX_PATH));
  // The canary lies in the user's real Programs folder, so its name is chosen to match no existing
  // shortcut.
  const std::string canary = std::string(programs) + "\\nuvex-xavcleanup-canary.lnk";
  for (const std::string& menu : {std::string(programs), std::string(shortname)}) {
    SCOPED_TRACE(menu);
    ASSERT_TRUE(Write(canary, "link"));
    Older("XAV4", Path("Prog"), menu);
    gDestDir = Path("Prog").c_str();
    gProgramGroupDir = Path("New Group").c_str();
    Hook(SETUP::NewSetupHookXAV6, NEWHOOK_GROUPBEFORE);
    Hook(SETUP::NewSetupHookXAV6, NEWHOOK_GROUPAFTER);
    // The old entry goes all the same; only the deletion of its group is held back.
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV4")));
    EXPECT_EQ(Read(canary), "link");
    EXPECT_TRUE(IsDir(programs));
    Forget();
  }
  DeleteFileA(canary.c_str());
}

// ---- Data-folder removal offer ----------------------------------------------------------------

TEST(XavProtectedFolders, RootsProfilesAndShellFoldersAreNeverDeleted) {
  char profile[MAX_PATH] = "", documents[MAX_PATH] = "", appdata[MAX_PATH] = "";
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, profile), S_OK);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents), S_OK);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appdata), S_OK);
  const std::string p = profile;
  // The text is cut at the last backslash, which gives the folder that holds the profiles of all
  // users.
  const std::string profiles = p.substr(0, p.rfind('\\'));
  // The path is judged by where it leads, not by its text: "C:\XAV\.." is the root of the drive,
  // and "%APPDATA%" is expanded first. A folder directly under the profiles folder counts as a
  // profile even if no such user exists. One level below a share, the Documents folder or the
  // application data, deletion is allowed.
  struct CASE {
    std::string Folder;
    bool Protected;
  } cases[] = {
      {"C:\\", true},
      {"C:", true},
      {"C:\\XAV\\..", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\XAV", false},
      {p, true},
      {p + "\\", true},
      {profiles, true},
      {profiles + "\\Another User XAV", true},
      {documents, true},
      {appdata, true},
      {std::string(appdata) + "\\XAV6", false},
      {std::string(documents) + "\\XAV6 Files", false},
      {"%APPDATA%", true},
      {"C:\\XAV Data", false},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(IsProtectedFolder(STRING(c.Folder.c_str())), c.Protected) << c.Folder;
}

// (The suite's name, which names the test folders, must not hold the product key.)
class RemovalOffer : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    ForgetEarlierVersions();
    Saved = gResourceInstance;
    // The language library is loaded as data, so its strings can be read without running any code
    // in it.
    Library = LoadLibraryExA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Library, nullptr);
    gResourceInstance = Library;
  }
  void TearDown() override {
    // The global is put back before the library is freed, so that it never names a module that is
    // gone.
    gResourceInstance = Saved;
    // TearDown also runs after a failed SetUp, and then there may be no library to free.
    if (Library) FreeLibrary(Library);
    ForgetEarlierVersions();
    FileCase::TearDown();
  }
  HINSTANCE Saved = nullptr;
  HMODULE Library = nullptr;
  // Runs the removal offer of the family on a thread; the text of the question it asked, ""
  // when none came, answered with the button.
  std::string Offer(NEWSETUPHOOKPROC hook, intptr_t removedata, int button) {
    std::atomic<bool> done(false);
    // The hook blocks while its message box is open, so it runs on a thread of its own and this
    // one is free to press the button.
    std::thread removal([&] {
      hook(NEWHOOK_REMOVESTART, 0, nullptr, nullptr, nullptr, removedata);
      // Set after the hook has returned, this ends the loop below early when no question was
      // asked.
      done = true;
    });
    std::string text;
    // The loop ends when the hook is done, when a box was answered, or after 500 rounds of 20 ms.
    // The text doubles as the sign that a box was answered.
    for (int waited = 0; !done && text.empty() && waited < 10000; waited += 20) {
      HWND box = TESTWIN::WaitForMessageBox(GetCurrentProcessId(), 0);
      // A box is answered once its text and buttons are there.
      if (box && !TESTWIN::MessageBoxText(box).empty() && GetDlgItem(box, button)) {
        // The text has to be read before the button is pressed, since the box is gone afterwards.
        text = TESTWIN::MessageBoxText(box);
        EXPECT_TRUE(TESTWIN::PressButton(box, button));
        EXPECT_TRUE(TESTWIN::WaitGone(box));
      } else {
        Sleep(20);
      }
    }
    // The join returns only when the hook has, so a folder it deletes is gone by the time the
    // caller looks. It is also needed because destroying a running std::thread ends the program.
    removal.join();
    return text;
  }
};

TEST_F(RemovalOffer, AskedForAFolderNamedAfterTheProductAndDeletedOnYes) {
  // The folder name must contain the product key, as the offer is made only for such folders.
  const std::string data = Path("My XAV6 Data");
  ASSERT_TRUE(Write(data + "\\Options\\standard.cfg", "cfg"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, std::string(kNuVex) + "\\XAV6", "%XAVFILES%", data));
  // With a removal datum of 0 nothing is asked, and the folder stays although the test would have
  // pressed Yes.
  EXPECT_EQ(Offer(SETUP::NewSetupHookXAV6, 0, IDYES), "");
  EXPECT_TRUE(IsDir(data));
  STRING expected = OSYS::GetStringFromResource(IDS_XAV_REMOVE_DATA1) ||
                    OSYS::GetStringFromResource(IDS_XAV_REMOVE_DATA2);
  // The placeholders are filled before the text is reflowed, because the length of the folder name
  // decides where the lines break.
  expected.Replace("$PROGRAM", "XAV");
  expected.Replace("$DIR", data.c_str());
  expected = ReflowMessageText(expected, 55, 0);  // as the box shows it
  const std::string asked = Offer(SETUP::NewSetupHookXAV6, 1, IDNO);
  EXPECT_EQ(asked, S(expected));
  EXPECT_TRUE(IsDir(data));
  // The version 5 hook looks only at its own key, so the version 6 folder in the registry brings
  // no question.
  EXPECT_EQ(Offer(SETUP::NewSetupHookXAV5, 1, IDYES), "") << "the version 5 keys are empty";
  // After the No the offer comes again with the same text, and only this Yes deletes the folder.
  EXPECT_EQ(Offer(SETUP::NewSetupHookXAV6, 1, IDYES), asked);
  EXPECT_FALSE(IsDir(data));
}

TEST_F(RemovalOffer, NotOfferedForOtherFoldersRootsAndProfiles) {
  const std::string other = Path("Other Data");
  ASSERT_TRUE(Write(other + "\\keep.txt", "keep"));
  char profile[MAX_PATH] = "";
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, profile), S_OK);
  // Each folder fails for a different reason: the first lacks the product name, the second leads
  // to the root of the drive, the third to the profile itself, and the last does not exist.
  const std::string folders[] = {other, "C:\\XAVnothere\\..", std::string(profile) + "\\XAV\\..",
                                 Path("missing XAV")};
  for (const std::string& folder : folders) {
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, std::string(kNuVex) + "\\XAV5", "%XAVFILES%", folder));
    // The button is No, so that a question asked by mistake is closed without deleting a real
    // folder.
    EXPECT_EQ(Offer(SETUP::NewSetupHookXAV5, 1, IDNO), "") << folder;
  }
  EXPECT_EQ(Read(other + "\\keep.txt"), "keep");
}

}  // namespace
