// window: BASEWINDOW and WINDOW: binding objects to system windows, WINDOW's message
// dispatcher, its window operations and geometry, the default context help, and the two
// message pumps the program uses while it waits on the user-interface thread.
#define NUVEX_SOURCE_NAME "window"
#include "framework/windows/window.h"

#include <shellapi.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/dyncalls.h"
#include "framework/osys/widepath.h"
#include "framework/windows/control.h"
#include "framework/windows/helpfile.h"
#include "framework/windows/keyboard.h"

// ---------------------------------------------------------------------------------------------
// BASEWINDOW

BASEWINDOW::BASEWINDOW() : hWnd(nullptr), id(0), hookProc(nullptr) {}

BASEWINDOW::BASEWINDOW(HWND hwnd) : hWnd(hwnd), id(-1), hookProc(nullptr) {
  if (!hwnd) return;
  id = GetWindowLongA(hwnd, GWL_ID);
  if (id == 0) {
    int32_t answer = 0;
    // SendMessage returns only after the window has handled the message, so the local variable is
    // still alive when WndProc writes the id into it. A window that does not answer leaves the id
    // at 0.
    SendMessageA(hwnd, WMX_QUERYID, (WPARAM)&answer, 0);
    id = answer;
  }
}

BASEWINDOW::~BASEWINDOW() {}

// ---------------------------------------------------------------------------------------------
// WINDOW: construction and binding

WINDOW::WINDOW() : autoDestroy(0) {}

WINDOW::WINDOW(HWND hwnd) : BASEWINDOW(hwnd), autoDestroy(0) {}

// Starts from the empty base and copies the fields, so no id query is sent to the window. The
// user-data slot is not touched: messages keep going to the object bound there.
WINDOW::WINDOW(const WINDOW& other) : BASEWINDOW(), autoDestroy(0) {
  hWnd = other.hWnd;
  id = other.id;
  hookProc = other.hookProc;
}

// The derived parts are already gone here, so virtual calls made while the window is being
// destroyed reach WINDOW's own versions. Destroy clears hWnd, which skips the unbinding below. The
// comparison with this matters for attach wrappers and copies: they hold the same handle but must
// leave the binding of the real object alone.
WINDOW::~WINDOW() {
  if (autoDestroy && hWnd) {
    Logit("WINDOW::~WINDOW auto-destroying %s %d\n", GetText().CharPtr(), id);
    WINDOW::Destroy();
  }
  // A window that outlives its object must not reach the object any more.
  if (hWnd && IsWindow(hWnd) && GetWindowLongPtrA(hWnd, GWLP_USERDATA) == (LONG_PTR)this)
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
  hWnd = nullptr;
}

// Meaningful only for windows whose user-data slot is empty or holds a WINDOW pointer, since the
// value is cast unchecked.
WINDOW* WINDOW::FromHandle(HWND hwnd) { return (WINDOW*)GetWindowLongPtrA(hwnd, GWLP_USERDATA); }

LRESULT CALLBACK WINDOW::StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE && lparam) {
    WINDOW* created = (WINDOW*)((CREATESTRUCTW*)lparam)->lpCreateParams;
    if (created) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)created);
      created->hWnd = hwnd;
    }
  }
  WINDOW* self = FromHandle(hwnd);
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  LRESULT hookResult = self->hookProc ? self->hookProc(hwnd, message, wparam, lparam) : 0;
  LogitHotKeys(message, wparam, lparam);
  return self->WndProc(message, wparam, lparam) | hookResult;
}

// ---------------------------------------------------------------------------------------------
// WINDOW: the dispatcher

// The system's default processing of an unhandled message. For a dialog that is the dialog
// manager, which runs after the dialog procedure returns 0; calling DefWindowProc as well would
// process such messages (Alt+F4, menu keys) twice.
static LRESULT DefaultProcessing(WINDOW* self, UINT message, WPARAM wparam, LPARAM lparam) {
  if (self->IsDialog()) return 0;
  return DefWindowProcW(self->hWnd, message, wparam, lparam);
}

