// dialog: DIALOG, creation from a dialog template, the dialog message filter and the modal
// loop with its result code.
#define NUVEX_SOURCE_NAME "dialog"
#include "framework/windows/window.h"

#include <cstring>

#include "approot/approot.h"
#include "approot/logit.h"

DIALOG::DIALOG(int templateId, HWND parent, HINSTANCE module) : WINDOW() {
  if (templateId == 0) return;
  id = templateId;
  if (!module) module = gResourceInstance;
  PrepareCommonControls();
  hWnd = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), parent, StaticDialogProc,
                            (LPARAM)this);
  autoDestroy = 1;
  if (!ASSERTCHECKINFO(this->hWnd, "%d", templateId)) return;
  if (!IsChildWindow()) CenterOver(WINDOW(parent).TopLevel().hWnd);
  if (GetWindowLongA(hWnd, GWL_ID) == 0) SetWindowLongA(hWnd, GWL_ID, templateId);
}

DIALOG::~DIALOG() {
  if (hWnd) {
    Logit("WINDOW::~WINDOW auto-destroying %s %d\n", GetText().CharPtr(), id);
    Destroy();
  }
}

INT_PTR CALLBACK DIALOG::StaticDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG && lparam) {
    DIALOG* created = (DIALOG*)lparam;
    created->hWnd = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)created);
    PostMessageA(hwnd, WMX_CREATED, 0, 0);
  }
  DIALOG* self = (DIALOG*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  if (!self) return 0;
  if (message == WMX_ENDMODAL) {
    // Whichever loop dispatched it, the modal loop sees the request when it has control again;
    // the posted WM_NULL wakes it should it wait for messages by then.
    self->endRequested = 1;
    self->endResult = (int)wparam;
    PostMessageA(hwnd, WM_NULL, 0, 0);
  }
  LRESULT hookResult = self->hookProc ? self->hookProc(hwnd, message, wparam, lparam) : 0;
  LogitHotKeys(message, wparam, lparam);
  // The object's destroy handling runs exactly once, through DIALOG's own filter, even when
  // the hook consumed the message.
  if (message == WM_DESTROY) {
    INT_PTR r = self->DIALOG::DlgProc(WM_DESTROY, wparam, lparam);
    return hookResult ? hookResult : r;
  }
  if (hookResult) return hookResult;
  return self->DlgProc(message, wparam, lparam);
}

INT_PTR DIALOG::DlgProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= WM_USER + 1 && message <= WM_USER + 0x100) return WndProc(message, wparam, lparam);
  switch (message) {
    case WM_INITDIALOG:
      if (lparam) {
        char text[128] = "";
        HWND marker = GetDlgItem(hWnd, 800);
        if (marker && GetWindowTextA(marker, text, sizeof(text)) &&
            strcmp(text, "WM_INITDIALOG:RC=0") == 0)
          return 0;
        return 1;
      }
      OnCreate();
      return 1;
    case WMX_CREATED:
      DlgProc(WM_INITDIALOG, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      // A dialog's answer travels in DWLP_MSGRESULT; the return value only says "handled".
      SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, 1);
      return 1;
    case WM_NOTIFY: {
      LRESULT r = WndProc(message, wparam, lparam);
      SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, r);
      return r;
    }
    case WM_DESTROY:
    case WM_MOVE:
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CLOSE:
    case WM_ENDSESSION:
    case WM_SHOWWINDOW:
    case WM_HELP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_COMMAND:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_SIZING:
    case WMX_QUERYID:
      return WndProc(message, wparam, lparam);
    default:
      return 0;
  }
}

LRESULT DIALOG::OnPushButton(int button) {
  End(button == IDCANCEL ? 0 : button);
  return 1;
}

LRESULT DIALOG::OnClose() {
  End(0);
  return 1;
}

int DIALOG::PreTranslateMessage(MSG*) { return 0; }

int DIALOG::IsDialogMessage(HWND dialog, MSG* message) {
  return ::IsDialogMessageW(dialog, message);
}

int DIALOG::RunModal(int noShow) {
  WINDOW owner = Owner();
  WINDOW parent = Parent();
  int ownerDisabled = 0;
  if (owner.IsValid() && (!IsChildWindow() || owner.hWnd != parent.hWnd)) {
    EnableWindow(owner.hWnd, FALSE);
    ownerDisabled = 1;
  }
  if (!noShow) {
    Show(1);
    BringToFront(0);
  }
  int result = ModalLoop();
  if (ownerDisabled) EnableWindow(owner.hWnd, TRUE);
  if (!noShow) Show(0);
  return result;
}

int DIALOG::ModalLoop() {
  endRequested = 0;  // a request from before this run does not end it
  MSG msg;
  // The dialog procedure records WMX_ENDMODAL, whichever loop dispatched it: this one, the
  // dialog manager (IsDialogMessage) or a nested loop; so it is checked before every message.
  while (!endRequested) {
    GetMessageW(&msg, nullptr, 0, 0);
    if (PreTranslateMessage(&msg)) continue;
    int direct = msg.message == WMX_ENDMODAL;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
      msg.hwnd = hWnd;  // Ctrl+Tab goes to the dialog itself, not to the dialog navigation
      direct = 1;
    }
    if (!direct && IsDialogMessage(hWnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  endRequested = 0;
  return endResult;
}

void DIALOG::End(int result) { PostMessageA(hWnd, WMX_ENDMODAL, (WPARAM)result, 0); }
