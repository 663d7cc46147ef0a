// removestep_test: SETUP::RemoveInstallation in this process, without a wizard, over uninstall
// entries made for each case in Wine's registry and files in real folders: what is deleted and
// what is kept (items outside the folder, links, protected files, files in use, installations
// made directly into a folder of the user), what is listed as left, the data folders of both
// vendors, and the order and data of the hook calls. Also the keep-data page's hand-over to the
// ActiveSync manager (the stand-in CEAppMgr.exe, registered under App Paths).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/install/keepdatapage.h"
#include "setup/install/removestep.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setuphook.h"
#include "setup/setupstep.h"
#include "tests/setup/wizardtest.h"
#include "tests/support/filecase.h"
#include "tests/support/regtest.h"
#include "tests/support/testfiles.h"
#include "tests/support/testwin.h"

namespace {

// Each case builds a folder of files and an uninstall entry, points the setup globals at them, and
// runs the removal through the fixture's Remove. It then compares the returned lines with what is
// left on disk and in the registry. The fixture swaps both hook pointers for recorders that append
// to one shared list, so the order of calls across the two hooks is kept. Entries have to be
// written before Remove, because the removal reads them. The last two tests turn to the keep-data
// page, first its path comparison and then a full hand-over.
struct HOOKCALL {
  int Type;
  bool Setup;         // a SetupHook call (else NewSetupHook)
  std::string Text;   // SetupHook's text, or NewSetupHook type 14's folder
  intptr_t Datum;
};
std::vector<HOOKCALL> gCalls;

// A null text is stored as "<null>", because a std::string cannot be built from a null pointer and
// a test has to tell null from an empty text.
int __stdcall RecordSetupHook(int type, const char* text) {
  gCalls.push_back({type, true, text ? text : "<null>", 0});
  return 1;
}

// Only for NEWHOOK_REMOVEENTRYREAD is the datum read as a pointer to text. For other types it may
// be a plain number, such as the flag 1 at the start of a removal, and reading through it would
// crash. The text is copied during the call, so it no longer depends on the caller's buffer.
int __stdcall RecordNewSetupHook(int type, int, HWND, HWND, void*, intptr_t datum) {
  gCalls.push_back({type, false,
                    type == NEWHOOK_REMOVEENTRYREAD ? reinterpret_cast<const char*>(datum) : "",
                    datum});
  return 1;
}

// The buffer starts empty and the result code is not looked at, so a caller has to check for an
// empty string. Joined to a file name, an empty one would give a path in the root of the current
// drive.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// Deletes a folder of plain files.
void RemoveAllOf(const std::string& folder) {
  const std::string utf8 = TESTFILES::Utf8OfAnsi(folder);
  for (const TESTFILES::WALKENTRY& entry : TESTFILES::Walk(utf8))
    if (!entry.Folder && entry.Relative.find('\\') == std::string::npos)
      DeleteFileW(TESTFILES::WideOf(utf8 + "\\" + entry.Relative).c_str());
  RemoveDirectoryA(folder.c_str());
}

// The English text of a string, read from the library past the code under test.
std::string LanguageText(int id) {
  const std::string text = WIZARDTEST::LanguageString(id);
  // An empty text would turn an expected line into "path ()", which could match an equally empty
  // result, so it is reported here with its id.
  EXPECT_FALSE(text.empty()) << id;
  return text;
}

class RemoveStep : public FileCase {
 protected:
  static void SetUpTestSuite() {
    // The texts of the lines of what stays come from the language library.
    gResourceInstance = LoadLibraryExA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str(),
                                       nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  void SetUp() override {
    FileCase::SetUp();
    ASSERT_NE(gResourceInstance, nullptr);
    Key = REGTEST::UniqueName("NuVexRemoveStep");
    Installed = Path("installed");
    Outside = Path("outside");
    ASSERT_TRUE(Write(Outside + "\\precious.txt", "keep me"));
    gRemoveKey = Key.c_str();
    gInstalledDir = Installed.c_str();
    gRemoveUserData = false;
    gCalls.clear();
    SavedSetupHook = fpSetupHook;
    SavedNewSetupHook = NewSetupHook;
    fpSetupHook = RecordSetupHook;
    NewSetupHook = RecordNewSetupHook;
  }
  void TearDown() override {
    fpSetupHook = SavedSetupHook;
    NewSetupHook = SavedNewSetupHook;
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, EntryPath());
    REGTEST::DropPendingDeletions(Dir);
    SETUP::SetOwnFiles(STRINGARRAY(4));
    FileCase::TearDown();
  }
  std::string EntryPath() const {
    return std::string(UninstallEntry::KeyPath) + "\\" + Key;
  }
  void Entry(const char* name, const std::string& value) {
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, EntryPath(), name, value));
  }
  // Runs the removal; the lines of what stays.
  std::vector<std::string> Remove() {
    STRINGARRAY left(16);
    const int count = SETUP::RemoveInstallation(nullptr, nullptr, left);
    std::vector<std::string> lines;
    for (int i = 0; i < left.NumItems(); i++) lines.push_back(left.Get(i)->CharPtr());
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    return lines;
  }
  std::string Key, Installed, Outside;
  SETUPHOOKPROC SavedSetupHook;
  NEWSETUPHOOKPROC SavedNewSetupHook;
};

