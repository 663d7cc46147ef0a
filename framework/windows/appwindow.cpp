// appwindow: registration of framework window classes and creation of framework windows.
#define NUVEX_SOURCE_NAME "appwindow"
#include "framework/windows/appwindow.h"

#include <cstdio>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/widepath.h"

// Registers window classes and creates the windows that belong to WINDOW objects. WINDOW::Create
// settles the class name, registers the class through RegisterWindowClass, which takes its icon
// from the fallbacks here, and then creates the window with the object as its creation parameter.
static HICON ClassIcon(int iconId) {
  HICON icon = LoadIconA(gResourceInstance, MAKEINTRESOURCEA(iconId));
  if (!icon) icon = LoadIconA(gInstance, MAKEINTRESOURCEA(1));
  if (!icon) icon = LoadIconA(gResourceInstance, MAKEINTRESOURCEA(1));
  if (!icon) icon = LoadIconA(nullptr, IDI_APPLICATION);
  return icon;
}

ATOM RegisterWindowClass(const char* className, WNDPROC proc, UINT classStyle, int iconId,
                         HINSTANCE module, HCURSOR cursor) {
  // A wide class: its windows take their texts through the wide calls exactly.
  const WIDETEXT name(className);
  WNDCLASSW wc = {};
  wc.style = classStyle;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = 4;
  wc.hInstance = module ? module : gResourceInstance;
  wc.hIcon = ClassIcon(iconId);
  wc.hCursor = cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = name;
  return RegisterClassW(&wc);
}

static int gAppWindowCount = 0;  // numbers the classes of windows created without a class name

int WINDOW::Create(DWORD style, const char* text, int x, int y, int width, int height,
                   HWND parent, int id, int menuId, const char* className, HCURSOR cursor) {
  hWnd = nullptr;
  hookProc = nullptr;
  this->id = id;
  PrepareCommonControls();
  char generated[32];
  if (!className) {
    snprintf(generated, sizeof(generated), "AppWindow%d", gAppWindowCount++);
    className = generated;
  }
  RegisterWindowClass(className, StaticWindowProc, CS_OWNDC, this->id, nullptr, cursor);
  HMENU menu = (style & WS_CHILD) ? (HMENU)(INT_PTR)id
                                  : LoadMenuA(gResourceInstance, MAKEINTRESOURCEA(menuId));
  hWnd = CreateWindowExW(0, WIDETEXT(className), WIDETEXT(text),
                         style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height, parent,
                         menu, gResourceInstance, this);
  autoDestroy = hWnd != nullptr;
  return hWnd != nullptr;
}
