// frame_test: the wizard frame SETUPDIALOGBOX under Xvfb, with the English language library's
// frame template and the test page of frame_test.rc in every step.
//
// Each step's handler takes the next action of a script. Actions that need the page loop are
// carried out from a zero-delay thread timer, which the loop dispatches once the page has loaded
// its controls and taken the focus: the action types into the page's edit, then presses a
// frame button by id (BM_CLICK), sends Enter to the edit or closes the frame, all by posted
// messages that the page loop handles as user input. A second timer answers the cancel question
// (a message box of this thread) with the answer the test expects, and notes every question.
// The hook calls are recorded by the hook library FRAMEHOOK.dll in "FRAMEHOOK.log".
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/windows/dataitem.h"
#include "setup/setupdialogbox.h"
#include "tests/support/testwin.h"
#include "tests/support/assertlog.h"
#include "tests/setup/frametest_ids.h"

namespace {

const char* const kTitle = "Frame Test Setup";
const char* const kQuestion = "Do you really want to cancel the installation?";

enum KIND {
  CLICK_NEXT,
  CLICK_BACK,
  CLICK_CANCEL,
  PRESS_ENTER,  // Enter in the page's edit
  SEND_IDOK,    // the OK command, as the dialog manager sends Enter without a default
  CLOSE_FRAME,  // WM_CLOSE to the frame, as its close box does
  RETURN_SKIP,  // the handler returns -1 without running the page
  RETURN_BACK,  // the handler returns Back without running the page
  RETURN_NEXT,  // the handler returns Next without running the page
};

typedef std::function<void(SETUPDIALOGBOX& frame, DATADIALOG& page)> PROBE;

struct ACTION {
  KIND kind;
  const char* typed = nullptr;  // typed into the edit before the action
  PROBE probe;                  // looks at the windows before the action
  bool nextOff = false;         // Next is disabled for the action, which then presses Back
};

// What a handler found when it was called.
struct VISIT {
  int step = 0;
  std::string heading;  // control 666
  std::string loaded;   // the edit's text once the page loop loaded it
  bool backVisible = false;
  bool nextVisible = false;
  int defaultId = 0;  // the frame's default button
  int focusId = 0;    // the frame control with the focus
  std::string cancelText;
};

struct QUESTION {
  std::string title;
  std::string text;
  bool expected;
};

// One line of FRAMEHOOK.log.
struct HOOKCALL {
  int type;
  int step;
  unsigned long frame;
  int page;
  unsigned long pointer;
  long datum;
};

SETUPDIALOGBOX* gFrame = nullptr;
std::deque<ACTION> gScript;
ACTION gPending{CLICK_NEXT};
std::vector<VISIT> gVisits;
std::deque<int> gAnswers;  // IDYES / IDNO for the questions to come
std::vector<QUESTION> gQuestions;
HWND gAnswered = nullptr;
STRING gValues[17];  // the edit's value of each step

std::string Text(HWND window) { return TESTWIN::WindowText(window); }

void CALLBACK ActionTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  SETUPDIALOGBOX& frame = *gFrame;
  HWND edit = GetDlgItem(frame.pSubDlg->hWnd, IDC_TEST_EDIT);
  gVisits.back().loaded = Text(edit);
  if (gPending.probe) gPending.probe(frame, *frame.pSubDlg);
  if (gPending.typed) SetWindowTextA(edit, gPending.typed);
  HWND next = GetDlgItem(frame.hWnd, IDC_FRAME_NEXT);
  if (gPending.nextOff) EnableWindow(next, FALSE);
  switch (gPending.kind) {
    case CLICK_NEXT: PostMessageA(next, BM_CLICK, 0, 0); break;
    case CLICK_BACK: PostMessageA(GetDlgItem(frame.hWnd, IDC_FRAME_BACK), BM_CLICK, 0, 0); break;
    case CLICK_CANCEL: PostMessageA(GetDlgItem(frame.hWnd, IDCANCEL), BM_CLICK, 0, 0); break;
    case PRESS_ENTER:
      PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
      break;
    case SEND_IDOK: PostMessageA(frame.hWnd, WM_COMMAND, IDOK, 0); break;
    case CLOSE_FRAME: PostMessageA(frame.hWnd, WM_CLOSE, 0, 0); break;
    default: break;
  }
  // Handled after the action: Back ends the page unless the action already did.
  if (gPending.nextOff) PostMessageA(GetDlgItem(frame.hWnd, IDC_FRAME_BACK), BM_CLICK, 0, 0);
}