TEST_F(RemoveStep, DeletesOnlyItsOwnFilesInsideTheFolder) {
  for (const char* f : {"a.txt", "sub\\b.txt", "sub\\deeper\\c.txt", "docs\\demo.ini",
                        "settings.ini", "user.txt", "setup.exe", "setupenglish.dll"})
    ASSERT_TRUE(Write(Installed + "\\" + f, f));
  ASSERT_TRUE(MakeFolderLink(Installed + "\\link", Outside)) << "no link could be made";
  Entry("UninstallPath", Installed);
  Entry("UninstallFiles",
        "a.txt|sub/b.txt|sub/deeper/c.txt|../outside/precious.txt|" + Outside +
            "\\precious.txt|link/precious.txt|docs/demo.ini|settings.ini|missing.txt");
  Entry("UninstallProtect", "*.ini");
  // The uninstaller's own copies, as a copy running elsewhere removes them.
  STRINGARRAY own(4);
  own.Add(STRING("setup.exe"));
  own.Add(STRING("setupenglish.dll"));
  SETUP::SetOwnFiles(own);

  const std::vector<std::string> left = Remove();
  for (const char* gone : {"a.txt", "sub\\b.txt", "sub\\deeper\\c.txt", "setup.exe",
                           "setupenglish.dll"})
    EXPECT_FALSE(IsFile(Installed + "\\" + gone)) << gone;
  EXPECT_FALSE(IsDir(Installed + "\\sub")) << "folders left empty go";
  for (const char* kept : {"docs\\demo.ini", "settings.ini", "user.txt"})
    EXPECT_TRUE(IsFile(Installed + "\\" + kept)) << kept;
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  // The folder names the files that keep it, in the order of their names.
  EXPECT_EQ(left, std::vector<std::string>{Installed + " (" + LanguageText(IDS_LEFT_FOLDER) +
                                           ": docs\\demo.ini, settings.ini, user.txt)"});
  EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath()));
}

// An unattended removal leaves the uninstaller's own files to its copy, which knows of the
// removal only the record it is handed: with it the own files go, and the folders the
// installation made with them; a record that names no folder or no own file is refused.
TEST_F(RemoveStep, TheOwnFilesGoAfterwardsByTheRemovalsRecord) {
  for (const char* f : {"a.txt", "sub\\b.txt", "setup.exe", "setupenglish.dll"})
    ASSERT_TRUE(Write(Installed + "\\" + f, f));
  Entry("UninstallPath", Installed);
  Entry("UninstallFiles", "a.txt|sub/b.txt");
  Entry("UninstallFolders", ".|sub");
  STRINGARRAY own(4);
  own.Add(STRING("setup.exe"));
  own.Add(STRING("setupenglish.dll"));
  SETUP::SetOwnFiles(own, true);
  EXPECT_EQ(Remove(), std::vector<std::string>());
  EXPECT_FALSE(IsFile(Installed + "\\a.txt"));
  EXPECT_FALSE(IsDir(Installed + "\\sub"));
  EXPECT_TRUE(IsFile(Installed + "\\setup.exe")) << "in use until the first instance ends";
  const STRING record = SETUP::OwnFilesRecord();

  // Another process: nothing of the removal but the record.
  SETUP::SetOwnFiles(STRINGARRAY(4));
  gInstalledDir = "";
  for (const char* bad : {"", "folder\tC:\\x\n", "own\tsetup.exe\n", "noline",
                          "other\tx\nfolder\tC:\\x\nown\tsetup.exe\n"})
    EXPECT_FALSE(SETUP::TakeOwnFilesRecord(STRING(bad))) << bad;
  ASSERT_TRUE(SETUP::TakeOwnFilesRecord(record)) << record.CharPtr();
  EXPECT_EQ(std::string(gInstalledDir.CharPtr()), Installed);
  EXPECT_EQ(SETUP::RemoveOwnFiles(), 0);
  EXPECT_FALSE(IsFile(Installed + "\\setup.exe"));
  EXPECT_FALSE(IsDir(Installed)) << "the installation made it, and it is empty now";
  EXPECT_FALSE(SETUP::RemovalNeedsRestart());
}

