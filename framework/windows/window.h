// window: the object wrappers of Win32 windows and dialogs.
//
// BASEWINDOW holds the system window handle; WINDOW turns raw window messages into calls of
// named virtual operations (OnCreate, OnPushButton, OnControlNotify, ...); DIALOG adds creation
// from a dialog template, a modal loop with a result code and the dialog message filter. The
// object is bound to its system window through the window's user-data slot. Wrappers made from
// an existing handle (attach constructors) are cheap temporaries that never own the window.
//
// The two static message pumps WinProcessMessages and WinWaitForSingleObject are what the rest
// of the program uses while it waits on the user-interface thread.
#ifndef NUVEX_WINDOWS_WINDOW_H
#define NUVEX_WINDOWS_WINDOW_H

#include <windows.h>

#include <cstdint>

#include "framework/strings/strings.h"

class STRINGARRAY;
class CONTROL;
struct KEYEVENT;

// Private messages of the framework (all inside the WM_USER range).
#define WMX_ENDMODAL 0x4F1  // ends the modal loop of the addressed dialog; wParam = result
#define WMX_QUERYID 0x4F3   // asks a framework window for its id; wParam points to an int32_t
#define WMX_CREATED 0x501   // posted to itself once the system window exists

// Optional procedure called before the object's own handling of every message.
typedef LRESULT(CALLBACK* WINHOOKPROC)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

class BASEWINDOW {
 public:
  HWND hWnd;             // the system window; null when there is none
  int32_t id;            // control id, dialog template id, or -1 when not known
  WINHOOKPROC hookProc;  // called before the object's own handling; null when none

  BASEWINDOW();
  // Attach: id from GWL_ID, or asked with WMX_QUERYID when that is 0; -1 for a null handle.
  explicit BASEWINDOW(HWND hwnd);

  virtual LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual ~BASEWINDOW();
};

class WINDOW : public BASEWINDOW {
 public:
  int32_t autoDestroy;  // when set, destroying the object destroys the system window

  WINDOW();
  explicit WINDOW(HWND hwnd);  // attach; never owns the window
  // A copy is an attach wrapper of the same window: autoDestroy is clear in it.
  WINDOW(const WINDOW& other);
  WINDOW& operator=(const WINDOW&) = delete;

  // Virtual operations. A handler's result is the message result; 0 passes the message on to
  // the system's default processing.
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  ~WINDOW() override;
  virtual int Destroy();
  // A dialog's unhandled messages go to the dialog manager, a window's to DefWindowProc.
  virtual bool IsDialog() const { return false; }
  virtual LRESULT OnCreate();
  virtual LRESULT OnActivate();
  virtual LRESULT OnDeactivate();
  virtual LRESULT OnMenuCommand(int command);
  virtual LRESULT OnPushButton(int button);
  virtual LRESULT OnControlNotify(int code, CONTROL& control, LPARAM value);
  virtual LRESULT OnScroll(int code, CONTROL& bar, int position);
  virtual LRESULT OnKey(KEYEVENT& event);
  virtual LRESULT OnTimer(UINT_PTR timer);
  virtual LRESULT OnMove();
  virtual LRESULT OnSize();
  virtual LRESULT OnSizing(RECT* rect, int edges);
  virtual LRESULT OnShow();
  virtual LRESULT OnHide();
  virtual LRESULT OnSetFocus();
  virtual LRESULT OnKillFocus();
  virtual LRESULT OnMinimize();
  virtual LRESULT OnRestore();
  virtual LRESULT OnMouse(UINT message, int x, int y, int keys);
  virtual LRESULT OnDropFiles(int count, STRINGARRAY& files);
  virtual LRESULT OnNcPaint();
  virtual LRESULT OnClose();
  virtual LRESULT OnDestroy();
  virtual LRESULT OnUserMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT OnPaint();       // fills the client area with COLOR_BTNSHADOW
  virtual LRESULT OnHelp();        // context help through HELPFILE
  virtual LRESULT OnEndSession();  // posts WM_CLOSE to the own window