BOOL CALLBACK FindQuestion(HWND window, LPARAM found) {
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof(cls));
  if (IsWindowVisible(window) && strcmp(cls, "#32770") == 0 && GetDlgItem(window, 0xFFFF)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK QuestionTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindQuestion, reinterpret_cast<LPARAM>(&box));
  if (!box || box == gAnswered) return;
  gAnswered = box;
  bool expected = !gAnswers.empty();
  int answer = expected ? gAnswers.front() : IDYES;  // an unexpected question ends the wizard
  if (expected) gAnswers.pop_front();
  gQuestions.push_back({Text(box), TESTWIN::MessageBoxText(box), expected});
  TESTWIN::PressButton(box, answer);
}

int ControlId(HWND window) { return window ? GetDlgCtrlID(window) : 0; }

int RunScripted(int step, SETUPDIALOGBOX* frame, DATADIALOG* page) {
  VISIT visit;
  visit.step = step;
  visit.heading = Text(GetDlgItem(frame->hWnd, IDC_FRAME_HEADING));
  // The frame itself is shown by the first page loop: the buttons' own visibility counts.
  visit.backVisible =
      (GetWindowLongA(GetDlgItem(frame->hWnd, IDC_FRAME_BACK), GWL_STYLE) & WS_VISIBLE) != 0;
  visit.nextVisible =
      (GetWindowLongA(GetDlgItem(frame->hWnd, IDC_FRAME_NEXT), GWL_STYLE) & WS_VISIBLE) != 0;
  visit.defaultId = LOWORD(SendMessageA(frame->hWnd, DM_GETDEFID, 0, 0));
  visit.focusId = ControlId(GetFocus());
  visit.cancelText = Text(GetDlgItem(frame->hWnd, IDCANCEL));
  gVisits.push_back(visit);
  if (gScript.empty()) {
    ADD_FAILURE() << "step " << step << " shown after the script ended";
    return NAV_CANCEL;
  }
  gPending = gScript.front();
  gScript.pop_front();
  page->AddItem(new DATAENTRY(IDC_TEST_EDIT, gValues[step], 64));
  switch (gPending.kind) {
    case RETURN_SKIP: return NAV_SKIP;
    case RETURN_BACK: return NAV_BACK;
    case RETURN_NEXT: return NAV_NEXT;
    default: break;
  }
  SetTimer(nullptr, 0, 0, ActionTimer);
  int code = frame->RunPage();
  if (gPending.nextOff) EnableWindow(GetDlgItem(frame->hWnd, IDC_FRAME_NEXT), TRUE);
  return code;
}

template <int STEP>
int __stdcall TestPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  return RunScripted(STEP, frame, page);
}

const SETUPPAGEPROC kHandlers[17] = {
    nullptr,      TestPage<1>,  TestPage<2>,  TestPage<3>,  TestPage<4>,  TestPage<5>,
    TestPage<6>,  TestPage<7>,  TestPage<8>,  TestPage<9>,  TestPage<10>, TestPage<11>,
    TestPage<12>, TestPage<13>, TestPage<14>, TestPage<15>, TestPage<16>};

// A driver's table: the steps, zero records up to the last but one, the guard record.
std::vector<SETUPSTEP> Table(std::vector<int> ids) {
  std::vector<SETUPSTEP> steps(SETUPSTEP_TABLESIZE);
  for (size_t i = 0; i < ids.size(); i++)
    steps[i] = {ids[i],       IDS_SETUP_TITLE,           IDS_LANGUAGE_SUFFIX,
                IDD_TESTPAGE, GetModuleHandleA(nullptr), kHandlers[ids[i]],
                ids[i] * 100};
  steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
  return steps;
}

std::vector<int> Steps(const std::vector<VISIT>& visits) {
  std::vector<int> steps;
  for (const VISIT& v : visits) steps.push_back(v.step);
  return steps;
}

