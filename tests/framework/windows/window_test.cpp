// Tests of WINDOW: the message pumps, the dispatcher of framework windows, attach wrappers,
// framework window classes and the geometry operations, on real windows.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "approot/logit.h"
#include "framework/windows/appwindow.h"
#include "tests/framework/windows/testdialogs_ids.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

using TESTWINDOW = RECORDER<WINDOW>;

// A visible top-level framework window with a few child controls.
class FrameworkWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(w.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "test window", 40, 40, 400, 300,
                         nullptr, 0, 0));
    // Lets the posted creation message and the first show and size messages run, then clears the
    // record, so each test sees only the calls it causes itself.
    Drain();
    w.calls.clear();
  }
  // For a child window the menu argument of CreateWindowEx carries the control id. The controls
  // all lie at 0,0 and are destroyed by Windows together with w.
  HWND Child(const char* cls, int id, DWORD style = 0) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, w.hWnd,
                           (HMENU)(INT_PTR)id, nullptr, nullptr);
  }
  TESTWINDOW w;
};

// ---- message pumps --------------------------------------------------------------------------

TEST_F(FrameworkWindow, WinProcessMessagesDispatchesAtMostNAndReportsTheRest) {
  PostMessageA(w.hWnd, WM_USER + 1, 1, 0);
  PostMessageA(w.hWnd, WM_USER + 1, 2, 0);
  // The result is the unused part of the limit: two messages out of five leave 3, and an empty
  // queue leaves all 5. Below, seven messages use the limit up, so the result is 0 and two
  // messages stay queued.
  EXPECT_EQ(WINDOW::WinProcessMessages(5), 3);
  EXPECT_EQ(w.Joined(), "OnUserMessage(0401,1) OnUserMessage(0401,2) ");
  EXPECT_EQ(WINDOW::WinProcessMessages(5), 5);

  for (int i = 0; i < 7; i++) PostMessageA(w.hWnd, WM_USER + 2, i, 0);
  EXPECT_EQ(WINDOW::WinProcessMessages(5), 0);
  EXPECT_EQ(w.Count("OnUserMessage(0402"), 5);
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, w.hWnd, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
}

