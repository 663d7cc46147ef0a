// Windows-only tests of the log facility: the assertion question box answered Yes or No, the
// logging hot keys, the console target, debugger output and the crash-handler switches.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "approot/approot.h"
#include "approot/crashhandler.h"
#include "approot/logit.h"
#include "tests/approot/logtest_support.h"
#include "tests/support/threadwindow.h"

using LOGTEST::ReadText;

namespace {

using LogitWinTest = LOGTEST::CleanLogTest;

// ---- The question box

struct BOXSEARCH {
  std::string prefix;
  // Stays null until MatchBox hits, so FindBox can tell a match from an enumeration that ran
  // through without one.
  HWND found;
};

// EnumWindows calls this for each top-level window. TRUE asks for the next window, FALSE ends the
// enumeration once the box is stored in the BOXSEARCH behind p.
BOOL CALLBACK MatchBox(HWND w, LPARAM p) {
  BOXSEARCH* s = (BOXSEARCH*)p;
  char cls[64], title[512];
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // Another process, such as a second test run, may show a box with the same title, so the process
  // id is compared before the title.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
  GetClassNameA(w, cls, sizeof(cls));
  GetWindowTextA(w, title, sizeof(title));
  // "#32770" is the system's window class for dialogs, message boxes included. rfind with position
  // 0 can match only at the start, which makes it a prefix test.
  if (std::string(cls) == "#32770" && std::string(title).rfind(s->prefix, 0) == 0) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// Finds the message box of this process whose title begins with prefix, within timeout ms.
HWND FindBox(const std::string& prefix, int timeout) {
  BOXSEARCH search = {prefix, nullptr};
  // The box may not be up yet, so the search repeats every 20 ms. The unsigned difference of tick
  // counts stays right when the counter wraps to 0.
  for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)timeout; Sleep(20)) {
    EnumWindows(MatchBox, (LPARAM)&search);
    if (search.found) return search.found;
  }
  return nullptr;
}

// Answers the assertion box from a helper thread, by the button's id, and keeps what it saw.
class ANSWERER {
 public:
  // The thread starts at once, because the caller is about to block inside AssertCheck until the
  // box is answered. If no box appears within 10 seconds the thread returns, leaving the strings
  // empty and both flags false.
  explicit ANSWERER(int button)
      : helper([this, button] {
          HWND box = FindBox("NuVex ", 10000);
          if (!box) return;
          char text[2048], title[512];
          // Title and text are read before the click, since the box and its controls are gone once
          // it is answered.
          GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
          GetWindowTextA(box, title, sizeof(title));
          seentext = text;
          seentitle = title;
          HWND yes = GetDlgItem(box, IDYES), no = GetDlgItem(box, IDNO);
          hadbuttons = yes && no;
          // PostMessage returns without waiting for the box to handle the click, so pressed means
          // that the click was queued, not that the box has closed.
          pressed = PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0) != 0;
        }) {}
  // Destroying a std::thread that is still joinable terminates the program, so the helper is
  // joined here if the test left early.
  ~ANSWERER() { Join(); }
  // Call this before reading the fields below: the helper writes them without a lock, and the join
  // is what makes them visible to the test's thread. A second call does nothing.
  void Join() {
    if (helper.joinable()) helper.join();
  }
  std::string seentext, seentitle;
  bool hadbuttons = false;
  bool pressed = false;

 private:
  // Must stay the last member. Members are constructed in order of declaration, and the thread
  // writes to the strings and flags as soon as it runs.
  std::thread helper;
};

