// A whole installation of the demo product under Wine: the installer folder that tools/package
// makes from samples/demo-product (setup.cfg, setup.fil, the licence and advertisement files,
// packed at build time; setup.exe and the four language libraries from the build's bin folder)
// is run as a user would run it. The test walks the real wizard by pressing the frame's
// buttons and setting page controls by id, answers the message boxes, and then checks what
// the installation left behind: the product's files byte for byte, the uninstall entry in the
// 32-bit registry view, the shortcuts in the Wine user's program group and on the desktop (read
// back through IShellLinkA and from the internet shortcut's file), the file type, the firewall
// calls (Wine's firewall keeps no list, so they are read from the log) and the exit code.
// Everything it installed is removed again afterwards. With NUVEX_INSTALLER_FORM=onefile
// (test_setup_install_onefile) every install starts the one-file installer of the same
// product (tools/stampfiles at build time) from a folder holding nothing else.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/install/productlock.h"
#include "setup/install/uninstallentry.h"
#include "setup/setuphook.h"
#include "setup/setupstep.h"
#include "tests/support/screenpicture.h"
#include "tests/support/testwin.h"
#include "tests/setup/grouptest.h"
#include "tests/support/regtest.h"
#include "tests/support/smtpserver.h"
#include "tests/support/testzipwriter.h"
#include "tests/setup/setuprun.h"
#include "tests/setup/wizardtest.h"

namespace {

using GROUPTEST::IsDir;
using GROUPTEST::IsFile;
using GROUPTEST::LINK;
using GROUPTEST::ReadLink;
using GROUPTEST::SameText;
using TESTWIN::LogLines;
using WIZARDTEST::CheckState;
using WIZARDTEST::Contains;
using WIZARDTEST::ControlText;
using WIZARDTEST::LanguageString;
using WIZARDTEST::Replaced;
using WIZARDTEST::WaitFor;

// What samples/demo-product/setup.cfg says.
const char* const kAppName = "NuVex Demo";
const char* const kVersion = "1.00";
const char* const kIniKey = "NuVexDemo";
const char* const kGroupName = "NuVex Demo";  // StartmenuName
const char* const kExtension = ".nvxdemo";
const char* const kClass = "NuVexDemo.Document";
const char* const kLoose[] = {"setup.exe", "setupenglish.dll", "setupgerman.dll",
                              "setupfrench.dll", "setuphungarian.dll"};  // CopyToDest
constexpr int kTimeout = 20000;
constexpr int kCopyTimeout = 60000;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, separator)) items.push_back(item);
  return items;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); i++) text += (i ? separator : "") + items[i];
  return text;
}

// Top-level windows of other processes with that caption (the folder window the
// installer opens on the new program group).
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// A visible top-level window of another process than notpid with that caption; null when none.
struct FINDFRAME {
  DWORD NotPid;
  std::string Caption;
  HWND Found;
};

BOOL CALLBACK FindFrameWindow(HWND window, LPARAM param) {
  FINDFRAME* find = reinterpret_cast<FINDFRAME*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != find->NotPid && pid != GetCurrentProcessId() && IsWindowVisible(window) &&
      GetDlgItem(window, IDC_FRAME_NEXT) && TESTWIN::WindowText(window) == find->Caption) {
    find->Found = window;
    return FALSE;
  }
  return TRUE;
}

