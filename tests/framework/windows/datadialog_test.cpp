// Tests of the data dialogs on a real template: loading and storing bound values, the modal
// endings, the dependency rules and their condition kinds, push items and the browse action.
#include <windows.h>

#include <functional>
#include <string>

#include "framework/windows/datadialog.h"
#include "framework/windows/listcontrol.h"
#include "tests/framework/windows/testdialogs_ids.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

// User actions on the controls of a dialog.
void TypeText(HWND dialog, int id, const char* text) {
  HWND edit = GetDlgItem(dialog, id);
  SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)text);
  // The dialog gets EN_CHANGE explicitly, in the form an edit sends it, with the code in the high
  // word and the id in the low word. As everything here is sent and not posted, the rules have run
  // when the function returns.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)edit);
}
// The click is posted, so it takes effect only when messages are next handled: in the modal loop
// or in Drain(). Posted clicks keep their order.
void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
void PickListItem(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageA(list, LB_SETCURSEL, index, 0);
  // LB_SETCURSEL does not make a list box send LBN_SELCHANGE, so the notification of a real pick
  // is added by hand.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), (LPARAM)list);
}
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
// IsWindowVisible also looks at the parents, so a test that expects true must have shown the
// dialog first.
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }

// A modal data dialog that runs a script of user actions from inside its modal loop (a posted
// message), so that the actions meet the controls after RunModal has loaded them.
class SCRIPTEDBOX : public DATADIALOGBOX {
 public:
  SCRIPTEDBOX() : DATADIALOGBOX(IDD_DATA, WINDOW()) {}
  std::function<void(HWND)> script;
  int Run() {
    // The message is posted before RunModal and waits in the queue until the modal loop takes it
    // out; sent directly, it would run the script before the controls are loaded.
    PostMessageA(hWnd, WM_USER + 1, 0, 0);
    return RunModal();
  }
  LRESULT OnUserMessage(UINT message, WPARAM, LPARAM) override {
    if (message == WM_USER + 1 && script) script(hWnd);
    return 0;
  }
};

class DataDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* c : {"a", "b", "c", "d", "e"}) letters.Add(STRING(c));
  }
  // The items get a pointer to this array, so it is kept in the fixture, which outlives the
  // dialogs of the tests. Index 3 is "d".
  STRINGARRAY letters;
};

