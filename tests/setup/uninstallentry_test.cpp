// Tests of the uninstall entry against Wine's registry: the installation values with their
// names, types and contents, their conditions, the view of HKLM the entry lands in and the
// system's program list, faithful storage of odd and very long texts, the shortcut values, the
// readers, deletion and the restore of a failed update (names outside the code page too).
// Every test uses an entry name of its own, deleted afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "setup/install/uninstallentry.h"
#include "setup/setupsettings.h"
#include "tests/support/regtest.h"
#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"

namespace {

using REGTEST::kView32;
using REGTEST::kView64;
using VALUES = std::map<std::string, std::string>;

// The path is relative to HKEY_LOCAL_MACHINE. Which registry it reaches depends on the view passed
// along with it: the tests use kView32 for what setup.exe sees, and kView64 where the native view
// must be told apart from it.
const std::string kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Gives a test an entry name and the matching registry path, but creates no key: whether a key
// appears is up to the calls under test. Several tests rely on this and expect an entry that was
// not written to be missing.
class ENTRYFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    name = REGTEST::UniqueName("NuVexTest");
    path = kUninstall + "\\" + name;
  }
  // Runs after a failed ASSERT too, so an aborted test leaves no entry behind. It covers just the
  // test's own key; a sibling key or a folder on disk has to be removed by the test that made it.
  void TearDown() override { REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, path, kView32); }

  // The entry's values as the 32-bit program sees them: the numbers the program list reads as
  // numbers must be REG_DWORDs (given here in decimal), every other value a REG_SZ.
  VALUES Stored() {
    // A missing key gives an empty map, which is how the shortcut case NothingMadeCreatesNoEntry
    // shows that nothing was created. A wrong type is reported as a failure, but the value is
    // still put into the map, so one run shows both the type and the content.
    VALUES out;
    for (const auto& value : REGTEST::Values(HKEY_LOCAL_MACHINE, path, kView32)) {
      if (value.first == "EstimatedSize" || value.first == "NoModify" || value.first == "NoRepair") {
        EXPECT_EQ(value.second.Type, (DWORD)REG_DWORD) << value.first;
        DWORD number = 0;
        EXPECT_EQ(value.second.Data.size(), sizeof(number)) << value.first;
        // EXPECT_EQ does not stop the function, so the size may be wrong here. Copying the smaller
        // of the two sizes keeps the read and the write inside their buffers, and the bytes that
        // are not copied stay 0.
        std::memcpy(&number, value.second.Data.data(),
                    std::min(sizeof(number), value.second.Data.size()));
        out[value.first] = std::to_string(number);
        continue;
      }
      EXPECT_EQ(value.second.Type, (DWORD)REG_SZ) << value.first;
      // Data holds the raw registry bytes with the terminator, so a stored empty text has one byte
      // and becomes "" below. Data of no bytes at all is a failure, and pop_back must not run on
      // it.
      std::string text = value.second.Data;
      EXPECT_FALSE(text.empty()) << value.first << " lacks its terminator";
      if (!text.empty()) text.pop_back();
      out[value.first] = text;
    }
    return out;
  }
  // Builds settings from "Key=value" lines, with IniKey first because it names the registry key to
  // write. The extra text must end its own lines with a line feed.
  HASH Settings(const std::string& extra = "") {
    return HASH(STRING(("IniKey=" + name + "\n" + extra).c_str()));
  }

  // Today's date as the entry's InstallDate writes it.
  static std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    // The zero padding keeps the text at eight digits: month 3 and day 5 become "0305". The date
    // is local time, not UTC.
    std::snprintf(date, sizeof(date), "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return date;
  }

  std::string name, path;
};

