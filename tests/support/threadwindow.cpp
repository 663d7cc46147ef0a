// threadwindow: see the header.
#include "tests/support/threadwindow.h"

THREADWINDOW::THREADWINDOW(const char* classname, WNDPROC procedure, HWND parent) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = classname;
  // The result is not checked: for a name already registered the call fails, the class keeps its
  // first procedure, and CreateWindowA below still finds it.
  RegisterClassA(&wc);
  const int size = parent == HWND_MESSAGE ? 0 : 10;
  window = CreateWindowA(classname, "", 0, 0, 0, size, size, parent, nullptr, wc.hInstance,
                         nullptr);
}

// DestroyWindow works only on the thread that created the window, so the object must end on the
// thread that built it.
THREADWINDOW::~THREADWINDOW() {
  if (window) DestroyWindow(window);
}
