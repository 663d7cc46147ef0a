// threadwindow: THREADWINDOW, a window of the calling thread with a procedure of the test's
// own, for tests that need messages dispatched to them while the code under test waits or
// pumps. Message-only unless a parent is given (null: a small top-level window, not shown).
#ifndef NUVEX_TESTS_SUPPORT_THREADWINDOW_H
#define NUVEX_TESTS_SUPPORT_THREADWINDOW_H

#include <windows.h>

class THREADWINDOW {
 public:
  // Registers the class (once per name) and creates the window; Handle is null on failure.
  THREADWINDOW(const char* classname, WNDPROC procedure, HWND parent = HWND_MESSAGE);
  ~THREADWINDOW();
  THREADWINDOW(const THREADWINDOW&) = delete;
  THREADWINDOW& operator=(const THREADWINDOW&) = delete;

  HWND Handle() const { return window; }

 private:
  HWND window;
};

#endif