TEST_F(ENTRYFIXTURE, InstallValuesAreWrittenAsStrings) {
  // StartmenuName and AppName differ on purpose: DisplayName must come from the first, the value
  // AppName from the second. The one AppVersion feeds both DisplayVersion and Version.
  HASH settings = Settings(
      "AppName=NuVex Demo\nAppVersion=2.10\nStartmenuName=NuVex Demo 2\n"
      "UninstallIcon=demo.exe,1\nProtectedFiles=data.mdb|user.ini\n"
      "AddToFirewall=demo.exe|bin/server.exe\nUninstallEmail=feedback@nuvex.example;mail.nuvex.example\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\Program Files\\NuVex Demo"),
                                               STRING("demo.exe|docs/read me.txt"),
                                               STRING(".nvd|NuVexDemo.Document|")),
            1);
  // The whole map is compared, so an extra value, such as a HelpLink nobody set, fails as well as
  // a missing one. The class list loses its closing bar, and the icon "demo.exe,1" gets the folder
  // put in front while its index stays.
  EXPECT_EQ(Stored(),
            (VALUES{{"DisplayName", "NuVex Demo 2"},
                    {"DisplayVersion", "2.10"},
                    {"DisplayIcon", "C:\\Program Files\\NuVex Demo\\demo.exe,1"},
                    {"Publisher", "NuVex"},
                    {"URLInfoAbout", "https://www.nuvex.example/"},
                    {"AppName", "NuVex Demo"},
                    {"Version", "2.10"},
                    {"UninstallString",
                     "\"C:\\Program Files\\NuVex Demo\\Setup.exe\" -remove \"" + name + "\""},
                    {"QuietUninstallString",
                     "\"C:\\Program Files\\NuVex Demo\\Setup.exe\" -remove \"" + name + "\" /SILENT"},
                    {"UninstallFiles", "demo.exe|docs/read me.txt"},
                    {"UninstallPath", "C:\\Program Files\\NuVex Demo"},
                    {"UninstallRootClasses", ".nvd|NuVexDemo.Document"},
                    {"UninstallProtect", "data.mdb|user.ini"},
                    {"UninstallFirewall", "demo.exe|bin/server.exe"},
                    {"UninstallEmail", "feedback@nuvex.example;mail.nuvex.example"},
                    {"InstallLocation", "C:\\Program Files\\NuVex Demo"},
                    {"InstallDate", Today()},
                    {"EstimatedSize", "0"},
                    {"NoModify", "1"},
                    {"NoRepair", "1"}}));
}