class InstallTest : public SETUPRUN {
 protected:
  void SetUp() override {
    const std::string installer = TESTWIN::WindowsPath(NUVEX_DEMO_INSTALLER);
    if (OneFile()) {
      // Nothing but the one-file installer in its folder.
      Prepare({});
      ASSERT_TRUE(CopyFileA((TESTWIN::WindowsPath(NUVEX_DEMO_ONEFILE) + "\\setup.exe").c_str(),
                            Exe.c_str(), FALSE));
    } else {
      Prepare({"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"});
      // The rest of the installer folder, as tools/package assembles it.
      for (const char* name : {"setup.cfg", "setup.fil", "LICENSE.TXT", "advert.cfg"})
        ASSERT_TRUE(TESTWIN::CopyInto(installer + "\\" + name, Dir)) << name;
    }
    Members = Split(LogLines(installer + "\\members.txt"), '\n');
    ASSERT_FALSE(Members.empty());
    Product = TESTWIN::WindowsPath(NUVEX_DEMO_PRODUCT);
    // A destination on drive C: with blanks in its name.
    Top = "C:\\NuVex Install Test " + std::to_string(GetCurrentProcessId());
    Dest = Top + "\\Demo Product";
    Group = GROUPTEST::ShellFolder(SYSPATH_PROGRAMS) + "\\" + kGroupName;
    Desktop = GROUPTEST::ShellFolder(SYSPATH_DESKTOP);
    ASSERT_NE(Group, std::string("\\") + kGroupName);
    ASSERT_FALSE(Desktop.empty());
    CleanUp();
  }
  void TearDown() override {
    Child.reset();
    for (HWND window : GroupWindows()) CloseWindowProcess(window);
    CleanUp();
    CleanUpRemoval();
  }
  // Removes what an installation of the demo product leaves behind.
  void CleanUp() {
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView32);
    REGTEST::DeleteTree(HKEY_CLASSES_ROOT, kExtension);
    REGTEST::DeleteTree(HKEY_CLASSES_ROOT, kClass);
    TESTWIN::DeleteTree(Group);
    DeleteFileA((Desktop + "\\" + kAppName + ".LNK").c_str());
    TESTWIN::DeleteTree(Top);
  }
  // The folder windows of other processes showing the program group.
  static std::vector<HWND> GroupWindows() { return TESTWIN::OtherProcessWindows(kGroupName); }
  static bool CloseWindowProcess(HWND window) {
    return TESTWIN::CloseWindowProcess(window, kTimeout);
  }
  // Whether this run installs from the one-file installer.
  static bool OneFile() {
    char form[16] = "";
    GetEnvironmentVariableA("NUVEX_INSTALLER_FORM", form, sizeof(form));
    return std::string(form) == "onefile";
  }
  static std::string EntryPath() { return std::string(UninstallEntry::KeyPath) + "\\" + kIniKey; }
  // Waits until no run of the demo product holds its lock any more: a removal's relocated copy
  // ends a moment after its first instance, once it has deleted the uninstaller's own files.
  static bool RemovalEnded() {
    return WaitFor([] { return PRODUCTLOCK(STRING(kIniKey), PRODUCTRUN_INSTALL).Held(); },
                   kCopyTimeout);
  }

  void Start() {
    Child.reset(new TESTWIN::CHILDPROCESS());
    ASSERT_TRUE(Child->Start(CommandLine("/LANG:ENGL"), Dir));
  }
  // Waits for the frame to show the page with that heading; the page.
  HWND WaitForPage(const std::string& heading, int timeout = kTimeout) {
    return WIZARDTEST::WaitForPage(Child->Id(), heading, &Frame, timeout, Log);
  }
  void Press(int id) { ASSERT_TRUE(TESTWIN::PressButton(Frame, id)) << id; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(Frame, id)) != 0; }
  // Answers the next message box of setup.exe with the button; its text.
  std::string AnswerBox(int button) {
    HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
    EXPECT_TRUE(box) << "no message box; log:\n" << LogLines(Log);
    if (!box) return "<no box>";
    const std::string text = Replaced(TESTWIN::MessageBoxText(box), "\r", " ");
    EXPECT_TRUE(TESTWIN::PressButton(box, button));
    EXPECT_TRUE(TESTWIN::WaitGone(box));
    return text;
  }
  // A value of the uninstall entry in the 32-bit view ("<missing>" when absent, "<type n>"
  // when it is no string).
  std::string EntryValue(const char* name) {
    const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView32);
    const auto found = values.find(name);
    if (found == values.end()) return "<missing>";
    if (found->second.Type != REG_SZ) return "<type " + std::to_string(found->second.Type) + ">";
    return std::string(found->second.Data.c_str());
  }
  std::string ClassText(const std::string& key) {
    return REGTEST::DefaultText(HKEY_CLASSES_ROOT, key);
  }

  // The user's data of the demo product outside its folder: the two standard data folders
  // and the product's settings key, which names the first as its data folder.
  std::string UserDataFolder() const {
    return GROUPTEST::ShellFolder(SYSPATH_APPDATA) + "\\NuVex\\" + kIniKey;
  }
  std::string CommonDataFolder() const {
    return GROUPTEST::ShellFolder(SYSPATH_COMMONAPPDATA) + "\\NuVex\\" + kIniKey;
  }
  static std::string SettingsKey() { return std::string("Software\\NuVex\\") + kIniKey; }
  static constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  void CleanUpRemoval() {
    TESTWIN::DeleteTree(UserDataFolder());
    TESTWIN::DeleteTree(CommonDataFolder());
    REGTEST::DeleteTree(HKEY_CURRENT_USER, SettingsKey());
    HKEY run = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      RegDeleteValueA(run, kIniKey);
      RegCloseKey(run);
    }
    if (!Temp.empty()) {
      REGTEST::DropPendingDeletions(Temp);
      TESTWIN::DeleteTree(Temp);
    }
    if (!SavedTemp.empty()) SetEnvironmentVariableA("TEMP", SavedTemp.c_str());
  }

  // Installs the demo product into Dest as a user would: every page of the wizard, the
  // closing message, the folder window on the new program group.
  void WalkInstall() {
    Start();

    // Welcome: a new installation.
    HWND page = WaitForPage(LanguageString(IDS_WELCOME_TITLE) + kAppName + " " + kVersion);
    ASSERT_TRUE(page);
    EXPECT_EQ(ControlText(Frame), Replaced(LanguageString(IDS_SETUP_TITLE), "NuVex", kAppName));
    EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION), "Welcome to NuVex Demo 1.00.");
    EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO2)));
    Press(IDC_FRAME_NEXT);

    // Licence: the product's LICENSE.TXT, to be accepted before Next works.
    page = WaitForPage(LanguageString(IDS_LICENCE_TITLE));
    ASSERT_TRUE(page);
    const std::string licence = "LICENCE AGREEMENT FOR NuVex Demo 1.00\r\n\r\nThis demo product";
    EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT).substr(0, licence.size()), licence);
    EXPECT_FALSE(Enabled(IDC_FRAME_NEXT));
    ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_CHECK));
    ASSERT_TRUE(WaitFor([&] { return Enabled(IDC_FRAME_NEXT); }));
    Press(IDC_FRAME_NEXT);

    // Destination: InstallPath below Program Files, replaced by a folder with blanks.
    page = WaitForPage(LanguageString(IDS_DESTINATION_TITLE));
    ASSERT_TRUE(page);
    char programfiles[MAX_PATH] = "";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programfiles), S_OK);
    EXPECT_TRUE(SameText(ControlText(page, IDC_PAGE_TEXT), std::string(programfiles) + "\\" + kAppName))
        << ControlText(page, IDC_PAGE_TEXT);
    HWND edit = GetDlgItem(page, IDC_PAGE_TEXT);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Dest.c_str()));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_TEXT, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    ASSERT_EQ(ControlText(page, IDC_PAGE_TEXT), Dest);
    Press(IDC_FRAME_NEXT);

    // Copy: the buttons stay off while the copy thread runs; Next comes on when it is done.
    page = WaitForPage(LanguageString(IDS_COPY_TITLE));
    ASSERT_TRUE(page);
    ASSERT_TRUE(GetDlgItem(page, IDC_PAGE_PROGRESS) &&
                SendMessageA(GetDlgItem(page, IDC_PAGE_PROGRESS), PBM_GETRANGE, FALSE, 0) == 100)
        << "the copy step shows no progress bar: step 4 is not the copy page SETUP::CopyPage; log:\n"
        << LogLines(Log);
    ASSERT_TRUE(WaitFor([&] { return Enabled(IDC_FRAME_NEXT); }, kCopyTimeout))
        << "Next never came on during the copy; log:\n" << LogLines(Log);
    // The copy thread gives Cancel back last, after the closing text.
    ASSERT_TRUE(WaitFor([&] { return Enabled(IDCANCEL); }));
    EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), LanguageString(IDS_COPY_DONE));
    EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_PAGE_PROGRESS), PBM_GETPOS, 0, 0), 100);
    Press(IDC_FRAME_NEXT);

    // Program group: for the current user, the desktop icon offered and ticked (DesktopIcon 2).
    page = WaitForPage(LanguageString(IDS_PROGRAMGROUP_TITLE));
    ASSERT_TRUE(page) << "step 5 is not the program-group page SETUP::ShortcutPage";
    EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_CHECKED);
    if (CheckState(page, IDC_PAGE_RADIO1) != BST_CHECKED) {
      ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_RADIO1));
      ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_RADIO1) == BST_CHECKED; }));
    }
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_PAGE_CHECK)));
    EXPECT_EQ(CheckState(page, IDC_PAGE_CHECK), BST_CHECKED);
    if (CheckState(page, IDC_PAGE_CHECK) != BST_CHECKED) {
      ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_CHECK));
      ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_CHECK) == BST_CHECKED; }));
    }
    Press(IDC_FRAME_NEXT);

    // Advertisement: the texts of advert.cfg.
    page = WaitForPage(Replaced(LanguageString(IDS_ADVERT_TITLE), "$PROG", kAppName));
    ASSERT_TRUE(page);
    EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION),
              Replaced(LanguageString(IDS_ADVERT_DESC), "$PROG", "NuVex Demo Pro"));
    EXPECT_EQ(ControlText(page, IDC_PAGE_HEADLINE1), "Thank you for trying NuVex Demo");
    EXPECT_EQ(ControlText(page, IDC_PAGE_BUTTON), "https://www.nuvex.example/demo");
    Press(IDC_FRAME_NEXT);

    // Finish, then the closing message.
    page = WaitForPage(LanguageString(IDS_FINISH_TITLE));
    ASSERT_TRUE(page);
    EXPECT_EQ(ControlText(page, IDC_PAGE_HEADLINE2),
              "NuVex Demo has been installed.\nThe read-me file in its folder tells what it contains.");
    Press(IDCANCEL);
    EXPECT_EQ(AnswerBox(IDOK), Replaced(LanguageString(IDS_INSTALL_DONE), "$PROGRAM", kAppName));
    EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::Installed) << "exit code";
    // The new program group is opened in a folder window (another process, which must not
    // outlive the test).
    std::vector<HWND> windows;
    EXPECT_TRUE(WaitFor([&] { return !(windows = GroupWindows()).empty(); }))
        << "no folder window shows the program group";
    // The window does not hold the folder (as its process's working folder would), so a
    // removal while it is open can still delete the group.
    const std::string moved = Group + ".moved";
    EXPECT_TRUE(MoveFileA(Group.c_str(), moved.c_str())) << "error " << GetLastError();
    MoveFileA(moved.c_str(), Group.c_str());
    for (HWND window : windows) EXPECT_TRUE(CloseWindowProcess(window));
  }

  std::unique_ptr<TESTWIN::CHILDPROCESS> Child;
  HWND Frame = nullptr;
  std::vector<std::string> Members;  // setup.fil's members in listing order
  std::string Product;               // samples/demo-product
  std::string Top, Dest, Group, Desktop;
  std::string Temp, SavedTemp;  // the removal's temporary folder; the test's own TEMP
};

