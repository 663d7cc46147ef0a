// Tests of the CONTROL family on the controls of a real dialog: check states and their
// notifications, list and combo selections, controls created at a position and in place of a
// placeholder, the kind checks of the combo wrappers and wrappers of missing controls.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/windows/listcontrol.h"
#include "tests/framework/windows/testdialogs_ids.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

// Fixture with one dialog from IDD_CONTROLS per test. The tests drive wrappers of its controls and
// read from the dialog's record which notifications reached it. An entry such as
// OnControlNotify(0,402,0) holds the notification code first (BN_CLICKED is 0, LBN_SELCHANGE and
// CBN_SELCHANGE are 1) and the control's id second.
class Controls : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Showing the dialog and handling the messages this brings comes before the clear, so that a
    // test's record starts empty and Joined() can be compared with an exact text.
    ShowWindow(dialog.hWnd, SW_SHOW);
    Drain();
    dialog.calls.clear();
  }
  // The text of an item names its index, so reading "item 3" proves that index 3 was meant.
  void Fill(LISTCONTROL& list, int n) {
    list.Clear();
    for (int i = 0; i < n; i++) list.AddString(("item " + std::to_string(i)).c_str());
  }
  RECORDER<DIALOG> dialog{IDD_CONTROLS, (HWND) nullptr};
};

TEST_F(Controls, SetCheckNotifiesTheParentLikeAClick) {
  RADIOBUTTON radio(dialog.hWnd, IDC_RADIO2);
  // SetCheck has to notify by itself: the record below must hold exactly one entry, with code 0
  // and the radio button's id.
  radio.SetCheck(1);
  EXPECT_EQ(radio.GetCheck(), 1);
  EXPECT_EQ(dialog.Joined(), "OnControlNotify(0,402,0) ");

  CHECKBOX check(dialog.hWnd, IDC_CHECK);
  check.SetFocus();  // the focus moving away from an edit would notify as well
  dialog.calls.clear();
  PostMessageA(check.hWnd, BM_CLICK, 0, 0);  // a real click
  Drain();
  EXPECT_EQ(check.GetCheck(), 1);
  EXPECT_EQ(dialog.Joined(), "OnControlNotify(0,301,0) ");
  check.SetCheck(0);
  EXPECT_EQ(check.GetCheck(), 0);
  // The record was not cleared after the click, so the two entries are the one from BM_CLICK and
  // the one from SetCheck(0).
  EXPECT_EQ(dialog.Count("OnControlNotify(0,301,0)"), 2);
}

TEST_F(Controls, SelectOnADropDownListSelectsAndNotifies) {
  DROPDOWNLIST list(dialog.hWnd, IDC_DDLIST);
  Fill(list, 5);
  // The second argument selects with 1 and takes the selection away with 0. Both directions notify
  // the parent, which the count of 2 below confirms.
  list.Select(3, 1);
  EXPECT_EQ(list.GetSelection(0), 3);
  // Index -1 asks for the text of the selected item.
  EXPECT_STREQ(list.GetItemText(-1).CharPtr(), "item 3");
  EXPECT_EQ(dialog.Joined(), "OnControlNotify(1,601,0) ");
  list.Select(3, 0);
  EXPECT_EQ(list.GetSelection(0), -1);
  EXPECT_EQ(dialog.Count("OnControlNotify(1,601,0)"), 2);
  EXPECT_FALSE(list.isListBox);
}

