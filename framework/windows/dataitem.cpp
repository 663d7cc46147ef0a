// dataitem: the data items' transfers between controls and values, and the ready-made push
// actions.
#define NUVEX_SOURCE_NAME "dataitem"
#include "framework/windows/dataitem.h"

#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/osys.h"
#include "framework/windows/folderbrowser.h"
#include "framework/windows/listcontrol.h"

// Moves text between dialog controls and the STRINGs bound to them, with ToControl loading and
// FromControl storing. The edit, radio and list items own a wrapper for their control; edit and
// radio make a missing one while storing, whereas a list that was never loaded leaves its value
// alone. A push item touches no control itself: ToControl copies the value, Push lets the action
// work on that copy, and FromControl commits it, so loading must come before the first Push.
DATAITEM::~DATAITEM() {}

// ---- DATAENTRY ------------------------------------------------------------------------------

DATAENTRY::~DATAENTRY() { delete pEntry; }

void DATAENTRY::ToControl(HWND dialog) {
  delete pEntry;
  pEntry = new ENTRYFIELD(dialog, id);
  ASSERTCHECKINFO(this->pEntry->IsValid(), "%d", (int)id);
  if (GetWindowLongA(pEntry->hWnd, GWL_STYLE) & ES_MULTILINE) pEntry->AddStyle(ES_AUTOHSCROLL);
  pEntry->LimitText(maxLength);
  pEntry->SetText(pValue->CharPtr());
  // The rules see the initial text.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)pEntry->hWnd);
  // Selects the whole text, so that typing replaces it.
  pEntry->SetSel(0, -1);
}

void DATAENTRY::FromControl(HWND dialog) {
  if (!pEntry) pEntry = new ENTRYFIELD(dialog, id);
  *pValue = pEntry->GetText();
}

// ---- DATARADIO ------------------------------------------------------------------------------

DATARADIO::~DATARADIO() { delete pRadio; }

void DATARADIO::ToControl(HWND dialog) {
  delete pRadio;
  pRadio = new RADIOBUTTON(dialog, id);
  ASSERTCHECKINFO(this->pRadio->IsValid(), "%d", (int)id);
  // Compared as text, not as numbers: "2" checks the button numbered 2, but "02" checks none.
  pRadio->SetCheck(*pValue == STRING::FromInt(number) ? BST_CHECKED : BST_UNCHECKED);
}

void DATARADIO::FromControl(HWND dialog) {
  if (!pRadio) pRadio = new RADIOBUTTON(dialog, id);
  // Buttons of a group share one value, so an unchecked button must not write, or it would
  // overwrite the number stored by the checked one.
  if (pRadio->IsValid() && pRadio->GetCheck() == BST_CHECKED) *pValue = STRING::FromInt(number);
}

// ---- DATALIST -------------------------------------------------------------------------------

DATALIST::~DATALIST() { delete pList; }

// The wrapper for the control with the id: a black or grey "Static" placeholder is replaced by
// a list box; anything but a list box or a drop-down list or combo gives an empty wrapper.
static LISTCONTROL* MakeList(HWND dialog, int id) {
  CONTROL control(dialog, id);
  // The low five bits of a static control's style hold its type; masking drops the other style
  // bits before the comparison.
  int frame = GetWindowLongA(control.hWnd, GWL_STYLE) & 0x1F;
  if (control.IsClass("Static", -1, -1, -1) && (frame == SS_BLACKRECT || frame == SS_GRAYRECT))
    return new LISTBOX(dialog, id, 0, id);
  if (control.IsClass("ListBox", -1, -1, -1)) return new LISTBOX(dialog, id);
  if (control.IsDropdownList()) return new DROPDOWNLIST(dialog, id);
  if (control.IsDropdownCombo()) return new DROPDOWNCOMBO(dialog, id);
  return new LISTCONTROL(nullptr, -1);
}

void DATALIST::ToControl(HWND dialog) {
  // Loading again keeps a list box made in place of a placeholder.
  if (!pList || !pList->hWnd || pList->hWnd != GetDlgItem(dialog, id)) {
    delete pList;
    pList = MakeList(dialog, id);
  }
  if (!ASSERTCHECKINFO(this->pList->IsValid(), "%d", (int)id)) return;
  if (choices) {
    // Emptied first, so that loading again does not append the choices a second time.
    pList->Clear();
    for (int i = 0; i < choices->NumItems(); i++) pList->AddString(choices->Get(i)->CharPtr());
  }
  pList->Select(pValue->atoi(), 1);
}

void DATALIST::FromControl(HWND dialog) {
  if (!pList || !pList->IsValid()) return;
  *pValue = STRING::FromInt(pList->GetSelection(0));
}

// ---- DATAPUSH -------------------------------------------------------------------------------

void DATAPUSH::ToControl(HWND dialog) {
  this->dialog = dialog;
  working = *pValue;
}

void DATAPUSH::FromControl(HWND) { *pValue = working; }

void DATAPUSH::Push() {
  if (!ASSERTCHECK(this->Magic==0x50555348)) return;
  // The action gets the working copy by reference: its changes carry over to the next push but
  // reach the bound value only through FromControl.
  if (action) action(userDatum, parameter, dialog, working);
}

// ---- push actions ---------------------------------------------------------------------------

int BrowseFolderAction(intptr_t userDatum, intptr_t parameter, HWND dialog, STRING& value) {
  // A nonzero parameter wins: parameter 0 with user datum 1005 browses for edit 1005.
  int editId = (int)(parameter ? parameter : userDatum);
  ENTRYFIELD edit(dialog, editId);
  STRING current = edit.GetText();
  STRING title = value.Token(0, "|", TOKEN_NONULL);
  STRING folder = BrowseForFolder(dialog, title.CharPtr(), current.CharPtr());
  // A null buffer means the user cancelled, and the edit keeps its text. The value only supplies
  // the title and is not changed here.
  if (folder.Buffer) edit.SetText(folder.CharPtr());
  return folder.Buffer != nullptr;
}

int ShellOpenAction(intptr_t, intptr_t, HWND dialog, STRING& value) {
  return OSYS::OpenDocument(value.CharPtr(), dialog);
}