TEST_F(DataDialog, ModalEndingsStoreOrDiscardEveryItem) {
  enum { OK, CANCEL, CLOSE };
  // Closing the window differs from both buttons: it returns 0 like Cancel but stores the values
  // like OK.
  static const struct { int how; int result; bool stores; } cases[] = {
      {OK, IDOK, true}, {CANCEL, 0, false}, {CLOSE, 0, true}};
  for (const auto& c : cases) {
    STRING folder("C:\\old"), mode("1"), pick("3");
    SCRIPTEDBOX box;
    box.AddItem(new DATAENTRY(IDC_EDIT1, folder, 64));
    // The three radio buttons share one value: the button whose number equals it starts checked,
    // and the number of the checked one is stored. "1" checks IDC_RADIO2, and a click on
    // IDC_RADIO3 stores "2".
    for (int i = 0; i < 3; i++) box.AddItem(new DATARADIO(IDC_RADIO1 + i, mode, i));
    box.AddItem(new DATALIST(IDC_LIST, pick, &letters));
    bool startedRight = false;
    box.script = [&](HWND d) {
      // The loaded state has to be read before the actions below change it.
      startedRight = IsDlgButtonChecked(d, IDC_RADIO2) && !IsDlgButtonChecked(d, IDC_RADIO1) &&
                     SendDlgItemMessageA(d, IDC_LIST, LB_GETCURSEL, 0, 0) == 3 &&
                     SendDlgItemMessageA(d, IDC_LIST, LB_GETCOUNT, 0, 0) == 5;
      TypeText(d, IDC_EDIT1, "C:\\new");
      Click(d, IDC_RADIO3);
      // Index -1 clears the selection, which is stored as the text "-1".
      PickListItem(d, IDC_LIST, -1);
      // This click is posted after the one on the radio button, so the radio button has changed
      // before the dialog ends and stores.
      if (c.how == OK) Click(d, IDOK);
      if (c.how == CANCEL) Click(d, IDCANCEL);
      if (c.how == CLOSE) PostMessageA(d, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(box.Run(), c.result) << c.how;
    EXPECT_TRUE(startedRight) << c.how;
    EXPECT_STREQ(folder.CharPtr(), c.stores ? "C:\\new" : "C:\\old") << c.how;
    EXPECT_STREQ(mode.CharPtr(), c.stores ? "2" : "1") << c.how;
    EXPECT_STREQ(pick.CharPtr(), c.stores ? "-1" : "3") << c.how;
  }
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

TEST_F(DataDialog, EntryLimitsItsLengthAndStartsSelected) {
  STRING text(std::string(64, 'a').c_str()), multi("line");
  SCRIPTEDBOX box;
  box.AddItem(new DATAENTRY(IDC_EDIT1, text, 64));
  box.AddItem(new DATAENTRY(IDC_MULTIEDIT, multi, 10));
  // The start values differ from the expected 0 and 64, so the checks cannot pass unless EM_GETSEL
  // has written both.
  DWORD start = 99, end = 0;
  box.script = [&](HWND d) {
    SendDlgItemMessageA(d, IDC_EDIT1, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    HWND edit = GetDlgItem(d, IDC_EDIT1);
    SetFocus(edit);
    // The entry starts with its whole text selected, and a typed character would replace it all.
    // With the caret at the end the "x" meets the limit of 64 and is refused, so the length stays
    // 64.
    SendMessageA(edit, EM_SETSEL, 64, 64);
    PostMessageA(edit, WM_CHAR, 'x', 1);  // a 65th character
    Click(d, IDOK);
  };
  EXPECT_EQ(box.Run(), IDOK);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 64u);
  EXPECT_EQ(text.Length(), 64);
  // The window still exists after the modal loop has ended; it goes with the box object.
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(box.hWnd, IDC_MULTIEDIT), GWL_STYLE) & ES_AUTOHSCROLL);
}

TEST_F(DataDialog, RuleFollowsTypingFromTheStart) {
  STRING message("");
  DATADIALOG page(IDD_DATA, WINDOW());
  page.AddItem(new DATAENTRY(IDC_EDIT2, message, 100));
  // The second argument is the control to disable, the fourth the control whose state decides,
  // then come the kind of condition and the text to compare with. For an edit, "unchecked" means
  // empty, so IDC_SEND is disabled as long as nothing is typed.
  page.AddDisableItem(0, IDC_SEND, 0, IDC_EDIT2, DEPEND_UNCHECKED, "");
  page.LoadControls();
  EXPECT_FALSE(Enabled(page.hWnd, IDC_SEND)) << "loading the edit applies the rule";
  // A sent WM_CHAR makes the edit notify its parent before SendMessage returns, so no Drain() is
  // needed here.
  SendMessageA(GetDlgItem(page.hWnd, IDC_EDIT2), WM_CHAR, 'q', 1);  // the edit notifies itself
  EXPECT_TRUE(Enabled(page.hWnd, IDC_SEND));
  SendMessageA(GetDlgItem(page.hWnd, IDC_EDIT2), WM_CHAR, VK_BACK, 1);
  EXPECT_FALSE(Enabled(page.hWnd, IDC_SEND));
  page.StoreControls();
  EXPECT_STREQ(message.CharPtr(), "");
}

TEST_F(DataDialog, SeveralRulesOnOneTarget) {
  // One rule always holds and the other never does. Without DEPEND_ALL one fulfilled rule is
  // enough to disable the target; with it all rules must hold, so the target stays enabled.
  static const struct { uint32_t flags; bool enabled; } cases[] = {{0, false}, {DEPEND_ALL, true}};
  for (const auto& c : cases) {
    DATADIALOG page(IDD_DATA, WINDOW());
    page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_ALWAYS | c.flags, "");
    page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_NEVER | c.flags, "");
    HWND check = GetDlgItem(page.hWnd, IDC_CHECK);
    // The state of the check box does not change; the notification alone makes the dialog evaluate
    // the rules that depend on it.
    SendMessageA(page.hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHECK, BN_CLICKED), (LPARAM)check);
    EXPECT_EQ(Enabled(page.hWnd, IDC_APPLY), c.enabled) << c.flags;
  }
}

