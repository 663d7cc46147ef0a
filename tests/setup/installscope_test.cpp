// Who an installation is for, under Wine: the demo product installed and removed for the
// current user and for all users, by InstallScope and the switches, silently and with the
// wizard. Wine does not separate rights, so the tests check what is written where: the files,
// the uninstall entry's hive and values, the shortcuts' folders, the classes' hive, and for a
// per-user installation nothing of the product in an export of HKEY_LOCAL_MACHINE\Software or
// in Program Files. The welcome page's choice for all users starts setup.exe again through
// "runas" with this run's switches and /ALLUSERS, and ends with that run's exit code.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/install/uninstallentry.h"
#include "tests/setup/fileholder.h"
#include "tests/setup/grouptest.h"
#include "tests/setup/setuprun.h"
#include "tests/setup/wizardtest.h"
#include "tests/support/regtest.h"
#include "tests/support/testwin.h"

namespace {

using GROUPTEST::IsDir;
using GROUPTEST::IsFile;
using GROUPTEST::SameText;
using TESTWIN::LogLines;
using WIZARDTEST::Contains;
using WIZARDTEST::LanguageString;
using WIZARDTEST::Replaced;
using WIZARDTEST::WaitFor;

// What samples/demo-product/setup.cfg says.
const char* const kAppName = "NuVex Demo";
const char* const kIniKey = "NuVexDemo";
const char* const kExtension = ".nvxdemo";
const char* const kClass = "NuVexDemo.Document";
const char* const kUserClasses = "Software\\Classes\\";
constexpr int kTimeout = 60000;

std::string EntryPath() { return std::string(UninstallEntry::KeyPath) + "\\" + kIniKey; }

// A value of the entry below root ("<missing>" when absent).
std::string EntryValue(HKEY root, const char* name) {
  const auto values = REGTEST::Values(root, EntryPath(), REGTEST::kView32);
  const auto found = values.find(name);
  return found == values.end() ? "<missing>" : std::string(found->second.Data.c_str());
}

// How often the per-user installation's folder (the text every value it writes names: the
// entry's folder and commands, the classes' commands and icons) occurs in an export of
// HKLM\Software (both views, the shared classes included) by Wine's reg.exe. Other tests may
// install the demo product for all users meanwhile; only this folder is a per-user one's.
int MachineMentions(const std::string& dir, const std::string& folder) {
  // An export doubles every backslash of a value.
  std::string needle;
  for (char c : folder) {
    needle += (char)std::tolower((unsigned char)c);
    if (c == '\\') needle += '\\';
  }
  int count = 0;
  for (const char* view : {"/reg:32", "/reg:64"}) {
    const std::string file = dir + "\\hklm" + (view + 5) + ".reg";
    DeleteFileA(file.c_str());
    const int code =
        TESTWIN::RunProgram("reg.exe export HKLM\\Software \"" + file + "\" /y " + view, dir, 60000);
    EXPECT_EQ(code, 0) << "reg export " << view;
    std::string bytes = TESTWIN::ReadFileBytes(file), text;
    for (char c : bytes)
      if (c) text += (char)std::tolower((unsigned char)c);
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      count++;
    DeleteFileA(file.c_str());
  }
  return count;
}

// The processes whose program file (its full name) matches, other than pid.
std::vector<DWORD> ProcessesWhose(const std::function<bool(const std::string&)>& matches,
                                  DWORD pid = 0) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (pid && entry.th32ProcessID == pid) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    char image[MAX_PATH] = "";
    DWORD size = sizeof image;
    if (QueryFullProcessImageNameA(process, 0, image, &size) && matches(image))
      found.push_back(entry.th32ProcessID);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

// The processes other than pid running the program file path (compared ignoring case).
std::vector<DWORD> OthersRunning(const std::string& path, DWORD pid) {
  return ProcessesWhose([&](const std::string& image) { return SameText(image, path); }, pid);
}

class InstallScopeTest : public SETUPRUN {
 protected:
  void SetUp() override {
    Prepare({"setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"});
    const std::string installer = TESTWIN::WindowsPath(NUVEX_DEMO_INSTALLER);
    for (const char* name : {"setup.fil", "LICENSE.TXT", "advert.cfg"})
      ASSERT_TRUE(TESTWIN::CopyInto(installer + "\\" + name, Dir)) << name;
    Settings = TESTWIN::ReadFileBytes(installer + "\\setup.cfg");
    ASSERT_FALSE(Settings.empty());
    char local[MAX_PATH] = "", programfiles[MAX_PATH] = "";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local), S_OK);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programfiles), S_OK);
    UserDest = std::string(local) + "\\Programs\\" + kAppName;
    ProgramFilesDest = std::string(programfiles) + "\\" + kAppName;
    MachineDest = "C:\\NuVex Scope Test " + std::to_string(GetCurrentProcessId());
    UserGroup = GROUPTEST::ShellFolder(SYSPATH_PROGRAMS) + "\\" + kAppName;
    CommonGroup = GROUPTEST::ShellFolder(SYSPATH_COMMONPROGRAMS) + "\\" + kAppName;
    Desktop = GROUPTEST::ShellFolder(SYSPATH_DESKTOP) + "\\" + kAppName + ".LNK";
    char temp[MAX_PATH] = "";
    GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    SavedTemp = temp;
    Temp = TESTWIN::FreshDir("scope removal temp");
    CleanUp();
  }
  void TearDown() override {
    // An elevated run a failed test left behind would hold the product's installer lock.
    for (DWORD pid : OthersRunning(Exe, 0)) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
      if (!process) continue;
      TerminateProcess(process, 1);
      WaitForSingleObject(process, kTimeout);
      CloseHandle(process);
    }
    Child.reset();
    CleanUp();
    SetEnvironmentVariableA("TEMP", SavedTemp.c_str());
    TESTWIN::DeleteTree(Temp);
  }
  void CleanUp() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
      REGTEST::DeleteTree(root, EntryPath(), REGTEST::kView32);
    for (const char* key : {kExtension, kClass}) {
      REGTEST::DeleteTree(HKEY_CLASSES_ROOT, key);
      REGTEST::DeleteTree(HKEY_CURRENT_USER, std::string(kUserClasses) + key);
    }
    for (const std::string& dir : {UserDest, MachineDest, ProgramFilesDest, UserGroup, CommonGroup}) {
      REGTEST::DropPendingDeletions(dir);
      TESTWIN::DeleteTree(dir);
    }
    REGTEST::DropPendingDeletions(Temp);
    DeleteFileA(Desktop.c_str());
  }
  // The installer folder for InstallScope (empty: not set) and the vendor's mark: setup.cfg
  // with the lines, and the program tools/package ships for it.
  void Package(const std::string& scope, bool needsadmin = false) {
    std::string settings = Settings;
    if (!scope.empty()) settings += "\r\nInstallScope=" + scope;
    if (needsadmin) settings += "\r\nNeedsAdministrator=1";
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\setup.cfg", settings + "\r\n"));
    const std::string program = scope.empty() || scope == "machine" ? "setup.exe" : "setupuser.exe";
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\" + program, Dir, "setup.exe"));
  }
  // Removes through the entry of that hive with its quiet command, very silently; its code.
  int RemoveThrough(HKEY root) {
    const std::string quiet = EntryValue(root, "QuietUninstallString");
    EXPECT_NE(quiet, "<missing>");
    if (quiet == "<missing>") return -1;
    SetEnvironmentVariableA("TEMP", Temp.c_str());
    const int code = TESTWIN::RunProgram(Replaced(quiet, "/SILENT", "/VERYSILENT"), Dir, kTimeout);
    SetEnvironmentVariableA("TEMP", SavedTemp.c_str());
    return code;
  }

  std::string Settings;
  std::string UserDest, MachineDest, ProgramFilesDest, UserGroup, CommonGroup, Desktop;
  std::string Temp, SavedTemp;
  std::unique_ptr<TESTWIN::CHILDPROCESS> Child;
};

