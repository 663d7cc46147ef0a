// The machine states of the main product line: each case fabricates an earlier version in the
// Wine user's registry and in folders of the test (none, version 3 only, version 4 with and
// without its work folder, version 5, an older uninstall entry in the destination), runs the
// real setup.exe with the product "XAV" in version 4.7, 5.5 or 6.0 through the whole wizard,
// answers its questions, and then checks the files, the bytes of "admin.ini", the registry
// values and the start of the product (a stand-in "xav.exe" that records its start).
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "framework/files/filename.h"
#include "framework/strings/strings.h"
#include "lang/ids.h"
#include "setup/install/uninstallentry.h"
#include "tests/support/testwin.h"
#include "tests/support/testzipwriter.h"
#include "tests/support/regtest.h"
#include "tests/setup/setuprun.h"
#include "tests/setup/wizardtest.h"

namespace {

using TESTWIN::LogLines;
using TESTWIN::ReadFileBytes;
using TESTWIN::WriteFileBytes;
using WIZARDTEST::CheckState;
using WIZARDTEST::Contains;
using WIZARDTEST::ControlText;
using WIZARDTEST::LanguageString;
using WIZARDTEST::Replaced;
using WIZARDTEST::WaitFor;

const char kNuVex[] = "Software\\NuVex";
const char kQuillomat[] = "Software\\Quillomat ";
const char kExecOptions[] = "Software\\Enterprise Alternatives\\REXX\\ExecOptions";
constexpr int kTimeout = 20000;

std::string Key(const char* family) { return std::string(kNuVex) + "\\" + family; }
std::string Entry(const char* key) { return std::string(UninstallEntry::KeyPath) + "\\" + key; }

// A value of a key as the test reads it: text, "dword n", or "<missing>".
std::string Value(HKEY root, const std::string& key, const char* name) {
  const auto values = REGTEST::Values(root, key);
  const auto found = values.find(name);
  if (found == values.end()) return "<missing>";
  if (found->second.Type == REG_DWORD && found->second.Data.size() == 4)
    return "dword " + std::to_string(*reinterpret_cast<const DWORD*>(found->second.Data.data()));
  return std::string(found->second.Data.c_str());
}

bool IsDir(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string AppData() {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path);
  return path;
}

// Writes the bytes to the file, making its folders first.
void Put(const std::string& path, const std::string& bytes) {
  MakeDirs(FILENAME(STRING(path.c_str())).DirPart());
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

// The earlier-version folder of versions 3 and 4: options with paths into it, scripts, keys,
// the phone book.
void EarlierTree(const std::string& home) {
  Put(home + "\\Options\\standard.cfg",
                 "[paths]\r\npath=\"" + home + "\\Options\\a.cfg\"\r\nPATH=\"" + home + "\\b\"\r\n");
  Put(home + "\\Options\\Colortable.cfg", "old colours");
  Put(home + "\\Options\\XAVHOSTS.INI", "Script=\"" + home + "\\Script\\logon.rex\"\r\n");
  Put(home + "\\Script\\logon.rex", "say 'hello'");
  Put(home + "\\SSH\\known_hosts", "host key");
  Put(home + "\\PHONEBK", "phone book");
  Put(home + "\\Colortable.cfg", "home colours");
}

class XavWizard : public SETUPRUN {
 protected:
  void SetUp() override {
    Prepare({"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"});
    Dest = Dir + "\\XAV Program";
    Data = Dir + "\\data";
    Forget();
  }
  void TearDown() override {
    Child.reset();
    Forget();
  }
  void Forget() {
    for (const char* family : {"XAV4", "XAV5", "XAV6"})
      REGTEST::DeleteTree(HKEY_CURRENT_USER, Key(family));
    REGTEST::DeleteTree(HKEY_CURRENT_USER, kQuillomat);
    REGTEST::DeleteTree(HKEY_CURRENT_USER, kExecOptions);
    for (const char* key : {"XAV", "XAV4", "XAV5", "XAV6"})
      REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, Entry(key));
    DeleteTree(FILENAME(STRING((AppData() + "\\XAV6").c_str())), "*.*", true);
  }
  // setup.cfg of the product in that version, installing into Dest; setup.fil with the
  // stand-in program, a read-me and the files given.
  void Package(const char* version, const std::vector<TESTZIPMEMBER>& files = {}) {
    const std::string cfg = std::string("AppName=XAV\nAppVersion=") + version +
                            "\nIniKey=XAV" + version[0] + "\nStartmenuName=XAV Wizard Test\n"
                            "InstallPath=*" + Replaced(Dest, "\\", "\\\\") +
                            "\nNoFinalPopup=1\n";
    ASSERT_TRUE(WriteFileBytes(Dir + "\\setup.cfg", cfg));
    std::vector<TESTZIPMEMBER> members = {
        {"xav.exe", ReadFileBytes(TESTWIN::WindowsPath(NUVEX_XAVPRODUCT))},
        {"readme.txt", "XAV"}};
    members.insert(members.end(), files.begin(), files.end());
    ASSERT_FALSE(members[0].data.empty());
    ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite(members)));
  }

  HWND WaitForPage(const std::string& heading) {
    return WIZARDTEST::WaitForPage(Child->Id(), heading, &Frame, kTimeout, Log);
  }
  void Press(int id) { ASSERT_TRUE(TESTWIN::PressButton(Frame, id)) << id; }
  bool Enabled(HWND window, int id) const { return IsWindowEnabled(GetDlgItem(window, id)) != 0; }
  void Click(HWND page, int id) {
    ASSERT_TRUE(TESTWIN::PressButton(page, id)) << id;
    ASSERT_TRUE(WaitFor([&] { return CheckState(page, id) == BST_CHECKED; })) << id;
  }
  void SetEdit(HWND page, int id, const std::string& text) {
    HWND edit = GetDlgItem(page, id);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
  }
  // The next question of setup.exe answered with the button; its text as written (without
  // the reflow of the box).
  std::string AnswerBox(int button) {
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    EXPECT_TRUE(box) << "no message box; log:\n" << LogLines(Log);
    if (!box) return "<no box>";
    EXPECT_TRUE(WaitFor([&] { return !TESTWIN::MessageBoxText(box).empty(); }));
    const std::string text = TESTWIN::MessageBoxText(box);
    EXPECT_TRUE(TESTWIN::PressButton(box, button));
    EXPECT_TRUE(TESTWIN::WaitGone(box));
    return text;
  }
  // The import question as the box shows it, for that folder.
  static std::string ImportQuestion(const std::string& folder) {
    std::string text = Replaced(LanguageString(IDS_XAV_IMPORT_QUESTION), "%s", folder);
    return std::string(ReflowMessageText(STRING(text.c_str()), 55, 0).CharPtr());
  }

  // What a run through the wizard does on the pages that depend on the case.
  struct WALK {
    int NoteId = 0;                 // expected destination note; 0: the page's own text
    std::string V4Question;         // version 4: question after the destination ("": none)
    bool Pages = true;              // the subsystems and data-folder pages show
    int List = -1;                  // subsystems list choice (-1: as it comes)
    int Preset = 0;                 // preset radio 401..405 (0: as it comes)
    int Choice = IDC_PAGE_RADIO5;   // data-folder choice
    std::string Folder;             // the own folder of choice 405
    std::string Question;           // the import question after the data-folder page
  };

  // Runs setup.exe from the welcome page to its end.
  void Walk(const char* version, const WALK& walk) {
    Child.reset(new TESTWIN::CHILDPROCESS());
    ASSERT_TRUE(Child->Start(CommandLine("/LANG:ENGL"), Dir));
    ASSERT_TRUE(WaitForPage(LanguageString(IDS_WELCOME_TITLE) + "XAV " + version));
    Press(IDC_FRAME_NEXT);
    HWND page = WaitForPage(LanguageString(IDS_LICENCE_TITLE));
    ASSERT_TRUE(page);
    ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_CHECK));
    ASSERT_TRUE(WaitFor([&] { return Enabled(Frame, IDC_FRAME_NEXT); }));
    Press(IDC_FRAME_NEXT);

    page = WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
    ASSERT_TRUE(page);
    EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), Dest);
    const std::string own = "A repair or an update is installed into the folder of the existing installation.";
    EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT2), walk.NoteId ? LanguageString(walk.NoteId) : own);
    Press(IDC_FRAME_NEXT);
    if (!walk.V4Question.empty()) {
      EXPECT_EQ(AnswerBox(IDYES), ImportQuestion(walk.V4Question));
    }

    page = WaitForPage(LanguageString(IDS_COPY_TITLE));
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitFor([&] { return Enabled(Frame, IDC_FRAME_NEXT); }, 60000)) << LogLines(Log);
    Press(IDC_FRAME_NEXT);
    page = WaitForPage(LanguageString(IDS_PROGRAMGROUP_TITLE));
    ASSERT_TRUE(page);
    Click(page, IDC_PAGE_RADIO3);  // no program group
    Press(IDC_FRAME_NEXT);

    if (walk.Pages) {
      page = WaitForPage(LanguageString(IDS_SUBSYSTEMS_TITLE));
      ASSERT_TRUE(page);
      HWND list = GetDlgItem(page, IDC_PAGE_SUBSYSTEMLIST);
      EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
      EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
      EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO5), BST_CHECKED);
      if (walk.List >= 0) {
        SendMessageA(list, CB_SETCURSEL, walk.List, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_SUBSYSTEMLIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
      }
      if (walk.Preset) Click(page, walk.Preset);
      Press(IDC_FRAME_NEXT);

      page = WaitForPage(LanguageString(IDS_DATAFOLDER_TITLE));
      ASSERT_TRUE(page);
      EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_CHECKED);
      EXPECT_FALSE(Contains(ControlText(page, IDC_PAGE_RADIO1), "$(PATH)"));
      EXPECT_TRUE(Contains(ControlText(page, IDC_PAGE_RADIO3), "(" + Dest + "\\Userfiles)"));
      EXPECT_FALSE(Enabled(page, IDC_PAGE_RADIO4));  // the group is not for all users
      EXPECT_FALSE(Enabled(page, IDC_PAGE_RADIO3));  // not offered from Vista on
      EXPECT_FALSE(Enabled(page, IDC_PAGE_TEXT));
      EXPECT_FALSE(Enabled(page, IDC_PAGE_BUTTON));
      Click(page, walk.Choice);
      if (walk.Choice == IDC_PAGE_RADIO5) {
        ASSERT_TRUE(WaitFor([&] { return Enabled(page, IDC_PAGE_TEXT) && Enabled(page, IDC_PAGE_BUTTON); }));
        SetEdit(page, IDC_PAGE_TEXT, walk.Folder);
      }
      Press(IDC_FRAME_NEXT);
      if (!walk.Question.empty()) {
        EXPECT_EQ(AnswerBox(IDYES), ImportQuestion(walk.Question));
      }
    }

    ASSERT_TRUE(WaitForPage(LanguageString(IDS_FINISH_TITLE)));
    Press(IDCANCEL);
    EXPECT_EQ(Child->Wait(kTimeout), 0) << LogLines(Log);
    const std::string log = LogLines(Log);
    EXPECT_TRUE(Contains(log, "SETUP::Install wizard result=1")) << log;
    EXPECT_FALSE(Contains(log, "*** ASSERTION FAILED")) << log;
  }
  // The file the stand-in program writes when it is started, once it is there.
  std::string Started() {
    WaitFor([&] { return !ReadFileBytes(Dest + "\\started.txt").empty(); }, 10000);
    return ReadFileBytes(Dest + "\\started.txt");
  }
  std::string AdminIni() { return ReadFileBytes(Dest + "\\admin.ini"); }
  // A version 4 home in the test's folder, recorded under the XAV4 key; its folder.
  std::string VersionFourHome() {
    const std::string home = Dir + "\\XAV4";
    EarlierTree(home);
    EXPECT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, Key("XAV4"), "HomePath", home));
    return home;
  }

  std::unique_ptr<TESTWIN::CHILDPROCESS> Child;
  HWND Frame = nullptr;
  std::string Dest, Data;
};

