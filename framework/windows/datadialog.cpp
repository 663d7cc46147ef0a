// datadialog: items and rules of the data dialogs, the rule evaluation, and the modeless and
// modal data dialogs.
#define NUVEX_SOURCE_NAME "datadialog"
#include "framework/windows/datadialog.h"

#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/windows/listcontrol.h"

// Moves values between data items and the controls of a dialog, and disables or hides controls by
// rules about the state of other controls. AddItem and AddDisableItem fill two fixed arrays.
// DATADIALOGBOX::RunModal loads the controls from the items, runs the dialog and stores them back
// unless storeOnExit was cleared. Meanwhile OnControlNotify passes each notification to
// ApplyDependencies, and OnPushButton offers each button to the items before the dialog handles
// it.
#define ARRAYMAX(a) ((int)(sizeof(a) / sizeof((a)[0])))

DATADIALOGBASE::DATADIALOGBASE()
    : Items(), Howmany(0), Max(MAXITEMS), DisableItems(), DisableItemCount(0), storeOnExit(1) {}

DATADIALOGBASE::~DATADIALOGBASE() {
  for (int i = Howmany - 1; i >= 0; i--) {
    delete Items[i];
    Items[i] = nullptr;
  }
  Howmany = 0;
  DisableItemCount = 0;
}

// The array owns its items and the destructor deletes them. A full array deletes the new item at
// once, so after -1 the caller must not use the pointer.
int DATADIALOGBASE::AddItem(DATAITEM* item) {
  if (!ASSERTCHECK(this->Howmany < this->Max)) {
    delete item;
    return -1;
  }
  Items[Howmany] = item;
  return Howmany++;
}

void DATADIALOGBASE::AddDisableItem(HWND targetWindow, int targetId, HWND conditionWindow,
                                    int conditionId, uint32_t flags, const char* text) {
  if (!ASSERTCHECK(this->DisableItemCount<ARRAYMAX(this->DisableItems))) return;
  DISABLEITEM& rule = DisableItems[DisableItemCount++];
  // A null window is replaced by the dialog's handle now, not when the rule is evaluated, so
  // DialogHwnd() must already answer the final handle.
  rule.targetWindow = targetWindow ? targetWindow : DialogHwnd();
  rule.targetId = targetId;
  rule.conditionWindow = conditionWindow ? conditionWindow : DialogHwnd();
  rule.conditionId = conditionId;
  rule.flags = flags;
  rule.text = STRING(text, 1252);
  rule.done = 0;
}

// A dialog without a window (a page of a wizard that shows nothing) is its values: they stay
// as they are.
void DATADIALOGBASE::LoadControls() {
  if (!DialogHwnd()) return;
  for (int i = 0; i < Howmany; i++) Items[i]->ToControl(DialogHwnd());
}

void DATADIALOGBASE::StoreControls() {
  if (!storeOnExit || !DialogHwnd()) return;
  for (int i = 0; i < Howmany; i++) Items[i]->FromControl(DialogHwnd());
}

void DATADIALOGBASE::DiscardChanges() { storeOnExit = 0; }

// The first item with the id decides. An item that is no push item raises the assertion but still
// answers 1, so the button goes no further.
int DATADIALOGBASE::PushItem(int id) {
  ASSERTCHECK(id!=IDHELP);
  for (int i = 0; i < Howmany; i++) {
    if (Items[i]->id != id) continue;
    DATAPUSH* push = Items[i]->AsPush();
    if (push)
      push->Push();
    else
      ASSERTFAIL("this->Magic==0x50555348");
    return 1;
  }
  return 0;
}

static int IsRadio(const CONTROL& c) { return c.IsClass("Button", BS_RADIOBUTTON, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON); }
// Check boxes: two-state and both three-state forms.
static int IsCheckBox(const CONTROL& c) {
  return c.IsClass("Button", BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE) ||
         c.IsClass("Button", BS_AUTO3STATE, BS_AUTO3STATE, BS_AUTO3STATE);
}

// A kind that does not fit the condition control's class.
static int WrongKind() {
  ASSERTFAIL("FALSE");
  return 0;
}

// The class of the condition control decides what a kind means: DEPEND_CHECKED asks a check box
// for its mark, but an edit field for any text at all. A kind that does not fit raises an
// assertion and counts as not met.
int DATADIALOGBASE::EvaluateCondition(const DISABLEITEM& rule) {
  CONTROL cdepend(rule.conditionWindow, rule.conditionId);
  ASSERTCHECK(cdepend.IsValid());
  int kind = (int)(rule.flags & DEPEND_KINDMASK);
  if (kind == DEPEND_ALWAYS) return 1;
  if (kind == DEPEND_NEVER) return 0;
  if (IsRadio(cdepend) || IsCheckBox(cdepend)) {
    // The indeterminate state of a three-state box is 2 and so counts as checked.
    int checked = cdepend.GetCheck() != 0;
    if (kind == DEPEND_CHECKED) return checked;
    if (kind == DEPEND_UNCHECKED) return !checked;
    return WrongKind();
  }
  if (cdepend.IsClass("ListBox", -1, -1, -1) || cdepend.IsDropdownCombo() ||
      cdepend.IsDropdownList()) {
    LISTCONTROL list(rule.conditionWindow, rule.conditionId);
    int index = list.GetSelection(0);
    STRING selected = list.GetItemText(index);
    switch (kind) {
      case DEPEND_TEXTEQUAL: return selected == rule.text;
      case DEPEND_TEXTDIFFERS: return selected != rule.text;
      // The rule's text is read as a number here: "2" is met when GetSelection answers 2.
      case DEPEND_INDEXEQUAL: return index == rule.text.atoi();
      case DEPEND_INDEXDIFFERS: return index != rule.text.atoi();
      default: return WrongKind();
    }
  }
  if (cdepend.IsClass("Edit", -1, -1, -1)) {
    STRING text = cdepend.GetText();
    switch (kind) {
      case DEPEND_CHECKED: return !text.IsEmpty();
      case DEPEND_UNCHECKED: return text.IsEmpty();
      case DEPEND_TEXTEQUAL: return text == rule.text;
      case DEPEND_TEXTDIFFERS: return text != rule.text;
      case DEPEND_EXISTS: return FILENAME(text).Exists();
      case DEPEND_NOTEXISTS: return !FILENAME(text).Exists();
      case DEPEND_DIREXISTS: return FILENAME(text).IsDirectory();
      case DEPEND_DIRNOTEXISTS: return !FILENAME(text).IsDirectory();
      default: return WrongKind();
    }
  }
  // A control of another class meets no condition, and no assertion is raised.
  return 0;
}