// Scope by setting and switches, silently and with the wizard passing its pages: where the
// files, the entry, the shortcuts and the classes go, that a per-user installation leaves
// HKEY_LOCAL_MACHINE and Program Files alone, and that the entry's removal command takes
// exactly that installation away again.
TEST_F(InstallScopeTest, WhatEachScopeWritesWhereAndItsRemoval) {
  const struct {
    const char* Name;
    const char* Setting;   // InstallScope
    const char* Switches;  // besides /LANG:ENGL and the log
    bool PerUser;
  } kCases[] = {
      {"user, very silent", "user", "/VERYSILENT", true},
      {"user, the wizard passing its pages", "user", "/SILENT", true},
      {"ask, /CURRENTUSER", "ask", "/VERYSILENT /CURRENTUSER", true},
      {"ask unattended without a switch: the current user", "ask", "/SILENT", true},
      {"ask, /ALLUSERS (an administrator's run: no restart)", "ask", "/VERYSILENT /ALLUSERS", false},
      {"machine, /CURRENTUSER ignored", "", "/SILENT /CURRENTUSER", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    CleanUp();
    Package(c.Setting);
    const int before = c.PerUser ? MachineMentions(Dir, UserDest) : 0;
    EXPECT_EQ(before, 0) << "a per-user installation's folder under HKEY_LOCAL_MACHINE already";
    const std::string dest = c.PerUser ? UserDest : MachineDest;
    const std::string dir = c.PerUser ? "" : " \"/DIR=" + MachineDest + "\"";
    const std::string record = Dir + "\\record.log";
    DeleteFileA(record.c_str());
    ASSERT_EQ(Run(std::string("/LANG:ENGL ") + c.Switches + dir + " \"/LOG=" + record + "\"", kTimeout),
              SETUPEXIT::Installed)
        << LogLines(Log);

    // Files, entry, shortcuts, classes: each in its scope's place, none in the other's.
    EXPECT_TRUE(IsFile(dest + "\\readme.txt")) << dest;
    HKEY own = c.PerUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    HKEY other = c.PerUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::string removal = std::string("\"") + dest + "\\Setup.exe\" -remove \"" + kIniKey +
                                "\"" + (c.PerUser ? " /CURRENTUSER" : "");
    EXPECT_EQ(EntryValue(own, "UninstallString"), removal);
    EXPECT_EQ(EntryValue(own, "QuietUninstallString"), removal + " /SILENT");
    EXPECT_TRUE(SameText(EntryValue(own, "UninstallPath"), dest)) << EntryValue(own, "UninstallPath");
    EXPECT_EQ(EntryValue(own, "DisplayName"), kAppName);
    EXPECT_EQ(EntryValue(other, "DisplayName"), "<missing>");
    EXPECT_TRUE(SameText(EntryValue(own, "UninstallStartmenu"), UserGroup))
        << EntryValue(own, "UninstallStartmenu");
    EXPECT_TRUE(IsFile(UserGroup + "\\" + kAppName + ".LNK"));
    EXPECT_TRUE(IsFile(Desktop));
    EXPECT_EQ(REGTEST::DefaultText(HKEY_CURRENT_USER, std::string(kUserClasses) + kExtension),
              c.PerUser ? kClass : "<missing>");
    EXPECT_EQ(REGTEST::DefaultText(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\") + kExtension),
              c.PerUser ? "<missing>" : kClass);
    const std::string lines = LogLines(record);
    const std::string leftout = "Installed for the current user only: firewall exceptions";
    EXPECT_EQ(Contains(lines, leftout), c.PerUser) << lines;
    if (c.PerUser) {
      EXPECT_EQ(lines.find(leftout), lines.rfind(leftout)) << "said more than once:\n" << lines;
      EXPECT_FALSE(IsDir(ProgramFilesDest));
      EXPECT_FALSE(IsDir(CommonGroup));
      EXPECT_EQ(MachineMentions(Dir, UserDest), 0) << "the installation wrote below HKEY_LOCAL_MACHINE";
      EXPECT_TRUE(Contains(LogLines(Log), "PROGRAMGROUP::AddToFirewall per-user installation"));
    }

    // The removal through that entry: everything of it goes, the same rules as ever.
    const int code = RemoveThrough(own);
    EXPECT_TRUE(code == SETUPEXIT::Installed || code == SETUPEXIT::RestartNeeded) << code;
    EXPECT_FALSE(IsFile(dest + "\\readme.txt"));
    EXPECT_EQ(EntryValue(own, "DisplayName"), "<missing>");
    EXPECT_FALSE(IsDir(UserGroup));
    EXPECT_FALSE(IsFile(Desktop));
    EXPECT_EQ(REGTEST::DefaultText(HKEY_CURRENT_USER, std::string(kUserClasses) + kExtension), "<missing>");
    EXPECT_EQ(REGTEST::DefaultText(HKEY_CLASSES_ROOT, kExtension), "<missing>");
  }
}

// The processes whose program file lies below folder.
std::vector<DWORD> RunningBelow(const std::string& folder) {
  return ProcessesWhose([&](const std::string& image) {
    return SameText(image.substr(0, folder.size() + 1), folder + "\\");
  });
}

// A per-user removal leaves the system's list of deletions at its next start alone (it lies
// below HKEY_LOCAL_MACHINE, which a user without administrator rights may not write): a file
// in use stays with its folder, the removal's record says why, its exit code says that
// something stays (not 0, which promises nothing is left), and nothing of it, nor of the
// uninstaller's relocated copy, is in that list.
TEST_F(InstallScopeTest, PerUserRemovalLeavesAFileInUseAndSaysWhy) {
  Package("user");
  ASSERT_EQ(Run("/LANG:ENGL /VERYSILENT", kTimeout), SETUPEXIT::Installed) << LogLines(Log);
  const std::string held = UserDest + "\\readme.txt";
  HOLDER holder;
  ASSERT_TRUE(holder.Hold(held));
  const std::string record = Dir + "\\removal.log";
  DeleteFileA(record.c_str());
  const std::string quiet = EntryValue(HKEY_CURRENT_USER, "QuietUninstallString");
  // A TEMP of its own: the relocated copies of the other tests' removals end meanwhile in
  // theirs.
  const std::string temp = TESTWIN::FreshDir("per-user removal temp");
  SetEnvironmentVariableA("TEMP", temp.c_str());
  const int code = TESTWIN::RunProgram(
      Replaced(quiet, "/SILENT", "/VERYSILENT") + " \"/LOG=" + record + "\"", Dir, kTimeout);
  SetEnvironmentVariableA("TEMP", SavedTemp.c_str());
  EXPECT_EQ(code, SETUPEXIT::PartlyRemoved);
  EXPECT_EQ(EntryValue(HKEY_CURRENT_USER, "DisplayName"), "<missing>");
  EXPECT_EQ(holder.LetGo(), 0);
  EXPECT_TRUE(IsFile(held));
  // The relocated copy ends a moment after the removal's first instance.
  EXPECT_TRUE(WaitFor([&] { return RunningBelow(temp).empty(); }, kTimeout));
  EXPECT_TRUE(REGTEST::PendingDeletionsIn(UserDest).empty());
  EXPECT_TRUE(REGTEST::PendingDeletionsIn(temp).empty());
  const std::string lines = LogLines(record);
  EXPECT_TRUE(Contains(lines, LanguageString(IDS_LEFT_NEEDSADMIN))) << lines;
  EXPECT_TRUE(Contains(lines, "exit code 6")) << lines;
  REGTEST::DropPendingDeletions(temp);
  TESTWIN::DeleteTree(temp);
}

// A machine-wide and a per-user installation of one product live side by side: each install
// reads only its own scope's entry (a new installation, not a reinstallation), and removing
// one leaves the other whole.
TEST_F(InstallScopeTest, MachineAndUserInstallationsDoNotDisturbEachOther) {
  Package("ask");
  ASSERT_EQ(Run("/LANG:ENGL /VERYSILENT /CURRENTUSER", kTimeout), SETUPEXIT::Installed) << LogLines(Log);
  ASSERT_EQ(Run("/LANG:ENGL /VERYSILENT /ALLUSERS \"/DIR=" + MachineDest + "\"", kTimeout),
            SETUPEXIT::Installed);
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::WelcomePage installed=0")) << LogLines(Log);
  EXPECT_TRUE(IsFile(UserDest + "\\readme.txt"));
  EXPECT_TRUE(IsFile(MachineDest + "\\readme.txt"));
  EXPECT_TRUE(SameText(EntryValue(HKEY_CURRENT_USER, "UninstallPath"), UserDest));
  EXPECT_TRUE(SameText(EntryValue(HKEY_LOCAL_MACHINE, "UninstallPath"), MachineDest));
  // The per-user one again: its own entry makes it a reinstallation.
  ASSERT_EQ(Run("/LANG:ENGL /VERYSILENT /CURRENTUSER", kTimeout), SETUPEXIT::Installed);
  EXPECT_TRUE(Contains(LogLines(Log), "SETUP::WelcomePage installed=1")) << LogLines(Log);

  const int code = RemoveThrough(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(code == SETUPEXIT::Installed || code == SETUPEXIT::RestartNeeded) << code;
  EXPECT_FALSE(IsFile(MachineDest + "\\readme.txt"));
  EXPECT_EQ(EntryValue(HKEY_LOCAL_MACHINE, "DisplayName"), "<missing>");
  EXPECT_TRUE(IsFile(UserDest + "\\readme.txt"));
  EXPECT_EQ(EntryValue(HKEY_CURRENT_USER, "DisplayName"), kAppName);
  EXPECT_EQ(REGTEST::DefaultText(HKEY_CURRENT_USER, std::string(kUserClasses) + kExtension), kClass);
}

// A product marked as needing administrator rights refuses a per-user installation with its
// message (recorded in an unattended run) and writes nothing; asked without a switch it is
// installed for all users.
TEST_F(InstallScopeTest, ProductNeedingAdministratorRefusesPerUser) {
  const struct {
    const char* Setting;
    const char* Switches;
  } kRefused[] = {{"user", "/VERYSILENT"}, {"ask", "/VERYSILENT /CURRENTUSER"}};
  const std::string message = Replaced(LanguageString(IDS_SCOPE_NEEDSADMIN), "$PROGRAM", kAppName);
  for (const auto& c : kRefused) {
    SCOPED_TRACE(std::string(c.Setting) + " " + c.Switches);
    Package(c.Setting, true);
    EXPECT_EQ(Run(std::string("/LANG:ENGL ") + c.Switches, kTimeout), SETUPEXIT::PrerequisiteMissing);
    EXPECT_TRUE(Contains(LogLines(Log), message)) << LogLines(Log);
    EXPECT_FALSE(IsDir(UserDest));
    EXPECT_EQ(EntryValue(HKEY_CURRENT_USER, "DisplayName"), "<missing>");
  }
  Package("ask", true);
  ASSERT_EQ(Run("/LANG:ENGL /VERYSILENT \"/DIR=" + MachineDest + "\"", kTimeout), SETUPEXIT::Installed);
  EXPECT_EQ(EntryValue(HKEY_LOCAL_MACHINE, "DisplayName"), kAppName);
  EXPECT_EQ(EntryValue(HKEY_CURRENT_USER, "DisplayName"), "<missing>");
}

// InstallScope ask with the wizard: the welcome page offers "for me only" (ticked) and "for
// all users"; all users starts setup.exe again through runas with this run's switches and
// /ALLUSERS, which asks nothing more about the scope; this run ends with that run's exit code
// (here 2: its wizard is cancelled) and writes nothing itself.
TEST_F(InstallScopeTest, AllUsersRestartsElevatedAndPassesItsExitCodeBack) {
  Package("ask");
  Child.reset(new TESTWIN::CHILDPROCESS());
  const std::string switches = "/LANG:ENGL \"/DIR=" + MachineDest + "\"";
  ASSERT_TRUE(Child->Start(CommandLine(switches), Dir));
  HWND frame = nullptr;
  HWND page = WIZARDTEST::WaitForPage(Child->Id(), LanguageString(IDS_WELCOME_TITLE) + kAppName + " 1.00",
                                      &frame, kTimeout, Log);
  ASSERT_TRUE(page);
  for (int id : {IDC_PAGE_RADIO4, IDC_PAGE_RADIO5})
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, id))) << id;
  EXPECT_EQ(WIZARDTEST::CheckState(page, IDC_PAGE_RADIO4), BST_CHECKED);
  EXPECT_EQ(WIZARDTEST::ControlText(page, IDC_PAGE_RADIO5),
            "Install for &all users of this computer");
  ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_RADIO5));
  ASSERT_TRUE(WaitFor([&] { return WIZARDTEST::CheckState(page, IDC_PAGE_RADIO5) == BST_CHECKED; }));
  ASSERT_TRUE(TESTWIN::PressButton(frame, IDC_FRAME_NEXT));

  // The elevated run: the same program again, with its own wizard, whose welcome page offers
  // no choice (the switch made it); cancelled with its question.
  std::vector<DWORD> children;
  ASSERT_TRUE(WaitFor([&] { return !(children = OthersRunning(Exe, Child->Id())).empty(); }, kTimeout))
      << LogLines(Log);
  HWND elevatedframe = nullptr;
  HWND elevatedpage = WIZARDTEST::WaitForPage(
      children[0], LanguageString(IDS_WELCOME_TITLE) + kAppName + " 1.00", &elevatedframe, kTimeout, Log);
  ASSERT_TRUE(elevatedpage);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(elevatedpage, IDC_PAGE_RADIO4)));
  ASSERT_TRUE(TESTWIN::PressButton(elevatedframe, IDCANCEL));
  HWND box = TESTWIN::WaitForMessageBox(children[0], kTimeout);
  ASSERT_TRUE(box);
  ASSERT_TRUE(TESTWIN::PressButton(box, IDYES));

  EXPECT_EQ(Child->Wait(kTimeout), SETUPEXIT::Cancelled) << LogLines(Log);
  const std::string log = LogLines(Log);
  EXPECT_TRUE(Contains(log, switches + " /ALLUSERS) ended with 2")) << log;
  EXPECT_FALSE(IsDir(MachineDest));
  EXPECT_FALSE(IsDir(UserDest));
  EXPECT_EQ(EntryValue(HKEY_LOCAL_MACHINE, "DisplayName"), "<missing>");
  EXPECT_EQ(EntryValue(HKEY_CURRENT_USER, "DisplayName"), "<missing>");
}

}  // namespace
