// messagepump: the windowing framework's side of the system services' message pumps.
#include "framework/osys/messagepump.h"

#include "framework/windows/window.h"

namespace MESSAGEPUMP {

int ProcessMessages(int n) { return WINDOW::WinProcessMessages(n); }

int WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  return WINDOW::WinWaitForSingleObject(handle, timeoutMs);
}

}  // namespace MESSAGEPUMP