// Publisher, URLInfoAbout and HelpLink: the vendor's own values unless the product sets its
// own; HelpLink only when set.
TEST_F(ENTRYFIXTURE, ProgramListValuesFromTheSettings) {
  // The last case separates an empty setting from a missing one: an empty Publisher is stored as
  // "", the missing URLInfoAbout falls back to the vendor's address, and an empty HelpLink leaves
  // no value at all.
  const struct {
    const char* settings;
    VALUES expected;
  } cases[] = {
      {"", {{"Publisher", "NuVex"}, {"URLInfoAbout", "https://www.nuvex.example/"}}},
      {"Publisher=Acme Ltd.\nURLInfoAbout=https://acme.example/\nHelpLink=https://acme.example/help\n",
       {{"Publisher", "Acme Ltd."},
        {"URLInfoAbout", "https://acme.example/"},
        {"HelpLink", "https://acme.example/help"}}},
      {"HelpLink=\nPublisher=\n", {{"Publisher", ""}, {"URLInfoAbout", "https://www.nuvex.example/"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // The cases share one entry name, so the key is removed first. Otherwise the HelpLink of the
    // second case could still be there in the third, which expects none.
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, path, kView32);
    HASH settings = Settings(c.settings);
    ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\P"), STRING(""), STRING("")), 1);
    VALUES stored = Stored(), picked;
    // count is asked before the map is indexed, because operator[] would insert an empty text for
    // a missing value and make it look like one stored empty.
    for (const char* value : {"Publisher", "URLInfoAbout", "HelpLink"})
      if (stored.count(value)) picked[value] = stored[value];
    EXPECT_EQ(picked, c.expected);
  }
}

// EstimatedSize: what the installation put into its folder, as it is on disk, in KiB rounded
// up: the recorded members (a name in another script or in other case too) and the loose
// CopyToDest files, each file once; folders, missing files and names that lead outside add
// nothing.
TEST_F(ENTRYFIXTURE, EstimatedSizeIsWhatTheInstallationPutIntoItsFolder) {
  // The folders are made below the current directory with absolute paths, so that real file sizes
  // can be measured.
  char previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  const std::string folder = std::string(previous) + "\\" + name;
  // A real folder next to the installation folder, with a file of 90000 bytes. The name with "../"
  // in the member list truly leads to it, so counting it by mistake would show in the result
  // instead of passing as a missing file.
  const std::string outside = folder + " outside";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((folder + "\\bin").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
  ASSERT_TRUE(TestWriteFile(folder + "\\bin\\app.exe", std::string(5000, 'A')));
  ASSERT_TRUE(TestWriteFile(folder + "\\readme.txt", "x"));
  ASSERT_TRUE(TestWriteFile(folder + "\\setup.exe", std::string(3000, 's')));
  ASSERT_TRUE(TestWriteFile(folder + "\\setupenglish.dll", std::string(1000, 'e')));
  ASSERT_TRUE(TestWriteFile(outside + "\\big.bin", std::string(90000, 'o')));
  // Widening byte by byte is right just for ASCII, which the folder's path is taken to be. The
  // Greek name is created through the wide call so that it does not depend on the code page; the
  // member list names the same file in UTF-8.
  const std::wstring greek = std::wstring(folder.begin(), folder.end()) + L"\\\x03b1\x03b2.txt";
  HANDLE file = CreateFileW(greek.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, std::string(1024, 'g').data(), 1024, &written, nullptr));
  CloseHandle(file);
  const STRING dest(folder.c_str());
  // Four names count here: 5000 + 1 + 1024 + 3000 = 9025 bytes, which is 9 KiB rounded up. "bin/"
  // is a folder, gone.txt does not exist and the last but one leads outside.
  const std::string members = "bin/|bin/app.exe|readme.txt|\xce\xb1\xce\xb2.txt|gone.txt|"
                              "../" + name + " outside/big.bin|setup.exe";
  // In the last case setupenglish.dll adds 1000 bytes: 10025 bytes make 10 KiB. Counting setup.exe
  // from both lists would give 13025 bytes and 13 KiB, so the expected number shows that the file
  // is counted once.
  const struct {
    std::string Files, CopyToDest;
    int KiB;
  } cases[] = {
      {"", "", 0},
      {"bin/app.exe|readme.txt", "", 5},                          // 5001 bytes
      {"BIN/App.EXE|README.TXT|bin/app.exe", "", 5},              // in other case, once
      {members, "", 9},                                            // + 1024 + 3000
      {members, "setup.exe|setupenglish.dll|missing.dll", 10},     // setup.exe once, + 1000
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Files + " + " + c.CopyToDest);
    EXPECT_EQ(UninstallEntry::InstalledKiB(dest, STRING(c.Files.c_str()),
                                           STRING(c.CopyToDest.c_str())),
              c.KiB);
  }
  // The sizes of files the caller has just written are taken as given, the others looked at:
  // 2048 + 1 + 1024 bytes.
  UninstallEntry::FILESIZES sizes;
  // The given 2048 differs from the 5000 bytes on disk, so the result tells which one was used:
  // 3073 bytes are one byte over 3 KiB and round up to 4, while the size on disk would give 6025
  // bytes and 6.
  sizes.Add((folder + "\\bin\\app.exe").c_str(), 2048);
  // This file is not on disk. It counts all the same, because a given size takes the place of the
  // look at the disk.
  sizes.Add((folder + "\\gone.txt").c_str(), 1024);
  EXPECT_EQ(UninstallEntry::InstalledKiB(dest, STRING("bin/app.exe|readme.txt|gone.txt"),
                                         STRING(""), &sizes),
            4);
  // The same sum through WriteInstallValues, which takes the loose files from the setting
  // CopyToDest: 5000 + 1 + 3000 + 1000 = 9001 bytes, or 9 KiB.
  HASH settings = Settings("CopyToDest=setup.exe|setupenglish.dll\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, dest, STRING("bin/app.exe|readme.txt"),
                                               STRING("")),
            1);
  EXPECT_EQ(Stored()["EstimatedSize"], "9");
  // TearDown removes the registry key but no folders.
  TESTWIN::DeleteTree(folder);
  TESTWIN::DeleteTree(outside);
}