TEST_F(LogitWinTest, YesAnswerContinuesTheProgram) {
  ANSWERER answer(IDYES);
  // Set after the helper is created, as starting a thread may change the last error. The value
  // belongs to the calling thread, so the helper's own calls do not disturb it.
  SetLastError(2);
  EXPECT_EQ(AssertCheck(0, "boxed", "dir\\boxfile.cpp", 77, "yes please", 0), 1);
  answer.Join();
  ASSERT_TRUE(answer.pressed);
  EXPECT_TRUE(answer.hadbuttons);
  char errortext[512];
  // The system's own text for error 2 is fetched at run time, because its wording depends on the
  // language of Windows.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 2, 0,
                 errortext, sizeof(errortext), nullptr);
  // System messages end in a line break, which the box does not show inside the parentheses.
  std::string error = errortext;
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
  std::string detail = "    Condition: boxed\n    Location : boxfile line 77\n    Last Err.: 2L (" +
                       error + ")\n    Add. Info: yes please\n";
  std::string expected =
      "Unexpected condition encountered!\n\nPlease contact us via our web site and \nprovide "
      "the following information (logged \nin assert.log file in the program's \ninstallation "
      "folder):\n\n" +
      detail + "\nDo you want to try to continue with the program?";
  EXPECT_EQ(answer.seentext, expected);
  // The time in the title was taken earlier than this one, so only its length is compared, not its
  // digits.
  char now[64];
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, now, sizeof(now));
  std::string title = answer.seentitle;
  EXPECT_EQ(title.rfind("NuVex Application (0.00) / ", 0), 0u) << title;
  EXPECT_EQ(title.size(), std::string("NuVex Application (0.00) / ").size() + strlen(now));
  EXPECT_NE(ReadText("assert.log").find("Condition: boxed"), std::string::npos);
}

// Also: "/NOASSERT" given twice leaves the question box on.
TEST_F(LogitWinTest, GermanUsersGetTheGermanQuestion) {
  // Were the box switched off here, the helper would find nothing and pressed would stay false.
  LogitSetup("/NOASSERT");
  LogitSetup("/NOASSERT");
  // gLocale is global to the program, so it is put back before the checks to keep later tests in
  // their language.
  int saved = gLocale;
  gLocale = NUVEX_LANG_GERMAN;
  SetLastError(0);
  ANSWERER answer(IDYES);
  EXPECT_EQ(AssertCheck(0, "deutsch", "d.cpp", 5, nullptr, 0), 1);
  answer.Join();
  gLocale = saved;
  EXPECT_TRUE(answer.pressed);
  // Covers the empty cases too: error 0 gives "0L ()" with no text, and a null info pointer is
  // shown as "<null>".
  EXPECT_EQ(answer.seentext,
            "Es ist eine unerwartete Situation aufgetreten!\n\nBitte melden Sie die Umstaende des "
            "Fehlers und die folgenden\nInformationen an uns (siehe auch Datei assert.log im "
            "Ordner,\nin dem das Programm installiert wurde):\n\n    Bedingung: deutsch\n    "
            "Datei: d Zeile 5\n    Code : 0L ()\n    Info : <null>\n\nWollen Sie jetzt versuchen "
            "mit dem Programm fortzufahren?");
}

TEST(LogitWinDeathTest, NoAnswerEndsTheProcessAsAnAccessViolation) {
  // The threadsafe style starts the test program anew for the child, which then runs this test
  // alone and has no threads left over from others.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The log is removed by hand because this test does not use the CleanLogTest fixture.
  LOGTEST::Remove("assert.log");
  EXPECT_EXIT(
      {
        ANSWERER answer(IDNO);
        AssertCheck(0, "fatal", "f.cpp", 9, nullptr, 0);
        std::exit(0);  // not reached when the answer ends the process
      },
      ::testing::ExitedWithCode((int)EXCEPTION_ACCESS_VIOLATION), "");
  // The child shares the working folder, so the parent can read the log it left; the entry must be
  // written although the process was ended.
  EXPECT_NE(ReadText("assert.log").find("Condition: fatal"), std::string::npos);
  LOGTEST::Remove("assert.log");
}

// ---- Hot keys

// A window of this thread whose procedure passes every message to the hot keys.
class HOTKEYWINDOW {
 public:
  HOTKEYWINDOW() : owner("NuVexHotKeyTest", Procedure, nullptr), window(owner.Handle()) {}
  // The key state belongs to the thread and outlives the window, so keys left down would reach
  // into the next test.
  ~HOTKEYWINDOW() { SetKeys(false, false, false); }
  static LRESULT CALLBACK Procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    LogitHotKeys(m, wp, lp);
    return DefWindowProcA(w, m, wp, lp);
  }
  // Sets this thread's key state: the hot keys read Control, Shift and Alt from it.
  static void SetKeys(bool control, bool shift, bool alt) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit, 0x80, marks a key as held down. Entries other than these three keep the values
    // just read.
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // Posts a key press and dispatches it to the window procedure.
  void Press(UINT key) {
    // A posted key message does not change the thread's key state, so the modifiers from SetKeys
    // still hold when the procedure runs. The queue is emptied before returning, so a hot key has
    // taken effect by then.
    PostMessageA(window, WM_KEYDOWN, key, 1);
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // Must be declared before window, whose initializer asks it for the handle.
  THREADWINDOW owner;
  HWND window;
};

