// grouptest: the program-group tests' fixture and their readers of shortcut files.
#include "tests/setup/grouptest.h"

#include <shlobj.h>

#include <cstdio>

#include "approot/approot.h"
#include "framework/files/filename.h"
#include "framework/osys/comptr.h"
#include "framework/osys/osys.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setupsettings.h"
#include "tests/support/testwin.h"
#include "tests/support/regtest.h"

namespace GROUPTEST {

// Gives each program-group test its own setup state and reads back what the setup made. SetUp
// fills the setup's globals and puts Hook in NewSetupHook; when the setup code calls it, Hook logs
// to Calls, may swap the folder for Redirect and passes the type to OnCall. These three are static
// because Hook is a plain callback without a fixture pointer, so SetUp has to clear them for each
// test. TearDown puts the old hook back and then deletes what was made.
std::vector<HOOKCALL> GroupTest::Calls;
std::string GroupTest::Redirect;
std::function<void(int type)> GroupTest::OnCall;

namespace {

std::string EntryPath(const std::string& key) {
  return std::string(UninstallEntry::KeyPath) + "\\" + key;
}

}  // namespace

LINK ReadLink(const std::string& file) {
  LINK link;
  // Declared before shell and persist, so it is destroyed after them.
  const COMSCOPE com;
  COMREF<IShellLinkA> shell;
  COMREF<IPersistFile> persist;
  WCHAR wide[MAX_PATH];
  // The chain stops at the first failure and returns link with Loaded false and IconIndex -1. The
  // conversion fails too when the path and its null need more than MAX_PATH wide characters.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              shell.OutVoid())) ||
      FAILED(shell->QueryInterface(IID_IPersistFile, persist.OutVoid())) ||
      !MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH) ||
      FAILED(persist->Load(wide, STGM_READ)))
    return link;
  link.Loaded = true;
  char text[MAX_PATH * 2];
  // SLGP_RAWPATH gives the path as stored, with environment variables unexpanded. The getters
  // share one buffer, so each text is copied out before the next call; a getter that fails leaves
  // its field empty.
  if (SUCCEEDED(shell->GetPath(text, sizeof(text), nullptr, SLGP_RAWPATH))) link.Path = text;
  if (SUCCEEDED(shell->GetArguments(text, sizeof(text)))) link.Arguments = text;
  if (SUCCEEDED(shell->GetWorkingDirectory(text, sizeof(text)))) link.WorkingDir = text;
  if (SUCCEEDED(shell->GetDescription(text, sizeof(text)))) link.Description = text;
  int index = -1;
  if (SUCCEEDED(shell->GetIconLocation(text, sizeof(text), &index))) {
    link.IconFile = text;
    link.IconIndex = index;
  }
  return link;
}

std::string ShellFolder(int type) {
  STRING path = GetSystemPath(type);
  path.NonNull().Strip('R', "\\");
  return path.CharPtr();
}

bool IsDir(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
  // pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

void GroupTest::SetUpTestSuite() {
  // A static local, so the library is loaded once per process however many suites call this.
  static const HMODULE library = LoadLibraryA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str());
  ASSERT_NE(library, nullptr);
  gResourceInstance = library;
}

void GroupTest::SetUp() {
  Product = REGTEST::UniqueName("NuVexGroup");
  Key = REGTEST::UniqueName("NuVexGroupKey");
  Dest = TESTWIN::FreshDir("dest");
  UserBase = ShellFolder(SYSPATH_PROGRAMS);
  CommonBase = ShellFolder(SYSPATH_COMMONPROGRAMS);
  Desktop = ShellFolder(SYSPATH_DESKTOP);
  ASSERT_TRUE(IsDir(UserBase)) << UserBase;
  ASSERT_TRUE(IsDir(Desktop)) << Desktop;
  // A fresh table, so no key set by an earlier test remains.
  gSettings = HASH();
  Set("StartmenuName", Product);
  Set("IniKey", Key);
  Set("AppName", "Group Demo");
  gDestDir = Dest.c_str();
  gInstallMode = INSTALLMODE_NEW;
  gProgramGroupDir = "";
  gAllUsers = false;
  Calls.clear();
  Redirect.clear();
  OnCall = nullptr;
  SavedHook = NewSetupHook;
  NewSetupHook = &GroupTest::Hook;
}

void GroupTest::TearDown() {
  NewSetupHook = SavedHook;
  OnCall = nullptr;
  std::vector<std::string> folders = ExtraFolders;
  folders.push_back(UserBase + "\\" + Product);
  // With an empty CommonBase the path would be "\" plus Product, at the root of the current drive.
  if (!CommonBase.empty()) folders.push_back(CommonBase + "\\" + Product);
  for (const std::string& folder : folders)
    if (IsDir(folder)) DeleteTree(folder.c_str(), "*", true);
  // The result is ignored: a listed file may never have been made.
  for (const std::string& file : DesktopFiles) DeleteFileA((Desktop + "\\" + file).c_str());
  UninstallEntry::Delete(Key.c_str());
}

void GroupTest::Set(const char* key, const std::string& value) {
  gSettings[key] = STRING(value.c_str());
}

std::string GroupTest::EntryValue(const char* name) {
  const auto values = REGTEST::Values(HKEY_LOCAL_MACHINE, EntryPath(Key));
  const auto found = values.find(name);
  if (found == values.end()) return "<missing>";
  // Trailing nulls go, so that "demo\0" compares equal to "demo".
  std::string text = found->second.Data;
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void GroupTest::MakeDestFile(const std::string& relative) {
  const std::string path = Dest + "\\" + relative;
  MakeDirs(FILENAME(path.c_str()).DirPart());
  TESTWIN::WriteFileBytes(path, "");
}

int __stdcall GroupTest::Hook(int type, int, HWND, HWND, void*, intptr_t datum) {
  HOOKCALL call{type, ""};
  if (type == NEWHOOK_GROUPBEFORE) {
    // A reference to the caller's own STRING, so assigning to it changes the folder the setup goes
    // on with. Datum is taken first and keeps the folder as handed in.
    STRING& folder = *reinterpret_cast<STRING*>(datum);
    call.Datum = folder.CharPtr();
    if (!Redirect.empty()) folder = Redirect.c_str();
  } else if (type == NEWHOOK_GROUPAFTER) {
    call.Datum = reinterpret_cast<const char*>(datum);
  }
  // Logged before OnCall runs, so OnCall finds its own call at Calls.back().
  Calls.push_back(call);
  if (OnCall) OnCall(type);
  return 1;
}

}  // namespace GROUPTEST
