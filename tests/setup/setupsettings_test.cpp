// Tests of the settings table: the readers with the key index's defaults, loading "setup.cfg"
// (missing and malformed files), the language suffix of each language library, and the
// installer state's initial values.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "approot/approot.h"
#include "approot/logit.h"
#include "lang/ids.h"
#include "setup/installstate.h"
#include "setup/setupsettings.h"
#include "tests/support/testwin.h"
#include "tests/support/assertlog.h"
#include "tests/support/hashpairs.h"

namespace {

using HASHPAIRS::Contents;
using HASHPAIRS::PAIRS;

// The readers work on their own table, except where gSettings is the point.
class SETTINGSREAD : public AssertLogTest {
 protected:
  // The base fixture is set up first. Emptying gSettings then keeps entries from an earlier test
  // out of the calls below that pass no table and so work on the global one.
  void SetUp() override {
    AssertLogTest::SetUp();
    gSettings = HASH();
  }
  void TearDown() override { gSettings = HASH(); }
};

// One row of the defaults test. An empty string and null differ here: "" means a stored, empty
// value, null means no value and no entry.
struct DEFAULTCASE {
  SETTINGKEY Key;
  const char* Default;  // null: the key is absent unless given
};

// Reads every listed key from a table that starts empty. DesktopIcon, for example, must read as
// "1" and afterwards be present in the table as "1", while CheckDll must give a null buffer and
// stay absent.
TEST_F(SETTINGSREAD, MissingKeysReadAsTheirDefaultWhichIsStored) {
  const DEFAULTCASE cases[] = {
      {SETUPKEY::ActiveSyncInstall, "0"}, {SETUPKEY::AddToFirewall, nullptr},
      {SETUPKEY::Advertise, ""},          {SETUPKEY::AppName, ""},
      {SETUPKEY::AppVersion, ""},         {SETUPKEY::AskOverwrite, ""},
      {SETUPKEY::CheckDll, nullptr},      {SETUPKEY::CopyToDest, nullptr},
      {SETUPKEY::DeleteAfterExtract, nullptr}, {SETUPKEY::DesktopIcon, "1"},
      {SETUPKEY::FileTypes, nullptr},     {SETUPKEY::FinishMsg, ""},
      {SETUPKEY::IdIcon, ""},             {SETUPKEY::IniKey, ""},
      {SETUPKEY::InstallPath, ""},        {SETUPKEY::NoCopyComplete, "0"},
      {SETUPKEY::NoFinalPopup, "0"},      {SETUPKEY::ProtectedFiles, ""},
      {SETUPKEY::StartmenuName, ""},      {SETUPKEY::StartmenuOpts, ""},
      {SETUPKEY::StartmenuUninstall, "0"}, {SETUPKEY::UninstallEmail, nullptr},
      {SETUPKEY::UninstallIcon, ""},      {SETUPKEY::WelcomeMsg, ""},
      {SETUPKEY::WelcomeWarning, ""},     {ADVERTKEY::Url, ""},
      {ADVERTKEY::Teaser1, ""},           {ADVERTKEY::Teaser2, ""},
      {ADVERTKEY::Product, ""},           {ADVERTKEY::Description, ""},
  };
  HASH table;
  for (const DEFAULTCASE& c : cases) {
    SCOPED_TRACE(c.Key.Name);
    // This read must come before the HasSetting checks, because its side effect on the table is
    // what they examine.
    STRING value = SETUP::GetSetting(c.Key, table);
    if (c.Default) {
      ASSERT_NE(value.Buffer, nullptr);
      EXPECT_STREQ(value.Buffer, c.Default);
      // Stored on first use: a plain look-up now finds it.
      EXPECT_TRUE(SETUP::HasSetting(c.Key, table));
      EXPECT_STREQ(table[c.Key.Name].CharPtr(), c.Default);
    } else {
      EXPECT_EQ(value.Buffer, nullptr);
      // For these keys an entry counts even with an empty value, as "AddToFirewall=" shows in the
      // next test, so a read that stored a default would switch the setting on.
      EXPECT_FALSE(SETUP::HasSetting(c.Key, table)) << "a reader added a key whose presence matters";
    }
  }
}

TEST_F(SETTINGSREAD, PresentKeysKeepTheirValues) {
  // The lower-case "desktopicon" is deliberate: it must be found under the key DesktopIcon, so
  // look-up ignores case.
  HASH table(STRING("desktopicon=\nNoCopyComplete=7 files\nAddToFirewall=\nIniKey=Demo\n"));
  EXPECT_EQ(SETUP::GetSettingInt(SETUPKEY::DesktopIcon, table), 0);  // empty, not the default 1
  // The number is taken from the leading digits and the rest of the text is ignored.
  EXPECT_EQ(SETUP::GetSettingInt(SETUPKEY::NoCopyComplete, table), 7);
  EXPECT_TRUE(SETUP::HasSetting(SETUPKEY::AddToFirewall, table));
  EXPECT_STREQ(SETUP::GetSetting(SETUPKEY::AddToFirewall, table).CharPtr(), "");
  EXPECT_STREQ(SETUP::GetSetting(SETUPKEY::IniKey, table).CharPtr(), "Demo");
  EXPECT_EQ(SETUP::GetSettingInt(SETUPKEY::ActiveSyncInstall, table), 0);
  EXPECT_EQ(SETUP::GetSettingInt(SETUPKEY::DesktopIcon), 1);  // gSettings is empty here
  // The integer reader stores the default too, and in the table it read from: gSettings now holds
  // "1" while the local table keeps its empty value.
  EXPECT_STREQ(gSettings["DesktopIcon"].CharPtr(), "1");
}

// Binary mode lets "\r\n" and the 0x1A byte reach the file unchanged. The temporary stream closes
// at the end of its statement, so the file is complete when the name is returned.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

TEST_F(SETTINGSREAD, MissingSettingsFileFailsAndKeepsTheTable) {
  gSettings["Marker"] = STRING("kept");
  DeleteFileA("nosuch.cfg");
  EXPECT_EQ(SETUP::LoadSettings("nosuch.cfg"), 0);
  // Comparing the whole contents shows that a failed load neither clears the table nor adds to it.
  EXPECT_EQ(Contents(gSettings), (PAIRS{{"Marker", "kept"}}));
}

TEST_F(SETTINGSREAD, MalformedSettingsFileKeepsItsGoodLines) {
  gSettings["Marker"] = STRING("replaced");
  // Values split at the first "=", so "x;y=z" survives whole, and an empty key is accepted. "\n"
  // in a value becomes a line break, an unknown escape loses only its backslash, and byte 0x1A
  // ends the reading.
  WriteFile(SETUP_SETTINGS_FILE,
            "AppName=NuVex Demo\r\n"
            "this line has no equals sign\r\n"
            "// IniKey=commented out\r\n"
            "# a remark\r\n"
            "\r\n"
            "WelcomeMsg=Line one\\nLine \"two\"|x;y=z\r\n"
            "=no key\r\n"
            "Broken=back\\qslash\r\n"
            "AppVersion=1.00\r\n"
            "\x1a"
            "IniKey=after the end mark\r\n");
  EXPECT_EQ(SETUP::LoadSettings(), 1);
  EXPECT_EQ(Contents(gSettings), (PAIRS{{"AppName", "NuVex Demo"},
                                        {"WelcomeMsg", "Line one\nLine \"two\"|x;y=z"},
                                        {"", "no key"},
                                        {"Broken", "backqslash"},
                                        {"AppVersion", "1.00"}}));
  // The line without "=" and the unknown escape are listed, not reported one by one.
  EXPECT_EQ(ASSERTLOG::Count(), 0u);
  ASSERT_EQ(gSettings.Rejected().NumItems(), 1);
  EXPECT_STREQ(gSettings.Rejected().Get(0)->CharPtr(), "line 2: this line has no equals sign");
  ASSERT_EQ(gSettings.BadEscapes().NumItems(), 1);
  EXPECT_STREQ(gSettings.BadEscapes().Get(0)->CharPtr(), "line 8: Broken=back\\qslash");
  // IniKey stands only in a remark and after the end mark, so this is its default. The read stores
  // it, so it has to follow the comparison of the contents.
  EXPECT_STREQ(SETUP::GetSetting(SETUPKEY::IniKey).CharPtr(), "");
}

TEST_F(SETTINGSREAD, EmptySettingsFileGivesAnEmptyTable) {
  gSettings["Marker"] = STRING("replaced");
  WriteFile(SETUP_SETTINGS_FILE, "");
  // An empty file is a successful load, unlike a missing one: the result is 1 and the old Marker
  // entry is gone.
  EXPECT_EQ(SETUP::LoadSettings(), 1);
  EXPECT_TRUE(Contents(gSettings).empty());
}

// Each language library names its own suffix, and LanguageSuffix reads it from the library
// the program uses.
TEST(LANGUAGESUFFIX, EachLibraryHasItsSuffix) {
  const std::pair<const char*, const char*> libraries[] = {{"setupenglish.dll", ".eng"},
                                                           {"setupgerman.dll", ".ger"},
                                                           {"setupfrench.dll", ".fre"},
                                                           {"setuphungarian.dll", ".hun"}};
  HINSTANCE before = gResourceInstance;
  for (const auto& library : libraries) {
    SCOPED_TRACE(library.first);
    std::string path = TESTWIN::BinDir() + "\\" + library.first;
    // Loading as a data file maps the library for its resources without running its code.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << path;
    gResourceInstance = module;
    // A mismatch must not leave the loop early, as ASSERT would, or the restore and the
    // FreeLibrary below would be skipped.
    EXPECT_STREQ(SETUP::LanguageSuffix().CharPtr(), library.second);
    // Restored before the library is freed, so that the global never refers to an unloaded module.
    gResourceInstance = before;
    FreeLibrary(module);
  }
}

TEST(INSTALLSTATE, StartsWithItsInitialValues) {
  // Pointers let the loop inspect the globals themselves. The test holds only while nothing run
  // earlier in the process has changed them.
  const std::pair<const STRING*, const char*> state[] = {
      {&gDestDir, ""},      {&gProgramGroupDir, ""}, {&gTitle, ""},
      {&gCeAppMgrPath, ""}, {&gRemoveKey, ""},       {&gInstalledDir, ""},
      {&gRemoveAppName, ""}};
  for (const auto& value : state) {
    ASSERT_NE(value.first->Buffer, nullptr);  // empty, not null
    EXPECT_STREQ(value.first->Buffer, value.second);
  }
  EXPECT_EQ(gInstallMode, INSTALLMODE_NEW);
  EXPECT_FALSE(gAllUsers);
  EXPECT_FALSE(gRemoveUserData);
  EXPECT_EQ(gInstallScope, INSTALLSCOPE::Machine);
}

}  // namespace
