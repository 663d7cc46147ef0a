// Tests of DIALOG: creation from templates of this test program, the dialog filter, the modal
// loop and its results, Ctrl+Tab, hooks, and the default context help, on real dialogs.
#include <windows.h>

#include <string>

#include "framework/windows/helpfile.h"
#include "tests/framework/windows/testdialogs_ids.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

using TESTDIALOG = RECORDER<DIALOG>;

// DlgProc is called directly with the object's address in lParam, so the return value is checked
// apart from the creation that already took place. Windows sets the default focus itself when
// WM_INITDIALOG is answered with 1 and leaves the focus alone on 0. Template 1001, whose control
// 800 carries the RC=0 marker, must give 0; the other two templates must give 1.
TEST_F(WindowTest, InitDialogAnswerFollowsTheMarkerControl) {
  static const struct { int templ; INT_PTR answer; } cases[] = {
      {IDD_MARKER_RC0, 0}, {IDD_MARKER_OTHER, 1}, {IDD_CONTROLS, 1}};
  for (const auto& c : cases) {
    DIALOG dialog(c.templ, nullptr);
    ASSERT_TRUE(dialog.IsValid()) << c.templ;
    EXPECT_EQ(dialog.DlgProc(WM_INITDIALOG, 0, (LPARAM)&dialog), c.answer) << c.templ;
  }
}

// Records what OnCreate sees: whether construction had finished and the window's GWL_ID.
class CREATEPROBE : public DIALOG {
 public:
  // The member initialisers run after DIALOG's constructor and this body runs last, so constructed
  // turns true only on a complete object. An OnCreate call made during DIALOG's constructor would
  // reach the base version, not the override below, and leave creates at 0.
  explicit CREATEPROBE(int templ) : DIALOG(templ, nullptr) { constructed = true; }
  LRESULT OnCreate() override {
    creates++;
    sawConstructed = constructed;
    gwlId = GetWindowLongA(hWnd, GWL_ID);
    return 0;
  }
  bool constructed = false, sawConstructed = false;
  int creates = 0;
  // Starts at -1, so an OnCreate that never ran can be told from a window whose GWL_ID is 0.
  LONG gwlId = -1;
};

// The count is 0 until Drain dispatches the queue, which shows that OnCreate arrives as a queued
// message and not from the constructor. The id is then compared in three places: GWL_ID as
// OnCreate saw it, the object's own id, and the id that a second wrapper learns from the same
// handle.
TEST_F(WindowTest, DialogOnCreateRunsAfterConstructionWithIdFixed) {
  CREATEPROBE probe(IDD_CONTROLS);
  EXPECT_EQ(probe.creates, 0);
  Drain();
  EXPECT_EQ(probe.creates, 1);
  EXPECT_TRUE(probe.sawConstructed);
  EXPECT_EQ(probe.gwlId, IDD_CONTROLS);
  EXPECT_EQ(probe.id, IDD_CONTROLS);
  EXPECT_EQ(WINDOW(probe.hWnd).id, IDD_CONTROLS);
}

TEST_F(WindowTest, DialogCreationFailuresAndDestruction) {
  // This case has to come before the missing template: the assertion log must still be empty here,
  // and the next construction writes to it.
  DIALOG empty(0, nullptr);
  EXPECT_EQ(empty.hWnd, nullptr);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty()) << "template id 0 creates no window";

  // No template has this id, so creation fails. The object still exists with a null hWnd, and the
  // failure shows as an assertion instead of an exception.
  DIALOG missing(4242, nullptr);
  EXPECT_EQ(missing.hWnd, nullptr);
  EXPECT_TRUE(ASSERTLOG::Reported("this->hWnd"));

  // Declared outside the block because the dialog object, and its hWnd with it, is gone when the
  // handle is tested.
  HWND h;
  {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    h = dialog.hWnd;
    ASSERT_TRUE(IsWindow(h));
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, PopupDialogIsCentredOverItsParentChildDialogIsNot) {
  WINDOW parent;
  ASSERT_TRUE(parent.Create(WS_POPUP | WS_VISIBLE, "parent", 100, 80, 600, 500, nullptr, 0, 0));
  DIALOG popup(IDD_FOCUS, parent.hWnd);
  RECT p = parent.GetRect(), d = popup.GetRect();
  // Integer halves can differ by one. A dialog 201 wide over a parent from 100 to 700 starts at
  // 100 + (600 - 201) / 2 = 299 and ends at 500; its middle is 799 / 2 = 399, the parent's is 400.
  EXPECT_NEAR((d.left + d.right) / 2, (p.left + p.right) / 2, 1);
  EXPECT_NEAR((d.top + d.bottom) / 2, (p.top + p.bottom) / 2, 1);
  // GetRect gives a child window's position relative to its parent, so 0,0 means the corner of the
  // parent's client area. A page that had been centred would show larger values here.
  DIALOG page(IDD_PAGE, parent.hWnd);
  RECT r = page.GetRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
}