TEST_F(Controls, SelectionsOfSingleAndMultipleListBoxes) {
  LISTBOX single(dialog.hWnd, IDC_LIST);
  LISTBOX multi(dialog.hWnd, IDC_MULTILIST);
  ASSERT_TRUE(single.isListBox);
  Fill(single, 6);
  Fill(multi, 6);
  // With no selection the text is empty but its buffer is not null, so a caller can use the
  // pointer without a check of its own.
  EXPECT_STREQ(single.GetItemText(-1).CharPtr(), "") << "nothing selected: empty";
  EXPECT_NE(single.GetItemText(-1).Buffer, nullptr);
  single.Select(4, 1);
  multi.Select(2, 1);
  multi.Select(5, 1);
  // GetSelection(n) gives the index of the n-th selected item, counted from 0, or -1 when there is
  // none. With items 2 and 5 selected in the multiple list, n = 0 gives 2, n = 1 gives 5 and n = 2
  // gives -1; a negative n gives -1 as well.
  static const struct { bool multi; int n; int index; } cases[] = {
      {false, 0, 4}, {false, 1, -1}, {false, -1, -1},
      {true, 0, 2},  {true, 1, 5},   {true, 2, -1},   {true, -1, -1}};
  for (const auto& c : cases)
    EXPECT_EQ((c.multi ? multi : single).GetSelection(c.n), c.index) << c.multi << " " << c.n;
  // Once item 2 is deselected, item 5 moves up from n = 1 to n = 0.
  multi.Select(2, 0);
  EXPECT_EQ(multi.GetSelection(0), 5);
  EXPECT_STREQ(single.GetItemText(1).CharPtr(), "item 1");
  EXPECT_STREQ(single.GetItemText(-1).CharPtr(), "item 4");
  EXPECT_STREQ(single.GetItemText(17).CharPtr(), "") << "no such item";
  EXPECT_EQ(dialog.Count("OnControlNotify(1,501,0)"), 1);
  // Two selections and one deselection make three entries; reading selections and texts adds none.
  EXPECT_EQ(dialog.Count("OnControlNotify(1,502,0)"), 3);
}