TEST_F(DataDialog, RadioClicksMakeRulesOnSiblingsRelevant) {
  STRING mode("0");
  DATADIALOG page(IDD_DATA, WINDOW());
  ShowWindow(page.hWnd, SW_SHOW);
  for (int i = 0; i < 3; i++) page.AddItem(new DATARADIO(IDC_RADIO1 + i, mode, i));
  // The target depends on the second radio button, but that button may lose its check through a
  // click on a sibling. The rule must then be evaluated on the sibling's notification.
  page.AddDisableItem(0, IDC_APPLY, 0, IDC_RADIO2, DEPEND_CHECKED, "");
  // Target and condition are the same control here; with a condition that always holds, the first
  // notification from loading already disables it.
  page.AddDisableItem(0, IDC_RADIO3, 0, IDC_RADIO3, DEPEND_ALWAYS, "");
  page.LoadControls();
  EXPECT_TRUE(Enabled(page.hWnd, IDC_APPLY));
  EXPECT_FALSE(Enabled(page.hWnd, IDC_RADIO3)) << "kind 11 holds at the loading click";
  Click(page.hWnd, IDC_RADIO2);
  Drain();
  EXPECT_FALSE(Enabled(page.hWnd, IDC_APPLY));
  Click(page.hWnd, IDC_RADIO1);  // unchecks 402 without a notification of its own
  Drain();
  EXPECT_TRUE(Enabled(page.hWnd, IDC_APPLY));
  page.StoreControls();
  // The last click was on the button with number 0, so that is the value stored.
  EXPECT_STREQ(mode.CharPtr(), "0");
}

TEST_F(DataDialog, HideRuleHidesAnEditWithItsLabel) {
  DATADIALOG page(IDD_DATA, WINDOW());
  ShowWindow(page.hWnd, SW_SHOW);
  // The label has no rule of its own: it has to disappear and come back together with its edit.
  // The rule on the button below shows that controls other than edits can be hidden too.
  page.AddDisableItem(0, IDC_EDIT1, 0, IDC_CHECK, DEPEND_CHECKED | DEPEND_HIDE, "");
  page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_CHECKED | DEPEND_HIDE, "");
  SetFocus(GetDlgItem(page.hWnd, IDC_CHECK));
  Click(page.hWnd, IDC_CHECK);
  Drain();
  EXPECT_FALSE(Visible(page.hWnd, IDC_EDIT1));
  EXPECT_FALSE(Visible(page.hWnd, IDC_EDIT1_LABEL));
  EXPECT_FALSE(Visible(page.hWnd, IDC_APPLY));
  EXPECT_TRUE(Enabled(page.hWnd, IDC_EDIT1)) << "hidden, not disabled";
  Shot(page.hWnd, "data-hidden");
  // The second click unchecks the box, so the condition no longer holds and the hidden controls
  // must be shown again.
  Click(page.hWnd, IDC_CHECK);
  Drain();
  EXPECT_TRUE(Visible(page.hWnd, IDC_EDIT1));
  EXPECT_TRUE(Visible(page.hWnd, IDC_EDIT1_LABEL));
}

