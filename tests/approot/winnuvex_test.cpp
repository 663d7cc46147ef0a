// Tests of the message boxes (found and answered by a helper thread, as a user would), of the
// text preparation ReflowMessageText, and of loading a language library in this process.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "approot/approot.h"
#include "approot/languagelibrary.h"
#include "approot/winnuvex.h"
#include "framework/osys/osys.h"
#include "framework/strings/strings.h"
#include "lang/ids.h"
#include "tests/support/testwin.h"

namespace {

struct REFLOWCASE {
  const char* Text;
  int Width;
  int Force;
  const char* Expected;
};

TEST(ReflowMessageText, Table) {
  const REFLOWCASE cases[] = {
      {"two\nwords", 55, 0, "two words"},
      {"two\r\nwords", 55, 0, "two words"},
      {"ends with blank \nnext", 55, 0, "ends with blank next"},
      {"paragraph\n\nnext", 55, 0, "paragraph\r\rnext"},
      {"list:\n  indented\n\tand tab", 55, 0, "list:\r  indented\r\tand tab"},
      {"\nfirst and last\n", 55, 0, "\rfirst and last\r"},
      // Rows of a table (a tab inside) keep their lines; the prose around them is joined.
      {"Switches:\n/A\tone\n/B\ttwo\nEnd of\nlist", 55, 0, "Switches:\r/A\tone\r/B\ttwo\rEnd of list"},
      {"x", 55, 0, "x"},
      {"", 55, 0, ""},
      // Wrapping only when forced here (the system is newer than XP).
      {"aaaa bbbb cccc dddd", 10, 0, "aaaa bbbb cccc dddd"},
      {"aaaa bbbb cccc dddd", 10, 1, "aaaa bbbb cccc\rdddd"},
      {"aaaa bbbb\ncccc dddd", 10, 1, "aaaa bbbb cccc\rdddd"},
      {"ab cd ef", -1, 1, "ab\rcd\ref"},
  };
  for (const REFLOWCASE& c : cases) {
    STRING result = ReflowMessageText(STRING(c.Text), c.Width, c.Force);
    EXPECT_STREQ(result.CharPtr(), c.Expected) << "text: " << c.Text;
  }
}

// What the helper thread saw of a box before it answered.
struct SEEN {
  std::string Title, Text;
  HWND Owner = nullptr;
  bool HasOk = false, HasYes = false, HasNo = false;
  bool Answered = false;
};

// Answers the next message box of this process with button id from a helper thread.
class BOXANSWERER {
 public:
  explicit BOXANSWERER(int button) : Thread([this, button] {
      HWND box = TESTWIN::WaitForMessageBox(GetCurrentProcessId());
      if (!box) return;
      Seen.Title = TESTWIN::WindowText(box);
      Seen.Text = TESTWIN::MessageBoxText(box);
      Seen.Owner = GetWindow(box, GW_OWNER);
      Seen.HasOk = GetDlgItem(box, IDOK) != nullptr;
      Seen.HasYes = GetDlgItem(box, IDYES) != nullptr;
      Seen.HasNo = GetDlgItem(box, IDNO) != nullptr;
      Seen.Answered = TESTWIN::PressButton(box, button);
      if (!Seen.Answered) PostMessageA(box, WM_CLOSE, 0, 0);
    }) {}
  BOXANSWERER(const BOXANSWERER&) = delete;
  BOXANSWERER& operator=(const BOXANSWERER&) = delete;
  ~BOXANSWERER() { Join(); }
  const SEEN& Join() {
    if (Thread.joinable()) Thread.join();
    return Seen;
  }