// An earlier update's file that waits to replace a recorded one at the next start goes with
// the removal, and its move with it; a waiting name that is a link leaves what it names alone.
TEST_F(RemoveStep, FilesWaitingToReplaceRecordedOnesGoWithoutFollowingLinks) {
  ASSERT_TRUE(Write(Installed + "\\a.txt", "a"));
  ASSERT_TRUE(Write(Installed + "\\b.txt", "b"));
  ASSERT_TRUE(Write(Installed + "\\a.txt.4711.new", "new a"));
  ASSERT_TRUE(MakeFileLink(Installed + "\\b.txt.4712.new", Outside + "\\precious.txt"));
  for (const char* name : {"a.txt", "b.txt"}) {
    const std::string target = Installed + "\\" + name;
    const std::string waiting = target + (name[0] == 'a' ? ".4711.new" : ".4712.new");
    ASSERT_TRUE(MoveFileExA(waiting.c_str(), target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT |
                                                                 MOVEFILE_REPLACE_EXISTING));
  }
  Entry("UninstallPath", Installed);
  Entry("UninstallFiles", "a.txt|b.txt");
  Remove();
  EXPECT_FALSE(IsFile(Installed + "\\a.txt.4711.new"));
  EXPECT_FALSE(IsFile(Installed + "\\a.txt"));
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE,
                                      "System\\CurrentControlSet\\Control\\Session Manager");
  const auto renames = values.find("PendingFileRenameOperations");
  std::string pending = renames == values.end() ? "" : renames->second.Data;
  std::string installed = Installed;
  for (std::string* text : {&pending, &installed})
    for (char& c : *text) c = (char)std::tolower((unsigned char)c);
  EXPECT_EQ(pending.find(installed + "\\a.txt.4711.new"), std::string::npos)
      << "the waiting moves are taken out";
  EXPECT_EQ(pending.find(installed + "\\b.txt.4712.new"), std::string::npos);
}

// A file in use goes when the system starts next; the folder goes after it when nothing else
// stays in it, and stays (noted) when a file of the user does.
TEST_F(RemoveStep, AFileInUseIsListedAndTheRestGoes) {
  for (const bool userfile : {false, true}) {
    SCOPED_TRACE(userfile ? "with a file of the user" : "nothing else");
    TearDown();
    SetUp();
    ASSERT_TRUE(Write(Installed + "\\busy.dll", "b"));
    ASSERT_TRUE(Write(Installed + "\\free.txt", "f"));
    if (userfile) ASSERT_TRUE(Write(Installed + "\\mine.txt", "m"));
    Entry("UninstallPath", Installed);
    Entry("UninstallFiles", "busy.dll|free.txt");
    HANDLE busy = CreateFileA((Installed + "\\busy.dll").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    const std::vector<std::string> left = Remove();
    CloseHandle(busy);
    EXPECT_FALSE(IsFile(Installed + "\\free.txt"));
    EXPECT_TRUE(IsFile(Installed + "\\busy.dll"));
    const std::vector<std::string> expected = {
        Installed + "\\busy.dll (" + LanguageText(IDS_LEFT_RESTART) + ")",
        Installed + " (" +
            (userfile ? LanguageText(IDS_LEFT_FOLDER) + ": busy.dll, mine.txt"
                      : LanguageText(IDS_LEFT_RESTART)) +
            ")"};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Installed), std::vector<std::string>{"busy.dll"});
    std::vector<std::string> pending = {"installed\\busy.dll"};
    if (!userfile) pending.insert(pending.begin(), "installed");
    EXPECT_EQ(REGTEST::PendingDeletionsIn(Dir), pending);
  }
}