// Every condition kind against every class of condition control: the target is disabled
// exactly when its one condition holds.
TEST_F(DataDialog, ConditionKindsByClass) {
  std::string folder = ScratchDir() + "condition";
  // A folder left over from an earlier run makes this call fail, which does not matter: the cases
  // only need it to exist.
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string file = ScratchDir() + "condition.txt";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  std::string none = ScratchDir() + "nothing-here";
  enum { CHECKED, UNCHECKED, NOTHING, PICK1, TEXT };
  // met tells whether the condition holds, and so whether the target gets disabled. wrongKind
  // marks a kind that does not fit the class of the control: it raises an assertion and counts as
  // not met. Texts are compared without regard to case ("Hello" equals "hELLO"), and a drop-down
  // list without a selection has index -1 and an empty text.
  struct { int id; int state; std::string text; int kind; const char* compare; bool met; bool wrongKind; } cases[] = {
      {IDC_CHECK, CHECKED, "", DEPEND_CHECKED, "", true, false},
      {IDC_CHECK, CHECKED, "", DEPEND_UNCHECKED, "", false, false},
      {IDC_CHECK, UNCHECKED, "", DEPEND_UNCHECKED, "", true, false},
      {IDC_CHECK, CHECKED, "", DEPEND_TEXTEQUAL, "", false, true},
      {IDC_RADIO1, CHECKED, "", DEPEND_CHECKED, "", true, false},
      {IDC_DDLIST, PICK1, "", DEPEND_TEXTEQUAL, "Y", true, false},
      {IDC_DDLIST, PICK1, "", DEPEND_TEXTDIFFERS, "y", false, false},
      {IDC_DDLIST, PICK1, "", DEPEND_INDEXEQUAL, "1", true, false},
      {IDC_DDLIST, PICK1, "", DEPEND_INDEXDIFFERS, "1", false, false},
      {IDC_DDLIST, NOTHING, "", DEPEND_INDEXEQUAL, "-1", true, false},
      {IDC_DDLIST, NOTHING, "", DEPEND_TEXTEQUAL, "", true, false},
      {IDC_DDLIST, PICK1, "", DEPEND_CHECKED, "", false, true},
      {IDC_DDCOMBO, PICK1, "", DEPEND_TEXTEQUAL, "y", true, false},
      {IDC_EDIT2, TEXT, "", DEPEND_CHECKED, "", false, false},
      {IDC_EDIT2, TEXT, "", DEPEND_UNCHECKED, "", true, false},
      {IDC_EDIT2, TEXT, "Hello", DEPEND_TEXTEQUAL, "hELLO", true, false},
      {IDC_EDIT2, TEXT, "Hello", DEPEND_TEXTDIFFERS, "hello", false, false},
      {IDC_EDIT2, TEXT, folder, DEPEND_EXISTS, "", true, false},
      {IDC_EDIT2, TEXT, folder, DEPEND_DIREXISTS, "", true, false},
      {IDC_EDIT2, TEXT, file, DEPEND_EXISTS, "", true, false},
      {IDC_EDIT2, TEXT, file, DEPEND_DIREXISTS, "", false, false},
      {IDC_EDIT2, TEXT, file, DEPEND_DIRNOTEXISTS, "", true, false},
      {IDC_EDIT2, TEXT, none, DEPEND_NOTEXISTS, "", true, false},
      {IDC_EDIT2, TEXT, none, DEPEND_EXISTS, "", false, false},
      {IDC_EDIT2, TEXT, "x", DEPEND_INDEXEQUAL, "0", false, true},
      {IDC_EDIT2, TEXT, "x", DEPEND_ALWAYS, "", true, false},
      {IDC_EDIT2, TEXT, "x", DEPEND_NEVER, "", false, false},
  };
  for (const auto& c : cases) {
    ASSERTLOG::Clear();
    // Each case gets a new dialog, so that its one rule is not mixed with those of earlier cases.
    DATADIALOG page(IDD_DATA, WINDOW());
    HWND d = page.hWnd, control = GetDlgItem(d, c.id);
    int code = BN_CLICKED;
    if (c.id == IDC_DDLIST || c.id == IDC_DDCOMBO) {
      for (const char* item : {"x", "y", "z"}) SendMessageA(control, CB_ADDSTRING, 0, (LPARAM)item);
      // Index 1 is "y", and -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so the
      // code is kept for the message sent below.
      SendMessageA(control, CB_SETCURSEL, c.state == PICK1 ? 1 : -1, 0);
      code = CBN_SELCHANGE;
    } else if (c.state == TEXT) {
      SetWindowTextA(control, c.text.c_str());
      code = EN_CHANGE;
    } else {
      // BM_SETCHECK changes the state without a notification; the comparison yields 1 for checked
      // and 0 for unchecked.
      SendMessageA(control, BM_SETCHECK, c.state == CHECKED, 0);
    }
    // The rule is added only after the state is set, so the one notification sent next is what
    // evaluates it.
    page.AddDisableItem(0, IDC_APPLY, 0, c.id, c.kind, c.compare);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(c.id, code), (LPARAM)control);
    // A rule disables its target when it holds, so the expected enabled state is the opposite of
    // met.
    EXPECT_EQ(Enabled(d, IDC_APPLY), !c.met) << "control " << c.id << " kind " << c.kind << " " << c.text;
    EXPECT_EQ(ASSERTLOG::Reported("FALSE"), c.wrongKind)
        << "control " << c.id << " kind " << c.kind;
  }
}

