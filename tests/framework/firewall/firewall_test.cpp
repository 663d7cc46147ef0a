// Tests of FIREWALL over the system's firewall objects (Wine's hnetcfg): construction, the three
// operations with their log lines, calls the system refuses, checks of the arguments, and, in
// a child program, a system without usable firewall objects and one older than Windows XP.
//
// Wine 8's objects keep no list: every look-up finds an entry, whose enabled state reads as
// false; Add and Remove succeed without storing anything; an empty process image file name is
// refused with E_INVALIDARG. The tests state these facts where they rely on them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/firewall/firewall.h"
#include "framework/osys/osys.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"
#include "tests/support/testfiles.h"

namespace {

std::string ReadFileText(const std::string& path) {
  std::string text = TESTFILES::ReadFileBytes(path);
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p)) text.erase(p, 1);
  return text;
}

bool Logged(const std::string& log, const std::string& text) {
  return log.find(text) != std::string::npos;
}

// The texts appear in the log in this order.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = log.find(text, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing (in order) \"" << text << "\" in\n" << log;
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

std::string ProgramPath() {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
  return std::string(buf, n);
}

std::string ProgramDir() {
  const std::string path = ProgramPath();
  return path.substr(0, path.find_last_of('\\') + 1);
}

class FirewallTest : public AssertLogTest {
 protected:
  const std::string app = ProgramPath();
};