struct CONDITIONCASE {
  const char* Name;
  const char* Settings;
  VALUES Expected;  // the conditional values and the ones a missing key leaves empty
};

// The parameter comes in through WithParamInterface, not TestWithParam: the latter derives from
// ::testing::Test itself, which the fixture already does, and the class would then have that base
// twice.
class ENTRYCONDITIONS : public ENTRYFIXTURE,
                        public ::testing::WithParamInterface<CONDITIONCASE> {};

TEST_P(ENTRYCONDITIONS, OptionalValuesFollowTheSettings) {
  HASH settings = Settings(GetParam().Settings);
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\P"), STRING(""), STRING("")),
            1);
  VALUES stored = Stored();
  // Just the values listed below are compared, so a case need not repeat those that are the same
  // for each of them, such as the paths and the date.
  VALUES picked;
  for (const char* value : {"UninstallFirewall", "UninstallEmail", "UninstallProtect",
                            "DisplayName", "DisplayIcon", "UninstallRootClasses"})
    if (stored.count(value)) picked[value] = stored[value];
  EXPECT_EQ(picked, GetParam().Expected);
}

// Three rules meet here. UninstallProtect, DisplayName and UninstallRootClasses are written even
// when empty; UninstallFirewall is written when its key is present, even with nothing behind the
// "="; UninstallEmail needs a ";" in its text. Without an icon setting DisplayIcon is the folder
// with a closing backslash.
const CONDITIONCASE kConditionCases[] = {
    {"NothingOptionalGiven",
     "",
     {{"UninstallProtect", ""}, {"DisplayName", ""}, {"DisplayIcon", "C:\\P\\"},
      {"UninstallRootClasses", ""}}},
    {"FirewallKeyWithoutValueIsWrittenEmpty",
     "AddToFirewall=\n",
     {{"UninstallFirewall", ""}, {"UninstallProtect", ""}, {"DisplayName", ""},
      {"DisplayIcon", "C:\\P\\"}, {"UninstallRootClasses", ""}}},
    {"MailWithoutSemicolonIsNotCopied",
     "UninstallEmail=feedback@nuvex.example\n",
     {{"UninstallProtect", ""}, {"DisplayName", ""}, {"DisplayIcon", "C:\\P\\"},
      {"UninstallRootClasses", ""}}},
    {"MailWithSemicolon",
     "UninstallEmail=a@b.c;relay.b.c\nProtectedFiles=x.dat\n",
     {{"UninstallEmail", "a@b.c;relay.b.c"}, {"UninstallProtect", "x.dat"}, {"DisplayName", ""},
      {"DisplayIcon", "C:\\P\\"}, {"UninstallRootClasses", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ENTRYCONDITIONS, ::testing::ValuesIn(kConditionCases),
                         [](const ::testing::TestParamInfo<CONDITIONCASE>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and consist of letters, digits and underscores.
                           return std::string(info.param.Name);
                         });

TEST_F(ENTRYFIXTURE, NoIniKeyWritesNoEntry) {
  // The number of values directly in the list's own key. An empty entry name joined to that path
  // would name the list itself, and the values would land there.
  const size_t before = REGTEST::Values(HKEY_LOCAL_MACHINE, kUninstall, kView32).size();
  // No key, an empty key and a key of two backslashes: each leaves no usable entry name.
  for (const char* settingsfile : {"AppName=Demo\n", "IniKey=\nAppName=Demo\n", "IniKey=\\\\\n"}) {
    SCOPED_TRACE(settingsfile);
    // The braces are needed: with round brackets this line would declare a function that takes a
    // STRING, not a variable.
    HASH settings{STRING(settingsfile)};
    EXPECT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\P"), STRING("a.exe"),
                                                 STRING("")),
              0);
    EXPECT_EQ(UninstallEntry::WriteShortcutValues(settings, STRING("C:\\G"), STRING("Demo"),
                                                  STRING("Demo")),
              0);
  }
  // Nothing landed in the list of entries itself.
  EXPECT_EQ(REGTEST::Values(HKEY_LOCAL_MACHINE, kUninstall, kView32).size(), before);
}

// setup.exe is a 32-bit program: its entry is in the 32-bit view (Wow6432Node in the 64-bit
// registry), and that is where the system's program list finds it.
TEST_F(ENTRYFIXTURE, EntryLandsInThe32BitViewThatTheProgramListReads) {
  HASH settings = Settings("AppName=Demo\nStartmenuName=NuVex View Probe\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\P"), STRING(""), STRING("")),
            1);
  // The 64-bit view shows the 32-bit entry under Wow6432Node. The check after it makes sure that
  // the same path without Wow6432Node stays empty there, so a write to the wrong view cannot pass.
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE,
                                 "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\"
                                 "Uninstall\\" + name,
                                 kView64));
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, path, kView64));
  const std::string list = REGTEST::InstalledProgramsList();
  // The name shown is the one from StartmenuName, not AppName.
  EXPECT_NE(list.find(name + "|||NuVex View Probe"), std::string::npos) << list;
}