TEST_F(DataDialog, EveryKindOfCheckBoxIsACheckBox) {
  for (int style : {BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE}) {
    ASSERTLOG::Clear();
    DATADIALOG page(IDD_DATA, WINDOW());
    HWND check = GetDlgItem(page.hWnd, IDC_CHECK);
    SendMessageA(check, BM_SETSTYLE, style, FALSE);
    // The low four bits of a button's style hold its type. The check makes sure that BM_SETSTYLE
    // took effect; otherwise the loop could test the same type four times.
    ASSERT_EQ(GetWindowLongA(check, GWL_STYLE) & 0xF, style);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    // Two opposite rules on two targets show that the checked state is really read: only the
    // target of the "checked" rule may be disabled.
    page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_CHECKED, "");
    page.AddDisableItem(0, IDC_SEND, 0, IDC_CHECK, DEPEND_UNCHECKED, "");
    SendMessageA(page.hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHECK, BN_CLICKED), (LPARAM)check);
    EXPECT_FALSE(Enabled(page.hWnd, IDC_APPLY)) << "button style " << style;
    EXPECT_TRUE(Enabled(page.hWnd, IDC_SEND)) << "button style " << style;
    EXPECT_FALSE(ASSERTLOG::Reported("FALSE")) << "button style " << style;
  }
}

TEST_F(DataDialog, ConditionsOnOtherClassesAndMissingControls) {
  DATADIALOG page(IDD_DATA, WINDOW());
  HWND check = GetDlgItem(page.hWnd, IDC_CHECK);
  SendMessageA(check, BM_SETCHECK, 1, 0);
  // Both rules share the target; the label (a static) and the missing control count as false.
  page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_CHECKED | DEPEND_ALL, "");
  page.AddDisableItem(0, IDC_APPLY, 0, IDC_EDIT1_LABEL, DEPEND_CHECKED | DEPEND_ALL, "");
  page.AddDisableItem(0, IDC_SEND, 0, IDC_CHECK, DEPEND_CHECKED | DEPEND_ALL, "");
  page.AddDisableItem(0, IDC_SEND, 0, 999, DEPEND_CHECKED | DEPEND_ALL, "");
  SendMessageA(page.hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHECK, BN_CLICKED), (LPARAM)check);
  EXPECT_TRUE(Enabled(page.hWnd, IDC_APPLY));
  EXPECT_TRUE(Enabled(page.hWnd, IDC_SEND));
  EXPECT_TRUE(ASSERTLOG::Reported("cdepend.IsValid()"));
  // The missing control has an assertion of its own; neither it nor the static control is reported
  // as a kind that does not fit its class.
  EXPECT_FALSE(ASSERTLOG::Reported("FALSE"));
  // Other notification codes leave the rules alone.
  SendMessageA(page.hWnd, WM_COMMAND, MAKEWPARAM(IDC_CHECK, BN_DOUBLECLICKED), (LPARAM)check);
  CONTROL sender(check, -1);
  // The sender is the control the rules depend on, so only the notification code can be the reason
  // for the result 0.
  EXPECT_EQ(page.ApplyDependencies(EN_KILLFOCUS, sender, 0), 0);
}