TEST_F(FirewallTest, ConstructionObtainsTheProfileAndDestructionReleasesIt) {
  bool up = false;
  const std::string log = LogOf([&] {
    FIREWALL firewall;
    up = firewall.UpAndRunning();
  });
  EXPECT_TRUE(up);
  EXPECT_TRUE(InOrder(log, {"FIREWALL::Constructor()\n", "FIREWALL::~Constructor()\n",
                            "FIREWALL::Destructor()\n", "FIREWALL::~Destructor()\n"}));
  EXPECT_FALSE(Logged(log, "failed")) << log;
  EXPECT_FALSE(Logged(log, "aborted")) << log;
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(FirewallTest, LookUpAddAndRemoveOverWinesObjects) {
  FIREWALL firewall;
  ASSERT_TRUE(firewall.UpAndRunning());
  int flag = 7;
  long result = -1;
  std::string log = LogOf([&] { result = firewall.IsAppEnabled(app.c_str(), &flag); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(flag, 0);  // Wine: found, but disabled
  EXPECT_TRUE(InOrder(log, {"FIREWALL::IsAppEnabled() appname=" + app + "\n",
                            "FIREWALL::IsAppEnabled() Application is in exception list\n",
                            "FIREWALL::IsAppEnabled() Application is disabled\n",
                            "FIREWALL::~IsAppEnabled(), isenabled=0"}));
  // The closing line of the look-up carries no line end of its own.
  EXPECT_FALSE(Logged(log, "isenabled=0\n")) << log;

  // On the list but disabled: added again.
  bool added = false;
  log = LogOf([&] { added = firewall.AddApplication(app.c_str(), "NuVex Test"); });
  EXPECT_TRUE(added);
  EXPECT_TRUE(InOrder(log, {"FIREWALL::AddApplication() appname=" + app + "\n",
                            "FIREWALL::IsAppEnabled() appname=" + app + "\n",
                            "FIREWALL::~IsAppEnabled(), isenabled=0",
                            "FIREWALL::AddApplication() Application " + app +
                                " is now added to the firewall\n",
                            "FIREWALL::~AddApplication()\n"}));
  EXPECT_FALSE(Logged(log, "already added")) << log;
  EXPECT_FALSE(Logged(log, "failed")) << log;

  // Wine stored nothing: the entry still reads as disabled.
  flag = 7;
  EXPECT_EQ(firewall.IsAppEnabled(app.c_str(), &flag), 0);
  EXPECT_EQ(flag, 0);

  bool removed = false;
  log = LogOf([&] { removed = firewall.RemoveApplication(app.c_str()); });
  EXPECT_TRUE(removed);
  EXPECT_TRUE(InOrder(log, {"FIREWALL::RemoveApplication() appname=" + app + "\n",
                            "FIREWALL::IsAppEnabled() appname=" + app + "\n",
                            "FIREWALL::IsAppEnabled() Application is in exception list\n",
                            "FIREWALL::RemoveApplication() Application " + app +
                                " is now removed in the firewall\n",
                            "FIREWALL::~RemoveApplication()\n"}));
  EXPECT_FALSE(Logged(log, "not found")) << log;
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(FirewallTest, RefusedStepsEndTheOperationWithTheirResult) {
  struct CASE {
    const char* Name;
    bool Add;  // AddApplication, else RemoveApplication
    std::string AppName;
    const char* FriendlyName;
    const char* Line;        // the failure logged
    const char* Closing;     // the operation's last line
    const char* NotReached;  // a later step's line that must not appear
  };
  const CASE cases[] = {
      {"empty friendly name", true, app, "",
       "FIREWALL::AddApplication() SysAllocString failed: 0x8007000e\n",
       "FIREWALL::~AddApplication()\n", "now added"},
      // The system refuses an empty process image file name (E_INVALIDARG).
      {"empty program path", true, "", "NuVex Test",
       "FIREWALL::AddApplication() put_ProcessImageFileName failed: 0x80070057\n",
       "FIREWALL::~AddApplication()\n", "put_Name"},
      {"empty path to remove", false, "", nullptr,
       "FIREWALL::RemoveApplication() SysAllocString failed: 0x8007000e\n",
       "FIREWALL::~RemoveApplication()\n", "now removed"},
  };
  FIREWALL firewall;
  ASSERT_TRUE(firewall.UpAndRunning());
  for (const CASE& c : cases) {
    bool ok = true;
    const std::string log = LogOf([&] {
      ok = c.Add ? firewall.AddApplication(c.AppName.c_str(), c.FriendlyName)
                 : firewall.RemoveApplication(c.AppName.c_str());
    });
    EXPECT_FALSE(ok) << c.Name;
    EXPECT_TRUE(InOrder(log, {c.Line, c.Closing})) << c.Name;
    EXPECT_FALSE(Logged(log, c.NotReached)) << c.Name << "\n" << log;
  }
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(FirewallTest, MissingArgumentsAreReported) {
  FIREWALL firewall;
  ASSERT_TRUE(firewall.UpAndRunning());
  int flag = 7;
  std::string log = LogOf([&] {
    EXPECT_FALSE(firewall.AddApplication(nullptr, "NuVex Test"));
    EXPECT_FALSE(firewall.AddApplication(app.c_str(), nullptr));
    EXPECT_FALSE(firewall.RemoveApplication(nullptr));
    EXPECT_EQ(firewall.IsAppEnabled(nullptr, &flag), E_POINTER);
    EXPECT_EQ(firewall.IsAppEnabled(app.c_str(), nullptr), E_POINTER);
  });
  EXPECT_EQ(flag, 7);
  std::vector<std::string> expressions;
  for (const ASSERTREPORT& r : ASSERTLOG::Reports()) {
    expressions.push_back(r.Expression);
    EXPECT_EQ(r.SourceFile, "firewall");
  }
  EXPECT_EQ(expressions, (std::vector<std::string>{"appname", "friendlyname", "appname",
                                                   "appname", "enabled"}));
  EXPECT_FALSE(Logged(log, "appname=")) << "checks come before the first step\n" << log;
}

// A child FIREWALL where the system's objects cannot be used. Wine's own per-program settings
// (HKCU\Software\Wine\AppDefaults\<program>) make the system so for a copy of the child under a
// name of its own: the firewall library disabled, or Windows 2000 reported.
struct CHILDRUN {
  std::string Record;
  std::string Log;
  int ExitCode;
};

// Runs a copy of the child named copyname, with the Wine setting subkey\\value = data for it.
CHILDRUN RunChild(const std::string& copyname, const char* subkey, const char* value,
                  const char* data, const std::string& app) {
  CHILDRUN run = {"", "", -1};
  const std::string program = ProgramDir() + copyname;
  if (!CopyFileA((ProgramDir() + "firewall_child.exe").c_str(), program.c_str(), FALSE))
    return run;
  std::string key = "Software\\Wine\\AppDefaults\\" + copyname;
  const std::string setting = subkey ? key + "\\" + subkey : key;
  HKEY hkey = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, setting.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &hkey, nullptr) == ERROR_SUCCESS) {
    RegSetValueExA(hkey, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                   static_cast<DWORD>(std::strlen(data) + 1));
    RegCloseKey(hkey);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    const std::string dir = std::string(cwd) + "\\";
    DeleteFileA((dir + "child.log").c_str());
    DeleteFileA((dir + "child.rec").c_str());
    const std::string params =
        "\"" + dir + "child.log\" \"" + app + "\" \"" + dir + "child.rec\"";
    run.ExitCode = StartProgramExitCode(program.c_str(), params.c_str(), cwd, nullptr);
    run.Record = ReadFileText(dir + "child.rec");
    run.Log = ReadFileText(dir + "child.log");
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  DeleteFileA(program.c_str());
  return run;
}

TEST_F(FirewallTest, WithoutUsableFirewallObjectsEveryCallFails) {
  struct CASE {
    const char* Name;
    const char* CopyName;
    const char* SubKey;
    const char* Value;
    const char* Data;
    std::vector<std::string> Lines;
    const char* Absent;
  };
  const CASE cases[] = {
      {"firewall library disabled", "firewall_child_nofw.exe", "DllOverrides", "hnetcfg", "",
       {"FIREWALL::Constructor()\n", "FIREWALL::Constructor() CoCreateInstance failed: 0x8",
        "FIREWALL::~Constructor()\n", "FIREWALL::Destructor()\n", "FIREWALL::~Destructor()\n"},
       "aborted"},
      {"Windows 2000", "firewall_child_w2k.exe", nullptr, "Version", "win2k",
       {"FIREWALL::Constructor()\n",
        "FIREWALL::Constructor() WinOS < WinXP detected, constructor aborted\n",
        "FIREWALL::Destructor()\n", "FIREWALL::~Destructor()\n"},
       "FIREWALL::~Constructor()"},
  };
  for (const CASE& c : cases) {
    const CHILDRUN run = RunChild(c.CopyName, c.SubKey, c.Value, c.Data, app);
    EXPECT_EQ(run.ExitCode, 0) << c.Name;
    EXPECT_EQ(run.Record,
              "up=0 isenabled=1 flag=7 add=0 remove=0 asserts=this->boolUpAndRunning;"
              "this->boolUpAndRunning;this->boolUpAndRunning;")
        << c.Name;
    EXPECT_TRUE(InOrder(run.Log, c.Lines)) << c.Name;
    EXPECT_FALSE(Logged(run.Log, c.Absent)) << c.Name << "\n" << run.Log;
    EXPECT_FALSE(Logged(run.Log, "appname=")) << c.Name << "\n" << run.Log;
  }
}

}  // namespace
