// Tests of BrowseForFolder through the shell's real folder dialog: a second thread finds the
// dialog, reads the selected folder and presses OK or Cancel by id.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>

#include "framework/windows/folderbrowser.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

struct FOUND {
  HWND dialog = nullptr;
  HWND tree = nullptr;
};

static BOOL CALLBACK FindTree(HWND child, LPARAM data) {
  char name[64] = "";
  GetClassNameA(child, name, sizeof(name));
  if (lstrcmpiA(name, WC_TREEVIEWA) == 0) {
    ((FOUND*)data)->tree = child;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char name[64] = "";
  GetClassNameA(window, name, sizeof(name));
  if (pid != GetCurrentProcessId() || strcmp(name, "#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  FOUND* found = (FOUND*)data;
  found->tree = nullptr;
  EnumChildWindows(window, FindTree, data);
  if (!found->tree) return TRUE;
  found->dialog = window;
  return FALSE;
}

static std::string SelectedItemText(HWND tree) {
  HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  if (!item) return "";
  char text[MAX_PATH] = "";
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof(text);
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
  return text;
}

static bool HasChildText(HWND dialog, const std::string& text) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char t[256] = "";
    GetWindowTextA(c, t, sizeof(t));
    if (text == t) return true;
  }
  return false;
}

// Drives the folder dialog from a second thread while the test thread runs it.
class Browser : public WindowTest {
 protected:
  // Waits for the dialog to show the expected selection (any, when empty), then presses the
  // button.
  void Answer(const std::string& expectedSelection, int button) {
    driver = std::thread([=] {
      DWORD until = GetTickCount() + 15000;
      FOUND found;
      while (GetTickCount() < until) {
        found = FOUND();
        EnumWindows(FindDialog, (LPARAM)&found);
        if (found.dialog) {
          std::string shown = SelectedItemText(found.tree);
          if (expectedSelection.empty() ? !shown.empty() : shown == expectedSelection) break;
        }
        Sleep(20);
      }
      if (!found.dialog) return;
      dialog = found.dialog;
      selection = SelectedItemText(found.tree);
      owner = GetWindow(found.dialog, GW_OWNER);
      titled = HasChildText(found.dialog, "Pick a folder");
      PostMessageA(GetDlgItem(found.dialog, button), BM_CLICK, 0, 0);
    });
  }
  void TearDown() override {
    if (driver.joinable()) driver.join();
    WindowTest::TearDown();
  }
  std::thread driver;
  HWND dialog = nullptr, owner = nullptr;
  std::string selection;
  bool titled = false;
};

// C:\nuvex_browse\alpha\beta: folders of the test prefix's own drive, outside hidden folders
// (the tree does not show those, so it cannot select inside them). Returns the deepest.
static std::string FolderTree() {
  CreateDirectoryA("C:\\nuvex_browse", nullptr);
  CreateDirectoryA("C:\\nuvex_browse\\alpha", nullptr);
  CreateDirectoryA("C:\\nuvex_browse\\alpha\\beta", nullptr);
  return "C:\\nuvex_browse\\alpha\\beta";
}

TEST_F(Browser, OpensOnTheInitialFolderAndReturnsTheChoice) {
  std::string initial = FolderTree();

  WINDOW frame;
  ASSERT_TRUE(frame.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "frame", 0, 0, 300, 200, nullptr, 0, 0));
  WINDOW child;
  ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, "child", 0, 0, 30, 20, frame.hWnd, 7, 0));

  Answer("beta", IDOK);
  STRING chosen = BrowseForFolder(child.hWnd, "Pick a folder", initial.c_str());
  driver.join();
  ASSERT_NE(dialog, nullptr) << "the folder dialog did not show";
  EXPECT_EQ(selection, "beta");
  EXPECT_EQ(owner, frame.hWnd) << "owned by the top-level ancestor";
  EXPECT_TRUE(titled);
  ASSERT_NE(chosen.Buffer, nullptr);
  EXPECT_TRUE(chosen == initial.c_str()) << chosen.CharPtr();
  EXPECT_EQ(chosen.CodePage, 1252);
}

TEST_F(Browser, CancelGivesANullString) {
  Answer("beta", IDCANCEL);
  STRING chosen = BrowseForFolder(nullptr, "Pick a folder", FolderTree().c_str());
  driver.join();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(chosen.Buffer, nullptr);
}

TEST_F(Browser, ADriveRootComesBackWithoutItsBackslash) {
  Answer("", IDOK);  // any selection: the root's display name depends on the system
  STRING chosen = BrowseForFolder(nullptr, "Pick a folder", "C:\\");
  driver.join();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(chosen.CharPtr(), "C:");
}

}  // namespace