// No earlier version: no note and no question; the chosen preset and list make the codes; the
// own folder is not recorded in the uninstall entry; nothing is taken over.
TEST_F(XavWizard, NoEarlierVersion) {
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, "Software\\Nuvex\\XAV6", "UserConfigFolder", "C:\\Old"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, "Software\\Nuvex\\XAV6", "Other", "kept"));
  Package("6.0");
  WALK walk;
  walk.List = 0;
  walk.Preset = IDC_PAGE_RADIO4;
  walk.Folder = Data;
  Walk("6.0", walk);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"" + Data + "\"\r\nSetupCreatedConfig=yes\r\n"
                        "SetupDefaultConfig=\"4\"\r\nSetupSubsystems=\"21000000.11000000\"");
  EXPECT_TRUE(IsDir(Data));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, Entry("XAV6"), "%XAVFILES%"), "<missing>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "dword 2");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "UserConfigFolder"), "<missing>");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "Other"), "kept");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExecOptions, "GlobalSCBs"), "dword 0");
  EXPECT_FALSE(IsDir(Data + "\\Previous Version Files (Backup)"));
  EXPECT_EQ(Started(), Dest + "\r\n");
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::Install product hook family 6 for version 6.0"));
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::NewSetupHookXAV 13 1 00000000"));
}