TEST_F(FrameworkWindow, WinWaitForSingleObjectSignalledOrTimedOut) {
  HANDLE set = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  PostMessageA(w.hWnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(WINDOW::WinWaitForSingleObject(set, 1000), 1);
  // The handle is tested before the queue, so the message posted above is still waiting. The
  // second wait, on a handle that stays unset, is the one that dispatches it.
  EXPECT_EQ(w.Count("OnUserMessage"), 0) << "a signalled handle returns before dispatching";

  HANDLE unset = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD start = GetTickCount();
  EXPECT_EQ(WINDOW::WinWaitForSingleObject(unset, 100), 0);
  // Allows for the coarse steps of the tick count, which can make a wait of 100 ms look a little
  // shorter. The unsigned difference stays right when the counter wraps.
  EXPECT_GE(GetTickCount() - start, 90u);
  EXPECT_EQ(w.Count("OnUserMessage"), 1) << "the pending message was dispatched while waiting";
  CloseHandle(set);
  CloseHandle(unset);
}

// Sets an event when the window has received a number of user messages.
class COUNTINGWINDOW : public WINDOW {
 public:
  HANDLE done = nullptr;
  int wanted = 0, seen = 0;
  LRESULT OnUserMessage(UINT, WPARAM, LPARAM) override {
    // The event is set exactly once, on the message that brings seen up to wanted.
    if (++seen == wanted) SetEvent(done);
    return 1;
  }
};

TEST_F(WindowTest, WinWaitForSingleObjectKeepsDispatchingMoreThanTenPendingMessages) {
  COUNTINGWINDOW counter;
  ASSERT_TRUE(counter.Create(WS_POPUP, "counter", 0, 0, 10, 10, nullptr, 0, 0));
  Drain();
  counter.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The 25th message sets the event, so the wait can succeed only if it goes on dispatching beyond
  // the first ten. If it stopped early, the handle would stay unset until the 2000 ms were over.
  counter.wanted = 25;
  for (int i = 0; i < 25; i++) PostMessageA(counter.hWnd, WM_USER + 3, i, 0);
  EXPECT_EQ(WINDOW::WinWaitForSingleObject(counter.done, 2000), 1);
  EXPECT_EQ(counter.seen, 25);
  CloseHandle(counter.done);
}

TEST_F(WindowTest, WinWaitForSingleObjectRunsHandlersWhileAnotherThreadWorks) {
  COUNTINGWINDOW counter;
  ASSERT_TRUE(counter.Create(WS_POPUP, "counter", 0, 0, 10, 10, nullptr, 0, 0));
  Drain();
  counter.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  counter.wanted = 1;
  HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND target = counter.hWnd;
  // The worker needs the waiting thread: its message must be handled there before done is set, and
  // only then does it signal finished. A wait that did not dispatch messages would hold both
  // threads up until their 5000 ms ran out.
  std::thread worker([&] {
    PostMessageA(target, WM_USER + 4, 0, 0);
    WaitForSingleObject(counter.done, 5000);  // set by the handler on the waiting thread
    SetEvent(finished);
  });
  EXPECT_EQ(WINDOW::WinWaitForSingleObject(finished, 5000), 1);
  // The thread uses both events, so it must have ended before they are closed.
  worker.join();
  EXPECT_EQ(counter.seen, 1);
  CloseHandle(counter.done);
  CloseHandle(finished);
}

// ---- creation and binding -------------------------------------------------------------------

TEST_F(WindowTest, CreateRunsOnCreateAfterCreationAndNumbersGeneratedClasses) {
  TESTWINDOW a, b;
  ASSERT_TRUE(a.Create(WS_POPUP, "a", 0, 0, 10, 10, nullptr, 0, 0));
  EXPECT_FALSE(a.Saw("OnCreate")) << "OnCreate comes from a posted message";
  ASSERT_TRUE(b.Create(WS_POPUP, "b", 0, 0, 10, 10, nullptr, 0, 0));
  Drain();
  EXPECT_EQ(a.Count("OnCreate"), 1);
  EXPECT_EQ(b.Count("OnCreate"), 1);
  std::string ca = a.GetClassName().CharPtr(), cb = b.GetClassName().CharPtr();
  ASSERT_EQ(ca.rfind("AppWindow", 0), 0u) << ca;
  ASSERT_EQ(cb.rfind("AppWindow", 0), 0u) << cb;
  // Skips the nine letters of "AppWindow" to compare the numbers: the second window's class must
  // have the number right after the first one's.
  EXPECT_EQ(atoi(cb.c_str() + 9), atoi(ca.c_str() + 9) + 1);
  EXPECT_STREQ(a.GetText().CharPtr(), "a");
}

TEST_F(WindowTest, CreateWithARegisteredClassNameStillCreates) {
  TESTWINDOW a, b;
  ASSERT_TRUE(a.Create(WS_POPUP, "a", 0, 0, 10, 10, nullptr, 0, 0, "NuVexTestClass"));
  // The first Create has registered the name already, so registering it again gives 0. Create must
  // cope with that and use the existing class, as the next window shows.
  EXPECT_EQ(RegisterWindowClass("NuVexTestClass", DefWindowProcA, 0, 1, nullptr, nullptr), 0);
  ASSERT_TRUE(b.Create(WS_POPUP, "b", 0, 0, 10, 10, nullptr, 0, 0, "NuVexTestClass"));
  EXPECT_STREQ(b.GetClassName().CharPtr(), "NuVexTestClass");
  EXPECT_TRUE(b.IsValid());
}

TEST_F(WindowTest, TopLevelWindowsGetTheirMenuChildWindowsTheirId) {
  TESTWINDOW top, child;
  ASSERT_TRUE(top.Create(WS_OVERLAPPEDWINDOW, "menu", 0, 0, 200, 100, nullptr, 0, IDM_MAIN));
  HMENU menu = GetMenu(top.hWnd);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), (UINT)IDM_ITEM);
  // Both an id and a menu are passed. A child window takes the id and ignores the menu; Windows
  // keeps the two in the same place, which is why GetMenu gives back 77 below.
  ASSERT_TRUE(child.Create(WS_CHILD, "child", 0, 0, 10, 10, top.hWnd, 77, IDM_MAIN));
  EXPECT_EQ(GetDlgCtrlID(child.hWnd), 77);
  EXPECT_EQ(GetMenu(child.hWnd), (HMENU)77);
  Drain();
  top.calls.clear();
  SendMessageA(top.hWnd, WM_COMMAND, MAKEWPARAM(IDM_ITEM, 0), 0);  // the menu item chosen
  EXPECT_EQ(top.Joined(), "OnMenuCommand(4001) ");
}