TEST_F(InstallTest, DemoProductEndToEnd) {
  WalkInstall();
  ASSERT_FALSE(HasFatalFailure());
  const std::string log = LogLines(Log);
  EXPECT_TRUE(Contains(log, "SETUP::Install wizard result=1, gInstallMode=0, gDestDir=" + Dest))
      << log;
  EXPECT_FALSE(Contains(log, "*** ASSERTION FAILED")) << log;
  EXPECT_FALSE(IsFile(Dir + "\\assert.log"));

  // The product's files, byte for byte; the folders of the folder members; the loose files.
  std::vector<std::string> expected;
  for (const std::string& member : Members) {
    const std::string relative = Replaced(member, "/", "\\");
    if (!member.empty() && member.back() == '/') {
      EXPECT_TRUE(IsDir(Dest + "\\" + relative)) << member;
    } else {
      const std::string source = TESTWIN::ReadFileBytes(Product + "\\files\\" + relative);
      ASSERT_FALSE(source.empty()) << member;
      EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\" + relative), source) << member;
    }
  }
  for (const char* name : kLoose)
    EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\" + name),
              TESTWIN::ReadFileBytes(TESTWIN::BinDir() + "\\" + name))
        << name;

  // The uninstall entry, in the 32-bit view where a 32-bit installer's entry belongs.
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView64) &&
               !REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView32));
  EXPECT_EQ(EntryValue("DisplayName"), kGroupName);
  EXPECT_EQ(EntryValue("DisplayVersion"), kVersion);
  EXPECT_EQ(EntryValue("DisplayIcon"), Dest + "\\demo.ico");
  EXPECT_NE(EntryValue("Publisher"), "");
  EXPECT_NE(EntryValue("Publisher"), "<missing>");
  EXPECT_NE(EntryValue("URLInfoAbout"), "<missing>");
  EXPECT_EQ(EntryValue("AppName"), kAppName);
  EXPECT_EQ(EntryValue("Version"), kVersion);
  EXPECT_EQ(EntryValue("UninstallString"),
            "\"" + Dest + "\\Setup.exe\" -remove \"" + kIniKey + "\"");
  EXPECT_EQ(EntryValue("UninstallFiles"), Joined(Members, "|"));
  EXPECT_EQ(EntryValue("UninstallPath"), Dest);
  EXPECT_EQ(EntryValue("InstallLocation"), Dest);
  {
    // The program list's size: everything the installation put into its folder, the product's
    // unpacked files and the CopyToDest files (the uninstaller among them), in KiB rounded up.
    uint64_t bytes = 0;
    for (const std::string& member : Members)
      if (!member.empty() && member.back() != '/')
        bytes += TESTWIN::ReadFileBytes(Product + "\\files\\" + Replaced(member, "/", "\\")).size();
    for (const char* name : kLoose) bytes += TESTWIN::ReadFileBytes(Dest + "\\" + name).size();
    const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView32);
    const auto size = values.find("EstimatedSize");
    ASSERT_NE(size, values.end());
    ASSERT_EQ(size->second.Type, (DWORD)REG_DWORD);
    DWORD kib = 0;
    std::memcpy(&kib, size->second.Data.data(), sizeof(kib));
    EXPECT_EQ(kib, (bytes + 1023) / 1024);
  }
  EXPECT_EQ(EntryValue("UninstallRootClasses"), std::string(kExtension) + "|" + kClass);
  EXPECT_EQ(EntryValue("UninstallProtect"), "");
  EXPECT_EQ(EntryValue("UninstallFirewall"), "demo.cmd");
  EXPECT_EQ(EntryValue("UninstallEmail"), "<missing>");
  const std::string uninstall = Replaced(LanguageString(IDS_UNINSTALL_SHORTCUT), "$PROGRAM", kAppName);
  EXPECT_TRUE(SameText(EntryValue("UninstallStartmenu"), Group)) << EntryValue("UninstallStartmenu");
  EXPECT_EQ(EntryValue("UninstallStartmenuFiles"),
            "NuVex Demo|Read me|Sample document|Edit the demo settings|NuVex on the web|" +
                uninstall);
  EXPECT_EQ(EntryValue("UninstallDesktopFiles"), kAppName);
  const std::string programs = REGTEST::InstalledProgramsList();
  EXPECT_TRUE(Contains(programs, std::string(kIniKey) + "|||" + kGroupName)) << programs;

  // The program group's shell links, read back.
  struct EXPECTEDLINK {
    std::string Name, Path, Arguments, IconFile;
    int IconIndex;
  };
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, sizeof(system));
  const EXPECTEDLINK links[] = {
      {"NuVex Demo", Dest + "\\demo.cmd", "", Dest + "\\demo.ico", 0},
      {"Read me", Dest + "\\readme.txt", "", "", 0},
      {"Sample document", Dest + "\\docs\\sample.nvxdemo", "", "", 0},
      {"Edit the demo settings", std::string(system) + "\\notepad.exe", "docs\\demo.ini", "", 0},
      {uninstall, Dest + "\\setup.exe", std::string("-remove ") + kIniKey, Dest + "\\setup.exe", 1},
  };
  for (const EXPECTEDLINK& e : links) {
    SCOPED_TRACE(e.Name);
    const LINK link = ReadLink(Group + "\\" + e.Name + ".LNK");
    ASSERT_TRUE(link.Loaded);
    EXPECT_TRUE(SameText(link.Path, e.Path)) << link.Path;
    EXPECT_EQ(link.Arguments, e.Arguments);
    EXPECT_TRUE(SameText(link.WorkingDir, Dest)) << link.WorkingDir;
    EXPECT_EQ(link.Description, e.Name);
    EXPECT_TRUE(SameText(link.IconFile, e.IconFile)) << link.IconFile;
    if (!e.IconFile.empty()) {
      EXPECT_EQ(link.IconIndex, e.IconIndex);
    }
  }
  // The internet shortcut.
  const std::string url = TESTWIN::ReadFileBytes(Group + "\\NuVex on the web.URL");
  EXPECT_TRUE(Contains(url, "URL=https://www.nuvex.example/demo")) << url;
  // Nothing else in the group.
  int count = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((Group + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do count += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileA(find, &data));
    FindClose(find);
  }
  EXPECT_EQ(count, 6);

  // The desktop icon: the entry marked "*", with its icon like the program-group shortcut.
  const LINK icon = ReadLink(Desktop + "\\" + kAppName + ".LNK");
  ASSERT_TRUE(icon.Loaded);
  EXPECT_TRUE(SameText(icon.Path, Dest + "\\demo.cmd")) << icon.Path;
  EXPECT_TRUE(SameText(icon.IconFile, Dest + "\\demo.ico")) << icon.IconFile;
  EXPECT_TRUE(SameText(icon.WorkingDir, Dest)) << icon.WorkingDir;
  EXPECT_EQ(icon.Description, kAppName);

  // The product's document type.
  EXPECT_EQ(ClassText(kExtension), kClass);
  EXPECT_EQ(ClassText(kClass), "NuVex Demo document");
  EXPECT_EQ(ClassText(std::string(kClass) + "\\DefaultIcon"), Dest + "\\demo.ico,0");
  // The destination holds blanks: the program's path is quoted.
  EXPECT_EQ(ClassText(std::string(kClass) + "\\Shell\\open\\command"),
            "\"" + Dest + "\\demo.cmd\" \"%1\"");
  EXPECT_EQ(ClassText(std::string(kClass) + "\\Shell\\edit\\command"), "notepad %1");

  // The firewall exception, under the name of the shortcut that runs the program.
  EXPECT_TRUE(Contains(log, "FIREWALL::AddApplication() appname=" + Dest + "\\demo.cmd\n")) << log;
  EXPECT_TRUE(Contains(log, "PROGRAMGROUP::AddToFirewall " + Dest + "\\demo.cmd as NuVex Demo, ok=1\n"))
      << log;
}