// Version 3 only: its home is taken over into the application-data folder, which the
// uninstall entry records with its placeholder.
TEST_F(XavWizard, VersionThreeOnly) {
  const std::string home = Dir + "\\Quillomat";
  EarlierTree(home);
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, kQuillomat, "HomePath", home));
  Package("6.0");
  WALK walk;
  walk.NoteId = IDS_XAV6_DESTINATION_NOTE;
  walk.Choice = IDC_PAGE_RADIO2;
  walk.Question = home;
  Walk("6.0", walk);
  const std::string data = AppData() + "\\XAV6";
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"%APPDATA%\\XAV6\"\r\nSetupCreatedConfig=yes\r\n"
                        "SetupDefaultConfig=\"5\"\r\nSetupSubsystems=\"11200000.11200000\"");
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, Entry("XAV6"), "%XAVFILES%"), "%APPDATA%\\XAV6");
  EXPECT_EQ(ReadFileBytes(data + "\\Script\\logon.rex"), "say 'hello'");
  EXPECT_EQ(ReadFileBytes(data + "\\Previous Version Files (Backup)\\SSH\\known_hosts"), "host key");
  EXPECT_EQ(ReadFileBytes(data + "\\Options\\standard.cfg"),
            "[paths]\r\nPath=\"%XAVFILES%\\Options\\a.cfg\"\r\nPath=\"%XAVFILES%\\b\"\r\n");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "dword 1");
}