TEST_F(ENTRYFIXTURE, OddAndVeryLongTextsAreStoredFaithfully) {
  std::string files;
  for (int i = 0; i < 6000; i++) files += "folder " + std::to_string(i) + "/file \"" +
                                          std::to_string(i) + "\";x=y.txt|";
  // Takes off the last bar, so the text is exactly 6000 items with bars between them.
  files.pop_back();  // about 200 KB
  const std::string display = "Demo \"quoted\" | piped ; semi = eq \\ back %PATH% $PROGRAM";
  HASH settings = Settings("");
  // These texts are put into the table directly and do not pass through the "Key=value" form, so
  // the test is about storing them, not about parsing settings.
  settings["StartmenuName"] = STRING(display.c_str());
  settings["AppName"] = STRING("\"\"");
  settings["AppVersion"] = STRING(std::string(20000, '9').c_str());
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\Odd \"Dir\"|x"),
                                               STRING(files.c_str()), STRING("")),
            1);
  VALUES stored = Stored();
  // %PATH% and $PROGRAM must come back as written, with nothing expanded, and the quotes, bars and
  // backslash unchanged.
  EXPECT_EQ(stored["DisplayName"], display);
  EXPECT_EQ(stored["AppName"], "\"\"");
  EXPECT_EQ(stored["Version"], std::string(20000, '9'));
  EXPECT_EQ(stored["UninstallFiles"], files);
  EXPECT_EQ(stored["UninstallPath"], "C:\\Odd \"Dir\"|x");

  UninstallEntry entry{STRING(name.c_str())};
  EXPECT_EQ(std::string(entry.Read(UNINSTALLVALUE::UninstallFiles).CharPtr()), files);
  // The bar alone separates items: the quotes, semicolon, equals sign and blanks inside a name
  // stay part of it, as the last item shows.
  STRINGARRAY items = entry.ReadList(UNINSTALLVALUE::UninstallFiles);
  ASSERT_EQ(items.NumItems(), 6000);
  EXPECT_STREQ(items[5999]->CharPtr(), "folder 5999/file \"5999\";x=y.txt");
}