// The demo product removed again the way the system's program list removes it: its entry's
// "UninstallString" started as a process, the question answered, the copy that the first
// instance starts from a new folder of its own under TEMP walked through feedback,
// keep-or-remove and the removal, once keeping the user's data (while a second uninstaller of
// the product, started meanwhile, is told that a removal runs and ends with 5) and once
// removing it. The first instance waits for the copy and ends with its result, 0. The log
// switch of the side file beside the installed program reaches the copy: both append to one
// log.
TEST_F(InstallTest, DemoProductRemovedThroughItsEntry) {
  const std::string title = Replaced(LanguageString(IDS_UNINSTALL_TITLE), "NuVex", kAppName);
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
  SavedTemp = saved;
  for (const bool removedata : {false, true}) {
    SCOPED_TRACE(removedata ? "remove the user's data" : "keep the user's data");
    CleanUp();
    CleanUpRemoval();
    WalkInstall();
    ASSERT_FALSE(HasFatalFailure());
    Child.reset();
    const std::string uninstall = EntryValue("UninstallString");
    ASSERT_EQ(uninstall, "\"" + Dest + "\\Setup.exe\" -remove \"" + kIniKey + "\"");

    // The user's own files in the installed folder and the product's data outside it, a
    // temporary folder of the test's own, and the autostart value the product may have made.
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Dest + "\\My notes.txt", "mine"));
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Dest + "\\docs\\user.ini", "[mine]"));
    const std::string log = Dir + "\\removal.log";
    DeleteFileA(log.c_str());
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Dest + "\\commandline.ini",
                                        "/LOGITKEEP:" + log + "\r\n/LANG:ENGL\r\n"));
    ASSERT_TRUE(MakeDirs(UserDataFolder().c_str()) && MakeDirs(CommonDataFolder().c_str()));
    ASSERT_TRUE(TESTWIN::WriteFileBytes(UserDataFolder() + "\\state.dat", "state"));
    ASSERT_TRUE(TESTWIN::WriteFileBytes(CommonDataFolder() + "\\shared.dat", "shared"));
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, SettingsKey(), "ApplicationDataDir",
                                   UserDataFolder()));
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, kRunKey, kIniKey,
                                   "\"" + Dest + "\\demo.cmd\""));
    // The feedback mail goes to a real SMTP server on 127.0.0.1, named by the entry (first
    // round; port 25 needs root, without it the mail part is skipped and says so).
    // Both rounds name a receiver: without one the removal shows no feedback page.
    std::unique_ptr<SMTPSERVER> server;
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, EntryPath(), "UninstallEmail",
                                   "feedback@example.com;127.0.0.1", REGTEST::kView32));
    if (!removedata) {
      server = std::make_unique<SMTPSERVER>("plain");
      if (server->BindFailed())
        std::printf("[ SKIPPED  ] the feedback mail: port 25 cannot be opened here: %s\n",
                    server->Error().c_str());
      else
        ASSERT_TRUE(server->Listening()) << server->Error();
    }
    Temp = TESTWIN::FreshDir("removal temp");
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", Temp.c_str()));
    REGTEST::DropPendingDeletions(Temp);
    REGTEST::DropPendingDeletions(Top);

    // The first instance asks, hands over to its copy under TEMP and waits for it.
    TESTWIN::CHILDPROCESS first;
    ASSERT_TRUE(first.Start(uninstall, Dir));
    HWND box = TESTWIN::WaitForMessageBox(first.Id(), kTimeout);
    ASSERT_TRUE(box) << LogLines(log);
    EXPECT_EQ(TESTWIN::WindowText(box), title);
    EXPECT_EQ(TESTWIN::MessageBoxText(box),
              Replaced(LanguageString(IDS_REMOVE_QUESTION), "$PROGRAM", kAppName));
    ASSERT_TRUE(TESTWIN::PressButton(box, IDYES));
    FINDFRAME find = {first.Id(), title, nullptr};
    ASSERT_TRUE(WaitFor([&] {
      EnumWindows(FindFrameWindow, reinterpret_cast<LPARAM>(&find));
      return find.Found != nullptr;
    })) << "the copy in TEMP shows no wizard; log:\n" << LogLines(log);
    DWORD pid = 0;
    GetWindowThreadProcessId(find.Found, &pid);
    HANDLE copy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE,
                              pid);
    ASSERT_TRUE(copy);
    // A round that fails half-way ends the copy, which would otherwise hold the product's lock
    // for the tests after it.
    struct ENDCOPY {
      HANDLE Process;
      ~ENDCOPY() {
        if (Process && WaitForSingleObject(Process, 0) == WAIT_TIMEOUT) TerminateProcess(Process, 1);
      }
    } endcopy = {copy};

    if (!removedata) {
      // A second uninstaller of the same product meanwhile says that a removal runs, ends
      // with 5 and changes nothing.
      TESTWIN::CHILDPROCESS second;
      ASSERT_TRUE(second.Start(uninstall, Dir));
      HWND running = TESTWIN::WaitForMessageBox(second.Id(), kTimeout);
      ASSERT_TRUE(running) << LogLines(log);
      EXPECT_EQ(TESTWIN::MessageBoxText(running),
                Replaced(LanguageString(IDS_REMOVAL_RUNNING), "$PROGRAM", kAppName));
      ASSERT_TRUE(TESTWIN::PressButton(running, IDOK));
      EXPECT_EQ(second.Wait(kTimeout), SETUPEXIT::AlreadyRunning);
      EXPECT_TRUE(Contains(LogLines(log),
                           std::string("another uninstaller of ") + kAppName + " is running"));
      EXPECT_TRUE(IsFile(Dest + "\\readme.txt"));
    }

    // Feedback: the send button only with a reason; the reason goes to the entry's feedback
    // address through the mail dialog and a real SMTP server on 127.0.0.1 (first round only).
    HWND page = WIZARDTEST::WaitForPage(pid, LanguageString(IDS_FEEDBACK_TITLE), &Frame, kTimeout,
                                        log);
    ASSERT_TRUE(page);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PAGE_SEND)));
    HWND reason = GetDlgItem(page, IDC_PAGE_TEXT2);
    SendMessageA(reason, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Just trying it out."));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_TEXT2, EN_CHANGE),
                 reinterpret_cast<LPARAM>(reason));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(page, IDC_PAGE_SEND)) != 0; }));
    if (!removedata && server && server->Listening()) {
      ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_SEND));
      HWND mail = nullptr;
      ASSERT_TRUE(WaitFor([&] {
        mail = TESTWIN::FindTopWindow(
            pid, [](HWND w) { return GetDlgItem(w, IDC_MAIL_SEND) != nullptr; });
        return mail != nullptr;
      })) << LogLines(log);
      const std::string titles = LanguageString(IDS_MAIL_TITLE);
      EXPECT_EQ(TESTWIN::WindowText(mail), titles.substr(0, titles.find('|')));
      EXPECT_EQ(ControlText(mail, IDC_MAIL_RECEIVER), "feedback@example.com");
      EXPECT_EQ(ControlText(mail, IDC_MAIL_SENDER), "anonymous@example.com");
      EXPECT_EQ(ControlText(mail, IDC_MAIL_SUBJECT),
                std::string(kAppName) + " V" + EntryValue("Version") + " uninstall");
      EXPECT_EQ(ControlText(mail, IDC_MAIL_TEXT), "Just trying it out.");
      ASSERT_TRUE(TESTWIN::PressButton(mail, IDC_MAIL_SEND));
      for (int i = 0; i < 2; i++) {
        HWND box = TESTWIN::WaitForMessageBox(pid, kTimeout);
        ASSERT_TRUE(box) << LogLines(log);
        TESTWIN::PressButton(box, IDOK);
        TESTWIN::WaitGone(box);
      }
      ASSERT_TRUE(WaitFor([&] { return ControlText(mail, IDCANCEL) == "Done"; }));
      ASSERT_TRUE(TESTWIN::PressButton(mail, IDCANCEL));
      ASSERT_TRUE(TESTWIN::WaitGone(mail));
      const std::vector<std::string> got = server->WaitMessages(1);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(Contains(got[0], "\r\nTo: feedback@example.com\r\n")) << got[0];
      EXPECT_TRUE(Contains(got[0], "\r\nSubject: " + std::string(kAppName) + " V")) << got[0];
      EXPECT_TRUE(Contains(got[0], "\r\n\r\nJust trying it out.\r\n")) << got[0];
      EXPECT_TRUE(Contains(got[0], "From: anonymous@example.com\r\n")) << got[0];
    }
    if (removedata) {
      // Enter in the reason is Next: it types no line break.
      ASSERT_EQ(WIZARDTEST::FocusOf(Frame), reason);
      WIZARDTEST::PostEnter(reason);
    } else {
      Press(IDC_FRAME_NEXT);
    }

    // Keep or remove: keep is preset; removing asks once more.
    page = WIZARDTEST::WaitForPage(pid, LanguageString(IDS_KEEPDATA_TITLE), &Frame, kTimeout, log);
    ASSERT_TRUE(page);
    EXPECT_EQ(CheckState(page, IDC_PAGE_RADIO1), BST_CHECKED);
    if (removedata) {
      ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_RADIO2));
      ASSERT_TRUE(WaitFor([&] { return CheckState(page, IDC_PAGE_RADIO2) == BST_CHECKED; }));
    }
    Press(IDC_FRAME_NEXT);
    if (removedata) {
      HWND question = TESTWIN::WaitForMessageBox(pid, kTimeout);
      ASSERT_TRUE(question);
      // Owned by the frame, over the page, and on the screen as it paints itself.
      EXPECT_EQ(GetWindow(question, GW_OWNER), Frame);
      std::string difference;
      EXPECT_TRUE(WaitFor(
          [&] { return (difference = SCREENPICTURE::Difference(question)).empty(); }, 5000))
          << difference;
      // Message boxes show line ends as "\r".
      EXPECT_EQ(TESTWIN::MessageBoxText(question),
                Replaced(Replaced(Replaced(LanguageString(IDS_REMOVEDATA_QUESTION) +
                                               LanguageString(IDS_REMOVEDATA_QUESTION2),
                                           "$PROGRAM", kAppName),
                                  "$DIR", Dest),
                         "\n", "\r"));
      ASSERT_TRUE(TESTWIN::PressButton(question, IDYES));
    }

    // The removal: its page ends under the final heading with Finish.
    page = WIZARDTEST::WaitForPage(pid, LanguageString(IDS_REMOVE_DONE), &Frame, kCopyTimeout, log);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitFor([&] { return Enabled(IDCANCEL); }));
    EXPECT_EQ(ControlText(Frame, IDCANCEL), LanguageString(IDS_FINISH));
    EXPECT_EQ(ControlText(Frame, IDC_FRAME_DESCRIPTION), LanguageString(IDS_REMOVE_DONE_DESC));
    if (!removedata) {
      EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT), LanguageString(IDS_REMOVE_DONE_TEXT));
    }
    EXPECT_EQ(SendMessageA(GetDlgItem(page, IDC_PAGE_PROGRESS), PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(page, IDC_PAGE_TEXT2)) != 0, removedata);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(page, IDC_PAGE_TEXT)) != 0, !removedata);
    if (removedata) {
      EXPECT_EQ(ControlText(page, IDC_PAGE_TEXT2), LanguageString(IDS_REMOVE_DATAGONE));
    }
    // What stays is listed: with the data kept, the installed folder, naming the user's files
    // that keep it (below it, in its folder "docs" too).
    const std::string left = ControlText(page, IDC_PAGE_LIST);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(page, IDC_PAGE_LIST)) != 0, !removedata) << left;
    if (!removedata) {
      const std::string head =
          LanguageString(IDS_REMOVE_LEFT) + "\r\n" + Dest + " (" + LanguageString(IDS_LEFT_FOLDER) + ": ";
      EXPECT_EQ(left.substr(0, head.size()), head) << left;
      EXPECT_TRUE(Contains(left, "My notes.txt")) << left;
      EXPECT_TRUE(Contains(left, "docs\\user.ini")) << left;
      EXPECT_EQ(left.back(), ')') << left;
      EXPECT_EQ(left.find("\r\n", head.size()), std::string::npos) << left;
    }
    // Enter finishes: the focus is on Finish, not in the list.
    ASSERT_TRUE(WaitFor([&] { return WIZARDTEST::FocusOf(Frame) == GetDlgItem(Frame, IDCANCEL); }));
    WIZARDTEST::PostEnter(GetDlgItem(Frame, IDCANCEL));
    ASSERT_EQ(WaitForSingleObject(copy, kTimeout), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(copy, &code);
    endcopy.Process = nullptr;  // ended: nothing to end any more
    CloseHandle(copy);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(first.Wait(kTimeout), SETUPEXIT::Installed);
    // The uninstaller's own files go once the first instance has ended.
    EXPECT_TRUE(RemovalEnded());
    const std::string removal = LogLines(log);
    // The program file keeps the name it has on disk ("setup.exe").
    EXPECT_TRUE(Contains(Lower(removal), Lower("SETUP::Uninstall started " + Temp +
                                               "\\NuVexRemoval-")))
        << removal;
    EXPECT_TRUE(Contains(Lower(removal), Lower("\\setup.exe -remove \"" +
                                               std::string(kIniKey) + "\" -final /handoff:")))
        << removal;
    EXPECT_TRUE(Contains(removal, "SETUP::Uninstall wizard result=1, gRemoveUserData=" +
                                      std::string(removedata ? "1" : "0")))
        << removal;
    EXPECT_FALSE(Contains(removal, "*** ASSERTION FAILED")) << removal;
    // The reason as typed, Enter added nothing to it.
    EXPECT_TRUE(Contains(removal, "SETUP::FeedbackPage code=" + std::to_string(NAV_NEXT) +
                                      ", reason of 19 characters"))
        << removal;
    // The hooks of the removal in their order: before the wizard, the removal thread's start,
    // the entry read, its end, after the wizard.
    size_t at = 0;
    for (int type : {NEWHOOK_REMOVALSTART, NEWHOOK_REMOVESTART, NEWHOOK_REMOVEENTRYREAD,
                     NEWHOOK_REMOVEEND, NEWHOOK_REMOVALWIZARDDONE}) {
      at = removal.find("SETUP::CallNewSetupHook type=" + std::to_string(type) + ",", at);
      ASSERT_NE(at, std::string::npos) << "hook type " << type << "\n" << removal;
    }

    // Gone: the product's files (the uninstaller's own copies too), folders left empty, the
    // program group, the desktop icon, the document type, the firewall exception, the entry,
    // the autostart value.
    for (const std::string& member : Members) {
      if (!member.empty() && member.back() != '/') {
        EXPECT_FALSE(IsFile(Dest + "\\" + Replaced(member, "/", "\\"))) << member;
      }
    }
    for (const char* name : kLoose) EXPECT_FALSE(IsFile(Dest + "\\" + name)) << name;
    if (removedata) {
      EXPECT_FALSE(IsDir(Dest));
    } else {
      EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\My notes.txt"), "mine");
      EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\docs\\user.ini"), "[mine]");
      EXPECT_TRUE(IsFile(Dest + "\\commandline.ini"));
    }
    EXPECT_TRUE(IsDir(Top)) << "the folder above the installation is not the product's";
    EXPECT_FALSE(IsDir(Group));
    EXPECT_FALSE(IsFile(Desktop + "\\" + kAppName + ".LNK"));
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_CLASSES_ROOT, kExtension));
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_CLASSES_ROOT, kClass));
    EXPECT_TRUE(Contains(removal, "SETUP::ActualRemove firewall exception " + Dest +
                                      "\\demo.cmd removed=1"))
        << removal;
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView32));
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath(), REGTEST::kView64));
    EXPECT_EQ(REGTEST::Values(HKEY_CURRENT_USER, kRunKey).count(kIniKey), 0u);
    // The user's data: kept, or gone with the product's settings key.
    EXPECT_EQ(IsFile(UserDataFolder() + "\\state.dat"), !removedata);
    EXPECT_EQ(IsFile(CommonDataFolder() + "\\shared.dat"), !removedata);
    EXPECT_EQ(IsDir(UserDataFolder()), !removedata);
    EXPECT_EQ(REGTEST::KeyExists(HKEY_CURRENT_USER, SettingsKey()), !removedata);

    // Nothing of the product waits for the next start of the system; only the copy under TEMP
    // and its own folder do (the libraries it did not load are gone already).
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>());
    const std::vector<std::string> pending = REGTEST::PendingDeletionsIn(Temp);
    ASSERT_FALSE(pending.empty());
    const std::string own = pending.front().substr(0, pending.front().find('\\'));
    EXPECT_EQ(own.rfind("nuvexremoval-", 0), 0u) << own;
    for (const std::string& item : pending)
      EXPECT_TRUE(item == own || item.rfind(own + "\\", 0) == 0) << item;
    EXPECT_TRUE(std::find(pending.begin(), pending.end(), own + "\\setup.exe") != pending.end());
    REGTEST::DropPendingDeletions(Temp);
  }
  const std::string programs = REGTEST::InstalledProgramsList();
  EXPECT_FALSE(Contains(programs, std::string(kIniKey) + "|||")) << programs;
}

}  // namespace