TEST_F(DataDialog, ListItemsOnEveryKindOfList) {
  STRING a("2"), b("1"), c("4");
  STRINGARRAY xyz;
  for (const char* s : {"x", "y", "z"}) xyz.Add(STRING(s));
  DATADIALOG page(IDD_DATA, WINDOW());
  // The handle is taken before loading, because the window with this id is a different one
  // afterwards.
  HWND placeholder = GetDlgItem(page.hWnd, IDC_LIST);
  page.AddItem(new DATALIST(IDC_DDLIST, a, &xyz));
  page.AddItem(new DATALIST(IDC_DDCOMBO, b, &xyz));
  page.AddItem(new DATALIST(IDC_LIST, c, &letters));
  page.LoadControls();
  // The id now leads to the list box that took the place of the placeholder, so its handle must be
  // asked for again.
  HWND list = GetDlgItem(page.hWnd, IDC_LIST);
  EXPECT_FALSE(IsWindow(placeholder)) << "the grey placeholder became a list box";
  char name[32] = "";
  GetClassNameA(list, name, sizeof(name));
  EXPECT_STREQ(name, "ListBox");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(SendDlgItemMessageA(page.hWnd, IDC_DDLIST, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageA(page.hWnd, IDC_DDCOMBO, CB_GETCURSEL, 0, 0), 1);
  // This selection is not stored: loading again puts back index 2 from the bound value, and that
  // is what StoreControls writes later.
  SendDlgItemMessageA(page.hWnd, IDC_DDLIST, CB_SETCURSEL, 0, 0);
  page.LoadControls();  // loading again keeps the list box and fills it anew
  EXPECT_EQ(GetDlgItem(page.hWnd, IDC_LIST), list);
  // Five and not ten: the second loading empties the list before it fills it.
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  page.StoreControls();
  EXPECT_STREQ(a.CharPtr(), "2");
  EXPECT_STREQ(b.CharPtr(), "1");
  EXPECT_STREQ(c.CharPtr(), "1");
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
}

TEST_F(DataDialog, ItemsOfMissingControlsReportAndKeepTheirValues) {
  STRING entry("keep"), radio("1"), list("2"), wrong("3");
  DATADIALOG page(IDD_DATA, WINDOW());
  page.AddItem(new DATAENTRY(999, entry, 10));
  page.AddItem(new DATARADIO(998, radio, 0));
  page.AddItem(new DATALIST(997, list, &letters));
  // This control exists but is an edit, so a list item cannot use it; it must neither put texts
  // into it nor change the bound value.
  page.AddItem(new DATALIST(IDC_EDIT1, wrong, &letters));
  page.LoadControls();
  EXPECT_TRUE(ASSERTLOG::Reported("this->pEntry->IsValid()"));
  EXPECT_TRUE(ASSERTLOG::Reported("this->pRadio->IsValid()"));
  EXPECT_TRUE(ASSERTLOG::Reported("this->pList->IsValid()"));
  EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(page.hWnd, IDC_EDIT1)), 0) << "nothing was added";
  page.StoreControls();
  // The entry is the exception among the items without a control: its value is overwritten with
  // the empty text, while radio and list values stay as they were.
  EXPECT_STREQ(entry.CharPtr(), "") << "a missing edit stores the empty text";
  EXPECT_STREQ(radio.CharPtr(), "1");
  EXPECT_STREQ(list.CharPtr(), "2");
  EXPECT_STREQ(wrong.CharPtr(), "3");
}