class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gResourceInstance = LoadLibraryA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str());
    ASSERT_NE(gResourceInstance, nullptr);
    hookLibrary = LoadLibraryA(TESTWIN::WindowsPath(NUVEX_FRAMEHOOK).c_str());
    ASSERT_NE(hookLibrary, nullptr);
    hook = reinterpret_cast<NEWSETUPHOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(hookLibrary, "NewSetupHook")));
    ASSERT_NE(hook, nullptr);
  }

  void SetUp() override {
    Reset();
    questionTimer = SetTimer(nullptr, 0, 10, QuestionTimer);
  }

  // A fresh start for one run (a case of a table of cases).
  static void Reset() {
    gScript.clear();
    gVisits.clear();
    gAnswers.clear();
    gQuestions.clear();
    ASSERTLOG::Clear();
    gAnswered = nullptr;
    for (STRING& value : gValues) value = STRING("");
    DeleteFileA("FRAMEHOOK.log");
    DeleteFileA("FRAMEHOOK.insert");
  }

  void TearDown() override {
    KillTimer(nullptr, questionTimer);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_TRUE(gScript.empty()) << gScript.size() << " actions left over";
    for (const QUESTION& q : gQuestions)
      EXPECT_TRUE(q.expected) << "unexpected question " << q.text;
  }

  // Runs the wizard over the table; the frame's window handle goes to frameWindow.
  int Run(std::vector<SETUPSTEP>& steps, int finalId, std::vector<ACTION> script,
          bool withHook = true, int descriptionSize = -1) {
    gScript.assign(script.begin(), script.end());
    SETUPDIALOGBOX frame(kTitle, kQuestion, descriptionSize);
    frameWindow = frame.hWnd;
    if (withHook) frame.pfnHook = hook;
    gFrame = &frame;
    int result = frame.RunSteps(steps.data(), finalId);
    gFrame = nullptr;
    return result;
  }

  static std::vector<HOOKCALL> HookCalls() {
    std::vector<HOOKCALL> calls;
    FILE* file = fopen("FRAMEHOOK.log", "r");
    if (!file) return calls;
    HOOKCALL c;
    while (fscanf(file, "%d %d %lx %d %lx %ld", &c.type, &c.step, &c.frame, &c.page, &c.pointer,
                  &c.datum) == 6)
      calls.push_back(c);
    fclose(file);
    return calls;
  }

  static HMODULE hookLibrary;
  static NEWSETUPHOOKPROC hook;
  UINT_PTR questionTimer = 0;
  HWND frameWindow = nullptr;
};

HMODULE FrameTest::hookLibrary = nullptr;
NEWSETUPHOOKPROC FrameTest::hook = nullptr;

using STEPS = std::vector<int>;

// ---------------------------------------------------------------------------------------------
// The record layout that hook libraries see

TEST(SetupStepLayout, SevenFieldsOfFourBytesInOrder) {
  // The bytes a hook library writes at the documented offsets are the record's fields.
  int32_t raw[7] = {STEPADV, 2901, 2902, 2010, 0x400000, 0x401000, -5};
  SETUPSTEP step;
  static_assert(sizeof(raw) == sizeof(step), "same size");
  memcpy(&step, raw, sizeof(step));
  EXPECT_EQ(step.idstep, STEPADV);
  EXPECT_EQ(step.idtitle, 2901);
  EXPECT_EQ(step.iddesc, 2902);
  EXPECT_EQ(step.iddialog, 2010);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(step.hmodule), 0x400000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(step.pfnPage), 0x401000u);
  EXPECT_EQ(step.hookdata, -5);
  // A table is an array of such records without gaps.
  SETUPSTEP table[2];
  EXPECT_EQ(reinterpret_cast<char*>(&table[1]) - reinterpret_cast<char*>(&table[0]), 28);
}

// ---------------------------------------------------------------------------------------------
// The frame's window