// --- Unattended installations -----------------------------------------------------------------

// The visible top-level windows of other processes.
BOOL CALLBACK CollectVisible(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() && IsWindowVisible(window))
    reinterpret_cast<std::set<HWND>*>(param)->insert(window);
  return TRUE;
}
std::set<HWND> VisibleWindows() {
  std::set<HWND> windows;
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// A visible window that was not there before and that a silent run may not show: with
// frameAllowed only a wizard frame (the progress of /SILENT) is allowed. Its caption and text,
// or "".
std::string ForbiddenWindow(const std::set<HWND>& before, bool frameAllowed) {
  for (HWND window : VisibleWindows()) {
    if (before.count(window)) continue;
    if (frameAllowed && GetDlgItem(window, IDC_FRAME_NEXT)) continue;
    return TESTWIN::WindowText(window) + ": " + TESTWIN::MessageBoxText(window);
  }
  return "";
}

const char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

class SilentInstallTest : public InstallTest {
 protected:
  void TearDown() override {
    if (!OtherGroup.empty()) TESTWIN::DeleteTree(OtherGroup);
    InstallTest::TearDown();
  }
  // Runs setup.exe with the arguments without touching any of its windows, watching it until
  // it ends; a window that a silent run may not show fails the test. The exit code, -1 when
  // it did not end (waiting for an answer nobody gives).
  int RunSilent(const std::string& arguments, bool frameAllowed) {
    return RunWatched(CommandLine("/LANG:ENGL " + arguments), frameAllowed);
  }
  // The same for a whole command line; windows of every process it starts count.
  int RunWatched(const std::string& commandline, bool frameAllowed) {
    const std::set<HWND> before = VisibleWindows();
    Child.reset(new TESTWIN::CHILDPROCESS());
    EXPECT_TRUE(Child->Start(commandline, Dir));
    const DWORD start = GetTickCount();
    int code = -1;
    while ((code = Child->Wait(20)) == -1 && GetTickCount() - start < (DWORD)kCopyTimeout) {
      const std::string window = ForbiddenWindow(before, frameAllowed);
      if (!window.empty()) {
        ADD_FAILURE() << "a silent run showed the window " << window << "\n" << LogLines(Log);
        return -1;
      }
    }
    EXPECT_NE(code, -1) << "the silent run did not end\n" << LogLines(Log);
    return code;
  }
  // The start of a removal round with a product file held open: the product installed afresh
  // into Dest, the removal's TEMP a fresh folder of its own named temp (TEMP as the test found
  // it kept in SavedTemp), nothing pending below Top, and Dest\docs\demo.ini opened with the
  // sharing share into held.
  void InstallAndHold(const char* temp, DWORD share, HANDLE& held) {
    char saved[MAX_PATH] = "";
    GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
    SavedTemp = saved;
    CleanUp();
    CleanUpRemoval();
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
    Temp = TESTWIN::FreshDir(temp);
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", Temp.c_str()));
    REGTEST::DropPendingDeletions(Top);
    held = CreateFileA((Dest + "\\docs\\demo.ini").c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  // The end of such a round: nothing it left pending stays, TEMP is as the test found it.
  void EndHeldRound() {
    REGTEST::DropPendingDeletions(Top);
    REGTEST::DropPendingDeletions(Temp);
    SetEnvironmentVariableA("TEMP", SavedTemp.c_str());
  }
  std::string OtherGroup;
};

// /VERYSILENT installs with the wizard's defaults and no window at all: the destination of
// /DIR, the program group, the desktop icon that DesktopIcon ticks, and the /LOG record.
TEST_F(SilentInstallTest, VerySilentWithDestinationAndRecord) {
  const std::string record = Dir + "\\install record.log";
  ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\" \"/LOG=" + record + "\"", false),
            SETUPEXIT::Installed);
  EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\readme.txt"),
            TESTWIN::ReadFileBytes(Product + "\\files\\readme.txt"));
  EXPECT_EQ(EntryValue("UninstallPath"), Dest);
  EXPECT_TRUE(IsFile(Group + "\\" + kAppName + ".LNK"));
  EXPECT_TRUE(IsFile(Desktop + "\\" + kAppName + ".LNK"));  // DesktopIcon=2 ticks it
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::LicencePage skipped")) << LogLines(Log);
  EXPECT_EQ(GroupWindows().size(), 0u) << "a silent run opens no folder window";
  const std::string lines = LogLines(record);
  for (const std::string& expected :
       {" File " + Dest + "\\readme.txt\n", " Shortcut " + Group + "\\" + kAppName + ".LNK created\n",
        std::string(" File type ") + kExtension + " (" + kClass + ") registered\n",
        " Installed in " + Dest + ", exit code 0\n"})
    EXPECT_TRUE(Contains(lines, expected)) << expected << " missing in the record:\n" << lines;
  // Files only, members of folders with backslashes, and the loose files beside the product.
  std::vector<std::string> files(std::begin(kLoose), std::end(kLoose));
  for (const std::string& member : Members) {
    if (member.empty()) continue;
    if (member.back() == '/')
      EXPECT_FALSE(Contains(lines, " File " + Dest + "\\" + Replaced(member, "/", "\\") + "\n"))
          << member;
    else
      files.push_back(Replaced(member, "/", "\\"));
  }
  for (const std::string& file : files)
    EXPECT_TRUE(Contains(lines, " File " + Dest + "\\" + file + "\n")) << file << "\n" << lines;
}