 private:
  SEEN Seen;
  std::thread Thread;
};

// A top-level window with a child and a grandchild, destroyed with the fixture. Each box
// costs a moment under a display without window manager, so each test case shows few.
class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    Top = CreateWindowExA(0, "STATIC", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
    Child = CreateWindowExA(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, Top,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    Grandchild = CreateWindowExA(0, "STATIC", "grandchild", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10,
                                 Child, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(Top && Child && Grandchild);
  }
  void TearDown() override { DestroyWindow(Top); }
  HWND Top = nullptr, Child = nullptr, Grandchild = nullptr;
};

TEST_F(MessageBoxes, InfoAndErrorShowPreparedTextWithOk) {
  {
    BOXANSWERER answer(IDOK);
    WINNUVEX::InfoMsgBox(nullptr, "Info title", "first\nline\n\nnext paragraph");
    const SEEN& seen = answer.Join();
    EXPECT_TRUE(seen.Answered);
    EXPECT_EQ(seen.Title, "Info title");
    EXPECT_EQ(seen.Text, "first line\r\rnext paragraph");
    EXPECT_EQ(seen.Owner, nullptr);
    EXPECT_TRUE(seen.HasOk);
    EXPECT_FALSE(seen.HasYes || seen.HasNo);
  }
  // A child window's box belongs to its top-level ancestor.
  BOXANSWERER answer(IDOK);
  WINNUVEX::ErrorMsgBox(Grandchild, "Error title", "broken");
  const SEEN& seen = answer.Join();
  EXPECT_TRUE(seen.Answered);
  EXPECT_EQ(seen.Title, "Error title");
  EXPECT_EQ(seen.Text, "broken");
  EXPECT_EQ(seen.Owner, Top);
  EXPECT_TRUE(seen.HasOk);
}

TEST_F(MessageBoxes, YesNoAnswersOneOnlyForYes) {
  const struct {
    HWND Window;
    int Button;
    int Result;
  } cases[] = {{Child, IDYES, 1}, {Top, IDNO, 0}};
  for (const auto& c : cases) {
    BOXANSWERER answer(c.Button);
    int result = WINNUVEX::YesNoMsgBox(c.Window, "Question", "Go on?");
    const SEEN& seen = answer.Join();
    EXPECT_TRUE(seen.Answered);
    EXPECT_TRUE(seen.HasYes && seen.HasNo);
    EXPECT_FALSE(seen.HasOk);
    EXPECT_EQ(seen.Owner, Top);
    EXPECT_EQ(result, c.Result);
  }
}

// Loads a language library from the build's bin folder and puts everything back afterwards.
class LanguageLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedLocale = gLocale;
    SavedName = gProgramName;
    SavedVersion = gProgramVersion;
    ProgramPath = STRING((TESTWIN::BinDir() + "\\setup.exe").c_str());
  }
  void TearDown() override {
    ReleaseLanguageLibrary();
    gLocale = SavedLocale;
    gProgramName = SavedName;
    gProgramVersion = SavedVersion;
  }
  int SavedLocale = 0;
  STRING SavedName, SavedVersion, ProgramPath;
};

TEST_F(LanguageLibrary, TextsComeFromTheChosenLibrary) {
  gLocale = NUVEX_LANG_GERMAN;
  ASSERT_EQ(LoadLanguageLibrary(ProgramPath, STRING("setup"), STRING("1.00")), 1);
  EXPECT_EQ(gLocale, NUVEX_LANG_GERMAN);
  EXPECT_STREQ(gProgramName.CharPtr(), "Setup");
  EXPECT_STREQ(gProgramVersion.CharPtr(), "1.00");
  EXPECT_STREQ(OSYS::GetStringFromResource(IDS_PRINTER_ADDED).CharPtr(),
               "Der Drucker wurde hinzugef\xfcgt.");

  // A second load replaces the first library.
  gLocale = NUVEX_LANG_FRENCH;
  ASSERT_EQ(LoadLanguageLibrary(ProgramPath, STRING("setup"), STRING("2.5"), "Custom"), 1);
  EXPECT_STREQ(gProgramName.CharPtr(), "Custom");
  EXPECT_STREQ(gProgramVersion.CharPtr(), "2.5");
  EXPECT_STREQ(OSYS::GetStringFromResource(IDS_REGISTRY_WRITTEN).CharPtr(),
               "La valeur a \xe9t\xe9 \xe9" "crite dans le Registre.");
}

TEST_F(LanguageLibrary, AnUnknownLanguageUsesEnglish) {
  gLocale = 0x19;  // a language without a library of its own
  ASSERT_EQ(LoadLanguageLibrary(ProgramPath, STRING("setup"), STRING("1.00")), 1);
  EXPECT_STREQ(OSYS::GetStringFromResource(IDS_PRINTER_REMOVED).CharPtr(),
               "The printer has been removed.");
  EXPECT_STREQ(OSYS::GetStringFromResource(99999).CharPtr(), "<STR-ERR>");
}

TEST_F(LanguageLibrary, BoxWithoutTitleUsesTheLibrarysTitle) {
  gLocale = NUVEX_LANG_FRENCH;
  ASSERT_EQ(LoadLanguageLibrary(ProgramPath, STRING("setup"), STRING("1.00")), 1);
  BOXANSWERER answer(IDOK);
  WINNUVEX::InfoMsgBox(nullptr, nullptr, "text");
  EXPECT_EQ(answer.Join().Title, "Installation");
}

TEST(Kernel32, LoadedOnceAndUsable) {
  HMODULE& first = GetKernel32();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&GetKernel32(), &first);
  EXPECT_NE(GetProcAddress(first, "HeapSetInformation"), nullptr);
}

}  // namespace