struct SHORTCUTCASE {
  const char* Name;
  const char* Group;
  const char* Desktop;
  VALUES Expected;
};

class SHORTCUTS : public ENTRYFIXTURE, public ::testing::WithParamInterface<SHORTCUTCASE> {};

// Success is 1 even when both lists are empty and nothing is written; 0 is the answer to an entry
// name that cannot be used.
TEST_P(SHORTCUTS, ListsAreTrimmedAndWrittenWhenNotEmpty) {
  HASH settings = Settings();
  ASSERT_EQ(UninstallEntry::WriteShortcutValues(settings, STRING("C:\\Menu\\Demo"),
                                                STRING(GetParam().Group),
                                                STRING(GetParam().Desktop)),
            1);
  EXPECT_EQ(Stored(), GetParam().Expected);
}

// Bars are trimmed at the ends and kept inside: "|Demo|Help|" becomes "Demo|Help", but "Demo||Web
// site" stays as it is. The menu folder is written together with the group's list, so a group of
// bars alone leaves out both values.
const SHORTCUTCASE kShortcutCases[] = {
    {"Both",
     "|Demo|Help|",
     "||Demo|",
     {{"UninstallStartmenu", "C:\\Menu\\Demo"},
      {"UninstallStartmenuFiles", "Demo|Help"},
      {"UninstallDesktopFiles", "Demo"}}},
    {"OnlyDesktop", "", "Demo", {{"UninstallDesktopFiles", "Demo"}}},
    {"OnlyBarsCountAsEmpty",
     "|||",
     "Demo||Web site",
     {{"UninstallDesktopFiles", "Demo||Web site"}}},
    {"OnlyGroup",
     "Demo",
     "",
     {{"UninstallStartmenu", "C:\\Menu\\Demo"}, {"UninstallStartmenuFiles", "Demo"}}},
    {"NothingMadeCreatesNoEntry", "", "|", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SHORTCUTS, ::testing::ValuesIn(kShortcutCases),
                         [](const ::testing::TestParamInfo<SHORTCUTCASE>& info) {
                           return std::string(info.param.Name);
                         });

TEST_F(ENTRYFIXTURE, ReinstallRewritesInstallValuesAndKeepsOldShortcuts) {
  HASH first = Settings("AppVersion=1.00\nAddToFirewall=old.exe\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(first, STRING("C:\\P"), STRING("old.exe|a.txt"),
                                               STRING(".old|Old.Class|")),
            1);
  ASSERT_EQ(UninstallEntry::WriteShortcutValues(first, STRING("C:\\Menu\\Demo"), STRING("Demo"),
                                                STRING("Demo")),
            1);
  HASH second = Settings("AppVersion=1.10\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(second, STRING("C:\\Q"), STRING("new.exe"),
                                               STRING("")),
            1);
  // Empty lists write nothing, so the shortcuts of the first installation stay recorded. The new
  // folder "C:\Menu\Other" is not stored either, because it goes with a list that is empty.
  ASSERT_EQ(UninstallEntry::WriteShortcutValues(second, STRING("C:\\Menu\\Other"), STRING(""),
                                                STRING("")),
            1);
  VALUES stored = Stored();
  EXPECT_EQ(stored["Version"], "1.10");
  EXPECT_EQ(stored["UninstallFiles"], "new.exe");
  EXPECT_EQ(stored["UninstallPath"], "C:\\Q");
  // Unlike the shortcut lists, an empty class list replaces the old one. The install values
  // describe the latest installation.
  EXPECT_EQ(stored["UninstallRootClasses"], "");
  EXPECT_EQ(stored["UninstallStartmenu"], "C:\\Menu\\Demo");
  EXPECT_EQ(stored["UninstallStartmenuFiles"], "Demo");
  EXPECT_EQ(stored["UninstallDesktopFiles"], "Demo");
  // Written only when the settings have the key: the old value is not touched.
  EXPECT_EQ(stored["UninstallFirewall"], "old.exe");
}

