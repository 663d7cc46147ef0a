// windowtest: process set-up and shared helpers of the windowing tests.
#include "tests/framework/windows/windowtest.h"

#include <commctrl.h>

#include "approot/approot.h"
#include "tests/framework/windows/screenshot.h"

namespace WINDOWTEST {

// Helpers that pump messages, save window pictures and operate the shell's folder dialog, plus the
// set-up run before the first test. Because the dialog blocks the test thread, Answer starts a
// second thread that polls for the dialog through FindFolderDialog and FindTree, reads its
// selection, and presses a button. The results are plain members written by that thread, so read
// them only after Join.
void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string ScratchDir() {
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(dir), dir);
  std::string d = dir;
  // The current folder has no trailing backslash unless it is a drive root: "C:\work" gains one,
  // "C:\" stays as it is.
  if (d.empty() || d.back() != '\\') d += '\\';
  return d;
}

bool Shot(HWND window, const std::string& name) {
  return SCREENSHOT::Save(window, ScratchDir() + name + ".bmp");
}

std::string FolderTree() {
  // CreateDirectoryA makes only the last folder of a path, so parents come first. On later runs it
  // fails because the folders exist, which is ignored.
  CreateDirectoryA("C:\\nuvex_browse", nullptr);
  CreateDirectoryA("C:\\nuvex_browse\\alpha", nullptr);
  CreateDirectoryA("C:\\nuvex_browse\\alpha\\beta", nullptr);
  return "C:\\nuvex_browse\\alpha\\beta";
}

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

static BOOL CALLBACK FindFolderDialog(HWND window, LPARAM data) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char name[64] = "";
  GetClassNameA(window, name, sizeof(name));
  if (pid != GetCurrentProcessId() || strcmp(name, "#32770") != 0 || !IsWindowVisible(window))
    return TRUE;
  FOUND* found = (FOUND*)data;
  // Clears the tree for each candidate; dialog is set only once a tree is found, so a non-null
  // dialog implies a tree.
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
  // The message carries a pointer, which works because FindFolderDialog accepts only windows of
  // this process.
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
  return text;
}

void FOLDERDIALOGDRIVER::Answer(const std::string& expectedSelection, int button,
                                bool selectParent) {
  // Returns at once, so call it before opening the dialog. Join before calling it again: assigning
  // over a running std::thread terminates the program.
  driver = std::thread([=] {
    // Generous limits: a loaded machine or a new prefix makes the shell slow to show the dialog
    // and to select its folder; the driver acts as soon as both have happened.
    FOUND found;
    for (DWORD until = GetTickCount() + 60000; GetTickCount() < until; Sleep(20)) {
      found = FOUND();
      EnumWindows(FindFolderDialog, (LPARAM)&found);
      if (found.dialog) break;
    }
    if (!found.dialog) return;
    for (DWORD until = GetTickCount() + 60000; GetTickCount() < until; Sleep(20)) {
      std::string shown = SelectedItemText(found.tree);
      // On timeout the loop just ends, and the button is still pressed with whatever is selected.
      if (expectedSelection.empty() ? !shown.empty() : shown == expectedSelection) break;
    }
    dialog = found.dialog;
    selection = SelectedItemText(found.tree);
    owner = GetWindow(found.dialog, GW_OWNER);
    for (HWND c = GetWindow(found.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char t[256] = "";
      GetWindowTextA(c, t, sizeof(t));
      texts.push_back(t);
    }
    if (selectParent) {
      HTREEITEM item = (HTREEITEM)SendMessageA(found.tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
      HTREEITEM parent = (HTREEITEM)SendMessageA(found.tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item);
      SendMessageA(found.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)parent);
    }
    // Posted, not sent, so the driver doesn't wait while the dialog handles the click.
    PostMessageA(GetDlgItem(found.dialog, button), BM_CLICK, 0, 0);
  });
}

void FOLDERDIALOGDRIVER::Join() {
  if (driver.joinable()) driver.join();
}

bool FOLDERDIALOGDRIVER::ShowedText(const std::string& text) const {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

// Resources come from this test program.
class ENVIRONMENT : public ::testing::Environment {
 public:
  void SetUp() override {
    gInstance = gResourceInstance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0x7FF};
    InitCommonControlsEx(&icc);
  }
};

// Registered during static initialization, before the tests run; googletest owns and deletes the
// object.
static ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ENVIRONMENT);

}  // namespace WINDOWTEST