// Version 4 with a work folder: the question names the home, the files come from the work
// folder, the colour table is renamed, the hosts file's script paths point at the data folder.
TEST_F(XavWizard, VersionFourWithWorkFolder) {
  const std::string home = VersionFourHome(), work = Dir + "\\XAV4 Work";
  EarlierTree(work);
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, Key("XAV4"), "WorkPath", work));
  Package("6.0");
  WALK walk;
  walk.NoteId = IDS_XAV6_DESTINATION_NOTE;
  walk.Folder = Data;
  walk.Question = home;
  Walk("6.0", walk);
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\Colortable.xavini"), "old colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\Colortable.cfg.old"), "old colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\XAVHOSTS.INI"),
            "script=\"%XAVFILES%\\Script\\logon.rex\"\r\n");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\standard.cfg"),
            "[paths]\r\nPath=\"%XAVFILES%\\Options\\a.cfg\"\r\nPath=\"%XAVFILES%\\b\"\r\n");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "dword 1");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExecOptions, "GlobalSCBs"), "dword 0");
}

// Version 4 without a work folder: the marker stays empty, so nothing is asked or taken over.
TEST_F(XavWizard, VersionFourWithoutWorkFolder) {
  const std::string home = VersionFourHome();
  Package("6.0", {{"Script/start.rex", "say 'start'"}});
  WALK walk;
  walk.NoteId = IDS_XAV6_DESTINATION_NOTE;
  walk.Folder = Dest;  // the destination itself, which has a script folder
  Walk("6.0", walk);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"" + Dest + "\"\r\nDefaultScriptFolder=\"" + Dest +
                            "\\Script\"\r\nSetupCreatedConfig=yes\r\nSetupDefaultConfig=\"5\"\r\n"
                            "SetupSubsystems=\"11200000.11200000\"");
  EXPECT_FALSE(IsDir(Dest + "\\Options"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "dword 2");
}