// The modifiers held, the key pressed, and whether the log is expected to be open afterwards.
struct KEYCASE {
  bool control, shift, alt;
  UINT key;
  bool opens;
};

// Inherits the cleaning fixture, so each case starts with the log closed and its file removed.
class HotKeyTest : public LogitWinTest, public ::testing::WithParamInterface<KEYCASE> {};

TEST_P(HotKeyTest, OnlyControlShiftWithoutAltOpensTheLog) {
  HOTKEYWINDOW w;
  ASSERT_TRUE(w.window);
  HOTKEYWINDOW::SetKeys(GetParam().control, GetParam().shift, GetParam().alt);
  w.Press(GetParam().key);
  // Logit returns 1 when the line was written and 0 while no log is open, which makes it a probe
  // for the log's state.
  EXPECT_EQ(Logit("probe\n"), GetParam().opens ? 1 : 0);
  LogitSetup("/LOGITCLOSE");
  // In the cases that must not open the log, even an empty file would be a failure.
  EXPECT_EQ(LOGTEST::Exists(defaultlog), GetParam().opens);
}

// Both opening keys, then Control alone, Shift alone, Alt added, and two keys that open nothing
// even with the right modifiers.
INSTANTIATE_TEST_SUITE_P(Keys, HotKeyTest,
                         ::testing::Values(KEYCASE{true, true, false, VK_F5, true},
                                           KEYCASE{true, true, false, VK_F6, true},
                                           KEYCASE{true, false, false, VK_F5, false},
                                           KEYCASE{false, true, false, VK_F5, false},
                                           KEYCASE{true, true, true, VK_F5, false},
                                           KEYCASE{true, true, false, VK_F4, false},
                                           KEYCASE{true, true, false, 'L', false}));

TEST_F(LogitWinTest, F8ClosesTheLog) {
  HOTKEYWINDOW w;
  HOTKEYWINDOW::SetKeys(true, true, false);
  w.Press(VK_F5);
  ASSERT_EQ(Logit("open\n"), 1);
  w.Press(VK_F8);
  EXPECT_EQ(Logit("closed\n"), 0);
  std::string text = ReadText(defaultlog);
  // The file holds "\r\n" where the caller passed "\n", and the text follows a prefix that ends in
  // "] ".
  EXPECT_NE(text.find("] open\r\n"), std::string::npos);
  EXPECT_EQ(text.find("closed"), std::string::npos);
}

// A list view with the focus receives the key itself and tells its parent by WM_NOTIFY, so the hot
// keys must read the key from the notification.
TEST_F(LogitWinTest, ListViewKeyNotificationCountsAsKeyPress) {
  HOTKEYWINDOW::SetKeys(true, true, false);
  NMLVKEYDOWN note = {};
  note.hdr.code = (UINT)LVN_KEYDOWN;
  note.wVKey = VK_F5;
  LogitHotKeys(WM_NOTIFY, 0, (intptr_t)&note);
  EXPECT_EQ(Logit("probe\n"), 1);
  // wVKey still holds VK_F5, so the log would open again if the notification code were not
  // checked.
  note.hdr.code = (UINT)NM_CLICK;
  LogitSetup("/LOGITCLOSE");
  LogitHotKeys(WM_NOTIFY, 0, (intptr_t)&note);
  EXPECT_EQ(Logit("probe\n"), 0);
  // No HOTKEYWINDOW exists here to release the keys in its destructor.
  HOTKEYWINDOW::SetKeys(false, false, false);
}

TEST_F(LogitWinTest, F6WritesThroughAndRaisesTheCrashLevel) {
  HOTKEYWINDOW w;
  HOTKEYWINDOW::SetKeys(true, true, false);
  w.Press(VK_F6);
  EXPECT_EQ(Logit("hard\n"), 1);
  // At least 2 rather than exactly 2, because the level is kept per process and requests can only
  // raise it.
  EXPECT_GE(GetCrashLevel(), 2);
}

TEST(LogitWinDeathTest, F9EndsTheProcessThroughTheCrashPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // If F9 did not end the process, the child would exit with 0 and the expected code would not
  // match.
  EXPECT_EXIT(
      {
        HOTKEYWINDOW w;
        HOTKEYWINDOW::SetKeys(true, true, false);
        w.Press(VK_F9);
        std::exit(0);
      },
      ::testing::ExitedWithCode((int)EXCEPTION_ACCESS_VIOLATION), "");
}

