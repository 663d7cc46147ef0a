// Tests of the rules of the install wizard's general pages that need no window: the mode
// preset from the installed version, the welcome warning's date rule, the tidying of the
// destination folder, and the choice and preparation of the licence text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "approot/approot.h"

#include "lang/ids.h"
#include "setup/destpage.h"
#include "setup/licencepage.h"
#include "setup/licencepack.h"
#include "setup/licencetexts.h"
#include "setup/welcomepage.h"
#include "tests/support/testwin.h"

namespace {

struct MODECASE {
  bool Installed;
  const char* InstalledVersion;
  const char* AppVersion;
  INSTALLMODE Mode;  // the mode afterwards, starting from a new installation
  bool Repair, Update;
};

TEST(WelcomePage, ModeFollowsTheInstalledVersionComparedAsText) {
  const MODECASE cases[] = {
      {false, nullptr, "1.00", INSTALLMODE_NEW, false, false},  // new installation: only 401
      {false, "1.00", "1.00", INSTALLMODE_NEW, false, false},   // a version without a folder is no product
      {true, "5.10", "5.9", INSTALLMODE_OLDER, false, true},    // as texts 5.10 sorts before 5.9: update
      {true, "5.9", "5.10", INSTALLMODE_NEW, true, true},       // a later installed version: all three
      {true, "1.00", "1.00", INSTALLMODE_SAME, true, false},    // the same version: reinstallation
      {true, "v1.0A", "V1.0a", INSTALLMODE_SAME, true, false},  // case does not count
      {true, "", "1.00", INSTALLMODE_OLDER, false, true},       // an unknown installed version is older
  };
  for (const MODECASE& c : cases) {
    INSTALLMODE mode = INSTALLMODE_NEW;
    WELCOMECHOICE choice =
        SETUP::PresetInstallMode(c.Installed, STRING(c.InstalledVersion), STRING(c.AppVersion), mode);
    SCOPED_TRACE(std::string(c.InstalledVersion ? c.InstalledVersion : "<null>") + " / " +
                 c.AppVersion);
    EXPECT_EQ(mode, c.Mode);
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
      {"", "C:\\Prod"},              // an emptied field, on the current folder's drive
      {nullptr, "C:\\Prod"},
      {"relative\\dir", "@\\relative\\dir"},  // relative: from the current folder (@)
      {"\\Apps\\Prod", "C:\\Apps\\Prod"},
      {"C:Prod", "@\\Prod"},
      {"C:", "C:\\Prod"},
      {"C:\\Apps", "C:\\Apps"},
      {"C:\\ab", "C:\\ab"},         // the shortest folder that stays as it is
      {"C:\\a", "C:\\a\\Prod"},     // one letter shorter gains the product's folder
      {"\\\\srv\\share\\\\", "\\\\srv\\share\\"},  // only one backslash is removed
  };
  // The current folder: the test's own, on drive C.
  char previous[MAX_PATH], here[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof(previous), previous));
  ASSERT_TRUE(GetTempPathA(sizeof(here), here));
  ASSERT_TRUE(SetCurrentDirectoryA(here));
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof(here), here));
  ASSERT_EQ(std::string(here).substr(0, 2), "C:");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder ? c.Folder : "<null>");
    std::string tidy = c.Tidy;
    if (tidy[0] == '@') tidy.replace(0, 1, here);
    EXPECT_EQ(SETUP::TidyDestination(STRING(c.Folder), STRING("Prod")).CharPtr(), tidy);
  }
  SetCurrentDirectoryA(previous);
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
    int Units = -1;  // the member's length in the system's 16-bit units; -1: its shown length
  } cases[] = {
      {"C:\\Program Files\\Product", 1000, {}},
      {fits, 1000, {}},
      {fits + "x", 1000, {"too long", fits + "x", member}},
      // One character beyond U+FFFF in the name: shown as one "_", counted twice.
      {fits, 1000, {"too long", fits, member}, 50},
      {missing, 1000, {}},
      {missing, (int64_t)1 << 62, {"not enough free space on C:\\", "4294967296.0 GB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    const std::string text = SETUP::DestinationProblem(STRING(c.Folder.c_str()),
                                                       STRING(member.c_str()), c.Bytes, c.Units)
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

// A language whose own file is missing shows the product's LICENSE.TXT; the built-in
// agreement only when the product ships no licence file at all.
TEST_F(LicenceText, ProductLicenceBeforeTheBuiltInAgreement) {
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LICENSE.TXT", "Product licence for $PROGRAM"));
  for (int language : {LICENCE_GERMAN, LICENCE_FRENCH, 44, 36}) {
    SCOPED_TRACE(language);
    EXPECT_STREQ(SETUP::LicenceText(language, STRING("P 1")).CharPtr(), "Product licence for P 1");
  }
  ASSERT_TRUE(TESTWIN::WriteFileBytes("LIZENZ.TXT", "Lizenz"));
  EXPECT_STREQ(SETUP::LicenceText(LICENCE_GERMAN, STRING("P")).CharPtr(), "Lizenz");
  EXPECT_STREQ(SETUP::LicenceText(LICENCE_FRENCH, STRING("P")).CharPtr(), "Product licence for P");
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
  // Several pages each, as a real agreement reads.
  for (const std::string* text : {&de, &en}) {
    EXPECT_GT(text->size(), 8500u);
    EXPECT_LT(text->size(), 10000u);
  }
}

// setup.exe carries the agreements deflated: what it inflates is the source text byte for byte.
TEST_F(LicenceText, PackedTextsInflateToTheSourceTexts) {
  for (bool german : {false, true}) {
    SCOPED_TRACE(german);
    const std::string source = german ? LICENCETEXT::German : LICENCETEXT::English;
    const STRING unpacked = LICENCETEXT::Unpacked(german);
    ASSERT_EQ(unpacked.Length(), static_cast<int>(source.size()));
    EXPECT_EQ(std::string(unpacked.CharPtr(), source.size()), source);
  }
}

// --- Mnemonics of the page templates ----------------------------------------------------------

// One control of a dialog template: its text (code page 1252) and whether an "&" in it makes a
// mnemonic (buttons, and static texts without SS_NOPREFIX).
struct TEMPLATECONTROL {
  int Id;
  std::string Text;
  bool Mnemonic;
};

// The controls of dialog template id in module, read from the DLGTEMPLATEEX resource.
std::vector<TEMPLATECONTROL> TemplateControls(HMODULE module, int id) {
  std::vector<TEMPLATECONTROL> controls;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!found) return controls;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const WORD* p = reinterpret_cast<const WORD*>(data);
  if (!data || p[0] != 1 || p[1] != 0xFFFF) return controls;  // DLGTEMPLATEEX only
  const DWORD style = *reinterpret_cast<const DWORD*>(data + 12);
  const WORD count = *reinterpret_cast<const WORD*>(data + 16);
  p = reinterpret_cast<const WORD*>(data + 26);
  auto skipText = [&p]() {  // a name, an ordinal or nothing
    if (*p == 0xFFFF) {
      p += 2;
    } else {
      while (*p) p++;
      p++;
    }
  };
  auto readText = [&p]() {
    std::string text;
    if (*p == 0xFFFF) {
      p += 2;
      return text;
    }
    const WCHAR* start = reinterpret_cast<const WCHAR*>(p);
    while (*p) p++;
    const int length = (int)(reinterpret_cast<const WCHAR*>(p) - start);
    p++;
    if (length) {
      text.resize((size_t)length * 2 + 1);
      const int n = WideCharToMultiByte(1252, 0, start, length, &text[0], (int)text.size(),
                                        nullptr, nullptr);
      text.resize((size_t)n);
    }
    return text;
  };
  skipText();  // menu
  skipText();  // class
  skipText();  // title
  if (style & DS_SETFONT) {
    p += 3;  // point size, weight, italic and character set
    skipText();
  }
  for (WORD i = 0; i < count; i++) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3);
    const BYTE* item = reinterpret_cast<const BYTE*>(at);
    const DWORD itemstyle = *reinterpret_cast<const DWORD*>(item + 8);
    const int itemid = (int)*reinterpret_cast<const DWORD*>(item + 20);
    p = reinterpret_cast<const WORD*>(item + 24);
    WORD classordinal = 0;
    if (*p == 0xFFFF) classordinal = p[1];
    skipText();
    const std::string text = readText();
    const WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
    const bool button = classordinal == 0x0080;
    const bool label = classordinal == 0x0082 && !(itemstyle & SS_NOPREFIX);
    controls.push_back({itemid, text, button || label});
  }
  return controls;
}