// Works target by target: a notification finds the rules whose condition it may have changed, and
// for each target of such a rule all its rules are evaluated together, since one rule alone does
// not settle the target's state.
LRESULT DATADIALOGBASE::ApplyDependencies(int code, CONTROL& control, LPARAM) {
  // Code 1 is the selection change of both list boxes and combo boxes.
  if (code != BN_CLICKED && code != 1 && code != EN_CHANGE) return 0;
  HWND dialog = DialogHwnd();
  CONTROL sender(dialog, control.id);
  int senderIsRadio = IsRadio(sender);
  // done marks rules already counted with their target in this pass, so a target with several
  // rules is set once.
  for (int i = 0; i < DisableItemCount; i++) DisableItems[i].done = 0;
  for (int r = 0; r < DisableItemCount; r++) {
    DISABLEITEM& rule = DisableItems[r];
    if (rule.done) continue;
    // A click on one radio button changes its siblings too.
    int relevant = (rule.conditionWindow == dialog && rule.conditionId == sender.id) ||
                   (senderIsRadio && IsRadio(CONTROL(rule.conditionWindow, rule.conditionId)));
    if (!relevant) continue;
    int count = 0, met = 0;
    // Starts from 0 and not from r, so that rules of the same target which this notification does
    // not concern are counted too.
    for (int s = 0; s < DisableItemCount; s++) {
      DISABLEITEM& same = DisableItems[s];
      if (same.targetWindow != rule.targetWindow || same.targetId != rule.targetId) continue;
      same.done = 1;
      count++;
      met += EvaluateCondition(same) ? 1 : 0;
    }
    // With one of two rules met, the target is affected unless DEPEND_ALL is set, which asks for
    // both. The flags are those of the rule that opened the group.
    int affected = met > 0 && (met == count || !(rule.flags & DEPEND_ALL));
    CONTROL target(rule.targetWindow, rule.targetId);
    // A window with WS_EX_CONTROLPARENT holds controls of its own, so it is hidden as a whole even
    // without DEPEND_HIDE.
    int hide = (rule.flags & DEPEND_HIDE) ||
               (GetWindowLongA(target.hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    if (hide) {
      target.Show(affected ? SW_HIDE : SW_SHOW);
      // An edit's label has the edit's id plus 55000.
      if (target.IsClass("Edit", -1, -1, -1)) {
        CONTROL label(rule.targetWindow, rule.targetId + 55000);
        if (label.IsValid()) label.Show(affected ? SW_HIDE : SW_SHOW);
      }
    } else {
      target.Enable(!affected);
    }
  }
  return 0;
}

// ---- DATADIALOG and DATADIALOGBOX -----------------------------------------------------------

DATADIALOG::DATADIALOG(int templateId, const WINDOW& parent, HINSTANCE module)
    : DATADIALOGBASE(), DIALOG(templateId, parent.hWnd, module) {}

DATADIALOG::~DATADIALOG() {}

LRESULT DATADIALOG::OnPushButton(int button) {
  if (PushItem(button)) return 1;
  return DIALOG::OnPushButton(button);
}

LRESULT DATADIALOG::OnControlNotify(int code, CONTROL& control, LPARAM value) {
  // The rules run before the base class sees the notification; their result is dropped and does
  // not stop it.
  ApplyDependencies(code, control, value);
  return WINDOW::OnControlNotify(code, control, value);
}

DATADIALOGBOX::DATADIALOGBOX(int templateId, const WINDOW& parent, HINSTANCE module)
    : DATADIALOG(templateId, parent, module) {}

LRESULT DATADIALOGBOX::OnPushButton(int button) {
  // Must come before the base call, which may end the dialog; StoreControls then leaves the items
  // as they were.
  if (button == IDCANCEL) DiscardChanges();
  return DATADIALOG::OnPushButton(button);
}

int DATADIALOGBOX::RunModal(int noShow) {
  // Set again for each run, because a cancelled run leaves it at 0 and the next one would store
  // nothing.
  storeOnExit = 1;
  LoadControls();
  int result = DIALOG::RunModal(noShow);
  // Reads the controls after the modal loop has ended, so their windows must still exist when
  // DIALOG::RunModal returns.
  StoreControls();
  return result;
}