// /SILENT shows the progress and asks nothing; /GROUP names the program group (the entry keeps
// StartmenuName), and a quoted value with blanks arrives whole although the command line splits
// it.
TEST_F(SilentInstallTest, SilentWithGroupAndSplitValues) {
  OtherGroup = GROUPTEST::ShellFolder(SYSPATH_PROGRAMS) + "\\Acme Silent Tools";
  ASSERT_EQ(RunSilent("/SILENT /DIR=\"" + Dest + "\" /GROUP=\"Acme Silent Tools\"", true),
            SETUPEXIT::Installed);
  EXPECT_TRUE(IsFile(Dest + "\\readme.txt"));
  EXPECT_TRUE(IsFile(OtherGroup + "\\" + kAppName + ".LNK"));
  EXPECT_FALSE(IsDir(Group));
  EXPECT_TRUE(SameText(EntryValue("UninstallStartmenu"), OtherGroup)) << EntryValue("UninstallStartmenu");
  EXPECT_EQ(EntryValue("DisplayName"), kGroupName);
}

// /NOICONS: no program group, no shortcut, no desktop icon.
TEST_F(SilentInstallTest, NoIcons) {
  ASSERT_EQ(RunSilent("/VERYSILENT /NOICONS /DIR:\"" + Dest + "\"", false), SETUPEXIT::Installed);
  EXPECT_TRUE(IsFile(Dest + "\\readme.txt"));
  EXPECT_FALSE(IsDir(Group));
  EXPECT_FALSE(IsFile(Desktop + "\\" + kAppName + ".LNK"));
  EXPECT_EQ(EntryValue("UninstallStartmenu"), "<missing>");
}

// A very silent installation and its silent removal (the relocated copy included) make no
// window, so neither ever loads the common controls; /SILENT, whose progress shows, does. The
// libraries are seen as a debugger sees them, every load of every process of the run.
TEST_F(SilentInstallTest, VerySilentRunsLoadNoCommonControls) {
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
  SavedTemp = saved;
  CleanUpRemoval();
  Temp = TESTWIN::FreshDir("very silent removal temp");
  ASSERT_TRUE(SetEnvironmentVariableA("TEMP", Temp.c_str()));
  const std::string log = Dir + "\\very silent.log";
  DeleteFileA(log.c_str());
  const std::string logit = " \"/LOGIT:" + log + "\"";
  const struct {
    const char* What;
    std::string Command;
    bool Windows;
  } runs[] = {
      {"/VERYSILENT", CommandLine("/LANG:ENGL /VERYSILENT /NOICONS \"/DIR=" + Dest + "\"" + logit),
       false},
      {"-remove /VERYSILENT", "", false},
      {"/SILENT", CommandLine("/LANG:ENGL /SILENT /NOICONS \"/DIR=" + Dest + "\"" + logit), true},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.What);
    const std::string command =
        run.Command.empty()
            ? Replaced(EntryValue("QuietUninstallString"), "/SILENT", "/VERYSILENT") + logit
            : run.Command;
    std::set<std::string> libraries;
    ASSERT_EQ(TESTWIN::RunWatchingLibraries(command, Dir, libraries), SETUPEXIT::Installed)
        << LogLines(log);
    EXPECT_TRUE(RemovalEnded());
    EXPECT_TRUE(libraries.count("kernel32.dll")) << "the debugger saw no library";
    EXPECT_EQ(libraries.count("comctl32.dll") != 0, run.Windows) << LogLines(log);
    EXPECT_EQ(IsFile(Dest + "\\readme.txt"), !run.Command.empty());
    const std::string lines = LogLines(log);
    EXPECT_EQ(Contains(lines, "SETUPDIALOGBOX::SETUPDIALOGBOX"), true) << lines;
    EXPECT_EQ(Contains(lines, ", without windows\n"), !run.Windows) << lines;
    EXPECT_EQ(Contains(lines, "CONTROL::CONTROL"), run.Windows) << lines;
    DeleteFileA(log.c_str());
  }
  REGTEST::DropPendingDeletions(Top);
  REGTEST::DropPendingDeletions(Temp);
  SetEnvironmentVariableA("TEMP", saved);
}

// /? lists the switches in a box of the user's language and installs nothing.
TEST_F(InstallTest, HelpSwitchShowsTheSwitches) {
  for (const char* help : {"/?", "/HELP"}) {
    SCOPED_TRACE(help);
    Child.reset(new TESTWIN::CHILDPROCESS());
    ASSERT_TRUE(Child->Start(CommandLine(std::string("/LANG:GER ") + help), Dir));
    const std::string text = AnswerBox(IDOK);
    std::string expected;
    for (int id : {IDS_SWITCHES_HELP1, IDS_SWITCHES_HELP2, IDS_SWITCHES_HELP5, IDS_SWITCHES_HELP3,
                   IDS_SWITCHES_HELP4})
      expected += (expected.empty() ? "" : "\n") + LanguageString(id, "setupgerman.dll");
    EXPECT_EQ(Replaced(Replaced(text, " ", ""), "\n", ""), Replaced(Replaced(expected, " ", ""), "\n", ""));
    EXPECT_TRUE(Contains(text, "-remove \"Schl\xFCssel\" /SILENT")) << text;
    EXPECT_EQ(Child->Wait(kTimeout), 0);
    EXPECT_FALSE(IsDir(Dest));
    EXPECT_FALSE(Contains(LogLines(Log), "SETUP::Install")) << LogLines(Log);
  }
  // In Hungarian the lines that need UTF-8 (a "\u0151") and the lines that do not show as one
  // text, each character as the library stores it.
  Child.reset(new TESTWIN::CHILDPROCESS());
  ASSERT_TRUE(Child->Start(CommandLine("/LANG:HUNGARIAN /?"), Dir));
  HWND box = TESTWIN::WaitForMessageBox(Child->Id(), kTimeout);
  ASSERT_TRUE(box) << LogLines(Log);
  std::wstring expected;
  for (int id : {IDS_SWITCHES_HELP1, IDS_SWITCHES_HELP2, IDS_SWITCHES_HELP5, IDS_SWITCHES_HELP3,
                 IDS_SWITCHES_HELP4})
    expected += WIZARDTEST::WideLanguageString(id, "setuphungarian.dll");
  const auto squeezed = [](std::wstring text) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](wchar_t c) { return c == L' ' || c == L'\n' || c == L'\r'; }),
               text.end());
    return text;
  };
  EXPECT_NE(expected.find(L'\u0151'), std::wstring::npos);
  EXPECT_EQ(squeezed(WIZARDTEST::WideText(box, 0xFFFF)), squeezed(expected));
  EXPECT_TRUE(TESTWIN::PressButton(box, IDOK));
  EXPECT_EQ(Child->Wait(kTimeout), 0);
}

// The questions a silent run cannot ask take their safe answers: a file AskOverwrite names
// keeps the user's version; a file in use is replaced when the system starts next, and the run
// ends with 3010.
TEST_F(SilentInstallTest, SafeAnswersAndTheRestartCode) {
  if (OneFile()) GTEST_SKIP() << "changes setup.cfg beside setup.exe, which the one-file form ignores";
  const std::string record = Dir + "\\record.log";
  const std::string shipped = TESTWIN::ReadFileBytes(Product + "\\files\\readme.txt");
  ASSERT_FALSE(shipped.empty());
  std::string settings = TESTWIN::ReadFileBytes(Dir + "\\setup.cfg");
  ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\setup.cfg",
                                      settings + "\nAskOverwrite=docs/demo.ini;Replace the settings?\n"));
  ASSERT_TRUE(CreateDirectoryA(Top.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Dest.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((Dest + "\\docs").c_str(), nullptr));
  ASSERT_TRUE(TESTWIN::WriteFileBytes(Dest + "\\docs\\demo.ini", "the user's settings"));
  ASSERT_TRUE(TESTWIN::WriteFileBytes(Dest + "\\readme.txt", "old read-me"));
  // A program holds the read-me open, sharing nothing.
  HANDLE held = CreateFileA((Dest + "\\readme.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const int code = RunSilent("/VERYSILENT \"/DIR=" + Dest + "\" \"/LOG=" + record + "\"", false);
  CloseHandle(held);
  EXPECT_EQ(code, SETUPEXIT::RestartNeeded) << LogLines(Log);

  EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\docs\\demo.ini"), "the user's settings");
  EXPECT_EQ(TESTWIN::ReadFileBytes(Dest + "\\readme.txt"), "old read-me");
  // The checked new version waits beside it, and the system knows to move it.
  const std::string pending = Dest + "\\readme.txt." + std::to_string(Child->Id()) + ".new";
  EXPECT_EQ(TESTWIN::ReadFileBytes(pending), shipped);
  const char* const kSession = "System\\CurrentControlSet\\Control\\Session Manager";
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, kSession);
  const auto renames = values.find("PendingFileRenameOperations");
  ASSERT_NE(renames, values.end());
  std::string lower = renames->second.Data;
  for (char& c : lower) c = (char)std::tolower((unsigned char)c);
  std::string wanted = "readme.txt." + std::to_string(Child->Id()) + ".new";
  EXPECT_NE(lower.find(wanted), std::string::npos);
  const std::string lines = LogLines(record);
  EXPECT_TRUE(Contains(lines, "Kept the existing " + Dest + "\\docs\\demo.ini")) << lines;
  EXPECT_TRUE(Contains(lines, Dest + "\\readme.txt is in use: replaced at the next start")) << lines;
  EXPECT_TRUE(Contains(lines, "Installed, complete after a restart in " + Dest + ", exit code 3010"))
      << lines;
  // The system is not restarted here: the pending move is taken back.
  std::string kept;
  const std::string& data = renames->second.Data;
  for (size_t at = 0; at < data.size() && data[at];) {
    const std::string from = data.c_str() + at;
    at += from.size() + 1;
    const std::string to = at < data.size() ? data.c_str() + at : "";
    at += to.size() + 1;
    std::string name = from;
    for (char& c : name) c = (char)std::tolower((unsigned char)c);
    if (name.find(wanted) == std::string::npos) kept += from + '\0' + to + '\0';
  }
  HKEY session = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSession, 0, KEY_SET_VALUE, &session), ERROR_SUCCESS);
  if (kept.empty())
    RegDeleteValueA(session, "PendingFileRenameOperations");
  else
    RegSetValueExA(session, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                   reinterpret_cast<const BYTE*>(kept.c_str()), (DWORD)kept.size() + 1);
  RegCloseKey(session);
  DeleteFileA(pending.c_str());
}