TEST_F(FrameTest, FrameHasItsTitleSeparatorsAndWhiteHeader) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
  PROBE probe = [](SETUPDIALOGBOX& frame, DATADIALOG& page) {
    HWND f = frame.hWnd;
    EXPECT_EQ(Text(f), kTitle);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f, IDC_FRAME_HIDDEN)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f, IDC_FRAME_PAGEAREA)));
    auto rectOf = [f](int id) {
      RECT r;
      GetWindowRect(GetDlgItem(f, id), &r);
      MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    RECT header = rectOf(IDC_FRAME_HEADER), area = rectOf(IDC_FRAME_PAGEAREA);
    RECT back = rectOf(IDC_FRAME_BACK), upper = rectOf(100), lower = rectOf(101);
    char cls[64] = "";
    GetClassNameA(GetDlgItem(f, 100), cls, sizeof(cls));
    EXPECT_STREQ(cls, "NuVexWinClassHline3D");
    EXPECT_EQ(upper.left, 0);
    EXPECT_EQ(upper.top, header.bottom - 1);
    EXPECT_EQ(upper.right, header.right);
    EXPECT_EQ(upper.bottom - upper.top, 2);
    EXPECT_EQ(lower.top, area.bottom + (back.top - area.bottom) / 4);
    EXPECT_EQ(lower.right, header.right);
    // The description sits one pixel below its place in the template.
    RECT templ = {20, 19, 0, 0};
    MapDialogRect(f, &templ);
    EXPECT_EQ(rectOf(IDC_FRAME_DESCRIPTION).top, templ.top + 1);

    // The page fills the page area, without its border, passing keyboard navigation through.
    RECT pageRect;
    GetWindowRect(page.hWnd, &pageRect);
    MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&pageRect), 2);
    EXPECT_TRUE(EqualRect(&pageRect, &area));
    EXPECT_FALSE(GetWindowLongA(page.hWnd, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongA(page.hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_TRUE(IsWindowVisible(page.hWnd));

    // The separator is a shadow row over a highlight row; the header's texts sit on white.
    UpdateWindow(f);
    for (int id : {100, 101}) {
      HWND line = GetDlgItem(f, id);
      HDC dc = GetDC(line);
      EXPECT_EQ(GetPixel(dc, 10, 0), GetSysColor(COLOR_BTNSHADOW)) << "separator " << id;
      EXPECT_EQ(GetPixel(dc, 10, 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << "separator " << id;
      ReleaseDC(line, dc);
    }
    for (int id : {IDC_FRAME_HEADING, IDC_FRAME_DESCRIPTION, IDC_FRAME_ICON}) {
      HWND control = GetDlgItem(f, id);
      HDC cdc = GetDC(control);
      HBRUSH brush = (HBRUSH)SendMessageA(f, WM_CTLCOLORSTATIC, (WPARAM)cdc, (LPARAM)control);
      LOGBRUSH colour = {};
      GetObjectA(brush, sizeof(colour), &colour);
      EXPECT_EQ(colour.lbColor, RGB(255, 255, 255)) << "control " << id;
      RECT client;
      GetClientRect(control, &client);
      EXPECT_EQ(GetPixel(cdc, client.right - 1, client.bottom - 1), RGB(255, 255, 255))
          << "control " << id;
      ReleaseDC(control, cdc);
    }
    // Other statics keep the dialog's colours.
    HWND hidden = GetDlgItem(f, IDC_FRAME_HIDDEN);
    HDC hdc = GetDC(hidden);
    HBRUSH other = (HBRUSH)SendMessageA(f, WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hidden);
    LOGBRUSH otherColour = {};
    GetObjectA(other, sizeof(otherColour), &otherColour);
    EXPECT_NE(otherColour.lbColor, RGB(255, 255, 255));
    ReleaseDC(hidden, hdc);
  };
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT, nullptr, probe}, {CLICK_CANCEL}}), 1);
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