// A folder left empty that a program holds as its working folder goes at the next start.
TEST_F(RemoveStep, AnEmptyFolderInUseGoesAtTheNextStart) {
  ASSERT_TRUE(Write(Installed + "\\bin\\app.exe", "x"));
  Entry("UninstallPath", Installed);
  Entry("UninstallFiles", "bin/app.exe");
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  // Windows keeps the working folder of a process open, so the folder cannot be removed while this
  // is set. Its sub-folder bin is not held and goes at once.
  ASSERT_TRUE(SetCurrentDirectoryA(Installed.c_str()));
  const std::vector<std::string> left = Remove();
  // Restored before the checks, because a failing ASSERT would leave the test with the folder
  // still held during TearDown.
  SetCurrentDirectoryA(cwd);
  EXPECT_FALSE(IsDir(Installed + "\\bin"));
  ASSERT_TRUE(IsDir(Installed)) << "the working folder could be removed at once";
  const std::vector<std::string> expected = {
      Installed + " (" + LanguageText(IDS_LEFT_RESTART) + ")"};
  EXPECT_EQ(left, expected);
  EXPECT_EQ(REGTEST::PendingDeletionsIn(Dir), std::vector<std::string>{"installed"});
}

TEST_F(RemoveStep, AnInstallationEmptiedCompletelyLeavesNoFolder) {
  ASSERT_TRUE(Write(Installed + "\\bin\\app.exe", "x"));
  Entry("UninstallPath", Installed);
  // "bin/" names a folder, not a file; it must not produce a line of its own.
  Entry("UninstallFiles", "bin/app.exe|bin/");
  EXPECT_TRUE(Remove().empty());
  EXPECT_FALSE(IsDir(Installed));
  EXPECT_TRUE(IsDir(Dir)) << "the folder above the installation stays";
}

// Removing the user's data never deletes a folder of the user as a whole: an installation
// made directly into one keeps everything there but its recorded files.
TEST_F(RemoveStep, RemovingDataSparesAFolderOfTheUser) {
  const std::string documents = ShellFolder(CSIDL_PERSONAL);
  ASSERT_FALSE(documents.empty());
  const std::string recorded = "nuvex-removestep-" + Key + ".txt";
  const std::string mine = "nuvex-removestep-mine-" + Key + ".txt";
  ASSERT_TRUE(Write(documents + "\\" + recorded, "r"));
  ASSERT_TRUE(Write(documents + "\\" + mine, "m"));
  gInstalledDir = documents.c_str();
  gRemoveUserData = true;
  Entry("UninstallPath", documents);
  Entry("UninstallFiles", recorded);
  Remove();
  EXPECT_FALSE(IsFile(documents + "\\" + recorded));
  EXPECT_EQ(Read(documents + "\\" + mine), "m");
  DeleteFileA((documents + "\\" + mine).c_str());
  EXPECT_TRUE(IsDir(documents));
}

TEST_F(RemoveStep, DataFoldersOfTheProductsVendorGoWithTheData) {
  const std::string appdata = GetSystemPath(SYSPATH_APPDATA).CharPtr();
  const std::string common = GetSystemPath(SYSPATH_COMMONAPPDATA).CharPtr();
  ASSERT_FALSE(appdata.empty());
  ASSERT_FALSE(common.empty());
  const struct {
    const char* Prefix;
    const char* Vendor;
    const char* Other;
    bool RemoveData;
  } cases[] = {
      {"NuVexData", "NuVex", "Talvo", true},
      {"PostWardenData", "Talvo", "NuVex", true},
      {"postwardenData", "Talvo", "NuVex", true},
      {"NuVexData", "NuVex", "Talvo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Prefix) + (c.RemoveData ? " removed" : " kept"));
    Key = REGTEST::UniqueName(c.Prefix);
    gRemoveKey = Key.c_str();
    gRemoveUserData = c.RemoveData;
    const std::string mine = appdata + c.Vendor + "\\" + Key;
    const std::string shared = common + c.Vendor + "\\" + Key;
    const std::string other = appdata + c.Other + "\\" + Key;
    const std::string elsewhere = Path("elsewhere " + Key);
    for (const std::string& folder : {mine, shared, other, elsewhere})
      ASSERT_TRUE(Write(folder + "\\data.bin", "d"));
    const std::string settings = std::string("Software\\") + c.Vendor + "\\" + Key;
    // A data folder recorded elsewhere is no folder of the product's and stays.
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, "Software\\Nuvex\\" + Key,
                                   "ApplicationDataDir", elsewhere));
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, settings, "Value", "v"));
    ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, settings + "\\Sub", "Value", "v"));
    Entry("UninstallPath", Installed);
    Remove();
    EXPECT_EQ(IsDir(mine), !c.RemoveData);
    EXPECT_EQ(IsDir(shared), !c.RemoveData);
    EXPECT_TRUE(IsFile(other + "\\data.bin"));
    EXPECT_TRUE(IsFile(elsewhere + "\\data.bin"));
    EXPECT_EQ(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, settings), !c.RemoveData);
    EXPECT_TRUE(REGTEST::KeyExists(HKEY_CURRENT_USER, settings)) << "a key with sub-keys stays";
    for (const std::string& folder : {mine, shared, other}) RemoveAllOf(folder);
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, settings);
    REGTEST::DeleteTree(HKEY_CURRENT_USER, settings);
    REGTEST::DeleteTree(HKEY_CURRENT_USER, "Software\\Nuvex\\" + Key);
  }
}