// The modal results of the ways a dialog ends.
TEST_F(WindowTest, RunModalReturnsTheEndResult) {
  enum { END5, OK, CANCEL, APPLY, CLOSE, ESCAPE, ENTER };
  // Cancel, WM_CLOSE and Esc all come back as 0, not as IDCANCEL. A push button such as IDC_APPLY
  // ends the run with its own id, and Enter counts as a click on OK.
  static const struct { int how; int result; } cases[] = {
      {END5, 5}, {OK, IDOK}, {CANCEL, 0}, {APPLY, IDC_APPLY}, {CLOSE, 0}, {ESCAPE, 0}, {ENTER, IDOK}};
  WINDOW owner;
  ASSERT_TRUE(owner.Create(WS_POPUP | WS_VISIBLE, "owner", 0, 0, 300, 300, nullptr, 0, 0));
  // One dialog serves all rows, so a result or an end request left over from one run would show up
  // as a wrong result in the next.
  TESTDIALOG dialog(IDD_CONTROLS, owner.hWnd);
  for (const auto& c : cases) {
    // RunModal blocks this thread until the dialog ends, so each action is requested or posted
    // beforehand and takes effect once the modal loop runs.
    switch (c.how) {
      case END5: dialog.End(5); break;
      case OK: PostMessageA(GetDlgItem(dialog.hWnd, IDOK), BM_CLICK, 0, 0); break;
      case CANCEL: PostMessageA(GetDlgItem(dialog.hWnd, IDCANCEL), BM_CLICK, 0, 0); break;
      case APPLY: PostMessageA(GetDlgItem(dialog.hWnd, IDC_APPLY), BM_CLICK, 0, 0); break;
      case CLOSE: PostMessageA(dialog.hWnd, WM_CLOSE, 0, 0); break;
      case ESCAPE:
      case ENTER: {  // keys typed into the edit that has the focus
        HWND edit = GetDlgItem(dialog.hWnd, IDC_EDIT1);
        SetFocus(edit);
        WPARAM key = c.how == ESCAPE ? VK_ESCAPE : VK_RETURN;
        PostMessageA(edit, WM_KEYDOWN, key, 1);
        // Bits 30 and 31 mark the release of a key that was down; the low word is the repeat
        // count.
        PostMessageA(edit, WM_KEYUP, key, 0xC0000001);
        break;
      }
    }
    EXPECT_EQ(dialog.RunModal(), c.result) << c.how;
    EXPECT_TRUE(IsWindow(dialog.hWnd)) << "the window stays";
    EXPECT_FALSE(IsWindowVisible(dialog.hWnd));
    EXPECT_TRUE(IsWindowEnabled(owner.hWnd));
  }
  // The recorder has gathered the calls of all the runs above, so these two lines ask only whether
  // the close and the cancel button (IDCANCEL is 2) ever reached their operations.
  EXPECT_TRUE(dialog.Saw("OnClose"));
  EXPECT_TRUE(dialog.Saw("OnPushButton(2)"));
}