TEST_F(Controls, ListBoxTakesThePlaceOfItsPlaceholder) {
  // The rectangle and the preceding sibling must be read now, because creating the list box
  // destroys the placeholder.
  HWND placeholder = GetDlgItem(dialog.hWnd, IDC_PLACEHOLDER);
  RECT before = CONTROL(placeholder, -1).GetRect();
  HWND previous = GetWindow(placeholder, GW_HWNDPREV);
  HWND list;
  {
    // The inner block ends the life of the wrapper while its handle lives on in list, so that the
    // destruction of the window can be checked afterwards.
    LISTBOX created(dialog.hWnd, 950, LBS_NOINTEGRALHEIGHT, IDC_PLACEHOLDER);
    list = created.hWnd;
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindow(placeholder));
    EXPECT_EQ(GetDlgItem(dialog.hWnd, 950), list);
    RECT r = created.GetRect();
    EXPECT_TRUE(EqualRect(&r, &before));
    EXPECT_EQ(GetWindow(list, GW_HWNDPREV), previous) << "the placeholder's tab position";
    LONG style = GetWindowLongA(list, GWL_STYLE);
    // (WS_VSCROLL is dropped again by the list box while it has nothing to scroll.)
    const LONG wanted = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_TRUE(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // A window made in code has no dialog font until it is given one, so the list box must report
    // the same font handle as the dialog.
    EXPECT_EQ(SendMessageA(list, WM_GETFONT, 0, 0), SendMessageA(dialog.hWnd, WM_GETFONT, 0, 0));
    EXPECT_TRUE(created.isListBox);
    EXPECT_TRUE(ASSERTLOG::Expressions().empty());
  }
  EXPECT_FALSE(IsWindow(list)) << "a created control goes with its object";

  // The placeholder's own id may be reused.
  HWND apply = GetDlgItem(dialog.hWnd, IDC_APPLY);
  // Here the new control and the control it replaces share one id; GetDlgItem must lead to the new
  // window, and the old handle must be dead.
  LISTBOX same(dialog.hWnd, IDC_APPLY, 0, IDC_APPLY);
  EXPECT_FALSE(IsWindow(apply));
  EXPECT_EQ(GetDlgItem(dialog.hWnd, IDC_APPLY), same.hWnd);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

TEST_F(Controls, ControlsCreatedAtAPosition) {
  PROGRESSBAR bar(dialog.hWnd, 960, 5, 6, 100, 12);
  ASSERT_TRUE(bar.IsValid());
  PBRANGE range = {};
  SendMessageA(bar.hWnd, PBM_GETRANGE, FALSE, (LPARAM)&range);
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  // A progress bar keeps its position within its range, so the range has to grow from the default
  // 100 before position 300 can be set.
  bar.SetRange(65535);
  bar.SetPos(300);
  SendMessageA(bar.hWnd, PBM_GETRANGE, FALSE, (LPARAM)&range);
  EXPECT_EQ(range.iHigh, 65535);
  EXPECT_EQ(SendMessageA(bar.hWnd, PBM_GETPOS, 0, 0), 300);
  EXPECT_TRUE(IsWindowVisible(bar.hWnd));
  RECT r = bar.GetRect();
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(bar.id, 960);

  // An unknown window class makes the creation fail: the handle stays null and the constructor
  // reports it as an assertion.
  CONTROL bad(dialog.hWnd, 961, "NoSuchClass", 0, 0, 0, 10, 10, "", 0);
  EXPECT_EQ(bad.hWnd, nullptr);
  EXPECT_TRUE(ASSERTLOG::Reported("this->hWnd"));
}

TEST_F(Controls, EntryFieldLimitsAndSelects) {
  ENTRYFIELD edit(dialog.hWnd, IDC_EDIT1);
  edit.LimitText(5);
  SetFocus(edit.hWnd);
  // The limit set on an edit holds for typed characters, not for WM_SETTEXT, so the text is sent
  // as key characters. Of the seven, "f" and "g" are refused.
  for (char ch : std::string("abcdefg")) PostMessageA(edit.hWnd, WM_CHAR, ch, 1);
  Drain();
  EXPECT_STREQ(edit.GetText().CharPtr(), "abcde");
  // The range 0 to -1 selects the whole text, which EM_GETSEL then reports as 0 to 5.
  edit.SetSel(0, -1);
  DWORD start = 0, end = 0;
  SendMessageA(edit.hWnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

TEST_F(Controls, ClassTestsAndComboKindChecks) {
  // The class name is compared without regard to case. s1 to s3 are accepted button styles, of
  // which one has to match; -1 in all three leaves the style out. So the check box fails against
  // 0, 8, 1 but passes as a plain "Button".
  struct { int id; const char* name; int s1, s2, s3; int is; } classes[] = {
      {IDC_APPLY, "button", 0, 8, 1, 1},   {IDOK, "BUTTON", 0, 8, 1, 1},
      {IDC_CHECK, "Button", 0, 8, 1, 0},   {IDC_CHECK, "Button", -1, -1, -1, 1},
      {IDC_EDIT1, "Button", -1, -1, -1, 0}, {IDC_LIST, "listbox", -1, -1, -1, 1},
      {999, "Button", -1, -1, -1, 0},
  };
  for (const auto& c : classes)
    EXPECT_EQ(CONTROL(dialog.hWnd, c.id).IsClass(c.name, c.s1, c.s2, c.s3), c.is) << c.id << c.name;
  EXPECT_TRUE(CONTROL(dialog.hWnd, IDC_DDLIST).IsDropdownList());
  EXPECT_FALSE(CONTROL(dialog.hWnd, IDC_DDCOMBO).IsDropdownList());
  EXPECT_TRUE(CONTROL(dialog.hWnd, IDC_DDCOMBO).IsDropdownCombo());

  static const struct { bool list; int id; bool asserts; } kinds[] = {
      {true, IDC_DDLIST, false},  {true, 999, false},  {true, IDC_EDIT1, true},
      {true, IDC_DDCOMBO, true},  {false, IDC_DDCOMBO, false}, {false, 999, false},
      {false, IDC_DDLIST, true},
  };
  // The constructor makes the kind check, so a temporary wrapper is enough. The asserted condition
  // also accepts an invalid wrapper, which is why id 999 reports nothing while an existing control
  // of the wrong kind does.
  for (const auto& k : kinds) {
    ASSERTLOG::Clear();
    if (k.list)
      DROPDOWNLIST(dialog.hWnd, k.id);
    else
      DROPDOWNCOMBO(dialog.hWnd, k.id);
    const char* expression = k.list ? "this->IsDropdownList() || !this->IsValid()"
                                    : "this->IsDropdownCombo() || !this->IsValid()";
    EXPECT_EQ(ASSERTLOG::Reported(expression), k.asserts) << k.list << " " << k.id;
  }
}

TEST_F(Controls, WrappersOfMissingControlsFailQuietly) {
  LISTBOX list(dialog.hWnd, 999);
  EXPECT_EQ(list.hWnd, nullptr);
  // The wrapper of a missing control gets id -1, not the id asked for; the wrapper of an existing
  // one keeps its id, as checked below.
  EXPECT_EQ(list.id, -1);
  EXPECT_EQ(list.AddString("x"), -1);
  EXPECT_EQ(list.GetSelection(0), -1);
  EXPECT_STREQ(list.GetItemText(-1).CharPtr(), "");
  EXPECT_EQ(CHECKBOX(dialog.hWnd, 999).GetCheck(), 0);
  EXPECT_FALSE(CONTROL(dialog.hWnd, 999).IsValid());
  EXPECT_EQ(CONTROL(dialog.hWnd, IDC_EDIT1).id, IDC_EDIT1);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

}  // namespace