// Version 5: its work folder is taken over but its logs and help files.
TEST_F(XavWizard, VersionFive) {
  const std::string home = Dir + "\\XAV5", work = Dir + "\\XAV5 Files";
  Put(home + "\\xav.exe", "old program");
  Put(work + "\\Options\\colortable.ini", "v5 colours");
  Put(work + "\\Options\\standard.cfg", "v5");
  Put(work + "\\session.log", "log");
  Put(work + "\\xav.hlp", "help");
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, Key("XAV5"), "%XAV%", home));
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, Key("XAV5"), "%XAVFILES%", work));
  Package("6.0");
  WALK walk;
  walk.NoteId = IDS_XAV6_DESTINATION_NOTE;
  walk.Folder = Data;
  walk.Question = home;
  Walk("6.0", walk);
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\ColorTable.xavini"), "v5 colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\XAV Files V5 Backup\\Options\\colortable.ini"), "v5 colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\standard.cfg"), "v5");
  EXPECT_EQ(GetFileAttributesA((Data + "\\session.log").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((Data + "\\xav.hlp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "dword 1");
}

// The version 5 family over version 4: the home's options into the data folder (kept in the
// home as "OptionsV4.bak" first), the phone book as hosts file; the XAV5 keys.
TEST_F(XavWizard, VersionFiveProductOverVersionFour) {
  const std::string home = VersionFourHome();
  DeleteFileA((home + "\\Options\\XAVHOSTS.INI").c_str());
  Package("5.5");
  WALK walk;
  walk.NoteId = IDS_XAV5_DESTINATION_NOTE;
  walk.Preset = IDC_PAGE_RADIO1;
  walk.Folder = Data;
  walk.Question = home;
  Walk("5.5", walk);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"" + Data + "\"\r\nSetupCreatedConfig=yes\r\n"
                        "SetupDefaultConfig=\"1\"\r\nSetupSubsystems=\"12200000.11200000\"");
  EXPECT_EQ(ReadFileBytes(home + "\\OptionsV4.bak\\Colortable.cfg"), "old colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\Colortable.ini"), "home colours");
  EXPECT_EQ(ReadFileBytes(Data + "\\Options\\XavHosts.ini"), "phone book");
  EXPECT_EQ(ReadFileBytes(Data + "\\Script\\logon.rex"), "say 'hello'");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV5"), "SetupForceWorkdir"), "dword 1");
  EXPECT_EQ(Started(), Dest + "\r\n");
}

// The version 4 family: no pages; the question comes when the destination page is left, and
// the options, scripts and phone book come into the destination after copying.
TEST_F(XavWizard, VersionFourProduct) {
  const std::string home = VersionFourHome();
  Package("4.7");
  WALK walk;
  walk.V4Question = home;
  walk.Pages = false;
  Walk("4.7", walk);
  EXPECT_EQ(ReadFileBytes(Dest + "\\OPTIONS\\Colortable.cfg"), "old colours");
  EXPECT_EQ(ReadFileBytes(Dest + "\\SCRIPT\\logon.rex"), "say 'hello'");
  EXPECT_EQ(ReadFileBytes(Dest + "\\PHONEBK"), "phone book");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, kExecOptions, "GlobalSCBs"), "dword 0");
  EXPECT_EQ(AdminIni(), "");
  EXPECT_EQ(ReadFileBytes(Dest + "\\started.txt"), "");
}

// An older version in the destination: its data there skips both pages ("admin.ini" gets the
// two lines of a skipped page), its uninstall entries and program group go, and the product's
// own entry (XAV5, in the same folder) stays.
TEST_F(XavWizard, OlderEntryInTheDestination) {
  const std::string group = Dir + "\\Old Group";
  Put(Dest + "\\phonebk", "old phone book");
  Put(group + "\\XAV.lnk", "link");
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry("XAV4"), "UninstallPath", Dest));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry("XAV4"), "UninstallStartmenu", group));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry("XAV"), "UninstallPath", Dest + "\\"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, Entry("XAV5"), "UninstallPath", Dir + "\\Other"));
  Package("5.5");
  WALK walk;
  walk.Pages = false;
  Walk("5.5", walk);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"%XAV%\"\r\nInstallerConfig=yes\r\n");
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV5"), "SetupForceWorkdir"), "dword 1");
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV4")));
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV")));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, Entry("XAV5"), "UninstallPath"), Dest);  // the new entry
  EXPECT_FALSE(IsDir(group));
  EXPECT_EQ(Started(), Dest + "\r\n");
}

