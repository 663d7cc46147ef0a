// listcontrol: LISTCONTROL, the common operations of list boxes and combo boxes (clear, add,
// selection, item texts), and its typed wrappers LISTBOX, DROPDOWNLIST and DROPDOWNCOMBO.
// Values cross as item indexes; a multi-selection list box answers one selected index at a time.
#ifndef NUVEX_WINDOWS_LISTCONTROL_H
#define NUVEX_WINDOWS_LISTCONTROL_H

#include "framework/windows/control.h"

class LISTCONTROL : public CONTROL {
 public:
  int32_t isListBox;  // the control's class is "ListBox"; otherwise a combo box

  LISTCONTROL(HWND parent, int id);
  LISTCONTROL(HWND parent, int id, const char* className, DWORD style, int placeholderId,
              const char* text, DWORD exStyle);

  void Clear();
  int AddString(const char* text);  // the new item's index
  // The n-th selected index; -1 when there is none (single selection: only n = 0).
  int GetSelection(int n) const;
  // Selects or deselects the item and notifies the parent with code 1 (LBN_/CBN_SELCHANGE).
  void Select(int index, int on);
  // The item's text; index -1 means the selected item. Empty when there is none.
  STRING GetItemText(int index) const;

 private:
  int IsMultiSelection() const;
};

class LISTBOX : public LISTCONTROL {
 public:
  // Creates a list box in place of the placeholder, with WS_CHILD, WS_VISIBLE, WS_VSCROLL,
  // WS_TABSTOP and LBS_NOTIFY added to the style and a client edge.
  LISTBOX(HWND parent, int id, DWORD style, int placeholderId);
  LISTBOX(HWND parent, int id) : LISTCONTROL(parent, id) {}
};

class DROPDOWNLIST : public LISTCONTROL {
 public:
  DROPDOWNLIST(HWND parent, int id);  // asserts the kind unless the control is missing
};

class DROPDOWNCOMBO : public LISTCONTROL {
 public:
  DROPDOWNCOMBO(HWND parent, int id);  // asserts the kind unless the control is missing
};

#endif