// WM_SIZING's edge (WMSZ_LEFT 1 .. WMSZ_BOTTOMRIGHT 8) as a mask: 1 left, 2 right, 4 top, 8 bottom.
static int SizingEdges(WPARAM edge) {
  // Indexed by the WMSZ_ value: WMSZ_BOTTOMRIGHT, 8, gives 10, that is 2 right plus 8 bottom.
  // Values past the table give 0.
  static const int masks[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  return edge < sizeof(masks) / sizeof(masks[0]) ? masks[edge] : 0;
}

static LRESULT DispatchCommand(WINDOW* self, WPARAM wparam, LPARAM lparam) {
  int code = HIWORD(wparam);
  int cmd = LOWORD(wparam);
  // Without a control handle, code 0 is a menu choice and code 1 an accelerator key; both count as
  // the same command.
  if ((code == 0 || code == 1) && !lparam) return self->OnMenuCommand(cmd);
  CONTROL control((HWND)lparam, -1);
  switch (code) {
    case BN_CLICKED: {
      // Code 0 does not prove a push button: other controls send it too, for instance a static
      // control's STN_CLICKED. Those go straight to OnControlNotify, while a push button gets
      // there only if its own handler returned 0.
      if (!control.IsPushButton()) return self->OnControlNotify(0, control, 0);
      LRESULT r = (cmd == IDHELP || cmd == 65532) ? self->OnHelp() : self->OnPushButton(cmd);
      return r ? r : self->OnControlNotify(0, control, 0);
    }
    // The small codes overlap between control classes: 1 is a selection change for list and combo
    // boxes alike, but 4 is LBN_SETFOCUS for one and CBN_KILLFOCUS for the other. A handler has to
    // look at the control as well as the code.
    case 1:
    case 2:
    case 4:
    case 5:
    case EN_KILLFOCUS:
    case EN_CHANGE:
      return self->OnControlNotify(code, control, 0);
    default:
      return 0;
  }
}

static LRESULT DispatchNotify(WINDOW* self, LPARAM lparam) {
  NMHDR* header = (NMHDR*)lparam;
  // Notification codes are negative numbers kept in an unsigned field, so both sides of the
  // comparisons below are cast to int. The control's class is tested first, and each class lets
  // through only its listed codes. The value passed on depends on the code: a column index, a
  // position, the raw lParam or 0.
  int code = (int)header->code;
  CONTROL control(header->hwndFrom, -1);
  if (control.IsClass("SysListView32", -1, -1, -1)) {
    if (code == (int)NM_DBLCLK || code == (int)NM_RETURN || code == (int)NM_RCLICK || code == (int)LVN_ITEMCHANGED)
      return self->OnControlNotify(code, control, 0);
    if (code == (int)LVN_COLUMNCLICK) {
      NMLISTVIEW* pnm = (NMLISTVIEW*)lparam;
      ASSERTCHECK(pnm->iItem==-1);
      return self->OnControlNotify(code, control, pnm->iSubItem);
    }
    return 0;
  }
  if (control.IsClass("SysTabControl32", -1, -1, -1)) {
    if (code == (int)TCN_SELCHANGE) return self->OnControlNotify(code, control, 0);
    if (code == (int)TCN_SELCHANGING) return 1;
    return 0;
  }
  if (control.IsClass("SysTreeView32", -1, -1, -1)) {
    if (code == (int)TVN_SELCHANGEDA) return self->OnControlNotify(code, control, 0);
    return 0;
  }
  if (code == (int)UDN_DELTAPOS) {
    NMUPDOWN* updown = (NMUPDOWN*)lparam;
    // The notification comes before the control moves, so the handler gets the position it is
    // about to take: iPos 10 with iDelta -1 gives 9.
    return self->OnControlNotify(code, control, updown->iPos + updown->iDelta);
  }
  if (code == (int)TTN_NEEDTEXTA) return self->OnControlNotify(code, control, lparam);
  return 0;
}

static LRESULT DispatchScroll(WINDOW* self, WPARAM wparam, LPARAM lparam) {
  int code = LOWORD(wparam);
  int position = HIWORD(wparam);
  CONTROL bar((HWND)lparam, -1);
  int low = 0, high = 100;
  // The range is needed only to turn SB_TOP and SB_BOTTOM into positions. If it cannot be read, as
  // with a null handle, 0 to 100 is assumed.
  if (!GetScrollRange(bar.hWnd, SB_CTL, &low, &high)) {
    low = 0;
    high = 100;
  }
  // Handlers see neither the end of scrolling nor the two jump codes. Over a range of 0 to 50,
  // SB_BOTTOM arrives as SB_THUMBPOSITION with position 50.
  if (code == SB_ENDSCROLL) return 0;
  if (code == SB_TOP) {
    code = SB_THUMBPOSITION;
    position = low;
  } else if (code == SB_BOTTOM) {
    code = SB_THUMBPOSITION;
    position = high;
  }
  return self->OnScroll(code, bar, position);
}

static LRESULT DispatchDropFiles(WINDOW* self, WPARAM wparam) {
  HDROP drop = (HDROP)wparam;
  int count = (int)DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  STRINGARRAY files(64);
  for (int i = 0; i < count; i++) {
    wchar_t name[MAX_PATH + 1] = L"";
    DragQueryFileW(drop, i, name, MAX_PATH + 1);
    files.Add(PathTextFromSystem(name));
  }
  LRESULT r = self->OnDropFiles(count, files);
  DragFinish(drop);
  return r;
}

LRESULT WINDOW::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // Must be tested before the range below: 0x4F3 lies between 0x400 and 0x500 and would otherwise
  // end up in OnUserMessage. WMX_CREATED, 0x501, lies just past that range and therefore reaches
  // the switch.
  if (message == WMX_QUERYID) {
    if (wparam) *(int32_t*)wparam = id;
    return DefaultProcessing(this, message, wparam, lparam);
  }
  LRESULT r = 0;
  if (message > WM_USER && message <= WM_USER + 0x100) {
    r = OnUserMessage(message, wparam, lparam);
  } else {
    switch (message) {
      case WM_CREATE:
        // Creation takes two passes. The system's WM_CREATE carries a lParam and only posts
        // WMX_CREATED; that message calls back with lParam 0, and then OnCreate runs. So OnCreate
        // sees a completed window, needs a running message loop to be called, and cannot abort the
        // creation through its result.
        if (lparam) {
          PostMessageA(hWnd, WMX_CREATED, 0, 0);
          return DefaultProcessing(this, message, wparam, lparam);
        }
        r = OnCreate();
        break;
      case WMX_CREATED:
        // A direct call, so the hook does not see this second WM_CREATE.
        WndProc(WM_CREATE, 0, 0);
        return DefaultProcessing(this, message, wparam, lparam);
      case WM_DESTROY:
        r = OnDestroy();
        // The hook has already seen WM_DESTROY in StaticWindowProc; clearing it keeps later
        // messages such as WM_NCDESTROY from it. As this writes to the object, OnDestroy must not
        // delete it.
        hookProc = nullptr;
        break;
      case WM_MOVE: r = OnMove(); break;
      case WM_SIZE:
        if (wparam == SIZE_MINIMIZED) {
          r = OnMinimize();
        } else if (wparam == SIZE_RESTORED) {
          // SIZE_RESTORED also comes with ordinary resizing, so OnRestore runs then too, not just
          // after a minimise or maximise. Its result is dropped; OnSize's counts.
          OnRestore();
          r = OnSize();
        } else {
          r = OnSize();
        }
        break;
      // Only the low word holds the activation state; the high word tells whether the window is
      // minimised and must not affect the choice.
      case WM_ACTIVATE: r = LOWORD(wparam) ? OnActivate() : OnDeactivate(); break;
      case WM_SETFOCUS: r = OnSetFocus(); break;
      case WM_KILLFOCUS: r = OnKillFocus(); break;
      case WM_PAINT: r = OnPaint(); break;
      case WM_CLOSE: r = OnClose(); break;
      // For the session query, 1 agrees to the end of the session. For the background it reports
      // the erasing as done, so an OnPaint override has to cover the client area itself.
      case WM_QUERYENDSESSION:
      case WM_ERASEBKGND:
        return 1;
      case WM_ENDSESSION: r = OnEndSession(); break;
      case WM_SHOWWINDOW: r = wparam ? OnShow() : OnHide(); break;
      case WM_NOTIFY:
        if (!lparam) return DefaultProcessing(this, message, wparam, lparam);
        r = DispatchNotify(this, lparam);
        break;
      case WM_HELP: r = OnHelp(); break;
      case WM_NCPAINT: r = OnNcPaint(); break;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_CHAR:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_SYSCHAR: {
        KEYEVENT event;
        // When Translate reports no key, r stays 0 and the message gets default processing, as it
        // does when OnKey returns 0. That keeps system keys such as Alt+F4 working.
        if (KEYBOARD::Instance()->Translate(message, wparam, lparam, &event)) r = OnKey(event);
        break;
      }
      case WM_COMMAND: r = DispatchCommand(this, wparam, lparam); break;
      case WM_TIMER: r = OnTimer(wparam); break;
      case WM_HSCROLL:
      case WM_VSCROLL:
        r = DispatchScroll(this, wparam, lparam);
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_RBUTTONDBLCLK:
        // The casts to short keep the sign: coordinates are negative left of or above the client
        // area while the mouse is captured. A low word of 0xFFFB is -5.
        r = OnMouse(message, (short)LOWORD(lparam), (short)HIWORD(lparam), (int)wparam);
        break;
      case WM_MOUSEWHEEL: {
        // Unlike the other mouse messages, the wheel reports screen coordinates, hence the
        // conversion. The last argument holds wheel notches instead of key flags: a delta of 240
        // gives 2, -120 gives -1.
        POINT pt = {(short)LOWORD(lparam), (short)HIWORD(lparam)};
        ScreenToClient(hWnd, &pt);
        r = OnMouse(WM_MOUSEWHEEL, pt.x, pt.y, (short)HIWORD(wparam) / WHEEL_DELTA);
        break;
      }
      case WM_SIZING: r = OnSizing((RECT*)lparam, SizingEdges(wparam)); break;
      case WM_DROPFILES: r = DispatchDropFiles(this, wparam); break;
      default: break;
    }
  }
  // The object is used again when the handler returned 0, so a handler that deletes its own object
  // must return non-zero.
  return r ? r : DefaultProcessing(this, message, wparam, lparam);
}

