// grouptest: the fixture of the program-group tests. Each test gets a product of its own (a
// unique StartmenuName and IniKey), a fresh installation folder, the Wine user's real Start-menu
// and Desktop folders (read from the registry's shell folders), a hook that records its calls,
// and a log of its own; afterwards every folder, desktop file and uninstall entry it made is
// removed. Shell links are read back through IShellLinkA, internet shortcuts through their file.
#ifndef NUVEX_TESTS_SETUP_GROUPTEST_H
#define NUVEX_TESTS_SETUP_GROUPTEST_H

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "setup/setuphook.h"
#include "tests/support/logcapture.h"

namespace GROUPTEST {

// What a shell link file holds, read through IShellLinkA.
struct LINK {
  bool Loaded = false;
  std::string Path;
  std::string Arguments;
  std::string WorkingDir;
  std::string Description;
  std::string IconFile;
  int IconIndex = -1;
};
LINK ReadLink(const std::string& file);

// A shell folder without its trailing backslash ("" when not recorded).
std::string ShellFolder(int type);
bool IsDir(const std::string& path);
bool IsFile(const std::string& path);
// Case-insensitive equality of two paths or texts.
bool SameText(const std::string& a, const std::string& b);

// One call of the recording hook.
struct HOOKCALL {
  int Type;
  std::string Datum;  // type 9: the folder it was handed; type 10: the key text
};

class GroupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Sets a key of gSettings.
  void Set(const char* key, const std::string& value);
  // A value of this test's uninstall entry ("<missing>" when absent).
  std::string EntryValue(const char* name);
  // Makes an (empty) file below the installation folder.
  void MakeDestFile(const std::string& relative);

  std::string Product;   // StartmenuName, unique per test
  std::string Key;       // IniKey, unique per test
  std::string Dest;      // gDestDir
  std::string UserBase;  // the user's Programs folder
  std::string CommonBase;
  std::string Desktop;
  std::vector<std::string> ExtraFolders;  // more folders the test made, removed afterwards
  std::vector<std::string> DesktopFiles;  // desktop files the test expects, removed afterwards

  // The hook's calls; on type 9 it replaces the folder by Redirect when that is not empty, and
  // it hands each call to OnCall when set.
  static std::vector<HOOKCALL> Calls;
  static std::string Redirect;
  static std::function<void(int type)> OnCall;

 private:
  static int __stdcall Hook(int type, int step, HWND frame, HWND page, void* pointer,
                            intptr_t datum);
  NEWSETUPHOOKPROC SavedHook = nullptr;
};

}  // namespace GROUPTEST

#endif
