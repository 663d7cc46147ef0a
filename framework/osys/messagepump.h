// messagepump: the two waits through which the system services keep the calling thread's
// windows served (a program waited for, a mutex obtained while a dialog runs). The windowing
// framework provides them (framework/windows/messagepump.cpp, over WINDOW's pumps), so this
// folder needs nothing else of the windows.
#ifndef NUVEX_OSYS_MESSAGEPUMP_H
#define NUVEX_OSYS_MESSAGEPUMP_H

#include <windows.h>

namespace MESSAGEPUMP {

// Dispatches at most n pending messages of the calling thread; n minus the number dispatched.
int ProcessMessages(int n);
// Waits for the handle while dispatching the calling thread's messages; 1 when the handle was
// signalled, 0 on time-out or failure.
int WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

}  // namespace MESSAGEPUMP

#endif
