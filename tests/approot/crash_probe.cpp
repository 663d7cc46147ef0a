// crash_probe: a program on the application root that meets a fault on request, so that the
// crash-handler tests see the handler at work in a real process. The arguments after the crash
// and log switches choose the fault:
//   /FAULT    an access violation (a write through a null pointer) in the main routine
//   /WORKER   the same fault in a thread started through OSYS::CreateThread
//   /WORKERS  the same fault in four such threads at once
//   /ASSERT   a failed assertion (the test answers its question)
//   /HOTKEY   the crash-test hot key (Ctrl+Shift+F9) pressed in a window of the program
// and, before one of them, /ARCHIVEFULL:N: the compressed copy's file takes N bytes and then
// no more, as a drive that is full (the write fails with ERROR_DISK_FULL).
// Without one of them it returns 7.
#include <windows.h>

#include "approot/approot.h"
#include "approot/crashhandler.h"
#include "approot/logit.h"
#include "framework/osys/osys.h"

namespace {

void Fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

unsigned __stdcall WorkerFault(void*) {
  OSYS::ThreadInit();
  Fault();
  return 0;
}

LRESULT CALLBACK HotKeyWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LogitHotKeys(message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// Presses Ctrl+Shift+F9 in a window of this thread: the key state is this thread's own.
void PressCrashKey() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HotKeyWindow;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "NuVexCrashProbe";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("NuVexCrashProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  PostMessageA(window, WM_KEYDOWN, VK_F9, 1);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

// The room left on the compressed copy's drive.
unsigned long gRoom = 0;

int __stdcall FullDriveWrite(void* file, const void* bytes, unsigned long size,
                             unsigned long* written, void*) {
  const DWORD fits = size < gRoom ? size : gRoom;
  *written = 0;
  if (fits > 0 && !WriteFile(file, bytes, fits, written, nullptr)) return FALSE;
  gRoom -= *written;
  if (*written == size) return TRUE;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

int ProbeMain(int, char**, char**) {
  if (TestArgValue("ARCHIVEFULL", 0)) {
    gRoom = static_cast<unsigned long>(GetArgValue("ARCHIVEFULL", 0).atoi());
    SetCrashArchiveWrite(FullDriveWrite);
  }
  if (TestArg("FAULT")) Fault();
  if (TestArg("WORKER")) OSYS::WaitThread(OSYS::CreateThread(WorkerFault, nullptr), 20000);
  if (TestArg("WORKERS")) {
    HANDLE workers[4];
    for (HANDLE& worker : workers) worker = OSYS::CreateThread(WorkerFault, nullptr);
    WaitForMultipleObjects(4, workers, TRUE, 20000);
  }
  if (TestArg("ASSERT")) AssertCheck(0, "probe", "crash_probe.cpp", 1, nullptr, 0);
  if (TestArg("HOTKEY")) PressCrashKey();
  return 7;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return AppRootMain(instance, ProbeMain);
}