TEST_F(DataDialog, TablesHoldSixtyFourItemsAndRules) {
  STRING value("x");
  DATADIALOG page(IDD_DATA, WINDOW());
  // AddItem returns the index of the new item. Several items may name the same control and the
  // same value.
  for (int i = 0; i < 64; i++) EXPECT_EQ(page.AddItem(new DATAENTRY(IDC_EDIT1, value, 5)), i);
  EXPECT_TRUE(ASSERTLOG::Expressions().empty());
  // The table is full at 64: the next item is refused with -1 and an assertion.
  EXPECT_EQ(page.AddItem(new DATAENTRY(IDC_EDIT1, value, 5)), -1);
  EXPECT_TRUE(ASSERTLOG::Reported("this->Howmany < this->Max"));
  for (int i = 0; i < 65; i++) page.AddDisableItem(0, IDC_APPLY, 0, IDC_CHECK, DEPEND_NEVER, "");
  // The 65th rule is dropped with an assertion, and the count stays at 64.
  EXPECT_EQ(page.DisableItemCount, 64);
  EXPECT_TRUE(ASSERTLOG::Reported("this->DisableItemCount<ARRAYMAX(this->DisableItems)"));
}

// What the recording action saw: the number of calls, and the arguments of the latest one.
struct PUSHLOG {
  int calls = 0;
  intptr_t datum = 0, parameter = 0;
  HWND dialog = nullptr;
  std::string seen;
};
// The action is a plain function without access to the fixture, so its record is global, and the
// test resets it before use.
PUSHLOG gPush;
int RecordPush(intptr_t datum, intptr_t parameter, HWND dialog, STRING& value) {
  gPush.calls++;
  gPush.datum = datum;
  gPush.parameter = parameter;
  gPush.dialog = dialog;
  gPush.seen = value.CharPtr();
  // The action changes the value it is given, so a later call shows whether the change was kept.
  value.Append("+");
  return 1;
}

TEST_F(DataDialog, PushItemsRunTheirActionOnAWorkingCopy) {
  gPush = PUSHLOG();
  STRING value("start"), entry("e");
  SCRIPTEDBOX box;
  box.AddItem(new DATAENTRY(IDC_EDIT1, entry, 10));
  // The last two arguments reach the action as its datum (17) and its parameter (42).
  box.AddItem(new DATAPUSH(IDC_APPLY, value, RecordPush, 17, 42));
  box.script = [&](HWND d) {
    Click(d, IDC_APPLY);
    Click(d, IDC_APPLY);
    Click(d, IDOK);
  };
  EXPECT_EQ(box.Run(), IDOK) << "a push item does not end the dialog";
  EXPECT_EQ(gPush.calls, 2);
  EXPECT_EQ(gPush.datum, 17);
  EXPECT_EQ(gPush.parameter, 42);
  EXPECT_EQ(gPush.dialog, box.hWnd);
  // The first click gets "start" and makes it "start+", the second gets "start+" and makes it
  // "start++". The bound value is read only after OK has stored it.
  EXPECT_EQ(gPush.seen, "start+");
  EXPECT_STREQ(value.CharPtr(), "start++");

  // PushItem returns 0 when no item has the id. For an item of another kind it returns 1 and
  // asserts, but runs no action, so the count of calls stays at 2.
  EXPECT_EQ(box.PushItem(999), 0);
  EXPECT_EQ(box.PushItem(IDC_EDIT1), 1);
  EXPECT_TRUE(ASSERTLOG::Reported("this->Magic==0x50555348")) << "an item that is no push item";
  EXPECT_EQ(gPush.calls, 2);
}

