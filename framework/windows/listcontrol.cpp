// listcontrol: list-box and combo-box operations behind LISTCONTROL and its wrappers.
#define NUVEX_SOURCE_NAME "listcontrol"
#include "framework/windows/listcontrol.h"

#include <cstdlib>

#include "approot/logit.h"
#include "framework/osys/widepath.h"

// The base class is initialised before isListBox, so IsClass already works on the bound control.
// The stored answer then picks the LB_ or CB_ message in the operations below.
LISTCONTROL::LISTCONTROL(HWND parent, int id)
    : CONTROL(parent, id), isListBox(IsClass("ListBox", -1, -1, -1)) {}

LISTCONTROL::LISTCONTROL(HWND parent, int id, const char* className, DWORD style,
                         int placeholderId, const char* text, DWORD exStyle)
    : CONTROL(parent, id, className, style, placeholderId, text, exStyle),
      isListBox(IsClass("ListBox", -1, -1, -1)) {}

int LISTCONTROL::IsMultiSelection() const {
  return isListBox && (GetWindowLongA(hWnd, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

void LISTCONTROL::Clear() { SendMessageA(hWnd, isListBox ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0); }

int LISTCONTROL::AddString(const char* text) {
  if (!hWnd) return -1;
  const WIDETEXT wide(text);
  return (int)SendMessageW(hWnd, isListBox ? LB_ADDSTRING : CB_ADDSTRING, 0, (LPARAM)wide.Text());
}

int LISTCONTROL::GetSelection(int n) const {
  if (!hWnd) return -1;
  if (IsMultiSelection()) {
    int selected[256];
    // At most 256 indexes are fetched, so an n of 256 or more answers -1. With items 2, 5 and 9
    // selected, n = 1 gives 5 and n = 3 gives -1.
    int count = (int)SendMessageA(hWnd, LB_GETSELITEMS, 256, (LPARAM)selected);
    if (count == LB_ERR || n < 0 || n >= count) return -1;
    return selected[n];
  }
  if (n != 0) return -1;
  return (int)SendMessageA(hWnd, isListBox ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
}

void LISTCONTROL::Select(int index, int on) {
  // The set messages raise no selection notification themselves, hence the NotifyParent call at
  // the end. In single selection, on = 0 sends index -1, which clears whatever is selected, not
  // just the given item.
  if (IsMultiSelection())
    SendMessageA(hWnd, LB_SETSEL, on ? TRUE : FALSE, index);
  else
    SendMessageA(hWnd, isListBox ? LB_SETCURSEL : CB_SETCURSEL, on ? index : -1, 0);
  NotifyParent(1);
}

STRING LISTCONTROL::GetItemText(int index) const {
  if (index == -1) index = GetSelection(0);
  if (index == -1) return STRING("");
  int length = (int)SendMessageW(hWnd, isListBox ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, index, 0);
  if (length < 0) return STRING("");
  wchar_t* text = (wchar_t*)calloc(length + 1, sizeof(wchar_t));
  if (!ASSERTCHECK(text)) return STRING("");
  const int n = (int)SendMessageW(hWnd, isListBox ? LB_GETTEXT : CB_GETLBTEXT, index, (LPARAM)text);
  STRING item = TextFromSystem(text, n < 0 ? 0 : n).NonNull();
  free(text);
  return item;
}

// LBS_NOTIFY is what makes the box report LBN_SELCHANGE to its parent.
LISTBOX::LISTBOX(HWND parent, int id, DWORD style, int placeholderId)
    : LISTCONTROL(parent, id, "ListBox",
                  style | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                  placeholderId, "LISTBOX", WS_EX_CLIENTEDGE) {}

DROPDOWNLIST::DROPDOWNLIST(HWND parent, int id) : LISTCONTROL(parent, id) {
  ASSERTCHECK(this->IsDropdownList() || !this->IsValid());
}

DROPDOWNCOMBO::DROPDOWNCOMBO(HWND parent, int id) : LISTCONTROL(parent, id) {
  ASSERTCHECK(this->IsDropdownCombo() || !this->IsValid());
}
