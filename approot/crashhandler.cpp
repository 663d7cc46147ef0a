// crashhandler: the crash level and the unhandled-exception filter. The filter so far records
// the fault in the log and leaves it to the system; the dump file is not written yet.
#include "approot/crashhandler.h"

#include <windows.h>

#include "approot/logit.h"

namespace {

const SIZE_T kReserveSize = 65536;

volatile LONG gCrashLevel = 0;
bool gFirstRequest = true;
// Memory given back at the start of the handler, so that it can work after running out.
void* gReserve = nullptr;

void Install() {
  if (!gReserve) gReserve = HeapAlloc(GetProcessHeap(), 0, kReserveSize);
  SetUnhandledExceptionFilter(WriteDumpToFileHandler);
}

}  // namespace

void SetCrashLevel(int level) {
  if (gFirstRequest) {
    gFirstRequest = false;
    if (IsDebuggerPresent())
      LogitIf(14, "Not setting crash logger ExceptionHandler when debugging\n");
  }
  for (;;) {
    LONG current = gCrashLevel;
    if (level <= current) break;
    if (InterlockedCompareExchange(&gCrashLevel, level, current) == current) break;
  }
  if (gCrashLevel > 0) Install();
}

int GetCrashLevel() { return (int)gCrashLevel; }

void ReleaseCrashReserve() {
  if (void* reserve = InterlockedExchangePointer(&gReserve, nullptr))
    HeapFree(GetProcessHeap(), 0, reserve);
}

long __stdcall WriteDumpToFileHandler(_EXCEPTION_POINTERS* exception) {
  Logit("NUVEXAPP::WriteDumpToFileHandler entered\n");
  ReleaseCrashReserve();
  if (exception && exception->ExceptionRecord)
    Logit("NUVEXAPP::WriteDumpToFileHandler exception %08lx at %p\n",
          exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
  Logit("NUVEXAPP::WriteDumpToFileHandler finished\n");
  return EXCEPTION_CONTINUE_SEARCH;
}

// The system's context capture walks the frame-pointer chain: this function keeps its frame.
__attribute__((optimize("no-omit-frame-pointer"))) void CrashHandlerEndProcess() {
  // The record of an access violation at the caller's point.
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  EXCEPTION_POINTERS pointers = {&record, &context};
  if (gCrashLevel > 0) WriteDumpToFileHandler(&pointers);
  TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
  ExitProcess(EXCEPTION_ACCESS_VIOLATION);  // not reached: TerminateProcess does not return here
}