// A configuration of its own in the destination: both pages are skipped and it stays as it
// is; a backup beside it from an earlier run is removed when the destination page is left.
TEST_F(XavWizard, ConfigurationInTheDestination) {
  Put(Dest + "\\admin.ini", "ConfigDataFolder=\"D:\\Mine\"\r\n");
  Put(Dest + "\\admin.ini.bak", "older");
  Package("6.0");
  WALK walk;
  walk.Pages = false;
  Walk("6.0", walk);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"D:\\Mine\"\r\n");
  EXPECT_EQ(GetFileAttributesA((Dest + "\\admin.ini.bak").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, Key("XAV6"), "SetupForceWorkdir"), "<missing>");
  EXPECT_EQ(Started(), Dest + "\r\n");
}

// The same very silently: the wizard has no windows, so the family finds the configuration
// through the destination the page kept, not through the page's edit field.
TEST_F(XavWizard, ConfigurationInTheDestinationVerySilent) {
  Put(Dest + "\\admin.ini", "ConfigDataFolder=\"D:\\Mine\"\r\n");
  Put(Dest + "\\admin.ini.bak", "older");
  Package("6.0");
  EXPECT_EQ(TESTWIN::RunProgram(CommandLine("/LANG:ENGL /VERYSILENT /NOICONS \"/DIR=" + Dest + "\""),
                                Dir, 60000),
            0)
      << LogLines(Log);
  EXPECT_TRUE(Contains(LogLines(Log), "holds earlier data=1")) << LogLines(Log);
  EXPECT_EQ(AdminIni(), "ConfigDataFolder=\"D:\\Mine\"\r\n");
  EXPECT_EQ(GetFileAttributesA((Dest + "\\admin.ini.bak").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An external hook library keeps its place: the product line's families are not installed.
TEST_F(XavWizard, ExternalHookLibraryComesFirst) {
  ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_TESTHOOK), Dir));
  Package("6.0");
  WALK walk;
  walk.Pages = false;
  Walk("6.0", walk);
  EXPECT_FALSE(Contains(LogLines(Log), "product hook family")) << LogLines(Log);
  EXPECT_FALSE(Contains(LogLines(Log), "SETUP::NewSetupHookXAV"));
  EXPECT_EQ(AdminIni(), "");
  EXPECT_EQ(ReadFileBytes(Dest + "\\started.txt"), "");
}

// Removal of a version 6 installation with the user's data: the removal wizard asks, owned by
// its frame, whether the data folder the product recorded goes too, and deletes it on Yes.
TEST_F(XavWizard, RemovalOffersTheDataFolder) {
  Package("6.0");
  WALK walk;
  walk.Folder = Data;
  Walk("6.0", walk);
  const std::string data = Dir + "\\XAV6 user data";
  Put(data + "\\Options\\standard.cfg", "cfg");
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, Key("XAV6"), "%XAVFILES%", data));

  Child.reset(new TESTWIN::CHILDPROCESS());
  ASSERT_TRUE(Child->Start(CommandLine("/LANG:ENGL -remove \"XAV6\" -final"), Dir));
  // The product names no feedback receiver: the wizard begins with the keep-data page.
  HWND page = WaitForPage(LanguageString(IDS_KEEPDATA_TITLE));
  ASSERT_TRUE(page);
  EXPECT_TRUE(Contains(LogLines(Log), "the entry names no feedback receiver, page skipped"))
      << LogLines(Log);
  Click(page, IDC_PAGE_RADIO2);  // remove the user's data too
  Press(IDC_FRAME_NEXT);
  EXPECT_TRUE(Contains(AnswerBox(IDYES), Dest));  // the keep-data page's own question
  std::string question = LanguageString(IDS_XAV_REMOVE_DATA1) + LanguageString(IDS_XAV_REMOVE_DATA2);
  question = Replaced(Replaced(question, "$PROGRAM", "XAV"), "$DIR", data);
  EXPECT_EQ(AnswerBox(IDYES), std::string(ReflowMessageText(STRING(question.c_str()), 55, 0).CharPtr()));
  ASSERT_TRUE(WaitFor([&] { return Enabled(Frame, IDCANCEL); }, 60000)) << LogLines(Log);
  Press(IDCANCEL);
  EXPECT_EQ(Child->Wait(kTimeout), 0) << LogLines(Log);
  const std::string log = LogLines(Log);
  EXPECT_TRUE(Contains(log, "SETUP::Uninstall product hook family 6 for XAV6")) << log;
  EXPECT_TRUE(Contains(log, "SETUP::NewSetupHookXAV 11 0 00000001")) << log;
  EXPECT_FALSE(IsDir(data));
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, Entry("XAV6")));
}

}  // namespace
