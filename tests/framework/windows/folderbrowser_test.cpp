// Tests of BrowseForFolder through the shell's real folder dialog, driven from a second thread
// that finds the dialog, reads the selected folder and presses OK or Cancel by id.
#include <windows.h>

#include <string>

#include "framework/windows/folderbrowser.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

class Browser : public WindowTest {
 protected:
  void TearDown() override {
    driver.Join();
    WindowTest::TearDown();
  }
  void Answer(const std::string& selection, int button) { driver.Answer(selection, button); }
  FOLDERDIALOGDRIVER driver;
};

TEST_F(Browser, OpensOnTheInitialFolderAndReturnsTheChoice) {
  std::string initial = FolderTree();

  WINDOW frame;
  ASSERT_TRUE(frame.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "frame", 0, 0, 300, 200, nullptr, 0, 0));
  WINDOW child;
  ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, "child", 0, 0, 30, 20, frame.hWnd, 7, 0));

  Answer("beta", IDOK);
  STRING chosen = BrowseForFolder(child.hWnd, "Pick a folder", initial.c_str());
  driver.Join();
  ASSERT_NE(driver.dialog, nullptr) << "the folder dialog did not show";
  EXPECT_EQ(driver.selection, "beta");
  EXPECT_EQ(driver.owner, frame.hWnd) << "owned by the top-level ancestor";
  EXPECT_TRUE(driver.ShowedText("Pick a folder"));
  ASSERT_NE(chosen.Buffer, nullptr);
  EXPECT_TRUE(chosen == initial.c_str()) << chosen.CharPtr();
  EXPECT_EQ(chosen.CodePage, 1252);
}

TEST_F(Browser, CancelGivesANullString) {
  Answer("beta", IDCANCEL);
  STRING chosen = BrowseForFolder(nullptr, "Pick a folder", FolderTree().c_str());
  driver.Join();
  ASSERT_NE(driver.dialog, nullptr);
  EXPECT_EQ(chosen.Buffer, nullptr);
}

TEST_F(Browser, ADriveRootComesBackWithoutItsBackslash) {
  Answer("", IDOK);  // any selection: the root's display name depends on the system
  STRING chosen = BrowseForFolder(nullptr, "Pick a folder", "C:\\");
  driver.Join();
  ASSERT_NE(driver.dialog, nullptr);
  EXPECT_STREQ(chosen.CharPtr(), "C:");
}

}  // namespace