// A member that cannot be extracted at all ends a silent run with the copy-failed code, without
// a question and without going on to the shortcuts.
TEST_F(SilentInstallTest, DamagedMemberEndsWithCopyFailed) {
  // tests/tools/onefile_test.sh damages a member inside the one-file installer.
  if (OneFile()) GTEST_SKIP() << "writes setup.fil beside setup.exe, which the one-file form ignores";
  TESTZIPMEMBER good, damaged;
  good.name = "good.txt";
  good.data = "good";
  damaged.name = "damaged.txt";
  damaged.data = "damaged";
  damaged.crcXor = 0x5555;
  ASSERT_TRUE(TestWriteFile(Dir + "\\setup.fil", TestZipWrite({good, damaged})));
  EXPECT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::CopyFailed);
  EXPECT_FALSE(IsFile(Dest + "\\damaged.txt"));
  EXPECT_FALSE(IsFile(Dest + "\\good.txt"));  // rolled back with the rest of the copy
  EXPECT_FALSE(IsDir(Group));
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::ActualCopy aborted at damaged.txt (unattended)"))
      << LogLines(Log);
}

// A /GROUP that would lead out of the Programs folder is not taken: the group is StartmenuName.
TEST_F(SilentInstallTest, GroupLeavingTheProgramsFolderIsNotTaken) {
  for (const std::string group : {"..\\..\\NuVex Escaped Group", "C:\\NuVex Escaped Group"}) {
    SCOPED_TRACE(group);
    TearDown();
    SetUp();
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\" \"/GROUP=" + group + "\"", false),
              SETUPEXIT::Installed);
    EXPECT_TRUE(IsFile(Group + "\\" + kAppName + ".LNK"));
    EXPECT_FALSE(IsDir(GROUPTEST::ShellFolder(SYSPATH_PROGRAMS) + "\\" + group));
    EXPECT_FALSE(IsDir("C:\\NuVex Escaped Group"));
    EXPECT_TRUE(Contains(LogLines(Log), "leaves the Programs folder, not taken")) << LogLines(Log);
  }
}

// The entry's QuietUninstallString removes the product without a question or a wizard window
// (its relocated copy included), keeping the user's data; /VERYSILENT /REMOVEUSERDATA removes
// without any window and takes the user's data too, writing its /LOG record. The first instance
// ends with its copy's result, 0: the copy deletes the uninstaller's own files once the first
// instance has ended, so nothing of the product waits for the next start; only the copy itself,
// in a new folder of its own under TEMP, does. The diagnostic log switch of the first instance
// reaches the copy, and both append to one log.
TEST_F(SilentInstallTest, QuietRemovalThroughTheEntry) {
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
  SavedTemp = saved;
  for (const bool removedata : {false, true}) {
    SCOPED_TRACE(removedata ? "/VERYSILENT /REMOVEUSERDATA" : "QuietUninstallString");
    CleanUp();
    CleanUpRemoval();
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
    const std::string quiet = EntryValue("QuietUninstallString");
    ASSERT_EQ(quiet, "\"" + Dest + "\\Setup.exe\" -remove \"" + kIniKey + "\" /SILENT");
    ASSERT_TRUE(MakeDirs(UserDataFolder().c_str()));
    ASSERT_TRUE(TESTWIN::WriteFileBytes(UserDataFolder() + "\\state.dat", "state"));
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, SettingsKey(), "ApplicationDataDir",
                                   UserDataFolder()));
    Temp = TESTWIN::FreshDir("silent removal temp");
    ASSERT_TRUE(SetEnvironmentVariableA("TEMP", Temp.c_str()));
    const std::string log = Dir + "\\removal.log";
    const std::string record = Dir + "\\removal record.txt";
    DeleteFileA(log.c_str());
    DeleteFileA(record.c_str());

    const std::string command =
        (removedata ? Replaced(quiet, "/SILENT", "/VERYSILENT /REMOVEUSERDATA \"/LOG=" + record + "\"")
                    : quiet) +
        " \"/LOGIT:" + log + "\"";
    REGTEST::DropPendingDeletions(Top);
    REGTEST::DropPendingDeletions(Temp);
    EXPECT_EQ(RunWatched(command, !removedata), SETUPEXIT::Installed) << LogLines(log);
    // The copy deletes the uninstaller's files after the first instance's end: wait for it.
    EXPECT_TRUE(RemovalEnded()) << LogLines(log);
    EXPECT_FALSE(IsDir(Dest)) << LogLines(log);
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>()) << LogLines(log);
    REGTEST::DropPendingDeletions(Top);
    const std::string removal = LogLines(log);
    EXPECT_TRUE(Contains(removal, std::string("SETUP::KeepDataPage unattended, gRemoveUserData=") +
                                      (removedata ? "1" : "0")))
        << removal;
    // The first instance removed the product and left its copy the record; the copy deleted
    // the uninstaller's own files by it once the first instance had ended.
    EXPECT_TRUE(Contains(removal, "SETUP::ActualRemove done, 0 items left")) << removal;
    EXPECT_TRUE(Contains(removal, "RELOCATION::OWNFILESCOPY record of")) << removal;
    EXPECT_TRUE(Contains(removal, "SETUP::Uninstall the uninstaller's own files are done"))
        << removal;
    EXPECT_FALSE(IsFile(Dest + "\\readme.txt"));
    EXPECT_EQ(EntryValue("DisplayName"), "<missing>");
    EXPECT_FALSE(IsDir(Group));
    EXPECT_FALSE(IsFile(Desktop + "\\" + kAppName + ".LNK"));
    EXPECT_EQ(IsFile(UserDataFolder() + "\\state.dat"), !removedata);
    // What waits for the next start is the copy's own folder under TEMP, its files before it.
    const std::vector<std::string> pending = REGTEST::PendingDeletionsIn(Temp);
    ASSERT_FALSE(pending.empty());
    const std::string own = pending.front().substr(0, pending.front().find('\\'));
    EXPECT_EQ(own.rfind("nuvexremoval-", 0), 0u) << own;
    for (const std::string& item : pending)
      EXPECT_TRUE(item == own || item.rfind(own + "\\", 0) == 0) << item;
    EXPECT_TRUE(std::find(pending.begin(), pending.end(), own + "\\setup.exe") != pending.end());
    REGTEST::DropPendingDeletions(Temp);
    if (removedata) {
      // The administrator's record: each file and key removed, and the exit code.
      const std::string lines = TESTWIN::ReadFileBytes(record);
      for (const std::string& line :
           {"Removed file " + Dest + "\\readme.txt", "Removed file " + Dest + "\\setup.exe",
            std::string("Removed the uninstall entry ") + kIniKey, "Removed folder " + Dest,
            std::string("Removed, exit code 0")})
        EXPECT_TRUE(Contains(Lower(lines), Lower(line))) << line << "\n" << lines;
    }
    SetEnvironmentVariableA("TEMP", saved);
  }
}

// A second product from the demo's installer folder: its own IniKey, name and folder, no
// program group, desktop icon, file type or firewall exception, so that it shares nothing with
// the demo product but the installer. Its installer folder.
static std::string MakeSecondProduct(const std::string& dir, const std::string& into) {
  const std::string second = TESTWIN::FreshDir(into);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      CopyFileA((dir + "\\" + found.cFileName).c_str(), (second + "\\" + found.cFileName).c_str(),
                FALSE);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::string settings;
  for (const std::string& line : Split(TESTWIN::ReadFileBytes(dir + "\\setup.cfg"), '\n')) {
    const std::string key = line.substr(0, line.find('='));
    if (key == "FileTypes" || key == "AddToFirewall" || key == "DesktopIcon") continue;
    if (key == "IniKey") {
      settings += "IniKey=NuVexDemoTwo\n";
    } else if (key == "AppName" || key == "StartmenuName") {
      settings += key + "=NuVex Demo Two\n";
    } else {
      settings += line + "\n";
    }
  }
  return TESTWIN::WriteFileBytes(second + "\\setup.cfg", settings) ? second : "";
}