TEST_F(RemoveStep, HooksSeeTheRemovalInOrder) {
  ASSERT_TRUE(Write(Installed + "\\a.txt", "a"));
  Entry("UninstallPath", Installed);
  Entry("UninstallFiles", "a.txt");
  gRemoveUserData = true;
  Remove();
  ASSERT_EQ(gCalls.size(), 5u);
  const struct {
    int Type;
    bool Setup;
  } order[] = {{NEWHOOK_REMOVESTART, false},
               {SETUPHOOK_REMOVEFOLDER, true},
               {NEWHOOK_REMOVEENTRYREAD, false},
               {SETUPHOOK_REMOVEEND, true},
               {NEWHOOK_REMOVEEND, false}};
  for (size_t i = 0; i < gCalls.size(); i++) {
    EXPECT_EQ(gCalls[i].Type, order[i].Type) << i;
    EXPECT_EQ(gCalls[i].Setup, order[i].Setup) << i;
  }
  EXPECT_EQ(gCalls[0].Datum, 1) << "the remove-user-data flag";
  EXPECT_EQ(gCalls[1].Text, Installed);
  EXPECT_EQ(gCalls[2].Text, Installed);
  EXPECT_EQ(gCalls[3].Text, "<null>");
}

// The manager's folder is its path without the file name, compared without regard to case and only
// up to a whole folder name. "ActiveSync Tools" begins with "ActiveSync" but is a different
// folder, so it does not count. An empty path on either side gives false.
TEST(KeepDataPage, ActiveSyncFolderIsTheManagersOwnOrBelowIt) {
  const struct {
    const char* Installed;
    const char* Manager;
    bool Under;
  } cases[] = {
      {"C:\\Program Files\\ActiveSync\\Device App", "C:\\Program Files\\ActiveSync\\CEAppMgr.exe",
       true},
      {"c:\\program files\\activesync", "C:\\Program Files\\ActiveSync\\CEAppMgr.exe", true},
      {"C:\\Program Files\\ActiveSync Tools\\App", "C:\\Program Files\\ActiveSync\\CEAppMgr.exe",
       false},
      {"C:\\Program Files\\Other", "C:\\Program Files\\ActiveSync\\CEAppMgr.exe", false},
      {"C:\\Program Files\\ActiveSync\\App", "", false},
      {"", "C:\\Program Files\\ActiveSync\\CEAppMgr.exe", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SETUP::UnderActiveSyncManager(STRING(c.Installed), STRING(c.Manager)), c.Under)
        << c.Installed << " / " << c.Manager;
}

TEST_F(RemoveStep, KeepDataPageHandsADeviceProductToTheManager) {
  const std::string manager = Path("Active Sync");
  ASSERT_TRUE(CreateDirectoryA(manager.c_str(), nullptr));
  ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_CEAPPMGR), manager, "CEAppMgr.exe"));
  const std::string appPath =
      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, appPath, nullptr, manager + "\\CEAppMgr.exe"));
  gInstalledDir = (manager + "\\Device Product").c_str();
  const int code = SETUP::KeepDataPage(nullptr, nullptr);
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, appPath);
  EXPECT_EQ(code, NAV_NEXT);
  EXPECT_TRUE(gRemoveUserData);
  EXPECT_EQ(Read(manager + "\\CEAppMgr.args"), "") << "the manager runs without arguments";
}