// ---------------------------------------------------------------------------------------------
// WINDOW: default handlers

int WINDOW::Destroy() {
  // hWnd stays set while DestroyWindow runs, so OnDestroy can still use it, and is cleared
  // afterwards whatever the result. A second call returns 0.
  if (!hWnd) return 0;
  int r = DestroyWindow(hWnd);
  hWnd = nullptr;
  return r;
}

LRESULT WINDOW::OnCreate() { return 0; }
LRESULT WINDOW::OnActivate() { return 0; }
LRESULT WINDOW::OnDeactivate() { return 0; }
LRESULT WINDOW::OnMenuCommand(int) { return 0; }
LRESULT WINDOW::OnPushButton(int) { return 0; }
LRESULT WINDOW::OnControlNotify(int, CONTROL&, LPARAM) { return 0; }
LRESULT WINDOW::OnScroll(int, CONTROL&, int) { return 0; }
LRESULT WINDOW::OnKey(KEYEVENT&) { return 0; }
LRESULT WINDOW::OnTimer(UINT_PTR) { return 0; }
LRESULT WINDOW::OnMove() { return 0; }
LRESULT WINDOW::OnSize() { return 0; }
LRESULT WINDOW::OnSizing(RECT*, int) { return 0; }
LRESULT WINDOW::OnShow() { return 0; }
LRESULT WINDOW::OnHide() { return 0; }
LRESULT WINDOW::OnSetFocus() { return 0; }
LRESULT WINDOW::OnKillFocus() { return 0; }
LRESULT WINDOW::OnMinimize() { return 0; }
LRESULT WINDOW::OnRestore() { return 0; }
LRESULT WINDOW::OnMouse(UINT, int, int, int) { return 0; }
LRESULT WINDOW::OnDropFiles(int, STRINGARRAY&) { return 0; }
LRESULT WINDOW::OnNcPaint() { return 0; }
// With 0, DefWindowProc goes on to destroy a plain window; an override that wants to keep it open
// must return non-zero.
LRESULT WINDOW::OnClose() { return 0; }
LRESULT WINDOW::OnDestroy() { return 0; }
LRESULT WINDOW::OnUserMessage(UINT, WPARAM, LPARAM) { return 0; }