TEST_F(ENTRYFIXTURE, ReadersOfAMissingEntryFindNothingAndCreateNothing) {
  {
    UninstallEntry entry{STRING(name.c_str())};
    EXPECT_EQ(entry.Exists(), 0);
    // A null Buffer means that the value is missing; a value stored empty has a buffer holding "".
    EXPECT_EQ(entry.Read(UNINSTALLVALUE::UninstallPath).Buffer, nullptr);
    EXPECT_EQ(entry.ReadList(UNINSTALLVALUE::UninstallFiles).NumItems(), 0);
  }
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, path, kView32));
  // Both names would lead to the key that holds the entries. That key exists, so a reader that
  // simply opened the joined path would answer 1.
  for (const char* nothing : {"", "\\"}) {
    UninstallEntry entry{STRING(nothing)};
    EXPECT_EQ(entry.Exists(), 0) << "the list of all entries is no entry";
  }
}

TEST_F(ENTRYFIXTURE, ReadersTellEmptyFromMissingAndSkipEmptyItems) {
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, path, "UninstallPath", "", kView32));
  // Split at the bars this gives five pieces, three of them empty; the two names remain, in their
  // order.
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, path, "UninstallFiles", "|a.exe||sub/b.dll|",
                                 kView32));
  UninstallEntry entry{STRING(name.c_str())};
  ASSERT_EQ(entry.Exists(), 1);
  STRING empty = entry.Read(UNINSTALLVALUE::UninstallPath);
  ASSERT_NE(empty.Buffer, nullptr);
  EXPECT_STREQ(empty.Buffer, "");
  EXPECT_EQ(entry.Read(UNINSTALLVALUE::DisplayVersion).Buffer, nullptr);
  EXPECT_EQ(entry.ReadList(UNINSTALLVALUE::UninstallPath).NumItems(), 0);
  STRINGARRAY files = entry.ReadList(UNINSTALLVALUE::UninstallFiles);
  ASSERT_EQ(files.NumItems(), 2);
  EXPECT_STREQ(files[0]->CharPtr(), "a.exe");
  EXPECT_STREQ(files[1]->CharPtr(), "sub/b.dll");
  // A closed reader answers as if the value were missing, although the value is still in the
  // registry.
  entry.Close();
  EXPECT_EQ(entry.Read(UNINSTALLVALUE::UninstallFiles).Buffer, nullptr);
}

TEST_F(ENTRYFIXTURE, DeleteRemovesOnlyTheNamedEntry) {
  // The sibling's name begins with the whole name of the entry, so a deletion by prefix would take
  // it along.
  const std::string sibling = kUninstall + "\\" + name + "Sibling";
  // The subkey makes the deletion take a whole tree: a plain RegDeleteKey refuses a key that has
  // subkeys.
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, path + "\\Sub", "x", "y", kView32));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, sibling, "x", "y", kView32));
  // An empty name or a lone backslash must be refused before anything is deleted, since it would
  // stand for the list with the entries of other programs.
  EXPECT_EQ(UninstallEntry::Delete(STRING("")), 0);
  EXPECT_EQ(UninstallEntry::Delete(STRING("\\")), 0);
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, path, kView32));
  EXPECT_EQ(UninstallEntry::Delete(STRING(name.c_str())), 1);
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, path, kView32));
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, sibling, kView32));
  EXPECT_EQ(UninstallEntry::Delete(STRING(name.c_str())), 0);  // already gone
  // TearDown knows just the test's own path, so the sibling is removed here.
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, sibling, kView32);
}

}  // namespace