// The mnemonic letter of a control text in upper case, or 0 ("&&" is a plain "&").
char MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      i++;
      continue;
    }
    char letter[2] = {text[i + 1], 0};
    CharUpperA(letter);
    return letter[0];
  }
  return 0;
}

// Alt and a letter must reach one control: on every page, its own mnemonics and those of the
// frame's buttons (Back and Next; on the finish page also Finish, the Cancel button's caption
// there) are all different, in every language.
TEST(PageTemplates, MnemonicsAreUniqueTogetherWithTheFrameButtons) {
  const int pages[] = {IDD_PAGE_WELCOME, IDD_PAGE_LICENCE, IDD_PAGE_DESTINATION, IDD_PAGE_COPY,
                       IDD_PAGE_PROGRAMGROUP, IDD_PAGE_ADVERT, IDD_PAGE_FINISH};
  for (const char* library :
       {"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"}) {
    SCOPED_TRACE(library);
    HMODULE module = LoadLibraryExA((TESTWIN::BinDir() + "\\" + library).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    std::vector<TEMPLATECONTROL> frame;
    for (const TEMPLATECONTROL& control : TemplateControls(module, IDD_SETUPFRAME))
      if (control.Id == IDC_FRAME_BACK || control.Id == IDC_FRAME_NEXT) frame.push_back(control);
    ASSERT_EQ(frame.size(), 2u) << "the frame's Back and Next buttons";
    char finish[256] = "";
    ASSERT_GT(LoadStringA(module, IDS_FINISH, finish, sizeof(finish)), 0);
    int mnemonics = 0;
    for (int page : pages) {
      std::vector<TEMPLATECONTROL> controls = TemplateControls(module, page);
      ASSERT_FALSE(controls.empty()) << "page " << page;
      controls.insert(controls.end(), frame.begin(), frame.end());
      if (page == IDD_PAGE_FINISH) controls.push_back({IDCANCEL, finish, true});
      std::string clashes;
      for (size_t i = 0; i < controls.size(); i++) {
        const char mine = controls[i].Mnemonic ? MnemonicOf(controls[i].Text) : 0;
        mnemonics += mine != 0;
        for (size_t k = i + 1; k < controls.size() && mine; k++)
          if (controls[k].Mnemonic && MnemonicOf(controls[k].Text) == mine)
            clashes += " \"" + controls[i].Text + "\" and \"" + controls[k].Text + "\"";
      }
      EXPECT_EQ(clashes, "") << "page " << page << ": the same mnemonic for";
    }
    // The walk saw the templates' mnemonics at all.
    EXPECT_GT(mnemonics, 14);
    FreeLibrary(module);
  }
}

}  // namespace
