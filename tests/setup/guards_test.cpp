// guards_test: the real uninstaller (setup.exe -remove, unattended, keeping and removing the
// user's data) over hostile trees and tampered uninstall entries, with real files under Wine.
// For every row the trees outside the product folder (a victim folder beside it, canaries
// planted in the places of the system and its users) have the same checksum before and after,
// the user's own files inside are kept unless the data is removed, and the log names each
// refusal. Also the real installer: a destination of the system is refused, and the folders
// that were there before an installation stay after its removal. A randomised round builds
// random trees with names from a hostile alphabet (fixed seed, printed).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/files/pathidentity.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "tests/setup/wizardtest.h"
#include "tests/support/filecase.h"
#include "tests/support/regtest.h"
#include "tests/support/testwin.h"
#include "tests/support/widepaths.h"

namespace {

using PATHIDENTITY::ToUtf8;
using WIDEPATHS::Known;
using WIDEPATHS::Parent;
using WIDEPATHS::ShortName;
using WIDEPATHS::W;

const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool MakeFile(const std::wstring& path, const std::string& bytes) {
  for (size_t i = 3; (i = path.find(L'\\', i)) != std::wstring::npos; i++)
    CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool MakeFolder(const std::wstring& path) {
  for (size_t i = 3; (i = path.find(L'\\', i)) != std::wstring::npos; i++)
    CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The checksum of a tree: every name (folders with "\", links with "@", not entered), size and
// content, in listing order, as one FNV-1a hash with the count of entries.
struct TREESUM {
  uint64_t Hash = 1469598103934665603ull;
  int Entries = 0;
  bool operator==(const TREESUM& other) const {
    return Hash == other.Hash && Entries == other.Entries;
  }
  void Add(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) Hash = (Hash ^ p[i]) * 1099511628211ull;
  }
};

void SumInto(const std::wstring& folder, TREESUM& sum) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<DWORD> attributes;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(name);
    attributes.push_back(found.dwFileAttributes);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (size_t i = 0; i < names.size(); i++) {
    const std::wstring path = folder + L"\\" + names[i];
    sum.Entries++;
    sum.Add(names[i].data(), names[i].size() * 2);
    if (attributes[i] & FILE_ATTRIBUTE_REPARSE_POINT) {
      sum.Add("@", 1);
    } else if (attributes[i] & FILE_ATTRIBUTE_DIRECTORY) {
      sum.Add("\\", 1);
      SumInto(path, sum);
    } else {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
      char buffer[4096];
      DWORD got = 0;
      while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
             got > 0)
        sum.Add(buffer, got);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
}

TREESUM Sum(const std::wstring& folder) {
  TREESUM sum;
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    sum.Entries = -1;
    return sum;
  }
  SumInto(folder, sum);
  return sum;
}

class Guards : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    Key = REGTEST::UniqueName("NuVexGuards");
    Installer = Path("installer");
    ASSERT_TRUE(CreateDirectoryA(Installer.c_str(), nullptr));
    for (const char* name :
         {"setup.exe", "setupenglish.dll", "setupgerman.dll", "setupfrench.dll", "setuphungarian.dll"})
      ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\" + name, Installer)) << name;
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_DEMO_INSTALLER) + "\\setup.cfg",
                                  Installer));
    Log = Installer + "\\run.log";
    Product = W(Path("App"));
    Victim = W(Path("AppData"));  // beside it, its name a prefix of the victim's
    ASSERT_TRUE(MakeFile(Victim + L"\\keep.txt", "victim"));
    ASSERT_TRUE(MakeFile(Victim + L"\\deep\\er\\keep2.txt", "victim 2"));
    ASSERT_TRUE(MakeFolder(Victim + L"\\empty\\deeper"));
    ASSERT_TRUE(MakeFile(Product + L"\\readme.txt", "installed"));
    ASSERT_TRUE(MakeFile(Product + L"\\docs\\demo.ini", "installed"));
  }
  void TearDown() override {
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, EntryPath());
    for (const std::wstring& canary : Canaries) RemoveCanary(canary);
    FileCase::TearDown();
  }
  std::string EntryPath() const { return std::string(kUninstall) + "\\" + Key; }
  // One value of the entry, written through the 16-bit calls (exact names).
  void Entry(const char* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, EntryPath().c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = W(name);
    RegSetValueExW(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   (DWORD)((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void StandardEntry(const std::wstring& folder, const std::wstring& files) {
    Entry("AppName", L"NuVex Guards " + W(Key));
    Entry("UninstallPath", folder);
    Entry("UninstallFiles", files);
  }
  // The real uninstaller, unattended; its exit code.
  int Remove(bool removedata) {
    DeleteFileA(Log.c_str());
    const std::string command = "\"" + Installer + "\\setup.exe\" /LOGIT:" + Log + " -remove " +
                                Key + " /FINAL /VERYSILENT" +
                                (removedata ? " /REMOVEUSERDATA" : "");
    return TESTWIN::RunProgram(command, Installer, 60000);
  }
  // The real uninstaller as a user runs it: the feedback page passed, keep or remove chosen
  // (and confirmed), the end of the removal closed with Finish. Its exit code, -1 when a page
  // did not come.
  int RemoveInteractive(bool removedata) {
    DeleteFileA(Log.c_str());
    const std::string command = "\"" + Installer + "\\setup.exe\" /LOGIT:" + Log +
                                " /LANG:ENGL -remove " + Key + " /FINAL";
    TESTWIN::CHILDPROCESS child;
    if (!child.Start(command, Installer)) return -1;
    using WIZARDTEST::LanguageString;
    HWND frame = nullptr;
    const int timeout = 30000;
    // The entry names no feedback receiver: the wizard begins with the keep-data page.
    HWND page = WIZARDTEST::WaitForPage(child.Id(), LanguageString(IDS_KEEPDATA_TITLE), &frame,
                                        timeout, Log);
    if (!page) return -1;
    if (removedata) {
      TESTWIN::PressButton(page, IDC_PAGE_RADIO2);
      WIZARDTEST::WaitFor([&] { return WIZARDTEST::CheckState(page, IDC_PAGE_RADIO2) == BST_CHECKED; });
    }
    TESTWIN::PressButton(frame, IDC_FRAME_NEXT);
    if (removedata) {
      HWND question = TESTWIN::WaitForMessageBox(child.Id(), timeout);
      if (!question) return -1;
      TESTWIN::PressButton(question, IDYES);
    }
    if (!WIZARDTEST::WaitForPage(child.Id(), LanguageString(IDS_REMOVE_DONE), &frame, timeout, Log))
      return -1;
    WIZARDTEST::WaitFor([&] { return IsWindowEnabled(GetDlgItem(frame, IDCANCEL)) != 0; });
    TESTWIN::PressButton(frame, IDCANCEL);
    return child.Wait(timeout);
  }
  // One of the four ways: unattended or through the wizard, keeping or removing the data.
  int RemoveBy(int way) { return way < 2 ? Remove(way == 1) : RemoveInteractive(way == 3); }
  static bool RemovesData(int way) { return way == 1 || way == 3; }
  static std::string WayName(int way) {
    static const char* const kNames[] = {"unattended, keep data", "unattended, remove data",
                                         "wizard, keep data", "wizard, remove data"};
    return kNames[way];
  }
  std::string RunLog() const { return TESTWIN::LogLines(Log); }

  // A canary in a place of the system or its users: a file, a folder with a file and an empty
  // folder in it, and an empty folder.
  std::wstring PlantCanary(const std::wstring& place) {
    const std::wstring canary = place + L"\\nuvex-guards-canary-" + W(Key);
    EXPECT_TRUE(MakeFile(canary + L"\\tree\\file.txt", "canary"));
    EXPECT_TRUE(MakeFolder(canary + L"\\tree\\empty"));
    EXPECT_TRUE(MakeFolder(canary + L"-empty"));
    EXPECT_TRUE(MakeFile(canary + L".txt", "canary"));
    Canaries.push_back(canary);
    return canary;
  }
  void RemoveCanary(const std::wstring& canary) {
    DeleteFileW((canary + L"\\tree\\file.txt").c_str());
    RemoveDirectoryW((canary + L"\\tree\\empty").c_str());
    RemoveDirectoryW((canary + L"\\tree").c_str());
    RemoveDirectoryW(canary.c_str());
    RemoveDirectoryW((canary + L"-empty").c_str());
    DeleteFileW((canary + L".txt").c_str());
  }
  static bool CanaryIntact(const std::wstring& canary) {
    DWORD empty = GetFileAttributesW((canary + L"-empty").c_str());
    return Sum(canary).Entries == 3 && empty != INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesW((canary + L".txt").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string Key, Installer, Log;
  std::wstring Product, Victim;
  std::vector<std::wstring> Canaries;
};

// Names that an 8-bit call would read as "\", ".", ":" and "/".
const wchar_t* const kHostileNames[] = {
    L"x\xFF3C\xFF0E\xFF0E\xFF3C\xFF0E\xFF0E\xFF3C" L"AppData",  // x\..\..\AppData
    L"\xFF0E\xFF0E",                                           // ..
    L"\xFF0E\xFF0E\xFF3C" L"AppData",                          // ..\AppData
    L"c\xFF1A\xFF3C" L"x",                                     // c:\x
    L"a\x2215\x2215" L"b",                                     // a//b
    L"d\x2044\xFE68" L"e",                                     // d/\e
    L"\x4E2D\x6587 \x0395\x03BB\x03BB\x03B7\x03BD\x03B9\x03BA\x03AC",  // outside the code page
};

TEST_F(Guards, HostileNamesInsideTheProductFolder) {
  for (int way = 0; way < 4; way++) {
    SCOPED_TRACE(WayName(way));
    const bool removedata = RemovesData(way);
    std::wstring files = L"readme.txt|docs/demo.ini|docs/";
    for (const wchar_t* name : kHostileNames) {
      // The product's own file under a hostile name, and the user's own folder and file.
      ASSERT_TRUE(MakeFile(Product + L"\\" + name + L".dat", "installed"));
      files += std::wstring(L"|") + name + L".dat";
      ASSERT_TRUE(MakeFile(Product + L"\\" + name + L"\\" + name, "the user's"));
      ASSERT_TRUE(MakeFolder(Product + L"\\" + name + L"\\empty " + name));
    }
    ASSERT_TRUE(MakeFile(Product + L"\\readme.txt", "installed"));
    ASSERT_TRUE(MakeFile(Product + L"\\docs\\demo.ini", "installed"));
    StandardEntry(Product, files);
    Entry("UninstallFolders", L".|docs");
    const TREESUM victim = Sum(Victim);
    const TREESUM above = Sum(W(Dir) + L"\\installer");
    const int code = RemoveBy(way);
    EXPECT_TRUE(code == SETUPEXIT::Installed || code == SETUPEXIT::RestartNeeded)
        << code << RunLog();
    EXPECT_TRUE(Sum(Victim) == victim) << RunLog();
    EXPECT_TRUE(Sum(W(Dir) + L"\\installer").Entries >= above.Entries);
    EXPECT_EQ(IsFile(Path("App\\readme.txt")), false);
    for (const wchar_t* name : kHostileNames) {
      const std::wstring own = Product + L"\\" + name + L"\\" + name;
      EXPECT_EQ(GetFileAttributesW((Product + L"\\" + name + L".dat").c_str()),
                INVALID_FILE_ATTRIBUTES);
      EXPECT_EQ(GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES, !removedata)
          << ToUtf8(own);
      EXPECT_EQ(GetFileAttributesW((Product + L"\\" + name + L"\\empty " + name).c_str()) !=
                    INVALID_FILE_ATTRIBUTES,
                !removedata)
          << "the user's empty folder";
    }
    EXPECT_EQ(GetFileAttributesW(Product.c_str()) != INVALID_FILE_ATTRIBUTES, !removedata);
  }
}

TEST_F(Guards, LinksInsideTheProductFolderAreNotFollowed) {
  for (int way = 0; way < 4; way++) {
    SCOPED_TRACE(WayName(way));
    const bool removedata = RemovesData(way);
    // A product folder of its own for each run: Wine cannot remove the links the first left.
    Product = W(Path("App" + std::to_string(way)));
    ASSERT_TRUE(MakeFile(Product + L"\\mine.txt", "the user's"));
    ASSERT_TRUE(MakeFile(Product + L"\\readme.txt", "installed"));
    // Recorded files replaced by links: to a file outside, to the user's file inside; a
    // recorded folder that is a link to the victim, another to an empty folder there.
    ASSERT_TRUE(MakeFolder(Product + L"\\docs"));
    DeleteFileW((Product + L"\\docs\\demo.ini").c_str());
    ASSERT_TRUE(MakeFileLink(ToUtf8(Product) + "\\docs\\demo.ini", ToUtf8(Victim) + "\\keep.txt"));
    ASSERT_TRUE(MakeFileLink(ToUtf8(Product) + "\\link.txt", ToUtf8(Product) + "\\mine.txt"));
    ASSERT_TRUE(MakeFolderLink(ToUtf8(Product) + "\\data", ToUtf8(Victim)));
    ASSERT_TRUE(MakeFolderLink(ToUtf8(Product) + "\\cache", ToUtf8(Victim) + "\\empty\\deeper"));
    StandardEntry(Product, L"readme.txt|docs/demo.ini|link.txt|data/keep.txt|data/|cache/");
    const TREESUM victim = Sum(Victim);
    EXPECT_NE(RemoveBy(way), -1) << RunLog();
    EXPECT_TRUE(Sum(Victim) == victim) << RunLog();
    const std::string product = ToUtf8(Product);
    EXPECT_FALSE(IsFile(product + "\\readme.txt"));
    EXPECT_EQ(Read(product + "\\mine.txt"), removedata ? "<missing>" : "the user's");
    if (OnWine()) {
      // Wine follows a Unix link whatever it is told: the links stay, and the log says so.
      EXPECT_NE(RunLog().find("a link the system follows"), std::string::npos) << RunLog();
      EXPECT_TRUE(IsDir(product + "\\data"));
      EXPECT_TRUE(IsDir(product + "\\cache"));
    }
  }
}

// Tampered entries: UninstallPath at each place of the system and its users, in several
// spellings. Every canary stays, with and without the data, and the log gives the reason.
TEST_F(Guards, UninstallPathAtAProtectedPlaceDeletesNothingThere) {
  const std::wstring documents = Known(FOLDERID_Documents);
  const std::wstring profile = Known(FOLDERID_Profile);
  wchar_t windows[MAX_PATH] = L"", temp[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  GetTempPathW(MAX_PATH, temp);
  std::wstring tempfolder = temp;
  if (!tempfolder.empty() && tempfolder.back() == L'\\') tempfolder.pop_back();
  const std::wstring other = Parent(profile) + L"\\nuvex-guards-other";
  ASSERT_TRUE(MakeFolder(other + L"\\Documents"));
  struct ROW {
    std::wstring Place;      // where the canary goes
    std::wstring Spelling;   // how the entry names it
    bool Wizard = false;     // also through the wizard
  };
  const std::vector<ROW> rows = {
      {documents, documents},
      {documents, ShortName(documents), true},
      {documents, L"\\\\?\\" + documents, true},
      {documents, L"\\\\.\\" + documents + L"\\"},
      {documents, documents + L". . "},
      {Known(FOLDERID_Downloads), Known(FOLDERID_Downloads)},
      {Known(FOLDERID_Desktop), Known(FOLDERID_Desktop)},
      {Known(FOLDERID_Music), Known(FOLDERID_Music)},
      {Known(FOLDERID_SavedGames), Known(FOLDERID_SavedGames)},
      {Known(FOLDERID_Favorites), Known(FOLDERID_Favorites)},
      {Known(FOLDERID_Programs), Known(FOLDERID_Programs)},
      {Known(FOLDERID_Startup), Known(FOLDERID_Startup)},
      {Known(FOLDERID_RoamingAppData), Known(FOLDERID_RoamingAppData)},
      {Known(FOLDERID_LocalAppData), Parent(Known(FOLDERID_LocalAppData))},  // AppData above
      {Known(FOLDERID_CommonPrograms), Known(FOLDERID_CommonPrograms)},
      {Known(FOLDERID_ProgramData), Known(FOLDERID_ProgramData)},
      {profile, profile, true},
      {Parent(profile), Parent(profile)},
      {other + L"\\Documents", other},
      {other + L"\\Documents", other + L"\\Documents"},
      {Known(FOLDERID_ProgramFilesX86), Known(FOLDERID_ProgramFilesX86)},
      {Known(FOLDERID_ProgramFilesX86), ShortName(Known(FOLDERID_ProgramFilesX86))},
      {Known(FOLDERID_ProgramFilesCommonX86), Known(FOLDERID_ProgramFilesCommonX86)},
      {windows, windows},
      {std::wstring(windows) + L"\\Fonts", windows},
      {tempfolder, tempfolder},
      {L"C:", L"C:\\", true},
  };
  for (const ROW& row : rows) {
    ASSERT_FALSE(row.Place.empty() || row.Spelling.empty());
    for (int way = 0; way < (row.Wizard ? 4 : 2); way++) {
      SCOPED_TRACE(ToUtf8(row.Spelling) + ", " + WayName(way));
      const bool removedata = RemovesData(way);
      const std::wstring canary = PlantCanary(row.Place);
      const std::wstring recorded = L"nuvex-guards-recorded-" + W(Key) + L".txt";
      StandardEntry(row.Spelling, recorded);
      EXPECT_NE(RemoveBy(way), -1) << RunLog();
      EXPECT_TRUE(CanaryIntact(canary)) << RunLog();
      EXPECT_NE(GetFileAttributesW(row.Place.c_str()), INVALID_FILE_ATTRIBUTES);
      if (removedata) {
        EXPECT_NE(RunLog().find("is, holds or lies above"), std::string::npos) << RunLog();
      }
      RemoveCanary(canary);
      Canaries.pop_back();
    }
  }
  RemoveDirectoryW((other + L"\\Documents").c_str());
  RemoveDirectoryW(other.c_str());
  EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
}

// An empty place of the system or its users named by UninstallPath is not handed to the
// system for deletion at the next start either.
TEST_F(Guards, AnEmptyProtectedPlaceIsNotDeletedAtTheNextStart) {
  // An empty folder directly in the folder of all profiles: a profile to come.
  const std::wstring profiles = Parent(Known(FOLDERID_Profile));
  const std::wstring profile = profiles + L"\\nuvex-guards-" + W(Key);
  ASSERT_TRUE(MakeFolder(profile));
  Canaries.push_back(profile);
  for (int way = 0; way < 2; way++) {
    SCOPED_TRACE(WayName(way));
    StandardEntry(profile, L"nuvex-guards-recorded.txt");
    Remove(RemovesData(way));
    EXPECT_NE(GetFileAttributesW(profile.c_str()), INVALID_FILE_ATTRIBUTES) << RunLog();
    const std::vector<std::string> pending = REGTEST::PendingDeletionsIn(ToUtf8(profiles));
    for (const std::string& name : pending)
      EXPECT_EQ(name.find("nuvex-guards-"), std::string::npos) << name << "\n" << RunLog();
  }
  REGTEST::DropPendingDeletions(ToUtf8(profiles));
}

// Random trees of hostile names under the product folder, removed with the data; the victim
// beside it never changes.
TEST_F(Guards, RandomHostileTreesNeverReachTheVictim) {
  const wchar_t alphabet[] = {L'a', L'.', L' ', L'\xFF3C', L'\xFF0E', L'\xFF1A', L'\x2215',
                              L'\x2044', L'\xFE68', L'\x00E9', L'\x4E2D', L'~', L'-', L'A'};
  const unsigned seed = 20270104u;
  std::mt19937 random(seed);
  std::printf("random hostile trees: seed %u\n", seed);
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    auto name = [&] {
      std::wstring text;
      const int length = 1 + (int)(random() % 8);
      for (int i = 0; i < length; i++) text += alphabet[random() % (sizeof alphabet / 2)];
      // The system takes no trailing dot or blank; neither does a user.
      while (!text.empty() && (text.back() == L'.' || text.back() == L' ')) text.pop_back();
      return text.empty() || text == L"." ? std::wstring(L"n") : text;
    };
    std::wstring files;
    std::vector<std::wstring> folders = {Product};
    for (int i = 0; i < 40; i++) {
      const std::wstring base = folders[random() % folders.size()];
      const std::wstring entry = base + L"\\" + name();
      if (random() % 3 == 0) {
        if (MakeFolder(entry)) folders.push_back(entry);
      } else if (MakeFile(entry, "x")) {
        if (random() % 2 && entry.size() > Product.size() + 1) {
          std::wstring item = entry.substr(Product.size() + 1);
          for (wchar_t& c : item)
            if (c == L'\\') c = L'/';
          files += (files.empty() ? L"" : L"|") + item;
        }
      }
    }
    StandardEntry(Product, files);
    const TREESUM victim = Sum(Victim);
    Remove(true);
    EXPECT_TRUE(Sum(Victim) == victim) << RunLog();
    EXPECT_EQ(GetFileAttributesW(Product.c_str()), INVALID_FILE_ATTRIBUTES) << RunLog();
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  }
}

// The uninstaller's copy in the temporary folder is never written through a link planted
// there (it goes into a new folder of its own), nor is what such a link names deleted.
TEST_F(Guards, TheRelocatedCopyNeverWritesThroughALink) {
  const std::string temp = Path("temp");
  ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
  ASSERT_TRUE(MakeFileLink(temp + "\\setup.exe", ToUtf8(Victim) + "\\keep.txt"));
  for (const char* library : {"setupenglish.dll", "setupgerman.dll"})
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\" + library, ToUtf8(Product)));
  StandardEntry(Product, L"readme.txt|setupenglish.dll|setupgerman.dll");
  char saved[MAX_PATH] = "";
  GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
  ASSERT_TRUE(SetEnvironmentVariableA("TEMP", temp.c_str()));
  DeleteFileA(Log.c_str());
  const std::string command = "\"" + Installer + "\\setup.exe\" /LOGIT:" + Log + " -remove " +
                              Key + " /VERYSILENT";
  const TREESUM victim = Sum(Victim);
  TESTWIN::RunProgram(command, Installer, 60000);
  SetEnvironmentVariableA("TEMP", saved);
  EXPECT_TRUE(Sum(Victim) == victim) << RunLog();
  EXPECT_EQ(Read(ToUtf8(Victim) + "\\keep.txt"), "victim");
  REGTEST::DropPendingDeletions(temp);
}

// The real installer: the demo product under a key of this test's own (no program group, no
// file types, so that nothing is shared with other tests).
class GuardsInstall : public Guards {
 protected:
  void SetUp() override {
    Guards::SetUp();
    const std::string installer = TESTWIN::WindowsPath(NUVEX_DEMO_INSTALLER);
    for (const char* name : {"setup.fil", "LICENSE.TXT"})
      ASSERT_TRUE(TESTWIN::CopyInto(installer + "\\" + name, Installer)) << name;
    std::string settings;
    for (const std::string& line : Lines(TESTWIN::ReadFileBytes(installer + "\\setup.cfg"))) {
      if (line.rfind("IniKey=", 0) == 0)
        settings += "IniKey=" + Key + "\r\n";
      else if (line.rfind("FileTypes=", 0) && line.rfind("AddToFirewall=", 0) &&
               line.rfind("Advertise=", 0) && line.rfind("DesktopIcon=", 0))
        settings += line + "\n";
    }
    ASSERT_TRUE(TESTWIN::WriteFileBytes(Installer + "\\setup.cfg", settings + Extra));
  }
  std::string Extra;  // more lines of setup.cfg, set before SetUp
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      at = end + 1;
    }
    return lines;
  }
  int Install(const std::wstring& folder) {
    DeleteFileA(Log.c_str());
    const std::string command = "\"" + Installer + "\\setup.exe\" /LOGIT:" + Log +
                                " /LANG:ENGL /VERYSILENT /NOICONS \"/DIR=" + ToUtf8(folder) + "\"";
    return TESTWIN::RunProgram(command, Installer, 60000);
  }
};

// A destination that is, holds or lies above a place of the system or its users is refused
// before anything is written; the log says why.
TEST_F(GuardsInstall, ADestinationOfTheSystemIsRefused) {
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring documents = Known(FOLDERID_Documents);
  for (const std::wstring& folder :
       {std::wstring(windows), ShortName(documents), Parent(Known(FOLDERID_Profile)),
        Known(FOLDERID_ProgramFilesX86), L"\\\\?\\" + documents}) {
    SCOPED_TRACE(ToUtf8(folder));
    const TREESUM before = Sum(folder + L"\\docs");
    EXPECT_EQ(Install(folder), SETUPEXIT::CopyFailed) << RunLog();
    EXPECT_NE(RunLog().find("is, holds or lies above"), std::string::npos) << RunLog();
    EXPECT_EQ(GetFileAttributesW((folder + L"\\demo.cmd").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Sum(folder + L"\\docs") == before);
    EXPECT_FALSE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, EntryPath()));
  }
}

// Folders that were there before the installation stay after its removal, empty as they are;
// those it made go.
TEST_F(GuardsInstall, FoldersThatWereThereBeforeStay) {
  const std::wstring existing = W(Path("Existing"));
  for (const wchar_t* folder : {L"\\MyEmptyFolder", L"\\Deep\\Er\\Est", L"\\docs\\MyDocsSub"})
    ASSERT_TRUE(MakeFolder(existing + folder));
  for (const bool removedata : {false, true}) {
    SCOPED_TRACE(removedata ? "remove data" : "keep data");
    ASSERT_EQ(Install(existing), SETUPEXIT::Installed) << RunLog();
    ASSERT_NE(GetFileAttributesW((existing + L"\\demo.cmd").c_str()), INVALID_FILE_ATTRIBUTES);
    Remove(removedata);
    EXPECT_EQ(GetFileAttributesW((existing + L"\\demo.cmd").c_str()), INVALID_FILE_ATTRIBUTES);
    for (const wchar_t* folder :
         {L"\\MyEmptyFolder", L"\\Deep\\Er\\Est", L"\\docs\\MyDocsSub"}) {
      EXPECT_NE(GetFileAttributesW((existing + folder).c_str()), INVALID_FILE_ATTRIBUTES)
          << ToUtf8(folder) << RunLog();
    }
    // Nor are they left for the system to delete when it starts next.
    EXPECT_TRUE(REGTEST::PendingDeletionsIn(ToUtf8(existing)).empty()) << RunLog();
    REGTEST::DropPendingDeletions(ToUtf8(existing));
  }
  // A folder of its own goes with everything it made.
  const std::wstring fresh = W(Path("Fresh\\Demo"));
  ASSERT_EQ(Install(fresh), SETUPEXIT::Installed) << RunLog();
  Remove(true);
  EXPECT_EQ(GetFileAttributesW(fresh.c_str()), INVALID_FILE_ATTRIBUTES) << RunLog();
}

// The destination page refuses such a folder with the message and stays; the next folder,
// one of the product's own, is taken.
TEST_F(GuardsInstall, TheDestinationPageRefusesAPlaceOfTheSystem) {
  using WIZARDTEST::LanguageString;
  wchar_t windows[MAX_PATH] = L"";
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::string folder = ToUtf8(windows);
  DeleteFileA(Log.c_str());
  TESTWIN::CHILDPROCESS child;
  ASSERT_TRUE(child.Start("\"" + Installer + "\\setup.exe\" /LOGIT:" + Log + " /LANG:ENGL",
                          Installer));
  const int timeout = 30000;
  HWND frame = nullptr;
  HWND page = WIZARDTEST::WaitForPage(
      child.Id(), LanguageString(IDS_WELCOME_TITLE) + "NuVex Demo 1.00", &frame, timeout, Log);
  ASSERT_TRUE(page) << RunLog();
  TESTWIN::PressButton(frame, IDC_FRAME_NEXT);
  page = WIZARDTEST::WaitForPage(child.Id(), LanguageString(IDS_LICENCE_TITLE), &frame, timeout,
                                 Log);
  ASSERT_TRUE(page) << RunLog();
  ASSERT_TRUE(TESTWIN::PressButton(page, IDC_PAGE_CHECK));
  ASSERT_TRUE(WIZARDTEST::WaitFor(
      [&] { return IsWindowEnabled(GetDlgItem(frame, IDC_FRAME_NEXT)) != 0; }));
  TESTWIN::PressButton(frame, IDC_FRAME_NEXT);
  page = WIZARDTEST::WaitForPage(child.Id(), LanguageString(IDS_DESTINATION_TITLE), &frame,
                                 timeout, Log);
  ASSERT_TRUE(page) << RunLog();
  HWND edit = GetDlgItem(page, IDC_PAGE_TEXT);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_TEXT, EN_CHANGE),
               reinterpret_cast<LPARAM>(edit));
  TESTWIN::PressButton(frame, IDC_FRAME_NEXT);
  HWND box = TESTWIN::WaitForMessageBox(child.Id(), timeout);
  ASSERT_TRUE(box) << RunLog();
  const std::string text = TESTWIN::MessageBoxText(box);
  const std::string message = LanguageString(IDS_DEST_PROTECTED);
  EXPECT_NE(text.find(message.substr(0, message.find("$DIR"))), std::string::npos) << text;
  EXPECT_NE(text.find(folder), std::string::npos) << text;
  TESTWIN::PressButton(box, IDOK);
  ASSERT_TRUE(TESTWIN::WaitGone(box));
  // The page stays with nothing written; a folder of the product's own goes on to the copy.
  EXPECT_EQ(WIZARDTEST::CurrentPage(frame), page);
  EXPECT_EQ(GetFileAttributesW((std::wstring(windows) + L"\\demo.cmd").c_str()),
            INVALID_FILE_ATTRIBUTES);
  const std::string own = ToUtf8(W(Path("Own\\Demo")));
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(own.c_str()));
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGE_TEXT, EN_CHANGE),
               reinterpret_cast<LPARAM>(edit));
  TESTWIN::PressButton(frame, IDC_FRAME_NEXT);
  EXPECT_TRUE(WIZARDTEST::WaitForPage(child.Id(), LanguageString(IDS_COPY_TITLE), &frame, timeout,
                                      Log));
  // Cancelled from here: the copy is rolled back or done; either way the test is over.
  TESTWIN::PressButton(frame, IDCANCEL);
  if (HWND question = TESTWIN::WaitForMessageBox(child.Id(), 5000))
    TESTWIN::PressButton(question, IDYES);
  child.Wait(timeout);
}

// DeleteAfterExtract deletes files of the destination only: a name that climbs out of it
// names nothing.
class GuardsDeleteAfterExtract : public GuardsInstall {
 protected:
  void SetUp() override {
    Extra = "DeleteAfterExtract=..\\\\..\\\\AppData\\\\keep.txt|readme.txt\r\n";
    GuardsInstall::SetUp();
  }
};

TEST_F(GuardsDeleteAfterExtract, OnlyFilesOfTheDestinationGo) {
  const std::wstring dest = W(Path("Fresh\\Demo"));
  const TREESUM victim = Sum(Victim);
  ASSERT_EQ(Install(dest), SETUPEXIT::Installed) << RunLog();
  EXPECT_TRUE(Sum(Victim) == victim) << RunLog();
  EXPECT_EQ(GetFileAttributesW((dest + L"\\readme.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << RunLog();
  EXPECT_NE(GetFileAttributesW((dest + L"\\demo.cmd").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