LRESULT WINDOW::OnPaint() {
  PAINTSTRUCT paint;
  // BeginPaint also validates the update region; without it the system would keep sending
  // WM_PAINT. The brush below belongs to the system and must not be deleted.
  HDC dc = BeginPaint(&paint);
  RECT client = GetClientRect();
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
  EndPaint(&paint);
  return 1;
}

LRESULT WINDOW::OnEndSession() {
  PostMessageA(hWnd, WM_CLOSE, 0, 0);
  return 1;
}

// Context help: the focused window and its parents, then this window; failing both, this window
// and its parents, then the help file's default topic.
LRESULT WINDOW::OnHelp() {
  HELPFILE* help = HELPFILE::Instance();
  // Returning 0 leaves the request open: WM_HELP gets default processing, and a help button's
  // click goes on to OnControlNotify.
  if (!help->HasHelpFile()) return 0;
  int shown = 0;
  HWND focus = GetFocus();
  if (focus && IsWindow(focus)) {
    // The temporary wrapper serves only to find the id, which may take a WMX_QUERYID round trip.
    // The climb stops at the first window whose topic is shown.
    for (HWND h = focus; h && !shown; h = GetParent(h)) shown = help->ShowTopic(hWnd, WINDOW(h).id);
  }
  if (!shown) shown = help->ShowTopic(hWnd, id);
  if (!shown) {
    for (HWND h = hWnd; h && !shown; h = GetParent(h)) shown = help->ShowTopic(hWnd, WINDOW(h).id);
    if (help->DefaultTopic() != -1) help->ShowTopic(hWnd, help->DefaultTopic());
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// WINDOW: operations on the system window

int WINDOW::IsValid() const { return hWnd && IsWindow(hWnd); }

// Through the wide calls, so that a text reaches the screen and comes back exactly.
int WINDOW::SetText(const char* text) { return SetWindowTextW(hWnd, WIDETEXT(text)); }

STRING WINDOW::GetText() const {
  int length = GetWindowTextLengthW(hWnd);
  wchar_t* txt = (wchar_t*)calloc(length + 1, sizeof(wchar_t));
  if (!ASSERTCHECK(txt)) return STRING();
  const int n = GetWindowTextW(hWnd, txt, length + 1);
  STRING text = TextFromSystem(txt, n < 0 ? 0 : n);
  free(txt);
  return text;
}

// A non-zero command gives way to the window's present state: Show(SW_SHOWNORMAL) leaves a
// maximised window maximised and restores a minimised one. 0, SW_HIDE, passes unchanged. The
// result is the earlier visibility, not success.
int WINDOW::Show(int showCommand) {
  if (showCommand) {
    if (IsMinimized())
      showCommand = SW_RESTORE;
    else if (IsMaximized())
      showCommand = SW_SHOWMAXIMIZED;
  }
  return ShowWindow(hWnd, showCommand);
}

static UINT ShowState(HWND hwnd) {
  WINDOWPLACEMENT placement = {};
  // GetWindowPlacement requires the length to be set. On failure the answer is 0, which matches
  // neither the minimised nor the maximised state.
  placement.length = sizeof(placement);
  return GetWindowPlacement(hwnd, &placement) ? placement.showCmd : 0;
}

int WINDOW::IsMinimized() const { return ShowState(hWnd) == SW_SHOWMINIMIZED; }
int WINDOW::IsMaximized() const { return ShowState(hWnd) == SW_SHOWMAXIMIZED; }
// The result tells whether the window was disabled before, not whether the call worked.
int WINDOW::Enable(int enable) { return EnableWindow(hWnd, enable ? TRUE : FALSE); }
int WINDOW::IsEnabled() const { return IsWindowEnabled(hWnd); }
int WINDOW::Invalidate(const RECT* rect, int erase) { return InvalidateRect(hWnd, rect, erase); }
HWND WINDOW::SetFocus() { return ::SetFocus(hWnd); }

RECT WINDOW::GetClientRect() const {
  RECT rect = {0, 0, 0, 0};
  // HWND_DESKTOP is the null handle, so an object without a window gets an empty rectangle.
  if (ASSERTCHECK(this->hWnd!=HWND_DESKTOP)) ::GetClientRect(hWnd, &rect);
  return rect;
}

int WINDOW::IsChildWindow() const { return (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) != 0; }
HDC WINDOW::BeginPaint(PAINTSTRUCT* paint) { return ::BeginPaint(hWnd, paint); }
int WINDOW::EndPaint(PAINTSTRUCT* paint) { return ::EndPaint(hWnd, paint); }

// Keeps the other style bits. After a change of frame styles the caller still needs SetWindowPos
// with SWP_FRAMECHANGED for the frame to be recalculated.
void WINDOW::AddStyle(DWORD bits) {
  SetWindowLongA(hWnd, GWL_STYLE, GetWindowLongA(hWnd, GWL_STYLE) | bits);
}

void WINDOW::RemoveStyle(DWORD bits) {
  SetWindowLongA(hWnd, GWL_STYLE, GetWindowLongA(hWnd, GWL_STYLE) & ~bits);
}

STRING WINDOW::GetClassName() const {
  char name[128] = "";
  ::GetClassNameA(hWnd, name, sizeof(name));
  return STRING(name, 1252);
}

WINDOW WINDOW::Parent() const { return WINDOW(GetParent(hWnd)); }

WINDOW WINDOW::Owner() const {
  // Child windows have no owner of their own, so their top-level window stands in for it.
  if (IsChildWindow()) return TopLevel();
  return WINDOW(GetWindow(hWnd, GW_OWNER));
}

WINDOW WINDOW::TopLevel() const {
  // Tests the style rather than waiting for a null parent, because GetParent of an owned popup
  // returns its owner and the climb would go on into another window. A window that is no child is
  // its own answer.
  HWND h = hWnd;
  while (h && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = GetParent(h);
  return WINDOW(h);
}

// ---------------------------------------------------------------------------------------------
// WINDOW: geometry

static RECT WorkArea() {
  RECT rect = {0, 0, 0, 0};
  // The primary monitor's area without the taskbar.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  return rect;
}

RECT WINDOW::GetRect() const {
  if (!hWnd) return WorkArea();
  RECT rect = {0, 0, 0, 0};
  GetWindowRect(hWnd, &rect);
  HWND parent = GetParent(hWnd);
  // GetParent also answers with the owner of a popup; such a window keeps screen coordinates. A
  // child at screen position (110, 220), in a parent whose client area starts at (100, 200), gives
  // (10, 20). These are the coordinates MoveWindow expects, so the result can be fed back to
  // SetRect.
  if (parent && parent != GetWindow(hWnd, GW_OWNER)) {
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return rect;
}

RECT WINDOW::GetDesktopRect() {
  int monitors = GetSystemMetrics(SM_CMONITORS);
  Logit("WINDOW::GetDesktopRect detected %d monitors\n", monitors);
  RECT rect;
  if (monitors > 1) {
    // The origin can be negative: with two 1920 x 1080 monitors, the primary on the right, the
    // result is (-1920, 0, 1920, 1080).
    rect.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    rect.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    rect.right = rect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    rect.bottom = rect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  } else {
    rect = WorkArea();
  }
  Logit("WINDOW::GetDesktopRect return (%d %d %d %d)\n", (int)rect.left, (int)rect.top,
        (int)rect.right, (int)rect.bottom);
  return rect;
}

int WINDOW::Move(int x, int y, int width, int height) {
  // Only the size has this special value; an x or y of -1 is a real position.
  if (width == -1 || height == -1) {
    RECT current = GetRect();
    if (width == -1) width = current.right - current.left;
    if (height == -1) height = current.bottom - current.top;
  }
  return MoveWindow(hWnd, x, y, width, height, TRUE);
}

int WINDOW::SetRect(const RECT& rect) {
  return Move(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int WINDOW::CenterOver(HWND reference) {
  // A hidden or null reference becomes an empty wrapper, whose GetRect is the work area. A
  // reference inside this window is refused below, as it would move along with it.
  WINDOW over(reference && IsWindowVisible(reference) ? reference : nullptr);
  int is_child = over.hWnd && IsChild(hWnd, over.hWnd);
  if (!ASSERTCHECK(!is_child)) return 0;
  RECT own = GetRect();
  RECT ref = over.GetRect();
  int w = own.right - own.left, h = own.bottom - own.top;
  // Half the spare width is added to the reference's left edge: with a reference from 100 to 500
  // and an own width of 200, x is (400 - 200) / 2 + 100 = 200.
  int x = (ref.right - ref.left - w) / 2 + ref.left;
  int y = (ref.bottom - ref.top - h) / 2 + ref.top;
  RECT desktop = GetDesktopRect();
  int dw = desktop.right - desktop.left, dh = desktop.bottom - desktop.top;
  if (x + w > dw) x = dw - w;
  if (x < 0) x = 0;
  if (y + h > dh) y = dh - h;
  if (y < 0) y = 0;
  return Move(x, y);
}

int WINDOW::BringToFront(int force) {
  int r = SetForegroundWindow(hWnd);
  if (force) {
    DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    DWORD self = GetCurrentThreadId();
    // Windows may refuse the foreground to a thread that does not have it, so the second attempt
    // is made while sharing the foreground thread's input state. A thread cannot attach to itself,
    // and only an attachment that succeeded is undone.
    int attached = foreground && foreground != self && AttachThreadInput(foreground, self, TRUE);
    r = SetForegroundWindow(hWnd);
    if (attached) AttachThreadInput(foreground, self, FALSE);
  }
  return r;
}

int WINDOW::SetZOrder(int topbottom, HWND insertAfter) {
  HWND after;
  if (insertAfter) {
    if (!ASSERTCHECK(topbottom==+1)) return 0;
    after = insertAfter;
  } else {
    // A topbottom of 0 counts as top. Because of SWP_NOREDRAW the caller has to repaint whatever
    // the new order uncovers.
    after = topbottom < 0 ? HWND_BOTTOM : HWND_TOP;
  }
  return SetWindowPos(hWnd, after, 0, 0, 0, 0,
                      SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

int WINDOW::FocusFirstControl() {
  // Walks the direct children in Z order, not those nested deeper.
  for (HWND child = FindWindowExA(hWnd, nullptr, nullptr, nullptr); child;
       child = FindWindowExA(hWnd, child, nullptr, nullptr)) {
    LONG style = GetWindowLongA(child, GWL_STYLE);
    char name[64] = "";
    ::GetClassNameA(child, name, sizeof(name));
    int qualifies = (style & WS_TABSTOP) && lstrcmpiA(name, "STATIC") != 0 &&
                    IsWindowEnabled(child) && (style & 0xF) != BS_AUTORADIOBUTTON;
    // An auto radio button fails the test above and qualifies only when checked, so the focus goes
    // to the chosen button of a group rather than its first.
    if (!qualifies) qualifies = SendMessageA(child, BM_GETCHECK, 0, 0) != 0;
    if (qualifies) {
      ::SetFocus(child);
      return GetDlgCtrlID(child);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Message pumps

int WINDOW::WinProcessMessages(int n) {
  int dispatched = 0;
  MSG msg;
  while (dispatched < n && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    Logit("WINDOW::WinProcessMessages dispatch msg= %04x\n", msg.message);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    dispatched++;
  }
  Logit("WINDOW::WinProcessMessages done after n=%d messages\n", dispatched);
  return n - dispatched;
}

int WINDOW::WinWaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  for (;;) {
    // A handle that is signalled already ends the wait before any message is dispatched.
    // MWMO_INPUTAVAILABLE: messages left in the queue after one round of dispatching wake the
    // wait again instead of stalling until new input arrives.
    DWORD rc = WaitForSingleObject(handle, 0);
    if (rc != WAIT_OBJECT_0)
      rc = MsgWaitForMultipleObjectsEx(1, &handle, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (rc != WAIT_OBJECT_0 + 1) {
      Logit("WINDOW::WinWaitForSingleObject finished\n");
      if (rc != WAIT_OBJECT_0 && rc != WAIT_TIMEOUT)
        ASSERTFAIL("rc");
      return rc == WAIT_OBJECT_0 ? 1 : 0;
    }
    MSG msg;
    for (int i = 0; i < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
      Logit("WINDOW::WinWaitForSingleObject dispatch msg= %04x\n", msg.message);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void WINDOW::PrepareCommonControls() {
  // Windows are made on the user-interface thread, but a report window may come from another.
  static volatile LONG prepared = 0;
  if (InterlockedExchange(&prepared, 1)) return;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), 0x7FF};
  const auto init = DYNCALL::InitCommonControlsEx();
  const BOOL done = init ? init(&controls) : FALSE;
  Logit("WINDOW::PrepareCommonControls %s\n", done ? "registered" : "not available");
}