// Every language library carries the frame with all its controls and the Finish caption.
TEST_F(FrameTest, EveryLanguageHasTheFrameAndItsFinishCaption) {
  struct CASE {
    const char* library;
    const char* finish;
    const char* cancel;
  } cases[] = {
      {"setupenglish.dll", "&Finish", "Cancel"},
      {"setupgerman.dll", "&Fertig stellen", "Abbrechen"},
      {"setupfrench.dll", "&Terminer", "Annuler"},
      {"setuphungarian.dll", "&Befejez\xE9s", "M\xE9gse"},
  };
  HINSTANCE english = gResourceInstance;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.library);
    HMODULE library = LoadLibraryA((TESTWIN::BinDir() + "\\" + c.library).c_str());
    ASSERT_NE(library, nullptr);
    gResourceInstance = library;
    EXPECT_STREQ(OSYS::GetStringFromResource(IDS_FINISH).CharPtr(), c.finish);
    {
      SETUPDIALOGBOX frame(kTitle, kQuestion, -1);
      ASSERT_NE(frame.hWnd, nullptr);
      for (int id :
           {IDC_FRAME_HEADING, IDC_FRAME_DESCRIPTION, IDC_FRAME_ICON, IDC_FRAME_HEADER,
            IDC_FRAME_PAGEAREA, IDC_FRAME_HIDDEN, IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL})
        EXPECT_NE(GetDlgItem(frame.hWnd, id), nullptr) << "control " << id;
      EXPECT_EQ(Text(GetDlgItem(frame.hWnd, IDCANCEL)), c.cancel);
      EXPECT_NE(SendDlgItemMessageA(frame.hWnd, IDC_FRAME_ICON, STM_GETICON, 0, 0), 0);
    }
    gResourceInstance = english;
    FreeLibrary(library);
  }
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

// The heading is Arial 9 points bold; the description keeps the template's font unless a size
// is given.
TEST_F(FrameTest, HeaderFonts) {
  struct CASE {
    int size;
    bool arial;
  } cases[] = {{-1, false}, {10, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
    PROBE probe = [c](SETUPDIALOGBOX& frame, DATADIALOG&) {
      LOGFONTA heading = {}, description = {};
      HWND f = frame.hWnd;
      GetObjectA((HFONT)SendDlgItemMessageA(f, IDC_FRAME_HEADING, WM_GETFONT, 0, 0),
                 sizeof(heading), &heading);
      EXPECT_STREQ(heading.lfFaceName, "Arial");
      EXPECT_EQ(heading.lfWeight, FW_BOLD);
      HDC screen = GetDC(nullptr);
      int dpi = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
      EXPECT_EQ(abs(heading.lfHeight), 9 * dpi / 72);
      HFONT descriptionFont =
          (HFONT)SendDlgItemMessageA(f, IDC_FRAME_DESCRIPTION, WM_GETFONT, 0, 0);
      if (!c.arial) {
        EXPECT_EQ(descriptionFont, (HFONT)SendMessageA(f, WM_GETFONT, 0, 0));
        return;
      }
      GetObjectA(descriptionFont, sizeof(description), &description);
      EXPECT_STREQ(description.lfFaceName, "Arial");
      EXPECT_EQ(description.lfWeight, FW_BOLD);
      EXPECT_EQ(abs(description.lfHeight), c.size * dpi / 72);
    };
    EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT, nullptr, probe}, {CLICK_CANCEL}}, true, c.size),
              1);
  }
}

// ---------------------------------------------------------------------------------------------
// Walking the steps

TEST_F(FrameTest, WholeRunWithBackAndNextCallsTheHookAroundEveryStep) {
  std::vector<SETUPSTEP> steps =
      Table({STEPWELCOME, STEPLICENSE, STEPDESTINATION, STEPADV, STEPFINISH});
  int result = Run(steps, STEPFINISH,
                   {{CLICK_NEXT},
                    {CLICK_NEXT},
                    {CLICK_BACK},
                    {CLICK_NEXT},
                    {CLICK_NEXT},
                    {CLICK_NEXT},
                    {CLICK_CANCEL}});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Steps(gVisits), (STEPS{1, 2, 3, 2, 3, 6, 7}));
  EXPECT_TRUE(gQuestions.empty());

  // Type 5 before and type 6 after each handler: the step id, the frame, its page, the
  // handler, then the step's hook data or the handler's navigation code.
  std::vector<HOOKCALL> calls = HookCalls();
  const int codes[] = {NAV_NEXT, NAV_NEXT, NAV_BACK, NAV_NEXT, NAV_NEXT, NAV_NEXT, NAV_CANCEL};
  ASSERT_EQ(calls.size(), 2 * gVisits.size());
  for (size_t i = 0; i < gVisits.size(); i++) {
    SCOPED_TRACE(i);
    const HOOKCALL& before = calls[2 * i];
    const HOOKCALL& after = calls[2 * i + 1];
    int id = gVisits[i].step;
    EXPECT_EQ(before.type, NEWHOOK_BEFORESTEP);
    EXPECT_EQ(after.type, NEWHOOK_AFTERSTEP);
    for (const HOOKCALL* c : {&before, &after}) {
      EXPECT_EQ(c->step, id);
      EXPECT_EQ(c->frame, (unsigned long)(uintptr_t)frameWindow);
      EXPECT_EQ(c->page, 1);
      EXPECT_EQ(c->pointer, (unsigned long)(uintptr_t)kHandlers[id]);
    }
    EXPECT_EQ(before.datum, id * 100);
    EXPECT_EQ(after.datum, codes[i]);
  }
}

