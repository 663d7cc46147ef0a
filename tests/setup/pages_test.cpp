// Tests of the rules of the install wizard's general pages that need no window: the mode
// preset from the installed version, the welcome warning's date rule, the tidying of the
// destination folder, and the choice and preparation of the licence text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "approot/approot.h"

#include "setup/destpage.h"
#include "setup/licencepage.h"
#include "setup/licencetexts.h"
#include "setup/welcomepage.h"
#include "tests/support/testwin.h"

namespace {

struct MODECASE {
  bool Installed;
  const char* InstalledVersion;
  const char* AppVersion;
  const char* Mode;  // gInstallMode afterwards, starting from "0"
  bool Repair, Update;
};

TEST(WelcomePage, ModeFollowsTheInstalledVersionComparedAsText) {
  const MODECASE cases[] = {
      {false, nullptr, "1.00", "0", false, false},  // new installation: only 401
      {false, "1.00", "1.00", "0", false, false},   // a version without a folder is no product
      {true, "5.10", "5.9", "2", false, true},      // as texts 5.10 sorts before 5.9: update
      {true, "5.9", "5.10", "0", true, true},       // a later installed version: all three
      {true, "1.00", "1.00", "1", true, false},     // the same version: reinstallation
      {true, "v1.0A", "V1.0a", "1", true, false},   // case does not count
      {true, "", "1.00", "2", false, true},         // an unknown installed version is older
  };
  for (const MODECASE& c : cases) {
    STRING mode("0");
    WELCOMECHOICE choice =
        SETUP::PresetInstallMode(c.Installed, STRING(c.InstalledVersion), STRING(c.AppVersion), mode);
    SCOPED_TRACE(std::string(c.InstalledVersion ? c.InstalledVersion : "<null>") + " / " +
                 c.AppVersion);
    EXPECT_STREQ(mode.CharPtr(), c.Mode);
    EXPECT_EQ(choice.Repair, c.Repair);
    EXPECT_EQ(choice.Update, c.Update);
  }
}

TEST(WelcomePage, WarningDateRule) {
  const char* const today = "2026-12-18";
  const struct {
    const char* Value;
    const char* Shown;
  } cases[] = {
      {"", ""},
      {"Plain warning\nsecond line", "Plain warning\nsecond line"},
      {"ShowOnly=<2000-01-01\nOld news", ""},            // the "<" date has passed
      {"ShowOnly=<2999-01-01\nStill valid", "Still valid"},
      {"ShowOnly=<2026-12-18\nLast day", "Last day"},    // today is not after the date
      {"ShowOnly=>2026-12-18\nNot yet", ""},             // ">" needs today after the date
      {"ShowOnly=>2000-01-01\nFrom now\non", "From now\non"},
      {"showonly=>2999-01-01\nFuture", ""},              // the keyword in any case
      {"ShowOnly=<2000-01-01\r\nWith CR", ""},
      {"ShowOnly=2000-01-01\nNo operator", "No operator"},  // a rule of neither form
      {"ShowOnly=<2999-01-01", ""},                      // a rule without a warning
      {"Show only this", "Show only this"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_STREQ(SETUP::WelcomeWarningText(STRING(c.Value), STRING(today)).CharPtr(), c.Shown);
  }
}

TEST(DestinationPage, TidyFolder) {
  const struct {
    const char* Folder;
    const char* Tidy;
  } cases[] = {
      {"D:\\", "D:\\Prod"},          // the root of a drive gets the product's folder
      {"C:\\Apps\\Prod\\", "C:\\Apps\\Prod"},  // one trailing backslash goes
      {"", "\\Prod"},                // an emptied field
      {nullptr, "\\Prod"},
      {"C:", "C:\\Prod"},
      {"C:\\Apps", "C:\\Apps"},
      {"C:\\ab", "C:\\ab"},         // the shortest folder that stays as it is
      {"C:\\a", "C:\\a\\Prod"},     // one letter shorter gains the product's folder
      {"\\\\srv\\share\\\\", "\\\\srv\\share\\"},  // only one backslash is removed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder ? c.Folder : "<null>");
    EXPECT_STREQ(SETUP::TidyDestination(STRING(c.Folder), STRING("Prod")).CharPtr(), c.Tidy);
  }
}

// The destination page's checks before anything is written: the longest member's path within
// the system's limit of 259 characters, and room on the drive for what the archives write.
TEST(DestinationPage, ProblemsOfFolderAndDrive) {
  HINSTANCE saved = gResourceInstance;
  gResourceInstance = LoadLibraryExA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(gResourceInstance, nullptr);
  const std::string member = "docs\\" + std::string(40, 'm') + ".txt";  // 49 characters
  const std::string fits = "C:\\" + std::string(259 - 49 - 1 - 3, 'f');  // 259 in all
  const std::string missing = "C:\\nuvex_no_such_folder\\deeper\\Product";
  const struct {
    std::string Folder;
    int64_t Bytes;
    std::vector<std::string> Shown;  // parts of the message; empty: no problem
  } cases[] = {
      {"C:\\Program Files\\Product", 1000, {}},
      {fits, 1000, {}},
      {fits + "x", 1000, {"too long", fits + "x", member}},
      {missing, 1000, {}},
      {missing, (int64_t)1 << 62, {"not enough free space on C:\\", "4294967296.0 GB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    const std::string text =
        SETUP::DestinationProblem(STRING(c.Folder.c_str()), STRING(member.c_str()), c.Bytes)
            .CharPtr();
    EXPECT_EQ(text.empty(), c.Shown.empty()) << text;
    for (const std::string& part : c.Shown) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  FreeLibrary(gResourceInstance);
  gResourceInstance = saved;
}

class LicenceText : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LIZENZ.TXT", "LICENSEFR.TXT", "LICENSE.TXT"}) DeleteFileA(name);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(LicenceText, FileByLanguage) {
  EXPECT_STREQ(SETUP::LicenceFileName(LICENCE_GERMAN), "LIZENZ.TXT");
  EXPECT_STREQ(SETUP::LicenceFileName(LICENCE_FRENCH), "LICENSEFR.TXT");
  EXPECT_STREQ(SETUP::LicenceFileName(44), "LICENSE.TXT");
  EXPECT_STREQ(SETUP::LicenceFileName(36), "LICENSE.TXT");
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LIZENZ.TXT", "Lizenz"));
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LICENSEFR.TXT", "Licence"));
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LICENSE.TXT", "License"));
  EXPECT_STREQ(SETUP::LicenceText(LICENCE_GERMAN, STRING("P")).CharPtr(), "Lizenz");
  EXPECT_STREQ(SETUP::LicenceText(LICENCE_FRENCH, STRING("P")).CharPtr(), "Licence");
  EXPECT_STREQ(SETUP::LicenceText(36, STRING("P")).CharPtr(), "License");
}

TEST_F(LicenceText, PlaceholdersAndLineEnds) {
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LICENSE.TXT",
                                      "$PROGRAM and $PROGRAM\nline 2\r\nline 3\n\n$program\n"));
  EXPECT_STREQ(SETUP::LicenceText(44, STRING("Demo 1.00")).CharPtr(),
               "Demo 1.00 and Demo 1.00\r\nline 2\r\nline 3\r\n\r\n$program\r\n");
}

TEST_F(LicenceText, ZeroByteEndsTheText) {
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LICENSE.TXT", std::string("before\n\0after", 13)));
  EXPECT_STREQ(SETUP::LicenceText(44, STRING("P")).CharPtr(), "before\r\n");
}

TEST_F(LicenceText, BuiltInTextsWhenTheFileIsMissing) {
  const STRING german = SETUP::LicenceText(LICENCE_GERMAN, STRING("Demo 1.00"));
  const STRING english = SETUP::LicenceText(44, STRING("Demo 1.00"));
  const STRING french = SETUP::LicenceText(LICENCE_FRENCH, STRING("Demo 1.00"));
  EXPECT_STREQ(english.CharPtr(), french.CharPtr());  // French falls back to English
  const std::string de = german.CharPtr(), en = english.CharPtr();
  EXPECT_EQ(de.find("$PROGRAM"), std::string::npos);
  EXPECT_EQ(en.find("$PROGRAM"), std::string::npos);
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count(de, "Demo 1.00"), 3);
  EXPECT_EQ(count(en, "Demo 1.00"), 1);
  EXPECT_GT(count(de, "NuVex"), 0);
  EXPECT_GT(count(en, "NuVex"), 0);
  // Every line ends in "\r\n" and no lone line feed is left.
  EXPECT_EQ(count(en, "\n"), count(en, "\r\n"));
  EXPECT_EQ(count(de, "\n"), count(de, "\r\n"));
  EXPECT_NE(de.find("ENDBENUTZER-LIZENZVERTRAG"), std::string::npos);
}

}  // namespace