TEST_F(WindowTest, DefaultPaintFillsWithTheButtonShadowColour) {
  TESTWINDOW w;
  ASSERT_TRUE(w.Create(WS_POPUP | WS_VISIBLE, "paint", 200, 200, 80, 60, nullptr, 0, 0));
  SetWindowPos(w.hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(w.hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Drain();
  HDC screen = GetDC(nullptr);
  // The middle of the window: 200 + 80 / 2 across and 200 + 60 / 2 down. The window is made
  // topmost and painted at once, so the screen shows its own pixels there.
  COLORREF pixel = GetPixel(screen, 240, 230);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(pixel, GetSysColor(COLOR_BTNSHADOW));
  // If the two system colours were equal, the check above would also pass for a window filled with
  // the button face colour.
  EXPECT_NE(pixel, GetSysColor(COLOR_BTNFACE)) << "the colours must differ for this test";
  Shot(w.hWnd, "paint");
}

// The log lines of the pumps, the geometry and the object's end.
TEST_F(WindowTest, OperationsWriteTheirLogLines) {
  std::string log = ScratchDir() + "windows.log";
  DeleteFileA(log.c_str());
  // Logging starts before the window exists and stops after the block below has closed, because
  // the object's destructor writes one of the expected lines.
  ASSERT_TRUE(LogitSetup(("/LOGIT:" + log).c_str()));
  {
    TESTWINDOW w;
    ASSERT_TRUE(w.Create(WS_POPUP, "logged", 0, 0, 10, 10, nullptr, 33, 0));
    Drain();
    PostMessageA(w.hWnd, WM_USER + 1, 0, 0);
    WINDOW::WinProcessMessages(4);
    PostMessageA(w.hWnd, WM_USER + 2, 0, 0);
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WINDOW::WinWaitForSingleObject(never, 50);
    CloseHandle(never);
    WINDOW::GetDesktopRect();
    KEYBOARD::Release();  // made again by the next key message
    SendMessageA(w.hWnd, WM_KEYDOWN, 'A', 0x001E0001);
  }
  // Closes the log, so that the whole text is in the file when it is read back.
  LogitSetup("/LOGITCLOSE");
  std::string text;
  if (FILE* f = fopen(log.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  char desk[128];
  snprintf(desk, sizeof(desk), "WINDOW::GetDesktopRect return (%ld %ld %ld %ld)", (long)work.left,
           (long)work.top, (long)work.right, (long)work.bottom);
  char monitors[64];
  snprintf(monitors, sizeof(monitors), "WINDOW::GetDesktopRect detected %d monitors",
           GetSystemMetrics(SM_CMONITORS));
  // The cast on monitors gives the whole list one element type, const char*; without it the list
  // would mix char* with const char* and not compile.
  for (const char* line : {"WINDOW::WinProcessMessages dispatch msg= 0401",
                           "WINDOW::WinProcessMessages done after n=1 messages",
                           "WINDOW::WinWaitForSingleObject dispatch msg= 0402",
                           "WINDOW::WinWaitForSingleObject finished",
                           (const char*)monitors,
                           "KEYBOARD::~KEYBOARD done",
                           "KEYBOARD::KEYBOARD done",
                           "WM_KEY msg= 0100, mp1= 00000041, mp2= 001e0001, scan= 1e, ext= 0",
                           "WINDOW::~WINDOW auto-destroying logged 33"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // With several monitors GetDesktopRect returns the virtual screen, so the line built from the
  // work area is expected only with a single one.
  if (GetSystemMetrics(SM_CMONITORS) <= 1) {
    EXPECT_NE(text.find(desk), std::string::npos) << desk;
  }
}

TEST_F(WindowTest, ObjectDestroysItsWindowAttachWrapperDoesNot) {
  HWND h;
  {
    TESTWINDOW owner;
    ASSERT_TRUE(owner.Create(WS_POPUP, "owned", 0, 0, 10, 10, nullptr, 0, 0));
    h = owner.hWnd;
    { WINDOW attached(h); EXPECT_EQ(attached.autoDestroy, 0); }
    EXPECT_TRUE(IsWindow(h));
    // Copying an owning object gives a wrapper that does not own the window. Both wrappers go away
    // without destroying it, and only the end of owner does.
    WINDOW copy(owner);
    EXPECT_EQ(copy.hWnd, h);
    EXPECT_EQ(copy.autoDestroy, 0);
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, AWindowThatOutlivesItsObjectNoLongerReachesIt) {
  HWND h;
  {
    TESTWINDOW w;
    ASSERT_TRUE(w.Create(WS_POPUP, "outlives", 0, 0, 10, 10, nullptr, 0, 0));
    // Leaves the window alive when the object ends. The object then has to take its pointer out of
    // GWLP_USERDATA, or the next message would be dispatched to a destroyed object.
    w.autoDestroy = 0;
    h = w.hWnd;
  }
  ASSERT_TRUE(IsWindow(h));
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
  EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 0) << "default processing, no object";
  // With autoDestroy off no object destroys this window any more, so the test does it itself.
  DestroyWindow(h);
}

TEST_F(WindowTest, AttachLearnsIdThroughQueryIdWhenGwlIdIsZero) {
  TESTWINDOW parent, child;
  ASSERT_TRUE(parent.Create(WS_POPUP, "parent", 0, 0, 100, 100, nullptr, 0, 0));
  ASSERT_TRUE(child.Create(WS_CHILD, "child", 0, 0, 10, 10, parent.hWnd, 55, 0));
  EXPECT_EQ(WINDOW(child.hWnd).id, 55) << "child windows carry their id in GWL_ID";
  // With GWL_ID set to 0 a new wrapper cannot read the id from the window and has to ask for it by
  // message, which the framework window still answers with 55.
  SetWindowLongA(child.hWnd, GWL_ID, 0);
  EXPECT_EQ(WINDOW(child.hWnd).id, 55) << "asked with WMX_QUERYID";
  // A plain Static control has no framework object to answer, so its id stays 0. A wrapper without
  // a window gets -1 instead.
  HWND plain = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, parent.hWnd, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(WINDOW(plain).id, 0) << "nobody answers";
  EXPECT_EQ(WINDOW(nullptr).id, -1);
}

static UINT gHookMessage;
static LRESULT CALLBACK TestHook(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_USER + 7) gHookMessage = message;
  // Uses a different bit from userResult, so the test can see that both answers are in the result:
  // 0x100 and 1 give 0x101. A result of 0x100 or 1 alone would mean that one of them was lost.
  return message == WM_USER + 7 ? 0x100 : 0;
}

TEST_F(FrameworkWindow, HookRunsFirstAndResultsCombineUntilDestroy) {
  w.hookProc = TestHook;
  w.userResult = 1;
  gHookMessage = 0;
  EXPECT_EQ(SendMessageA(w.hWnd, WM_USER + 7, 0, 0), 0x101);
  EXPECT_EQ(gHookMessage, (UINT)(WM_USER + 7));
  EXPECT_TRUE(w.Saw("OnUserMessage(0407,0)")) << "the object's handling always runs";
  // Destroying the window also clears the hook and the handle, so the object is left without
  // either.
  w.Destroy();
  EXPECT_TRUE(w.Saw("OnDestroy"));
  EXPECT_EQ(w.hookProc, nullptr);
  EXPECT_EQ(w.hWnd, nullptr);
}

// ---- dispatcher -----------------------------------------------------------------------------

struct DISPATCHCASE {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  // The expected record in full, with a space after each call; an empty string means that no
  // operation may be called.
  const char* calls;
};

TEST_F(FrameworkWindow, DispatchesMessagesToNamedOperations) {
  // Each row gives a message and the exact calls it must cause. Restoring calls OnRestore and then
  // OnSize, while minimizing gives no OnSize. Mouse positions keep their sign, as in -5,7. For
  // user messages the rows test the edges: WM_USER + 1 and + 0x100 arrive, WM_USER itself and +
  // 0x102 do not.
  static const DISPATCHCASE cases[] = {
      {WM_SIZE, SIZE_MINIMIZED, 0, "OnMinimize "},
      {WM_SIZE, SIZE_RESTORED, 0, "OnRestore OnSize "},
      {WM_SIZE, SIZE_MAXIMIZED, 0, "OnSize "},
      {WM_ACTIVATE, WA_CLICKACTIVE, 0, "OnActivate "},
      {WM_ACTIVATE, WA_INACTIVE, 0, "OnDeactivate "},
      {WM_SHOWWINDOW, 1, 0, "OnShow "},
      {WM_SHOWWINDOW, 0, 0, "OnHide "},
      {WM_TIMER, 42, 0, "OnTimer(42) "},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7), "OnMouse(0201,-5,7,1) "},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(3, -2), "OnMouse(0206,3,-2,2) "},
      {WM_MOUSEMOVE, 0, MAKELPARAM(10, 20), "OnMouse(0200,10,20,0) "},
      {WM_SIZING, WMSZ_LEFT, 0, "OnSizing(1) "},
      {WM_SIZING, WMSZ_TOP, 0, "OnSizing(4) "},
      {WM_SIZING, WMSZ_TOPRIGHT, 0, "OnSizing(6) "},
      {WM_SIZING, WMSZ_BOTTOM, 0, "OnSizing(8) "},
      {WM_SIZING, WMSZ_BOTTOMRIGHT, 0, "OnSizing(10) "},
      {WM_COMMAND, MAKEWPARAM(77, 0), 0, "OnMenuCommand(77) "},
      {WM_COMMAND, MAKEWPARAM(78, 1), 0, "OnMenuCommand(78) "},
      {WM_USER + 1, 5, 0, "OnUserMessage(0401,5) "},
      {WM_USER + 0x100, 6, 0, "OnUserMessage(0500,6) "},
      {WM_USER, 0, 0, ""},
      {WM_USER + 0x102, 0, 0, ""},
      {WMX_CREATED, 0, 0, "OnCreate "},
  };
  for (const DISPATCHCASE& c : cases) {
    w.calls.clear();
    // WM_SIZING passes a pointer to the window's rectangle, so its rows get a real one in place of
    // the table's lParam.
    RECT sizing = {0, 0, 100, 100};
    SendMessageA(w.hWnd, c.message, c.wparam, c.message == WM_SIZING ? (LPARAM)&sizing : c.lparam);
    EXPECT_EQ(w.Joined(), c.calls) << "message " << std::hex << c.message << " wparam " << c.wparam;
  }
}

TEST_F(FrameworkWindow, FixedResultsAndEndSession) {
  EXPECT_EQ(SendMessageA(w.hWnd, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(SendMessageA(w.hWnd, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_EQ(SendMessageA(w.hWnd, WM_ENDSESSION, 1, 0), 1);
  MSG msg;
  // PM_REMOVE takes the message off the queue again, so the window is not closed by it later.
  EXPECT_TRUE(PeekMessageA(&msg, w.hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "OnEndSession posts WM_CLOSE";
}

TEST_F(FrameworkWindow, MouseWheelGivesWholeNotches) {
  POINT origin = {0, 0};
  ClientToScreen(w.hWnd, &origin);
  // The wheel message carries screen coordinates, unlike the other mouse messages. The point is
  // built from the client origin, so OnMouse must report 3,4.
  LPARAM at = MAKELPARAM(origin.x + 3, origin.y + 4);
  // One notch is 120 and the count is cut towards zero: 360 gives 3, while 60 and -60 both give 0
  // and are still reported.
  static const struct { short delta; const char* calls; } cases[] = {
      {120, "OnMouse(020a,3,4,1) "}, {-120, "OnMouse(020a,3,4,-1) "},
      {60, "OnMouse(020a,3,4,0) "},  {-60, "OnMouse(020a,3,4,0) "},
      {360, "OnMouse(020a,3,4,3) "},
  };
  for (const auto& c : cases) {
    w.calls.clear();
    SendMessageA(w.hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)c.delta), at);
    EXPECT_EQ(w.Joined(), c.calls) << c.delta;
  }
}

TEST_F(FrameworkWindow, ScrollCodesMapToPositionsOfTheBarsRange) {
  HWND bar = Child("ScrollBar", 701, SBS_HORZ);
  // The range 10 to 250 differs from the 0 to 100 used without a bar, so the results show which
  // range was read.
  SetScrollRange(bar, SB_CTL, 10, 250, FALSE);
  // Jumps to either end arrive as code 4, SB_THUMBPOSITION, with the end of the range as position:
  // 250 for the bottom and 10 for the top. Tracking keeps its own code and position, and the end
  // of scrolling is not reported. A message without a bar has id -1.
  static const struct { UINT message; int code; int pos; bool fromBar; const char* calls; } cases[] = {
      {WM_HSCROLL, SB_BOTTOM, 0, true, "OnScroll(4,701,250) "},
      {WM_HSCROLL, SB_TOP, 0, true, "OnScroll(4,701,10) "},
      {WM_VSCROLL, SB_BOTTOM, 0, true, "OnScroll(4,701,250) "},
      {WM_HSCROLL, SB_ENDSCROLL, 0, true, ""},
      {WM_HSCROLL, SB_THUMBTRACK, 77, true, "OnScroll(5,701,77) "},
      {WM_HSCROLL, SB_LINERIGHT, 0, true, "OnScroll(1,701,0) "},
      {WM_VSCROLL, SB_BOTTOM, 0, false, "OnScroll(4,-1,100) "},  // no bar: range 0 to 100
  };
  for (const auto& c : cases) {
    w.calls.clear();
    SendMessageA(w.hWnd, c.message, MAKEWPARAM(c.code, c.pos), c.fromBar ? (LPARAM)bar : 0);
    EXPECT_EQ(w.Joined(), c.calls) << c.code;
  }
}

TEST_F(FrameworkWindow, CommandsFromControls) {
  HWND push = Child("Button", 110, BS_PUSHBUTTON);
  HWND check = Child("Button", 301, BS_AUTOCHECKBOX);
  HWND help = Child("Button", IDHELP, BS_PUSHBUTTON);
  HWND help2 = Child("Button", 65532, BS_DEFPUSHBUTTON);
  HWND edit = Child("Edit", 201);
  // A click on a push button goes to OnPushButton first and on to OnControlNotify only if that
  // returned 0. Check boxes skip the first step, and both help ids call OnHelp instead. From the
  // edit, focus gain and EN_UPDATE are dropped, while the other codes listed are passed on.
  static const struct { int id; int code; int pushResult; const char* calls; } cases[] = {
      {110, BN_CLICKED, 0, "OnPushButton(110) OnControlNotify(0,110,0) "},
      {110, BN_CLICKED, 1, "OnPushButton(110) "},
      {301, BN_CLICKED, 0, "OnControlNotify(0,301,0) "},
      {IDHELP, BN_CLICKED, 0, "OnHelp OnControlNotify(0,9,0) "},
      {65532, BN_CLICKED, 0, "OnHelp OnControlNotify(0,65532,0) "},
      {201, EN_CHANGE, 0, "OnControlNotify(768,201,0) "},
      {201, EN_KILLFOCUS, 0, "OnControlNotify(512,201,0) "},
      {201, 2, 0, "OnControlNotify(2,201,0) "},
      {201, EN_SETFOCUS, 0, ""},
      {201, EN_UPDATE, 0, ""},
  };
  // The handles are known only at run time, so the static table holds ids and this maps each one
  // to its window.
  auto window = [&](int id) {
    return id == 110 ? push : id == 301 ? check : id == IDHELP ? help : id == 65532 ? help2 : edit;
  };
  for (const auto& c : cases) {
    w.calls.clear();
    w.pushResult = c.pushResult;
    SendMessageA(w.hWnd, WM_COMMAND, MAKEWPARAM(c.id, c.code), (LPARAM)window(c.id));
    EXPECT_EQ(w.Joined(), c.calls) << c.id << " code " << c.code;
  }
  // A real click on the push button.
  w.calls.clear();
  w.pushResult = 1;
  PostMessageA(push, BM_CLICK, 0, 0);
  Drain();
  EXPECT_EQ(w.Joined(), "OnPushButton(110) ");
}

TEST_F(FrameworkWindow, NotificationsByClassOfTheSender) {
  HWND list = Child(WC_LISTVIEWA, 801);
  HWND tab = Child(WC_TABCONTROLA, 802);
  HWND tree = Child(WC_TREEVIEWA, 803);
  HWND other = Child("Static", 804);
  // Which codes get through depends on the sender's window class: a double click is reported for
  // the list view but not for the tree or the Static control. A column click passes the column as
  // its last value. Its item must be -1; with 0 the call is still made, but an assertion is
  // reported.
  struct { HWND from; int code; int item; int sub; LRESULT result; const char* calls; bool asserts; } cases[] = {
      {list, (int)NM_DBLCLK, 0, 0, 0, "OnControlNotify(-3,801,0) ", false},
      {list, (int)NM_RETURN, 0, 0, 0, "OnControlNotify(-4,801,0) ", false},
      {list, (int)NM_RCLICK, 0, 0, 0, "OnControlNotify(-5,801,0) ", false},
      {list, (int)LVN_ITEMCHANGED, 0, 0, 0, "OnControlNotify(-101,801,0) ", false},
      {list, (int)LVN_COLUMNCLICK, -1, 2, 0, "OnControlNotify(-108,801,2) ", false},
      {list, (int)LVN_COLUMNCLICK, 0, 1, 0, "OnControlNotify(-108,801,1) ", true},
      {list, (int)UDN_DELTAPOS, 0, 0, 0, "", false},
      {tab, (int)TCN_SELCHANGE, 0, 0, 0, "OnControlNotify(-551,802,0) ", false},
      {tab, (int)TCN_SELCHANGING, 0, 0, 1, "", false},
      {tree, (int)TVN_SELCHANGEDA, 0, 0, 0, "OnControlNotify(-402,803,0) ", false},
      {tree, (int)NM_DBLCLK, 0, 0, 0, "", false},
      {other, (int)NM_DBLCLK, 0, 0, 0, "", false},
  };
  for (const auto& c : cases) {
    w.calls.clear();
    // Clearing the log for each row keeps the one expected assertion from counting for the rows
    // after it.
    ASSERTLOG::Clear();
    // The structure begins with the common notification header, so one variable serves the rows of
    // all the sender classes; the item fields matter for column clicks.
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = c.from;
    nm.hdr.idFrom = GetDlgCtrlID(c.from);
    nm.hdr.code = c.code;
    nm.iItem = c.item;
    nm.iSubItem = c.sub;
    EXPECT_EQ(SendMessageA(w.hWnd, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm), c.result) << c.code;
    EXPECT_EQ(w.Joined(), c.calls) << c.code;
    EXPECT_EQ(ASSERTLOG::Reported("pnm->iItem==-1"), c.asserts) << c.code;
  }
  w.calls.clear();
  NMUPDOWN updown = {};
  updown.hdr = {other, 804, (UINT)UDN_DELTAPOS};
  // The up-down notification passes on the position it would reach, 5 + -2 = 3. The tooltip
  // request passes the structure's address itself, so the expected text is built at run time.
  updown.iPos = 5;
  updown.iDelta = -2;
  SendMessageA(w.hWnd, WM_NOTIFY, 804, (LPARAM)&updown);
  NMHDR tip = {other, 804, (UINT)TTN_NEEDTEXTA};
  SendMessageA(w.hWnd, WM_NOTIFY, 804, (LPARAM)&tip);
  char expected[64];
  snprintf(expected, sizeof(expected), "OnControlNotify(-722,804,3) OnControlNotify(-520,804,%ld) ",
           (long)(LPARAM)&tip);
  EXPECT_EQ(w.Joined(), expected);
}

// Builds the block the shell hands over with WM_DROPFILES.
static HDROP DropBlock(const char* names, size_t size) {
  // GHND gives a movable block filled with zeros, so the drop point and the remaining fields need
  // no setting.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + size);
  DROPFILES* drop = (DROPFILES*)GlobalLock(block);
  // The offset from the start of the block to the names, which follow the header directly.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  memcpy((char*)drop + sizeof(DROPFILES), names, size);
  GlobalUnlock(block);
  return (HDROP)block;
}

TEST_F(FrameworkWindow, DroppedFilesArriveAsOneList) {
  // The written \0 ends the second name and the literal's own terminator follows it. These two
  // zeros end the list, and sizeof counts both.
  static const char names[] = "C:\\a.txt\0C:\\dir\\b b.txt\0";
  SendMessageA(w.hWnd, WM_DROPFILES, (WPARAM)DropBlock(names, sizeof(names)), 0);
  EXPECT_EQ(w.Joined(), "OnDropFiles(2,C:\\a.txt;C:\\dir\\b b.txt;) ");
}

// ---- window operations and geometry ---------------------------------------------------------

TEST_F(FrameworkWindow, TextStyleAndFamily) {
  EXPECT_TRUE(w.SetText("Fenster \xe4"));
  STRING text = w.GetText();
  EXPECT_STREQ(text.CharPtr(), "Fenster \xe4");
  EXPECT_EQ(text.CodePage, 1252);

  w.AddStyle(WS_THICKFRAME | WS_BORDER);
  EXPECT_TRUE(GetWindowLongA(w.hWnd, GWL_STYLE) & WS_BORDER);
  w.RemoveStyle(WS_BORDER);
  EXPECT_FALSE(GetWindowLongA(w.hWnd, GWL_STYLE) & WS_BORDER);

  TESTWINDOW child, grandchild, popup;
  ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, "c", 15, 25, 100, 50, w.hWnd, 11, 0));
  ASSERT_TRUE(grandchild.Create(WS_CHILD | WS_VISIBLE, "g", 1, 2, 10, 10, child.hWnd, 12, 0));
  ASSERT_TRUE(popup.Create(WS_POPUP, "p", 0, 0, 10, 10, w.hWnd, 0, 0));
  // A child's Owner is its top-level window, however deep the child lies, while Parent goes up one
  // level only. A popup's Owner is the window it was created with.
  EXPECT_EQ(grandchild.Parent().hWnd, child.hWnd);
  EXPECT_EQ(grandchild.TopLevel().hWnd, w.hWnd);
  EXPECT_EQ(grandchild.Owner().hWnd, w.hWnd);
  EXPECT_EQ(popup.Owner().hWnd, w.hWnd);
  EXPECT_TRUE(child.IsChildWindow());
  EXPECT_FALSE(w.IsChildWindow());
  EXPECT_EQ(w.TopLevel().hWnd, w.hWnd);

  RECT r = child.GetRect();
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.right, 115);
  EXPECT_EQ(r.bottom, 75);
  child.Move(30, 35);
  r = child.GetRect();
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right - r.left, 100) << "width -1 keeps the width";
  EXPECT_EQ(r.bottom - r.top, 50);
  // SetRect takes edges, not sizes: from 5 to 25 is 20 wide and from 6 to 36 is 30 high.
  child.SetRect({5, 6, 25, 36});
  r = child.GetRect();
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(r.bottom - r.top, 30);
  RECT client = child.GetClientRect();
  EXPECT_EQ(client.right, 20);

  // An object without a window: GetClientRect reports an assertion and gives zeros, while GetRect
  // falls back to the work area.
  WINDOW none;
  RECT zero = none.GetClientRect();
  EXPECT_TRUE(ASSERTLOG::Reported("this->hWnd!=HWND_DESKTOP"));
  EXPECT_EQ(zero.right, 0);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT noneRect = none.GetRect();
  EXPECT_TRUE(EqualRect(&noneRect, &work)) << "no window: the work area";
}

TEST_F(FrameworkWindow, ShowRestoresAMinimizedWindow) {
  ShowWindow(w.hWnd, SW_MINIMIZE);
  ASSERT_TRUE(w.IsMinimized());
  w.Show(1);
  EXPECT_FALSE(w.IsMinimized());
  EXPECT_TRUE(IsWindowVisible(w.hWnd));
  w.Show(0);
  EXPECT_FALSE(IsWindowVisible(w.hWnd));
  ShowWindow(w.hWnd, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(w.IsMaximized());
  // Show(1) above and SW_SHOWNORMAL are the same value. It restores a minimized window but must
  // not shrink a maximized one.
  w.Show(SW_SHOWNORMAL);
  EXPECT_TRUE(w.IsMaximized()) << "a maximized window stays maximized";
  w.Enable(0);
  EXPECT_FALSE(w.IsEnabled());
  w.Enable(1);
  EXPECT_TRUE(w.IsEnabled());
}

// One monitor: its work area. Several: the virtual screen around all of them. The run on a
// display with a small primary and a larger second monitor (two_monitors.sh, which sets
// NUVEX_TEST_MONITORS) shows the difference.
TEST_F(WindowTest, GetDesktopRectFollowsTheMonitors) {
  // When the variable is set, a display with another number of monitors fails the test at once,
  // instead of letting it pass on the simple case.
  if (const char* monitors = getenv("NUVEX_TEST_MONITORS")) {
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), atoi(monitors)) << "the display's monitors";
  }
  RECT desk = WINDOW::GetDesktopRect();
  RECT work, expected;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (GetSystemMetrics(SM_CMONITORS) > 1) {
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The virtual screen is given as origin and size, and its origin can be negative when a
    // monitor lies left of or above the primary one, so right and bottom are computed from it.
    expected = {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  } else {
    expected = work;
  }
  EXPECT_TRUE(EqualRect(&desk, &expected));
  EXPECT_GT(desk.right - desk.left, 0);
  if (getenv("NUVEX_TEST_MONITORS")) {
    EXPECT_GT((desk.right - desk.left) * (desk.bottom - desk.top),
              (work.right - work.left) * (work.bottom - work.top))
        << "the desktop reaches beyond the primary monitor's work area";
  }
}

TEST_F(WindowTest, CenterOverStaysInsideTheDesktop) {
  RECT desk = WINDOW::GetDesktopRect();
  int dw = desk.right - desk.left, dh = desk.bottom - desk.top;
  RECT work;  // of the primary monitor; the desktop may span several
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The window is 300 by 200 and the reference 400 by 300. In the second row centring alone would
  // give x = dw - 100 + 50 = dw - 50, which is pulled back to dw - 300. In the third it gives -350
  // + 50 = -300, which becomes 0.
  struct { int x, y; bool visible; int ex, ey; } cases[] = {
      {100, 100, true, 150, 150},                    // centred: (400 - 300) / 2 over 100
      {dw - 100, dh - 100, true, dw - 300, dh - 200},  // partly off right and bottom
      {-350, -250, true, 0, 0},                      // partly off left and top
      {100, 100, false, (int)((work.right - work.left - 300) / 2 + work.left),
       (int)((work.bottom - work.top - 200) / 2 + work.top)},  // invisible: the work area
  };
  for (const auto& c : cases) {
    TESTWINDOW reference, centred;
    ASSERT_TRUE(reference.Create(WS_POPUP | (c.visible ? WS_VISIBLE : 0), "ref", c.x, c.y, 400,
                                 300, nullptr, 0, 0));
    ASSERT_TRUE(centred.Create(WS_POPUP, "c", 0, 0, 300, 200, nullptr, 0, 0));
    centred.CenterOver(reference.hWnd);
    RECT r = centred.GetRect();
    EXPECT_EQ(r.left, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.ey) << c.x << "," << c.y;
    EXPECT_EQ(r.right - r.left, 300);
  }
  TESTWINDOW parent, child;
  ASSERT_TRUE(parent.Create(WS_POPUP | WS_VISIBLE, "p", 0, 0, 100, 100, nullptr, 0, 0));
  ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, "c", 0, 0, 10, 10, parent.hWnd, 3, 0));
  // Centring over a child window is refused: the result is 0 and an assertion is reported.
  EXPECT_EQ(parent.CenterOver(child.hWnd), 0);
  EXPECT_TRUE(ASSERTLOG::Reported("!is_child"));
}

TEST_F(FrameworkWindow, ZOrderAndFirstFocus) {
  HWND a = Child("Button", 1, BS_PUSHBUTTON);
  HWND b = Child("Button", 2, BS_PUSHBUTTON);
  HWND c = Child("Button", 3, BS_PUSHBUTTON);
  // The order starts as a, b, c. +1 with a reference window puts c directly behind a, giving a, c,
  // b. Without a reference, +1 moves b to the top and -1 moves it to the bottom.
  CONTROL(c, -1).SetZOrder(+1, a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  CONTROL(b, -1).SetZOrder(+1);
  EXPECT_EQ(GetWindow(w.hWnd, GW_CHILD), b);
  CONTROL(b, -1).SetZOrder(-1);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
  // A reference window goes together with +1 only; with -1 the call gives 0 and reports an
  // assertion.
  EXPECT_EQ(CONTROL(a, -1).SetZOrder(-1, c), 0);
  EXPECT_TRUE(ASSERTLOG::Reported("topbottom==+1"));
}

}  // namespace