// Unhandled messages of a dialog get the dialog manager's default processing once: Alt+F4
// closes the dialog once, and no second end waits for its next modal run.
TEST_F(WindowTest, AltF4ClosesAModalDialogOnce) {
  TESTDIALOG dialog(IDD_CONTROLS, nullptr);
  // The lParam describes F4 pressed with Alt held: repeat count 1, scan code 0x3E in bits 16 to
  // 23, and bit 29 for the Alt key.
  PostMessageA(dialog.hWnd, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
  EXPECT_EQ(dialog.RunModal(), 0);
  // A second close still in the queue would be dispatched here and raise the count to 2. A
  // leftover end request would make the next run return 0 instead of 5.
  Drain();
  EXPECT_EQ(dialog.Count("OnClose"), 1);
  dialog.End(5);
  EXPECT_EQ(dialog.RunModal(), 5);
}

// Looks at its own state from inside the modal loop, then ends with 9.
class INSIDEDIALOG : public DIALOG {
 public:
  INSIDEDIALOG(int templ, HWND parent) : DIALOG(templ, parent) {}
  // The tests post WM_USER + 1 before RunModal, so this handler runs inside the modal loop, while
  // the owner should be disabled. End is called last, after the state has been noted.
  LRESULT OnUserMessage(UINT message, WPARAM, LPARAM) override {
    if (message != WM_USER + 1) return 0;
    ownerEnabled = IsWindowEnabled(GetWindow(hWnd, GW_OWNER));
    visible = IsWindowVisible(hWnd);
    focusId = GetDlgCtrlID(GetFocus());
    End(9);
    return 1;
  }
  LRESULT OnKey(KEYEVENT& event) override {
    if (event.message == WM_KEYDOWN) keys += std::to_string(event.virtualKey) + (event.ctrl ? "c " : " ");
    return 0;
  }
  // The starting values are the opposite of what a shown modal run should give, so a handler that
  // never ran fails the test.
  BOOL ownerEnabled = TRUE, visible = FALSE;
  int focusId = 0;
  std::string keys;
};

TEST_F(WindowTest, ModalDialogDisablesItsOwnerWhileItRuns) {
  WINDOW owner;
  ASSERT_TRUE(owner.Create(WS_POPUP | WS_VISIBLE, "owner", 0, 0, 300, 300, nullptr, 0, 0));
  INSIDEDIALOG dialog(IDD_CONTROLS, owner.hWnd);
  PostMessageA(dialog.hWnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(dialog.RunModal(), 9);
  EXPECT_FALSE(dialog.ownerEnabled);
  EXPECT_TRUE(dialog.visible);
  EXPECT_TRUE(IsWindowEnabled(owner.hWnd));

  PostMessageA(dialog.hWnd, WM_USER + 1, 0, 0);
  // The argument 1 runs the dialog without showing it. visible still holds TRUE from the first
  // run, so FALSE afterwards also proves that the handler ran again.
  EXPECT_EQ(dialog.RunModal(1), 9);
  EXPECT_FALSE(dialog.visible) << "no-show keeps the dialog hidden";
}

// Ctrl+Tab reaches the dialog's own key handling; Tab alone moves the focus.
TEST_F(WindowTest, CtrlTabGoesToTheDialogTabMovesTheFocus) {
  // Tab is virtual key 9. With Ctrl it must arrive in OnKey as "9c " and leave the focus on the
  // first edit. Without Ctrl the dialog manager uses the key up, so OnKey sees nothing and the
  // focus moves to the second edit.
  static const struct { bool ctrl; int focus; const char* keys; } cases[] = {
      {true, IDC_EDIT1, "9c "}, {false, IDC_EDIT2, ""}};
  for (const auto& c : cases) {
    INSIDEDIALOG dialog(IDD_CONTROLS, nullptr);
    ShowWindow(dialog.hWnd, SW_SHOW);
    HWND edit = GetDlgItem(dialog.hWnd, IDC_EDIT1);
    SetForegroundWindow(dialog.hWnd);
    SetFocus(edit);
    BYTE state[256];
    GetKeyboardState(state);
    // A posted key message does not change the thread's key state, so Ctrl has to be set by hand;
    // 0x80 is the bit for a key that is down.
    state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    PostMessageA(edit, WM_KEYDOWN, VK_TAB, 0x000F0001);
    // Posted behind the Tab key, so the handler reads the focus after the Tab has been processed,
    // and then ends the run.
    PostMessageA(dialog.hWnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(dialog.RunModal(), 9);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
    EXPECT_EQ(dialog.focusId, c.focus) << c.ctrl;
    EXPECT_EQ(dialog.keys, c.keys) << c.ctrl;
  }
}

// Runs a second modal dialog from inside its own modal loop.
class OUTERDIALOG : public DIALOG {
 public:
  OUTERDIALOG() : DIALOG(IDD_CONTROLS, nullptr) {}
  LRESULT OnUserMessage(UINT message, WPARAM, LPARAM) override {
    if (message != WM_USER + 1) return 0;
    DIALOG inner(IDD_FOCUS, hWnd);
    // The end is requested before the inner loop starts, so the inner dialog finishes with 7
    // without any input. Its parent is this dialog, which is in the middle of its own modal run.
    inner.End(7);
    innerResult = inner.RunModal();
    // Read after the inner run has returned, to check that this dialog is enabled again before it
    // ends itself with 3.
    ownerDisabledInside = !IsWindowEnabled(hWnd);
    End(3);
    return 1;
  }
  int innerResult = -1;
  bool ownerDisabledInside = false;
};

TEST_F(WindowTest, NestedModalDialogsEachGetTheirOwnResult) {
  OUTERDIALOG outer;
  PostMessageA(outer.hWnd, WM_USER + 1, 0, 0);
  EXPECT_EQ(outer.RunModal(), 3);
  EXPECT_EQ(outer.innerResult, 7);
  EXPECT_FALSE(outer.ownerDisabledInside) << "the inner dialog gives its owner back";
}

// Asks for its own end, then lets another message loop run before its own has control again:
// a nested modal dialog or a wait's message pump dispatches the request. A later WM_USER + 2
// ends it with 99, so a lost request shows as 99 instead of a hang.
class ENDINSIDEDIALOG : public DIALOG {
 public:
  enum LOOP { NESTED_DIALOG, MESSAGE_PUMP };
  explicit ENDINSIDEDIALOG(LOOP loop) : DIALOG(IDD_CONTROLS, nullptr), loop(loop) {}
  // WM_USER + 1 asks for the end with 3 and then enters another loop, which may take that request
  // off the queue. WM_USER + 2 is posted only after that loop has returned, so it cannot overtake
  // the request. The return value is 1 for these two messages and 0 for others.
  LRESULT OnUserMessage(UINT message, WPARAM, LPARAM) override {
    if (message == WM_USER + 2) End(99);
    if (message != WM_USER + 1) return message == WM_USER + 2;
    End(3);
    if (loop == NESTED_DIALOG) {
      DIALOG inner(IDD_FOCUS, hWnd);
      inner.End(7);
      innerResult = inner.RunModal();
    } else {
      WinProcessMessages(50);
    }
    PostMessageA(hWnd, WM_USER + 2, 0, 0);
    return 1;
  }
  const LOOP loop;
  int innerResult = -1;
};

TEST_F(WindowTest, EndRequestDispatchedByAnotherLoopStillEndsTheDialog) {
  for (auto loop : {ENDINSIDEDIALOG::NESTED_DIALOG, ENDINSIDEDIALOG::MESSAGE_PUMP}) {
    ENDINSIDEDIALOG dialog(loop);
    PostMessageA(dialog.hWnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(dialog.RunModal(), 3) << loop;
    if (loop == ENDINSIDEDIALOG::NESTED_DIALOG) {
      EXPECT_EQ(dialog.innerResult, 7);
    }
    // Dispatches whatever the first run left queued, which can include WM_USER + 2, so that the
    // second run starts with an empty queue.
    Drain();
    // The request was used up: the next run waits for a request of its own.
    dialog.End(4);
    EXPECT_EQ(dialog.RunModal(), 4) << loop;
  }
}

static HBRUSH gHookBrush;
// The hook is a plain function without access to the test, so the brush reaches it through a
// static variable. It answers 1 to WM_DESTROY on purpose: the dialog's own destroy handling must
// run even when a hook claims the message.
static LRESULT CALLBACK ColourHook(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_CTLCOLORSTATIC) return (LRESULT)gHookBrush;
  if (message == WM_DESTROY) return 1;  // consumes the destroy message
  return 0;
}

TEST_F(WindowTest, DialogHookAnswersMessagesButDestroyHandlingStillRunsOnce) {
  gHookBrush = (HBRUSH)GetStockObject(WHITE_BRUSH);
  TESTDIALOG dialog(IDD_CONTROLS, nullptr);
  dialog.hookProc = ColourHook;
  HDC dc = GetDC(dialog.hWnd);
  // For the colour messages a dialog returns the procedure's answer itself as the result, so the
  // hook's brush comes back unchanged from SendMessage.
  EXPECT_EQ(SendMessageA(dialog.hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc,
                         (LPARAM)GetDlgItem(dialog.hWnd, IDC_BEFORE)),
            (LRESULT)gHookBrush);
  ReleaseDC(dialog.hWnd, dc);
  dialog.Destroy();
  EXPECT_EQ(dialog.Count("OnDestroy"), 1);
  EXPECT_EQ(dialog.hookProc, nullptr);

  TESTDIALOG plain(IDD_CONTROLS, nullptr);  // no hook: the destroy handling runs once as well
  plain.Destroy();
  EXPECT_EQ(plain.Count("OnDestroy"), 1);
}

// Mouse clicks and activation must leave no recorded call, while the timer and the sizing message
// must get through. The queue is drained and the record cleared first, so calls from creation do
// not count. WM_SIZING carries a rectangle pointer in lParam, and WMSZ_RIGHT is 2.
TEST_F(WindowTest, DialogFilterPassesOnlyItsMessagesOn) {
  TESTDIALOG dialog(IDD_CONTROLS, nullptr);
  Drain();
  dialog.calls.clear();
  SendMessageA(dialog.hWnd, WM_LBUTTONDOWN, 0, 0);
  SendMessageA(dialog.hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(dialog.calls.empty()) << dialog.Joined();
  SendMessageA(dialog.hWnd, WM_TIMER, 3, 0);
  RECT sizing = {0, 0, 1, 1};
  SendMessageA(dialog.hWnd, WM_SIZING, WMSZ_RIGHT, (LPARAM)&sizing);
  EXPECT_EQ(dialog.Joined(), "OnTimer(3) OnSizing(2) ");
  EXPECT_EQ(SendMessageA(dialog.hWnd, WM_QUERYENDSESSION, 0, 0), 1);
}

TEST_F(WindowTest, HelpRequestsWithoutHelpFileAreNotHandled) {
  EXPECT_FALSE(HELPFILE::Instance()->HasHelpFile());
  EXPECT_EQ(HELPFILE::Instance()->ShowTopic(nullptr, 1), 0);
  TESTDIALOG dialog(IDD_CONTROLS, nullptr);
  ShowWindow(dialog.hWnd, SW_SHOW);
  SetFocus(GetDlgItem(dialog.hWnd, IDHELP));
  Drain();
  dialog.calls.clear();
  PostMessageA(GetDlgItem(dialog.hWnd, IDHELP), BM_CLICK, 0, 0);
  Drain();
  // IDHELP is 9. With no help file OnHelp does not settle the click, so it goes on as an ordinary
  // control notification with code 0.
  EXPECT_EQ(dialog.Joined(), "OnHelp OnControlNotify(0,9,0) ");
  // Instance makes a new object after Release, and this one must have no help file either.
  HELPFILE::Release();
  EXPECT_FALSE(HELPFILE::Instance()->HasHelpFile());
}

TEST_F(WindowTest, FocusFirstControlSkipsWhatCannotTakeTheFocus) {
  // With no radio button checked the focus goes to the edit control; once IDC_RADIO_ON is checked,
  // that button takes it first. The return value must match the control that really has the focus.
  static const struct { bool checkRadio; int focus; } cases[] = {{false, IDC_FIRSTEDIT},
                                                                 {true, IDC_RADIO_ON}};
  for (const auto& c : cases) {
    DIALOG dialog(IDD_FOCUS, nullptr);
    ShowWindow(dialog.hWnd, SW_SHOW);
    if (c.checkRadio) CheckDlgButton(dialog.hWnd, IDC_RADIO_ON, BST_CHECKED);
    EXPECT_EQ(dialog.FocusFirstControl(), c.focus);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
  }
  DIALOG page(IDD_PAGE, nullptr);
  // With its edit disabled the page has nothing left to take the focus, and the answer is 0
  // instead of an id.
  EnableWindow(GetDlgItem(page.hWnd, IDC_EDIT1), FALSE);
  EXPECT_EQ(page.FocusFirstControl(), 0);
}

TEST_F(WindowTest, ScreenshotOfTheControlsDialog) {
  DIALOG dialog(IDD_CONTROLS, nullptr);
  ShowWindow(dialog.hWnd, SW_SHOW);
  // A visible window is copied from the screen, so it has to lie above other windows, and its
  // controls have to be painted, before the picture is taken.
  SetWindowPos(dialog.hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(dialog.hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Drain();
  ASSERT_TRUE(Shot(dialog.hWnd, "controls"));
  FILE* f = fopen((ScratchDir() + "controls.bmp").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char magic[2] = {};
  fread(magic, 1, 2, f);
  fclose(f);
  EXPECT_EQ(std::string(magic, 2), "BM");
}

}  // namespace
