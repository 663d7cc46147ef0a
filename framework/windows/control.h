// control: CONTROL, the WINDOW of one child control, and its typed wrappers for buttons, edit
// fields, scroll bars and progress bars (list and combo boxes: listcontrol.h).
//
// Most uses are short-lived attach wrappers made from a parent window and a control id; the
// framework also creates controls itself, at a position or in place of a placeholder control
// of a dialog template. None of these classes handles messages: events from controls reach
// the window that contains them (OnControlNotify, OnPushButton, OnScroll).
#ifndef NUVEX_WINDOWS_CONTROL_H
#define NUVEX_WINDOWS_CONTROL_H

#include "framework/windows/window.h"

class CONTROL : public WINDOW {
 public:
  // Attach: the control with the id in the parent; id -1 takes the first argument as the
  // control's own window handle.
  CONTROL(HWND parent, int id);
  // Creates a control at a position; it is destroyed with the object.
  CONTROL(HWND parent, int id, const char* className, DWORD style, int x, int y, int width,
          int height, const char* text, DWORD exStyle);
  // Creates a control with the rectangle and tab position of the placeholder control, which
  // is destroyed; the new control is destroyed with the object.
  CONTROL(HWND parent, int id, const char* className, DWORD style, int placeholderId,
          const char* text, DWORD exStyle);
  ~CONTROL() override;

  // The class name matches (ignoring case) and, unless style1 is -1, the low four style bits
  // equal one of the styles.
  int IsClass(const char* name, int style1, int style2, int style3) const;
  int IsPushButton() const;
  int IsDropdownList() const;
  int IsDropdownCombo() const;
  int GetCheck() const;
  // Sets the check state and notifies the parent exactly like a click (BN_CLICKED).
  void SetCheck(int state);

 protected:
  CONTROL();
  // Sends the parent WM_COMMAND with the control's id and the notification code.
  void NotifyParent(int code);
  // Gives the control the parent's font.
  void TakeParentFont(HWND parent);
};

class CHECKBOX : public CONTROL {
 public:
  CHECKBOX(HWND parent, int id) : CONTROL(parent, id) {}
};

class RADIOBUTTON : public CONTROL {
 public:
  RADIOBUTTON(HWND parent, int id) : CONTROL(parent, id) {}
};

class ENTRYFIELD : public CONTROL {
 public:
  ENTRYFIELD(HWND parent, int id) : CONTROL(parent, id) {}
  void LimitText(int n);
  void SetSel(int start, int end);
};

class SCROLLBAR : public CONTROL {
 public:
  explicit SCROLLBAR(HWND hwnd) : CONTROL(hwnd, -1) {}
};

class PROGRESSBAR : public CONTROL {
 public:
  // A visible progress bar with the range 0 to 100.
  PROGRESSBAR(HWND parent, int id, int x, int y, int width, int height);
  void SetRange(int max);  // 0 to max, max at most 65535
  void SetPos(int position);
};

#endif