TEST_F(FrameTest, ButtonsOfFirstMiddleAndFinalSteps) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPLICENSE, STEPFINISH});
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT}, {CLICK_NEXT}, {CLICK_CANCEL}}), 1);
  ASSERT_EQ(gVisits.size(), 3u);
  const VISIT& first = gVisits[0];
  EXPECT_FALSE(first.backVisible);
  EXPECT_TRUE(first.nextVisible);
  EXPECT_EQ(first.defaultId, IDC_FRAME_NEXT);
  EXPECT_EQ(first.focusId, IDC_FRAME_NEXT);
  const VISIT& middle = gVisits[1];
  EXPECT_TRUE(middle.backVisible);
  EXPECT_TRUE(middle.nextVisible);
  EXPECT_EQ(middle.defaultId, IDC_FRAME_NEXT);
  EXPECT_EQ(middle.focusId, IDC_FRAME_NEXT);
  EXPECT_EQ(middle.cancelText, "Cancel");
  const VISIT& last = gVisits[2];
  EXPECT_FALSE(last.backVisible);
  EXPECT_FALSE(last.nextVisible);
  EXPECT_EQ(last.defaultId, IDCANCEL);
  EXPECT_EQ(last.focusId, IDCANCEL);
  EXPECT_EQ(last.cancelText, OSYS::GetStringFromResource(IDS_FINISH).CharPtr());
  EXPECT_EQ(last.cancelText, "&Finish");
  EXPECT_EQ(first.heading, OSYS::GetStringFromResource(IDS_SETUP_TITLE).CharPtr());
}

TEST_F(FrameTest, SkipPassesInTheDirectionOfTravel) {
  std::vector<SETUPSTEP> steps =
      Table({STEPWELCOME, STEPLICENSE, STEPDESTINATION, STEPCOPY, STEPFINISH});
  int result = Run(steps, STEPFINISH,
                   {{CLICK_NEXT},
                    {CLICK_NEXT},
                    {RETURN_SKIP},
                    {CLICK_BACK},
                    {RETURN_SKIP},
                    {CLICK_NEXT},
                    {RETURN_SKIP},
                    {CLICK_NEXT},
                    {CLICK_CANCEL}});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Steps(gVisits), (STEPS{1, 2, 3, 4, 3, 2, 3, 4, 7}));
  // The hook sees the handler's own code, -1, for the skipped step.
  std::vector<HOOKCALL> calls = HookCalls();
  ASSERT_EQ(calls.size(), 18u);
  EXPECT_EQ(calls[5].type, NEWHOOK_AFTERSTEP);
  EXPECT_EQ(calls[5].step, STEPDESTINATION);
  EXPECT_EQ(calls[5].datum, NAV_SKIP);
}