TEST_F(DataDialog, BrowseActionPutsTheChosenFolderIntoTheEdit) {
  std::string initial = FolderTree();
  static const struct { int button; const char* result; } cases[] = {
      {IDOK, "C:\\nuvex_browse\\alpha"}, {IDCANCEL, "C:\\nuvex_browse\\alpha\\beta"}};
  for (const auto& c : cases) {
    STRING folder(initial.c_str()), title("Choose a folder|*");
    DATADIALOG page(IDD_DATA, WINDOW());
    ShowWindow(page.hWnd, SW_SHOW);
    page.AddItem(new DATAENTRY(IDC_EDIT1, folder, 64));
    // The parameter of the action is the id of the edit that provides the starting folder and
    // receives the chosen one. The bound value is the title; its part from "|" on must not appear
    // in the dialog.
    page.AddItem(new DATAPUSH(IDC_BROWSE, title, BrowseFolderAction, 0, IDC_EDIT1));
    // This rule makes the edit's notification visible: the target is disabled only if the action
    // changed the text to this folder and the edit told the dialog so.
    page.AddDisableItem(0, IDC_APPLY, 0, IDC_EDIT1, DEPEND_TEXTEQUAL, "C:\\nuvex_browse\\alpha");
    page.LoadControls();
    FOLDERDIALOGDRIVER driver;
    // The driver has to be ready before the click is handled: the folder dialog opens inside
    // Drain(), which does not return before that dialog has been answered.
    driver.Answer("beta", c.button, true);
    Click(page.hWnd, IDC_BROWSE);
    Drain();
    driver.Join();
    ASSERT_NE(driver.dialog, nullptr) << "the folder dialog did not show";
    EXPECT_EQ(driver.selection, "beta") << "it starts at the edit's text";
    EXPECT_TRUE(driver.ShowedText("Choose a folder"));
    EXPECT_FALSE(driver.ShowedText("Choose a folder|*"));
    page.StoreControls();
    // Cancel must leave the initial folder in the edit, so it is stored again unchanged.
    EXPECT_STREQ(folder.CharPtr(), c.result);
    EXPECT_EQ(Enabled(page.hWnd, IDC_APPLY), c.button != IDOK) << "the edit notified its change";
  }
}

// A file type (in the test prefix's classes) whose "open" copies the document, so that the
// shell's open can be seen from the test.
class OPENTYPE {
 public:
  // Two keys are needed: the extension names the file type, and the type holds the command for
  // "open". The shell puts the document's path in place of %1; the quotes keep paths with spaces
  // in one piece.
  explicit OPENTYPE(const std::string& copy) {
    std::string command = "\"C:\\windows\\system32\\cmd.exe\" /c copy \"%1\" \"" + copy + "\"";
    Set(".nuvexopen", "NuVexOpenTest");
    Set("NuVexOpenTest\\shell\\open\\command", command);
  }
  // The registration lasts as long as the object, so it must live until the shell has started the
  // program.
  ~OPENTYPE() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "NuVexOpenTest");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".nuvexopen");
  }

 private:
  static void Set(const char* key, const std::string& value) {
    HKEY k;
    // A key that cannot be created is passed over here; the test then fails because the copy does
    // not appear.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr)) return;
    // A null name sets the key's default value, which is where the shell looks for both entries.
    // The size of a REG_SZ value includes the closing zero, hence the + 1.
    RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(k);
  }
};

TEST_F(DataDialog, ShellOpenActionOpensTheValueWithTheShell) {
  std::string document = ScratchDir() + "letter.nuvexopen";
  std::string copy = ScratchDir() + "opened.txt";
  // A copy left from an earlier run would end the wait below at once and hide a failed open.
  DeleteFileA(copy.c_str());
  FILE* f = fopen(document.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("opened by the shell", f);
  fclose(f);
  OPENTYPE type(copy);
  STRING target(document.c_str());
  DATADIALOG page(IDD_DATA, WINDOW());
  page.AddItem(new DATAPUSH(IDC_APPLY, target, ShellOpenAction, 0, 0));
  page.LoadControls();
  Click(page.hWnd, IDC_APPLY);
  Drain();
  // The shell's program runs in a process of its own: wait for its copy.
  DWORD until = GetTickCount() + 15000;
  // The wait checks every 20 ms and gives up after 15 seconds, so that a failed open ends in the
  // message below and not in an endless loop.
  while (GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() < until)
    Sleep(20);
  char text[64] = "";
  f = fopen(copy.c_str(), "r");
  ASSERT_NE(f, nullptr) << "the shell did not open the document";
  fgets(text, sizeof(text), f);
  fclose(f);
  // The text comes from the document, so finding it in the copy proves that the command got the
  // right path.
  EXPECT_STREQ(text, "opened by the shell");
}

}  // namespace