// An earlier list of names outside the code page survives a failed update's restore: it is
// saved and put back through the 16-bit calls, and read in UTF-8.
TEST_F(ENTRYFIXTURE, RestoredListKeepsNamesOutsideTheCodePage) {
  const char greek[] = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt|"
                       "\xE6\xBC\xA2\xE5\xAD\x97/\xE8\xAA\xAA\xE6\x98\x8E.txt";
  {
    // The list is the one value written, so the entry exists while the other install values are
    // missing. That lets the last check see whether restoring removes a value that was not there
    // when the entry was saved.
    REGISTRY key(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, name.c_str(), REGISTRY_CREATE);
    ASSERT_TRUE(key.WriteUtf8(UNINSTALLVALUE::UninstallFiles, greek));
  }
  int existed = 0;
  // Saving must come before WriteInstallValues, which overwrites the list. The flag existed is
  // handed on to the restore together with the saved values.
  HASH saved = UninstallEntry::SaveInstallValues(STRING(name.c_str()), existed);
  EXPECT_EQ(existed, 1);
  HASH settings = Settings();
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\Program Files\\New"),
                                               STRING("new.exe"), STRING("")),
            1);
  ASSERT_EQ(UninstallEntry::RestoreInstallValues(STRING(name.c_str()), saved, existed), 1);
  UninstallEntry entry{STRING(name.c_str())};
  STRINGARRAY files = entry.ReadList(UNINSTALLVALUE::UninstallFiles);
  ASSERT_EQ(files.NumItems(), 2);
  EXPECT_STREQ(files[0]->CharPtr(), "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt");
  EXPECT_STREQ(files[1]->CharPtr(), "\xE6\xBC\xA2\xE5\xAD\x97/\xE8\xAA\xAA\xE6\x98\x8E.txt");
  EXPECT_EQ(entry.Read(UNINSTALLVALUE::UninstallPath).Buffer, nullptr);  // missing before
}

// A failed update puts back every value the installation wrote, the program list's own too:
// the earlier folder, date and size (numbers as numbers), and a help link the earlier
// installation did not have is taken away again.
TEST_F(ENTRYFIXTURE, RestoreBringsBackEveryValueOfTheEarlierInstallation) {
  HASH earlier = Settings("AppName=NuVex Demo\nAppVersion=1.0\nStartmenuName=NuVex Demo 1\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(earlier, STRING("C:\\Program Files\\Old"),
                                               STRING("old.exe"), STRING("")),
            1);
  {
    REGISTRY key(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, name.c_str(), REGISTRY_WRITE);
    // Both installations run in this test and would store today's date and, as their folders hold
    // no such files, a size of 0. Other values are set here so that a restore that forgot these
    // two would be noticed.
    ASSERT_TRUE(key.Write(UNINSTALLVALUE::InstallDate, "20200101"));
    ASSERT_TRUE(key.Write(UNINSTALLVALUE::EstimatedSize, 7));
  }
  // Taken after the two changes above, as this is the state that the restore must reproduce.
  // Stored also checks the types, so a size put back as text fails.
  const VALUES before = Stored();
  ASSERT_EQ(before.count("HelpLink"), 0u);
  int existed = 0;
  HASH saved = UninstallEntry::SaveInstallValues(STRING(name.c_str()), existed);
  ASSERT_EQ(existed, 1);
  HASH later = Settings("AppName=NuVex Demo\nAppVersion=2.0\nStartmenuName=NuVex Demo 2\n"
                        "HelpLink=https://help.nuvex.example/\n");
  ASSERT_EQ(UninstallEntry::WriteInstallValues(later, STRING("C:\\Program Files\\New"),
                                               STRING("new.exe"), STRING("")),
            1);
  // Makes sure that the second installation changed something; otherwise a restore that does
  // nothing would pass the comparison below.
  ASSERT_NE(Stored(), before);
  ASSERT_EQ(UninstallEntry::RestoreInstallValues(STRING(name.c_str()), saved, existed), 1);
  EXPECT_EQ(Stored(), before);
}