  // Registers the common controls (progress bars, list views, the themed buttons) once, before
  // the first window the program makes: every creation below calls it, so a run that makes no
  // window (a very silent installation) never loads the common-controls library.
  static void PrepareCommonControls();

  // Creates a framework window of a registered class ("AppWindow%d" when no class name is
  // given); 1 when the window exists.
  int Create(DWORD style, const char* text, int x, int y, int width, int height, HWND parent,
             int id, int menuId, const char* className = nullptr, HCURSOR cursor = nullptr);

  int IsValid() const;
  HWND Hwnd() const { return hWnd; }
  int SetText(const char* text);
  STRING GetText() const;
  int Show(int showCommand);
  int IsMinimized() const;
  int IsMaximized() const;
  int Enable(int enable);
  int IsEnabled() const;
  int Invalidate(const RECT* rect, int erase);
  HWND SetFocus();
  RECT GetClientRect() const;
  int IsChildWindow() const;
  HDC BeginPaint(PAINTSTRUCT* paint);
  int EndPaint(PAINTSTRUCT* paint);
  void AddStyle(DWORD bits);
  void RemoveStyle(DWORD bits);
  STRING GetClassName() const;
  WINDOW Parent() const;
  WINDOW Owner() const;
  WINDOW TopLevel() const;
  // Window rectangle in the client coordinates of its parent; the work area with no window.
  RECT GetRect() const;
  // The virtual screen over several monitors, else the work area.
  static RECT GetDesktopRect();
  // A width or height of -1 keeps the current one.
  int Move(int x, int y, int width = -1, int height = -1);
  int SetRect(const RECT& rect);
  // Centres over the reference (the work area when it is not visible), clamped to the desktop.
  int CenterOver(HWND reference);
  int BringToFront(int force);
  // +1 top, -1 bottom; with insertAfter (+1 only) directly behind that window.
  int SetZOrder(int topOrBottom, HWND insertAfter = nullptr);
  // Focuses the first control that takes the focus; its id, or 0 when none qualifies.
  int FocusFirstControl();

  // Dispatches at most n pending messages of the calling thread; returns n minus the number
  // dispatched.
  static int WinProcessMessages(int n);
  // Waits for the handle while dispatching the calling thread's messages; 1 when the handle was
  // signalled, 0 on time-out or failure.
  static int WinWaitForSingleObject(HANDLE handle, DWORD timeoutMs);

  // Window procedure of the framework's window classes.
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  static WINDOW* FromHandle(HWND hwnd);  // the bound object, or null
};

class DIALOG : public WINDOW {
 public:
  // Creates the dialog window from the template (template id 0: no window). A null module
  // means gResourceInstance.
  DIALOG(int templateId, HWND parent, HINSTANCE module = nullptr);
  ~DIALOG() override;

  LRESULT OnPushButton(int button) override;  // End(id); IDCANCEL ends with 0
  LRESULT OnClose() override;                 // End(0)
  bool IsDialog() const override { return true; }

  // The dialog filter: passes the framework's messages on to WndProc. WM_DESTROY reaches the
  // object once, through DIALOG's own filter (OnDestroy), whatever a hook or an override does.
  virtual INT_PTR DlgProc(UINT message, WPARAM wparam, LPARAM lparam);
  virtual int PreTranslateMessage(MSG* message);  // 1 when consumed
  virtual int IsDialogMessage(HWND dialog, MSG* message);
  virtual int RunModal(int noShow = 0);
  // Runs until WMX_ENDMODAL reaches this dialog and returns its wParam. An end request that
  // another message loop dispatched (a nested dialog, a message box, a wait's message pump)
  // ends the loop as soon as it has control again.
  virtual int ModalLoop();
  virtual void End(int result);

  // Dialog procedure given to CreateDialogParam.
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  int endRequested = 0;  // a WMX_ENDMODAL reached the dialog procedure since ModalLoop began
  int endResult = 0;     // and its wParam
};

#endif