// The program group goes with the sub-folders of its shortcuts once they are empty; a group
// that is the Programs folder itself loses only the product's shortcuts.
TEST_F(RemoveStep, TheProgramGroupGoesWithItsSubFolders) {
  const std::string programs = ShellFolder(CSIDL_PROGRAMS);
  ASSERT_FALSE(programs.empty());
  const std::string group = Path("group");
  ASSERT_TRUE(Write(group + "\\App.LNK", "l"));
  ASSERT_TRUE(Write(group + "\\Sub\\Readme.LNK", "l"));
  Entry("UninstallPath", Installed);
  Entry("UninstallStartmenu", group);
  Entry("UninstallStartmenuFiles", "App|Sub\\Readme");
  Remove();
  EXPECT_FALSE(IsDir(group + "\\Sub"));
  EXPECT_FALSE(IsDir(group));

  // The Programs folder, and a folder of the user's that holds nothing else (Contacts): only
  // the product's shortcut goes.
  PWSTR known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Contacts, 0, nullptr, &known), S_OK);
  char contacts[MAX_PATH] = "";
  WideCharToMultiByte(CP_ACP, 0, known, -1, contacts, MAX_PATH, nullptr, nullptr);
  CoTaskMemFree(known);
  const std::string shortcut = "nuvex-removestep-" + Key;
  for (const std::string& place : {programs, std::string(contacts)}) {
    SCOPED_TRACE(place);
    ASSERT_TRUE(Write(place + "\\" + shortcut + ".LNK", "l"));
    Entry("UninstallPath", Installed);
    Entry("UninstallStartmenu", place);
    Entry("UninstallStartmenuFiles", shortcut);
    Remove();
    EXPECT_FALSE(IsFile(place + "\\" + shortcut + ".LNK"));
    EXPECT_TRUE(IsDir(place));
    CreateDirectoryA(place.c_str(), nullptr);  // the prefix as found, whatever happened
  }
}

// A removal key that could name another folder ("..") names no data folder: nothing of the
// vendor's folder nor above it goes, and none is tried, so that none is listed as left (the
// tree deletion would refuse the user's AppData folder itself, but only after the key let it
// be named).
TEST_F(RemoveStep, ARemovalKeyThatClimbsNamesNoDataFolder) {
  const std::string appdata = ShellFolder(CSIDL_APPDATA);
  const std::string canary = appdata + "\\NuVex\\nuvex-removestep-" + Key + ".txt";
  const std::string above = appdata + "\\nuvex-removestep-" + Key + ".txt";
  ASSERT_TRUE(Write(canary, "c"));
  ASSERT_TRUE(Write(above, "c"));
  gRemoveKey = "..";
  gRemoveUserData = true;
  EXPECT_EQ(Remove(), std::vector<std::string>{}) << "a folder was named from the key";
  EXPECT_EQ(Read(canary), "c");
  EXPECT_EQ(Read(above), "c");
  DeleteFileA(canary.c_str());
  DeleteFileA(above.c_str());
  RemoveDirectoryA((appdata + "\\NuVex").c_str());
}

// A removal key holding "\\" names another product's settings key below the vendor's, which
// stays, as its data folder does.
TEST_F(RemoveStep, ARemovalKeyHoldingASeparatorNamesNoSettingsKey) {
  const std::string other = "nuvexremovestep" + Key + "other";
  const std::string key = "Software\\NuVex\\" + other + "\\settings";
  ASSERT_TRUE(REGTEST::SetString(HKEY_CURRENT_USER, key, "x", "x"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, key, "x", "x"));
  gRemoveKey = (other + "\\settings").c_str();
  gRemoveUserData = true;
  Remove();
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_CURRENT_USER, key));
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, key));
  REGTEST::DeleteTree(HKEY_CURRENT_USER, "Software\\NuVex\\" + other);
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, "Software\\NuVex\\" + other);
}

// A class key of the list is a key of its own: one holding "\\" names a key of another class,
// which stays.
TEST_F(RemoveStep, AClassKeyHoldingASeparatorStays) {
  const std::string other = "nuvexremovestep" + Key + "file";
  ASSERT_TRUE(REGTEST::SetString(HKEY_CLASSES_ROOT, other + "\\shell\\x", nullptr, "x"));
  Entry("UninstallPath", Installed);
  Entry("UninstallRootClasses", other + "\\shell\\x");
  Remove();
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_CLASSES_ROOT, other + "\\shell\\x"));
  REGTEST::DeleteTree(HKEY_CLASSES_ROOT, other);
}

}  // namespace