// Removals that meet: two of one product at once (the second ends with 5 and changes nothing,
// the first removes everything), two of different products at once (both remove theirs, each
// from a folder of its own under TEMP), and an installation and a removal of one product
// started together in either order (never interleaved: the product ends complete or gone, the
// one refused ends with 5). Nothing of either product waits for the next start.
TEST_F(SilentInstallTest, RemovalsAndInstallationsThatMeet) {
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
  SavedTemp = saved;
  Temp = TESTWIN::FreshDir("meeting removals temp");
  ASSERT_TRUE(SetEnvironmentVariableA("TEMP", Temp.c_str()));
  REGTEST::DropPendingDeletions(Temp);
  const std::string secondDest = Top + "\\Second Product";
  const std::string second = MakeSecondProduct(Dir, "second product installer");
  ASSERT_FALSE(second.empty());
  const std::string secondEntry = std::string(UninstallEntry::KeyPath) + "\\NuVexDemoTwo";
  auto quiet = [&](const std::string& entry, const std::string& log) {
    const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, entry, REGTEST::kView32);
    const auto found = values.find("QuietUninstallString");
    EXPECT_NE(found, values.end()) << entry;
    return (found == values.end() ? std::string("<no entry>") : found->second.Data.c_str()) +
           std::string(" /VERYSILENT \"/LOGIT:") + log + "\"";
  };
  auto installed = [&]() { return EntryValue("DisplayName") != "<missing>"; };
  // The demo product is complete (entry, every member, the uninstaller) or gone altogether.
  auto whole = [&]() {
    if (!installed()) return !IsDir(Dest);
    for (const std::string& member : Members)
      if (!member.empty() && member.back() != '/' &&
          !IsFile(Dest + "\\" + Replaced(member, "/", "\\")))
        return false;
    for (const char* name : kLoose)
      if (!IsFile(Dest + "\\" + name)) return false;
    return true;
  };

  {
    SCOPED_TRACE("two removals of one product");
    CleanUp();
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
    TESTWIN::CHILDPROCESS first, again;
    ASSERT_TRUE(first.Start(quiet(EntryPath(), Dir + "\\one.log"), Dir));
    ASSERT_TRUE(again.Start(quiet(EntryPath(), Dir + "\\two.log"), Dir));
    std::vector<int> codes = {first.Wait(kCopyTimeout), again.Wait(kCopyTimeout)};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{SETUPEXIT::Installed, SETUPEXIT::AlreadyRunning}))
        << LogLines(Dir + "\\one.log") << LogLines(Dir + "\\two.log");
    EXPECT_TRUE(Contains(LogLines(Dir + "\\one.log") + LogLines(Dir + "\\two.log"),
                         std::string("another uninstaller of ") + kAppName + " is running"));
    EXPECT_TRUE(RemovalEnded());
    EXPECT_FALSE(IsDir(Dest));
    EXPECT_FALSE(installed());
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>());
  }
  // The second product is made by changing setup.cfg beside setup.exe, which the one-file
  // form ignores.
  if (!OneFile()) {
    SCOPED_TRACE("two products removed together");
    CleanUp();
    REGTEST::DropPendingDeletions(Temp);
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
    TESTWIN::CHILDPROCESS other;
    ASSERT_TRUE(other.Start("\"" + second + "\\setup.exe\" /LANG:ENGL /VERYSILENT /NOICONS \"/DIR=" +
                                secondDest + "\"",
                            second));
    ASSERT_EQ(other.Wait(kCopyTimeout), SETUPEXIT::Installed);
    TESTWIN::CHILDPROCESS first, next;
    ASSERT_TRUE(first.Start(quiet(EntryPath(), Dir + "\\one.log"), Dir));
    ASSERT_TRUE(next.Start(quiet(secondEntry, Dir + "\\two.log"), Dir));
    EXPECT_EQ(first.Wait(kCopyTimeout), SETUPEXIT::Installed) << LogLines(Dir + "\\one.log");
    EXPECT_EQ(next.Wait(kCopyTimeout), SETUPEXIT::Installed) << LogLines(Dir + "\\two.log");
    EXPECT_TRUE(RemovalEnded());
    EXPECT_TRUE(WaitFor([&] { return !IsDir(Dest) && !IsDir(secondDest); }, kCopyTimeout));
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, secondEntry, REGTEST::kView32));
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>());
    // Each copy ran from a folder of its own.
    std::set<std::string> folders;
    for (const std::string& item : REGTEST::PendingDeletionsIn(Temp))
      folders.insert(item.substr(0, item.find('\\')));
    EXPECT_EQ(folders.size(), 2u);
  }
  for (const bool installfirst : {true, false}) {
    SCOPED_TRACE(installfirst ? "installation, then removal" : "removal, then installation");
    CleanUp();
    ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
    const std::string removal = quiet(EntryPath(), Dir + "\\one.log");
    const std::string install = CommandLine("/LANG:ENGL /VERYSILENT \"/DIR=" + Dest + "\"");
    TESTWIN::CHILDPROCESS a, b;
    ASSERT_TRUE(a.Start(installfirst ? install : removal, Dir));
    Sleep(50);
    ASSERT_TRUE(b.Start(installfirst ? removal : install, Dir));
    const int first = a.Wait(kCopyTimeout), then = b.Wait(kCopyTimeout);
    const int installcode = installfirst ? first : then, removalcode = installfirst ? then : first;
    const std::string logs = LogLines(Dir + "\\one.log") + LogLines(Log);
    EXPECT_TRUE(RemovalEnded());
    // Never interleaved: a removal that finds the installation running is refused and says so;
    // an installation that finds a removal running waits for its end and installs after it
    // (it may find the refused uninstaller's program still in use: 3010). Either way the
    // product ends installed and complete.
    EXPECT_TRUE(installcode == SETUPEXIT::Installed || installcode == SETUPEXIT::RestartNeeded)
        << installcode << "\n" << logs;
    EXPECT_TRUE(removalcode == SETUPEXIT::Installed || removalcode == SETUPEXIT::AlreadyRunning)
        << removalcode << "\n" << logs;
    if (removalcode == SETUPEXIT::AlreadyRunning) {
      EXPECT_TRUE(Contains(logs, std::string("another installation of ") + kAppName +
                                     " is running"))
          << logs;
    } else {
      EXPECT_TRUE(Contains(logs, "waits up to 5000 ms for the removal of")) << logs;
    }
    EXPECT_TRUE(installed());
    EXPECT_TRUE(whole()) << logs;
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>());
    REGTEST::DropPendingDeletions(Top);
  }
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, secondEntry, REGTEST::kView32);
  TESTWIN::DeleteTree(second);
  REGTEST::DropPendingDeletions(Temp);
  SetEnvironmentVariableA("TEMP", saved);
}

// A product file that another program holds open stays, and goes at the next restart with
// exactly the folders above it inside the installation, deepest first; the removal ends with
// 3010 and nothing else of the product waits.
TEST_F(SilentInstallTest, AFileHeldOpenGoesAtTheNextStartWithItsFolders) {
  HANDLE file = INVALID_HANDLE_VALUE;
  ASSERT_NO_FATAL_FAILURE(InstallAndHold("held file removal temp", 0, file));
  const std::string held = Dest + "\\docs\\demo.ini";
  const std::string log = Dir + "\\removal.log";
  const std::string command =
      EntryValue("QuietUninstallString") + " /VERYSILENT \"/LOGIT:" + log + "\"";
  EXPECT_EQ(RunWatched(command, false), SETUPEXIT::RestartNeeded) << LogLines(log);
  EXPECT_TRUE(RemovalEnded()) << LogLines(log);
  EXPECT_EQ(REGTEST::PendingDeletionsIn(Top),
            (std::vector<std::string>{"demo product", "demo product\\docs",
                                      "demo product\\docs\\demo.ini"}))
      << LogLines(log);
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, kSessionManager);
  const auto renames = values.find("PendingFileRenameOperations");
  ASSERT_NE(renames, values.end());
  const std::string moves = Lower(renames->second.Data);
  const size_t top = moves.find(Lower(Dest) + '\0');
  const size_t docs = moves.find(Lower(Dest + "\\docs") + '\0');
  const size_t ini = moves.find(Lower(held) + '\0');
  EXPECT_LT(ini, docs);
  EXPECT_LT(docs, top);
  EXPECT_NE(top, std::string::npos);
  EXPECT_EQ(EntryValue("DisplayName"), "<missing>");
  for (const char* name : kLoose) EXPECT_FALSE(IsFile(Dest + "\\" + name)) << name;
  CloseHandle(file);
  EndHeldRound();
}

// Removed with a file held open, then installed again before the restart: the pending list
// must name nothing of the new installation, or the restart would delete its files: the
// installation takes back the earlier deletions of the paths it writes (OWNEDMOVES).
TEST_F(SilentInstallTest, AReinstallTakesBackTheEarlierPendingDeletions) {
  HANDLE file = INVALID_HANDLE_VALUE;
  ASSERT_NO_FATAL_FAILURE(InstallAndHold("reinstall removal temp", FILE_SHARE_READ, file));
  EXPECT_EQ(RunWatched(EntryValue("QuietUninstallString") + " /VERYSILENT", false),
            SETUPEXIT::RestartNeeded);
  CloseHandle(file);
  ASSERT_FALSE(REGTEST::PendingDeletionsIn(Top).empty());
  ASSERT_EQ(RunSilent("/VERYSILENT \"/DIR=" + Dest + "\"", false), SETUPEXIT::Installed);
  EXPECT_EQ(REGTEST::PendingDeletionsIn(Top), std::vector<std::string>());
  EndHeldRound();
}