// Cancel and the close box end the wizard after the question; on the final step Cancel (the
// Finish button) and Enter end it at once with 1.
TEST_F(FrameTest, CancelAndFinish) {
  struct CASE {
    const char* name;
    KIND kind;
    int onStep;  // 0 first step, 1 final step
    int result;
    bool asked;
  } cases[] = {
      {"Cancel", CLICK_CANCEL, 0, 0, true},
      {"close box", CLOSE_FRAME, 0, 0, true},
      {"Finish", CLICK_CANCEL, 1, 1, false},
      {"Enter on the final step", PRESS_ENTER, 1, 1, false},
      {"close box on the final step", CLOSE_FRAME, 1, 1, false},
      {"a handler's Next on the final step", RETURN_NEXT, 1, 1, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
    std::vector<ACTION> script;
    if (c.onStep == 1) script.push_back({CLICK_NEXT});
    script.push_back({c.kind});
    if (c.asked) gAnswers.push_back(IDYES);
    EXPECT_EQ(Run(steps, STEPFINISH, script), c.result);
    ASSERT_EQ(gQuestions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(gQuestions[0].title, kTitle);
      EXPECT_EQ(gQuestions[0].text, kQuestion);
    }
    EXPECT_EQ(gVisits.size(), script.size());
  }
}

TEST_F(FrameTest, CancelAnsweredNoShowsThePageAgainAsTheUserLeftIt) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPLICENSE, STEPFINISH});
  gAnswers = {IDNO, IDYES};
  int result =
      Run(steps, STEPFINISH, {{CLICK_NEXT, "first"}, {CLICK_CANCEL, "half typed"}, {CLICK_CANCEL}});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Steps(gVisits), (STEPS{1, 2, 2}));
  EXPECT_EQ(gVisits[2].loaded, "half typed");
  EXPECT_EQ(gQuestions.size(), 2u);
  for (const QUESTION& q : gQuestions) EXPECT_TRUE(q.expected);
  EXPECT_STREQ(gValues[STEPWELCOME].CharPtr(), "first");
}

// Enter in a single-line edit, and the OK command the dialog manager sends for Enter when it
// knows no default button, act as Next while Next is enabled, and do nothing while it is not.
TEST_F(FrameTest, EnterActsAsNextOnlyWhileNextIsEnabled) {
  struct CASE {
    const char* name;
    KIND kind;
    bool nextOff;
    int code;
  } cases[] = {
      {"Enter", PRESS_ENTER, false, NAV_NEXT},
      {"OK command", SEND_IDOK, false, NAV_NEXT},
      {"Enter, Next disabled", PRESS_ENTER, true, NAV_BACK},
      {"OK command, Next disabled", SEND_IDOK, true, NAV_BACK},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPLICENSE, STEPFINISH});
    std::vector<ACTION> script = {{CLICK_NEXT}, {c.kind, "entered", nullptr, c.nextOff}};
    // After Next the final step, after Back the first one again.
    if (c.code == NAV_BACK) script.insert(script.end(), {{CLICK_NEXT}, {CLICK_NEXT}});
    script.push_back({CLICK_CANCEL});
    EXPECT_EQ(Run(steps, STEPFINISH, script), 1);
    std::vector<HOOKCALL> calls = HookCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[3].step, STEPLICENSE);
    EXPECT_EQ(calls[3].datum, c.code);
    EXPECT_STREQ(gValues[STEPLICENSE].CharPtr(), "entered");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frameWindow, IDC_FRAME_NEXT)) || !IsWindow(frameWindow));
  }
}

TEST_F(FrameTest, FocusControlMessageFocusesAFrameControl) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
  PROBE probe = [](SETUPDIALOGBOX& frame, DATADIALOG&) {
    EXPECT_EQ(ControlId(GetFocus()), IDC_TEST_EDIT);  // the page's first control
    SendMessageA(frame.hWnd, WMX_FOCUSCONTROL, IDCANCEL, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(frame.hWnd, IDCANCEL));
    SendMessageA(frame.hWnd, WMX_FOCUSCONTROL, IDC_FRAME_NEXT, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(frame.hWnd, IDC_FRAME_NEXT));
  };
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT, nullptr, probe}, {CLICK_CANCEL}}), 1);
}

