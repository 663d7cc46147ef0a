// shortcutpage_test: SETUP::ShortcutPage driven through the real wizard frame under Xvfb with
// the English library's page template, and its hand-over to the ActiveSync application manager
// (the stand-in CEAppMgr.exe, registered under App Paths as on a machine with ActiveSync).
//
// A repeating thread timer acts once on every page it finds in the frame: it notes the state
// the handler gave the controls, clicks the user's choice and then Back or Next, all by posted
// messages that the page loop handles as user input.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "lang/ids.h"
#include "setup/install/shortcutpage.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "tests/support/testwin.h"
#include "tests/setup/grouptest.h"
#include "tests/support/regtest.h"

namespace GROUPTEST {
namespace {

// The page as the handler prepared it.
struct PAGESTATE {
  int Selected = 0;  // the checked radio button, 0 when none
  bool AllUsersEnabled = false;
  bool BoxVisible = false;
  bool BoxTicked = false;
};

// What the user does on one visit of the page.
struct VISITACTION {
  int Select;        // radio button to click, 0 for none
  int ToggleBox;     // 1: click the desktop box
  int Button;        // IDC_FRAME_NEXT or IDC_FRAME_BACK
};

SETUPDIALOGBOX* gFrame = nullptr;
HWND gHandledPage = nullptr;
std::deque<VISITACTION> gActions;
std::vector<PAGESTATE> gStates;
int gWelcomeVisits = 0;
std::vector<bool> gGroupAtWelcome;  // whether the group folder existed at each welcome visit
std::string gGroupFolder;

void CALLBACK PageTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (!gFrame || !gFrame->pSubDlg || gFrame->pSubDlg->hWnd == gHandledPage) return;
  const HWND page = gFrame->pSubDlg->hWnd;
  gHandledPage = page;
  if (gActions.empty()) {
    ADD_FAILURE() << "page shown more often than the script says";
    PostMessageA(GetDlgItem(gFrame->hWnd, IDCANCEL), BM_CLICK, 0, 0);
    return;
  }
  PAGESTATE state;
  for (int id : {IDC_PAGE_RADIO1, IDC_PAGE_RADIO2, IDC_PAGE_RADIO3})
    if (IsDlgButtonChecked(page, id) == BST_CHECKED) state.Selected = id;
  state.AllUsersEnabled = IsWindowEnabled(GetDlgItem(page, IDC_PAGE_RADIO2)) != 0;
  state.BoxVisible = IsWindowVisible(GetDlgItem(page, IDC_PAGE_CHECK)) != 0;
  state.BoxTicked = IsDlgButtonChecked(page, IDC_PAGE_CHECK) == BST_CHECKED;
  gStates.push_back(state);
  const VISITACTION action = gActions.front();
  gActions.pop_front();
  if (action.Select) PostMessageA(GetDlgItem(page, action.Select), BM_CLICK, 0, 0);
  if (action.ToggleBox) PostMessageA(GetDlgItem(page, IDC_PAGE_CHECK), BM_CLICK, 0, 0);
  PostMessageA(GetDlgItem(gFrame->hWnd, action.Button), BM_CLICK, 0, 0);
}

int __stdcall WelcomeStep(SETUPDIALOGBOX*, DATADIALOG*) {
  ++gWelcomeVisits;
  gGroupAtWelcome.push_back(IsDir(gGroupFolder));
  return NAV_NEXT;
}

int __stdcall FinishStep(SETUPDIALOGBOX*, DATADIALOG*) { return NAV_CANCEL; }

class ShortcutPageTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    gGroupFolder = UserBase + "\\" + Product;
    gHandledPage = nullptr;
    gActions.clear();
    gStates.clear();
    gWelcomeVisits = 0;
    gGroupAtWelcome.clear();
  }

  // Runs welcome (no page loop), the program-group page and finish; the wizard's result.
  int RunWizard(std::vector<VISITACTION> actions) {
    gActions.assign(actions.begin(), actions.end());
    std::vector<SETUPSTEP> steps(SETUPSTEP_TABLESIZE);
    steps[0] = {STEPWELCOME, IDS_WELCOME_TITLE, IDS_WELCOME_DESC, IDD_PAGE_PROGRAMGROUP, nullptr,
                WelcomeStep, 0};
    steps[1] = {STEPPROGRAMGROUP, IDS_PROGRAMGROUP_TITLE, IDS_PROGRAMGROUP_DESC,
                IDD_PAGE_PROGRAMGROUP, nullptr, SETUP::ShortcutPage, 0};
    steps[2] = {STEPFINISH, IDS_FINISH_TITLE, IDS_FINISH_DESC, IDD_PAGE_PROGRAMGROUP, nullptr,
                FinishStep, 0};
    steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
    SETUPDIALOGBOX frame("Group Page Test", "Cancel?", -1);
    gFrame = &frame;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, PageTimer);
    const int result = frame.RunSteps(steps.data(), STEPFINISH);
    KillTimer(nullptr, timer);
    gFrame = nullptr;
    EXPECT_TRUE(gActions.empty()) << gActions.size() << " actions left over";
    return result;
  }
};

