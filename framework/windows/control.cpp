// control: CONTROL's construction (attach, at a position, in place of a placeholder), its class
// and check-state operations, and the button, edit, scroll-bar and progress-bar wrappers.
#define NUVEX_SOURCE_NAME "control"
#include "framework/windows/control.h"

#include <commctrl.h>

#include "approot/logit.h"
#include "framework/osys/widepath.h"

// Wraps child controls, either by attaching to one that exists or by creating one, and talks to
// them through window messages. The creating constructors set autoDestroy and take over the
// parent's font, while the attaching one leaves the control's lifetime alone. PROGRESSBAR builds
// on the creating path. State is read from the control itself at each call, so short-lived
// wrappers of the same control agree.
CONTROL::CONTROL() : WINDOW() {}

// An id that the parent does not have makes GetDlgItem answer null, and the wrapper then holds a
// null handle.
CONTROL::CONTROL(HWND parent, int id) : WINDOW(id == -1 ? parent : GetDlgItem(parent, id)) {}

CONTROL::CONTROL(HWND parent, int id, const char* className, DWORD style, int x, int y, int width,
                 int height, const char* text, DWORD exStyle)
    : WINDOW() {
  Logit("CONTROL::CONTROL %08x, %d, %s, %s, %x, %x\n", (unsigned)(uintptr_t)parent, id,
        className, text, (unsigned)style, (unsigned)exStyle);
  Logit("CONTROL::CONTROL %d\n", IsWindow(parent) ? 1 : 0);
  PrepareCommonControls();
  hWnd = CreateWindowExW(exStyle, WIDETEXT(className), WIDETEXT(text), style | WS_CHILD, x, y,
                         width, height, parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
  ASSERTCHECK(this->hWnd);
  this->id = id;
  autoDestroy = 1;
  TakeParentFont(parent);
}

CONTROL::CONTROL(HWND hwndparent, int id, const char* className, DWORD style, int placeholderId,
                 const char* text, DWORD exStyle)
    : WINDOW() {
  Logit("CONTROL::CONTROL %08x, %d, %s, %s, %x, %x\n", (unsigned)(uintptr_t)hwndparent, id,
        className, text, (unsigned)style, (unsigned)exStyle);
  CONTROL placeholder(hwndparent, placeholderId);
  RECT rect = placeholder.GetRect();
  PrepareCommonControls();
  hWnd = CreateWindowExW(exStyle, WIDETEXT(className), WIDETEXT(text), style | WS_CHILD,
                         rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, hwndparent,
                         (HMENU)(INT_PTR)id, nullptr, nullptr);
  ASSERTCHECK(this->hWnd);
  SetZOrder(+1, placeholder.hWnd);
  placeholder.Destroy();
  ASSERTCHECK(CONTROL(hwndparent, id).Hwnd()==this->hWnd);
  this->id = id;
  autoDestroy = 1;
  TakeParentFont(hwndparent);
}

CONTROL::~CONTROL() {}

void CONTROL::TakeParentFont(HWND parent) {
  HFONT font = (HFONT)SendMessageA(parent, WM_GETFONT, 0, 0);
  // A null font means the parent uses the system font, which a new control has anyway.
  if (font && hWnd) SendMessageA(hWnd, WM_SETFONT, (WPARAM)font, FALSE);
}

void CONTROL::NotifyParent(int code) {
  SendMessageA(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)hWnd);
}

int CONTROL::IsClass(const char* name, int style1, int style2, int style3) const {
  char className[64];
  // A null or destroyed window has no class name, so it matches no class.
  if (!::GetClassNameA(hWnd, className, sizeof(className))) return 0;
  if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, className, -1, name, -1) !=
      CSTR_EQUAL)
    return 0;
  if (style1 == -1) return 1;
  // For buttons these four bits hold the button type, a number and not separate flags, hence the
  // comparison for equality.
  int style = GetWindowLongA(hWnd, GWL_STYLE) & 0xF;
  return style == style1 || style == style2 || style == style3;
}

int CONTROL::IsPushButton() const { return IsClass("Button", 0, 8, 1); }

int CONTROL::IsDropdownList() const {
  // The low two bits are a number from 1 to 3. Testing for the CBS_DROPDOWN bit alone would also
  // match CBS_DROPDOWNLIST, which is 3.
  return IsClass("ComboBox", -1, -1, -1) && (GetWindowLongA(hWnd, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
}

int CONTROL::IsDropdownCombo() const {
  return IsClass("ComboBox", -1, -1, -1) && (GetWindowLongA(hWnd, GWL_STYLE) & 3) == CBS_DROPDOWN;
}

int CONTROL::GetCheck() const { return (int)SendMessageA(hWnd, BM_GETCHECK, 0, 0); }

void CONTROL::SetCheck(int state) {
  SendMessageA(hWnd, BM_SETCHECK, state, 0);
  // BM_SETCHECK does not notify the parent by itself, so without this call whatever depends on the
  // check state would stay as it was.
  NotifyParent(BN_CLICKED);
}

void ENTRYFIELD::LimitText(int n) { SendMessageA(hWnd, EM_LIMITTEXT, n, 0); }

void ENTRYFIELD::SetSel(int start, int end) { SendMessageA(hWnd, EM_SETSEL, start, end); }

PROGRESSBAR::PROGRESSBAR(HWND parent, int id, int x, int y, int width, int height)
    : CONTROL(parent, id, PROGRESS_CLASSA, WS_CHILD | WS_VISIBLE, x, y, width, height, "", 0) {
  SetRange(100);
}

void PROGRESSBAR::SetRange(int max) { SendMessageA(hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, max)); }

void PROGRESSBAR::SetPos(int position) { SendMessageA(hWnd, PBM_SETPOS, position, 0); }