// ---- Console and debugger output

TEST_F(LogitWinTest, ConsoleTargetWritesIntoANewConsole) {
  HOTKEYWINDOW w;
  HOTKEYWINDOW::SetKeys(true, true, false);
  // Leaves the console inherited from the test runner; a process can be attached to only one, and
  // F7 is to open its own.
  FreeConsole();
  w.Press(VK_F7);
  ASSERT_EQ(Logit("into the console\n"), 1);
  // "CONOUT$" names the screen buffer of the attached console, whatever the standard handles point
  // to. Read access is needed to fetch characters back.
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &info));
  std::string screen;
  // Rows are read from the top down to the cursor and joined without line breaks; a row wider than
  // the buffer is cut to 511 characters.
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; y++) {
    char row[512];
    DWORD got = 0;
    SHORT width = info.dwSize.X < 512 ? info.dwSize.X : 511;
    ReadConsoleOutputCharacterA(out, row, width, COORD{0, y}, &got);
    screen.append(row, got);
  }
  CloseHandle(out);
  EXPECT_NE(screen.find("into the console"), std::string::npos);
  EXPECT_NE(screen.find("Logging starts at"), std::string::npos);
  w.Press(VK_F8);  // closes the log and releases the console
  // Opening "CONOUT$" fails in a process without a console, which shows that F8 released it.
  EXPECT_EQ(CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
}

// A vectored handler gets no user pointer, so the text to append to is passed through this global.
std::string* gDebugText = nullptr;
LONG CALLBACK CatchDebugString(EXCEPTION_POINTERS* e) {
  // OutputDebugStringA raises this exception with the length in element 0 and the text's address
  // in element 1. Continuing execution takes the place of an attached debugger, so the call
  // returns normally.
  if (e->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C && gDebugText) {
    gDebugText->append((const char*)e->ExceptionRecord->ExceptionInformation[1]);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(LogitWinDeathTest, DebugSwitchSendsLinesToTheDebugger) {
  // Debugger output stays on for the rest of a process: a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler goes to the front of the list before the line is written and is removed before the
  // result is judged. Exit code 0 needs both the return values and the caught text to be right.
  EXPECT_EXIT(
      {
        std::string text;
        gDebugText = &text;
        void* handler = AddVectoredExceptionHandler(1, CatchDebugString);
        int wrote = LogitSetup("/LOGDBG") && Logit("to the debugger %d\n", 1) == 1;
        RemoveVectoredExceptionHandler(handler);
        std::exit(wrote && text.find("] to the debugger 1\r\n") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LogitWinDeathTest, CrashDumpSwitchInstallsTheHandlerAndOnlyRaisesTheLevel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process is needed for the starting level of 0. SetUnhandledExceptionFilter returns the
  // previous filter, so setting null serves to read it. The level then goes 0, 2 by the plain
  // switch, still 2 after ":1", 4 after ":4", and still 4 after SetCrashLevel(0).
  EXPECT_EXIT(
      {
        int ok = GetCrashLevel() == 0;
        SetCrashLevel(0);  // no level requested yet: nothing installed
        LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(nullptr);
        ok &= before != WriteDumpToFileHandler;
        ok &= LogitSetup("/CRASHDUMP") == 1 && GetCrashLevel() == 2;
        ok &= SetUnhandledExceptionFilter(nullptr) == WriteDumpToFileHandler;
        ok &= LogitSetup("/CRASHDUMP:1") == 1 && GetCrashLevel() == 2;
        ok &= LogitSetup("-crashdump:4") == 1 && GetCrashLevel() == 4;
        SetCrashLevel(0);
        ok &= GetCrashLevel() == 4;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LogitWinDeathTest, HardSwitchRaisesTheCrashLevelEvenWhenItsFileCannotBeOpened) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // LogitSetup still returns 1, as the switch was recognised, while Logit returns 0 because the
  // folder is missing and no file is open. The level must reach 2 all the same.
  EXPECT_EXIT(
      {
        int ok = GetCrashLevel() == 0;
        ok &= LogitSetup("/LOGITHARD:no-such-folder\\hard.log") == 1;
        ok &= Logit("not written\n") == 0;
        ok &= GetCrashLevel() == 2;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