TEST_F(ShortcutPageTest, ControlsFollowTheSettingsAndTheChoiceIsMade) {
  ASSERT_FALSE(CommonBase.empty());
  const struct {
    const char* Name;
    const char* Opts;
    const char* DesktopIcon;  // null: not set
    INSTALLMODE Mode;
    VISITACTION Action;
    PAGESTATE Expected;
    bool Group;          // a group folder is made in the user's Programs folder
    bool CommonGroup;    // ... in the all-users Programs folder
    bool DesktopLink;
  } cases[] = {
      {"new install, box offered", "App;*app.exe", nullptr, INSTALLMODE_NEW, {0, 0, IDC_FRAME_NEXT},
       {IDC_PAGE_RADIO1, true, true, false}, true, false, false},
      {"ticked box, no group", "App;*app.exe", "2", INSTALLMODE_NEW,
       {IDC_PAGE_RADIO3, 0, IDC_FRAME_NEXT}, {IDC_PAGE_RADIO1, true, true, true}, false, false,
       true},
      {"reinstall, all users", "App;*app.exe", "2", INSTALLMODE_SAME,
       {IDC_PAGE_RADIO2, 0, IDC_FRAME_NEXT}, {IDC_PAGE_RADIO3, true, true, false}, false, true,
       false},
      {"DesktopIcon 0 hides the box", "App;*app.exe", "0", INSTALLMODE_NEW, {0, 0, IDC_FRAME_NEXT},
       {IDC_PAGE_RADIO1, true, false, false}, true, false, false},
      {"no marked entry hides the box", "App;app.exe", "2", INSTALLMODE_NEW, {0, 0, IDC_FRAME_NEXT},
       {IDC_PAGE_RADIO1, true, false, false}, true, false, false},
      {"box ticked by the user", "App;*app.exe", "1", INSTALLMODE_OLDER, {0, 1, IDC_FRAME_NEXT},
       {IDC_PAGE_RADIO1, true, true, false}, true, false, true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Set("StartmenuOpts", c.Opts);
    if (c.DesktopIcon) Set("DesktopIcon", c.DesktopIcon);
    gInstallMode = c.Mode;
    DesktopFiles.push_back("App.LNK");
    EXPECT_EQ(RunWizard({c.Action}), 1) << c.Name;
    ASSERT_EQ(gStates.size(), 1u) << c.Name;
    const PAGESTATE& s = gStates[0];
    EXPECT_EQ(s.Selected, c.Expected.Selected) << c.Name;
    EXPECT_EQ(s.AllUsersEnabled, c.Expected.AllUsersEnabled) << c.Name;
    EXPECT_EQ(s.BoxVisible, c.Expected.BoxVisible) << c.Name;
    EXPECT_EQ(s.BoxTicked, c.Expected.BoxTicked) << c.Name;
    EXPECT_EQ(IsFile(UserBase + "\\" + Product + "\\App.LNK"), c.Group) << c.Name;
    EXPECT_EQ(IsFile(CommonBase + "\\" + Product + "\\App.LNK"), c.CommonGroup) << c.Name;
    EXPECT_EQ(gAllUsers, c.CommonGroup) << c.Name;
    EXPECT_EQ(IsFile(Desktop + "\\App.LNK"), c.DesktopLink) << c.Name;
    DeleteFileA((Desktop + "\\App.LNK").c_str());
  }
}

TEST_F(ShortcutPageTest, BackMakesNothingAndCallsNoHook) {
  Set("StartmenuOpts", "App;app.exe");
  EXPECT_EQ(RunWizard({{0, 0, IDC_FRAME_BACK}, {0, 0, IDC_FRAME_NEXT}}), 1);
  ASSERT_EQ(gGroupAtWelcome.size(), 2u);
  EXPECT_FALSE(gGroupAtWelcome[1]) << "Back created the group";
  int nines = 0;
  for (const HOOKCALL& call : Calls) nines += call.Type == 9;
  EXPECT_EQ(nines, 1) << "only the Next of the second visit calls hook 9";
  EXPECT_TRUE(IsFile(gGroupFolder + "\\App.LNK"));
}

// Takes the all-users Programs folder out of the shell folders for one test.
class NOCOMMONPROGRAMS {
 public:
  NOCOMMONPROGRAMS() {
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WRITE, &key);
    char value[MAX_PATH] = "";
    DWORD size = sizeof(value);
    saved = key && RegQueryValueExA(key, "Common Programs", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    if (saved) {
      old = value;
      RegDeleteValueA(key, "Common Programs");
    }
  }
  ~NOCOMMONPROGRAMS() {
    if (saved)
      RegSetValueExA(key, "Common Programs", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(old.c_str()), (DWORD)old.size() + 1);
    if (key) RegCloseKey(key);
  }
  NOCOMMONPROGRAMS(const NOCOMMONPROGRAMS&) = delete;
  NOCOMMONPROGRAMS& operator=(const NOCOMMONPROGRAMS&) = delete;
  bool saved = false;

 private:
  static constexpr const char* kKey =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  HKEY key = nullptr;
  std::string old;
};

TEST_F(ShortcutPageTest, WithoutCommonProgramsAllUsersIsDisabled) {
  Set("StartmenuOpts", "App;app.exe");
  const NOCOMMONPROGRAMS missing;
  ASSERT_TRUE(missing.saved);
  EXPECT_EQ(RunWizard({{0, 0, IDC_FRAME_NEXT}}), 1);
  ASSERT_EQ(gStates.size(), 1u);
  EXPECT_FALSE(gStates[0].AllUsersEnabled);
  EXPECT_TRUE(IsFile(gGroupFolder + "\\App.LNK"));
}

TEST_F(ShortcutPageTest, ActiveSyncInstallHandsOverToTheManager) {
  const std::string dir = TESTWIN::FreshDir("Active Sync");
  ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_CEAPPMGR), dir, "CEAppMgr.exe"));
  const std::string appPath =
      "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, appPath, nullptr, dir + "\\CEAppMgr.exe"));
  // The install driver's look-up of the manager.
  gCeAppMgrPath = REGTEST::DefaultText(HKEY_LOCAL_MACHINE, appPath).c_str();
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, appPath);
  Set("ActiveSyncInstall", "1");
  Set("StartmenuOpts", "App;app.exe");

  int code = 0;
  const std::string log = LogOf([&] { code = SETUP::ShortcutPage(nullptr, nullptr); });
  EXPECT_EQ(code, NAV_NEXT);
  EXPECT_EQ(TESTWIN::ReadFileBytes(dir + "\\CEAppMgr.args"), "\"" + Dest + "\\pcinstall.ini\"");
  EXPECT_NE(log.find("exit=7"), std::string::npos) << "the page waited for the manager\n" << log;
  EXPECT_TRUE(Calls.empty());
  EXPECT_FALSE(IsDir(gGroupFolder));
}

}  // namespace
}  // namespace GROUPTEST