TEST_F(FrameTest, WithoutHookNoHookCalls) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPLICENSE, STEPFINISH});
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT}, {RETURN_SKIP}, {CLICK_CANCEL}}, false), 1);
  EXPECT_EQ(Steps(gVisits), (STEPS{1, 2, 7}));
  EXPECT_EQ(GetFileAttributesA("FRAMEHOOK.log"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FrameTest, StepsInsertedByTheHookAreShownBeforeTheAdvertisement) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPPROGRAMGROUP, STEPADV, STEPFINISH});
  ASSERT_TRUE(TESTWIN::WriteFileBytes("FRAMEHOOK.insert", ""));
  hook(0, 0, nullptr, nullptr, nullptr, reinterpret_cast<intptr_t>(steps.data()));
  const int expected[] = {1, 5, 16, 15, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, STEPGUARD};
  for (int i = 0; i < SETUPSTEP_TABLESIZE; i++) EXPECT_EQ(steps[i].idstep, expected[i]) << i;

  int result =
      Run(steps, STEPFINISH,
          {{CLICK_NEXT}, {CLICK_NEXT}, {CLICK_NEXT}, {CLICK_NEXT}, {CLICK_NEXT}, {CLICK_CANCEL}});
  EXPECT_EQ(result, 1);
  std::vector<HOOKCALL> calls = HookCalls();
  std::vector<int> shown;
  std::vector<long> data;
  for (const HOOKCALL& c : calls)
    if (c.type == NEWHOOK_BEFORESTEP) {
      shown.push_back(c.step);
      data.push_back(c.datum);
    }
  EXPECT_EQ(shown, (STEPS{1, 5, 16, 15, 6, 7}));
  EXPECT_EQ(data, (std::vector<long>{100, 500, 1600, 1500, 600, 700}));
}

void CALLBACK NextOnceShown(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!gFrame || !gFrame->pSubDlg) return;
  KillTimer(nullptr, timer);
  PostMessageA(GetDlgItem(gFrame->hWnd, IDC_FRAME_NEXT), BM_CLICK, 0, 0);
}

TEST_F(FrameTest, AStepWithoutHandlerRunsItsPage) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
  steps[0].pfnPage = nullptr;
  SetTimer(nullptr, 0, 10, NextOnceShown);
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_CANCEL}}), 1);
  EXPECT_EQ(Steps(gVisits), (STEPS{STEPFINISH}));
  std::vector<HOOKCALL> calls = HookCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].pointer, 0ul);
  EXPECT_EQ(calls[1].datum, NAV_NEXT);
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST_F(FrameTest, BackOnTheFirstStepIsReportedAndShowsItAgain) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPFINISH});
  EXPECT_EQ(Run(steps, STEPFINISH, {{RETURN_BACK}, {CLICK_NEXT}, {CLICK_CANCEL}}), 1);
  EXPECT_EQ(Steps(gVisits), (STEPS{1, 1, 7}));
  EXPECT_EQ(ASSERTLOG::Expressions(), (std::vector<std::string>{"FALSE"}));
}

TEST_F(FrameTest, APageThatCannotBeMadeIsReportedAndOffersToCancel) {
  std::vector<SETUPSTEP> steps = Table({STEPWELCOME, STEPLICENSE, STEPFINISH});
  steps[1].iddialog = 29999;  // no such template
  gAnswers = {IDYES};
  EXPECT_EQ(Run(steps, STEPFINISH, {{CLICK_NEXT}}), 0);
  EXPECT_EQ(Steps(gVisits), (STEPS{1}));
  ASSERT_FALSE(ASSERTLOG::Expressions().empty());
  EXPECT_EQ(ASSERTLOG::Expressions().back(), "this->pSubDlg");
  EXPECT_EQ(gQuestions.size(), 1u);
  EXPECT_EQ(HookCalls().size(), 2u);  // only around the first step
}

TEST_F(FrameTest, TablesThatRunOntoTheirEndAreReportedAndEndCancelled) {
  struct CASE {
    const char* name;
    std::vector<int> ids;
    std::vector<ACTION> script;
  } cases[] = {
      {"empty table", {}, {}},
      {"final step missing", {STEPWELCOME, STEPLICENSE}, {{CLICK_NEXT}, {CLICK_NEXT}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::vector<SETUPSTEP> steps = Table(c.ids);
    EXPECT_EQ(Run(steps, STEPFINISH, c.script), 0);
    EXPECT_EQ(ASSERTLOG::Expressions(), (std::vector<std::string>{"steps[step].idstep!=0"}));
    EXPECT_EQ(gVisits.size(), c.ids.size());
    EXPECT_TRUE(gQuestions.empty());
  }
}

}  // namespace
