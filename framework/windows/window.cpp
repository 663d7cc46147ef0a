// window: WINDOW's message dispatcher, its window operations and geometry, and the two message
// pumps the program uses while it waits on the user-interface thread.
#define NUVEX_SOURCE_NAME "window"
#include "framework/windows/window.h"

#include "approot/logit.h"

int WINDOW::WinProcessMessages(int n) {
  int dispatched = 0;
  MSG msg;
  while (dispatched < n && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    Logit("WINDOW::WinProcessMessages dispatch msg= %04x\n", msg.message);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    dispatched++;
  }
  Logit("WINDOW::WinProcessMessages done after n=%d messages\n", dispatched);
  return n - dispatched;
}

int WINDOW::WinWaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  for (;;) {
    // MWMO_INPUTAVAILABLE: messages left in the queue after one round of dispatching wake the
    // wait again instead of stalling until new input arrives.
    DWORD rc = MsgWaitForMultipleObjectsEx(1, &handle, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (rc != WAIT_OBJECT_0 + 1) {
      Logit("WINDOW::WinWaitForSingleObject finished\n");
      if (rc != WAIT_OBJECT_0 && rc != WAIT_TIMEOUT)
        AssertCheck(0, "rc", NUVEX_SOURCE_NAME, __LINE__, nullptr, 0);
      return rc == WAIT_OBJECT_0 ? 1 : 0;
    }
    MSG msg;
    for (int i = 0; i < 10 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
      Logit("WINDOW::WinWaitForSingleObject dispatch msg= %04x\n", msg.message);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}
