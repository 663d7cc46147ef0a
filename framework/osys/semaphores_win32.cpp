// Win32 implementation of the semaphores: events, mutexes, critical sections and the thread
// priority scope. Every operation logs a fixed line and reports failures as assertions.
#define NUVEX_SOURCE_NAME "osys_win32"
#include "framework/osys/semaphores.h"

#include <windows.h>

#include <new>

#include "approot/logit.h"
#include "framework/osys/messagepump.h"

namespace {
// Cuts the handle to 32 bits to suit the %08x of the log lines; Windows keeps the significant part
// of a handle in those bits.
unsigned HandleValue(void* h) { return (unsigned)(uintptr_t)h; }
// Any negative timeout waits without limit, not just -1; 0 tests the object and returns at once.
DWORD Timeout(long timeout) { return timeout < 0 ? INFINITE : (DWORD)timeout; }
}  // namespace

// ---- EVENTSEM

EVENTSEM::EVENTSEM(bool initiallyset) {
  // The second argument makes this a manual-reset event: a successful wait does not clear it, so
  // one Set lets all waiters through until Reset is called.
  hev = CreateEventA(nullptr, TRUE, initiallyset ? TRUE : FALSE, nullptr);
  LogitIf(7, "EVENTSEM::EVENTSEM created %08x\n", HandleValue(hev));
  ASSERTCHECK(this->hev);
}

EVENTSEM::~EVENTSEM() {
  if (!hev) return;
  // The value is kept in h because hev is cleared before the log line and the assertion, which
  // still have to name the handle.
  void* h = hev;
  int ok = CloseHandle(h) ? 1 : 0;
  hev = nullptr;
  LogitIf(12, "EVENTSEM::~EVENTSEM deleted %08x, ok= %d\n", HandleValue(h), ok);
  ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(h));
}

bool EVENTSEM::Set() {
  LogitIf(12, "EVENTSEM::Set %08x\n", HandleValue(hev));
  // A null hev never reaches the system call; it gives 0 and is reported by the assertion like a
  // failed SetEvent.
  int ok = hev && SetEvent(hev);
  return ASSERTCHECK(ok);
}

bool EVENTSEM::Reset() {
  LogitIf(12, "EVENTSEM::Reset %08x\n", HandleValue(hev));
  int ok = hev && ResetEvent(hev);
  return ASSERTCHECK(ok);
}

// Running out of time is an ordinary result: it returns false without an assertion. Only
// WAIT_FAILED, which also stands for an event that was never created, is reported.
bool EVENTSEM::Wait(long timeout) {
  DWORD rc = hev ? WaitForSingleObject(hev, Timeout(timeout)) : WAIT_FAILED;
  LogitIf(12, "EVENTSEM::Wait %08x rc=%d\n", HandleValue(hev), (int)rc);
  ASSERTCHECKINFO(rc!=WAIT_FAILED, "handle= %08x", HandleValue(hev));
  return rc == WAIT_OBJECT_0;
}

// ---- MUTEXSEM

MUTEXSEM::MUTEXSEM(bool initiallyowned, const char* name) {
  // CreateMutex opens the existing mutex of that name (without taking ownership of it).
  hmux = CreateMutexA(nullptr, initiallyowned ? TRUE : FALSE, name);
  LogitIf(11, "MUTEXSEM::MUTEXSEM created %08x, name= %s\n", HandleValue(hmux),
          name ? name : "<NULL>");
  ASSERTCHECK(this->hmux);
}

// Closing the handle does not give up ownership, so a thread that holds the mutex must call
// Release before the object goes.
MUTEXSEM::~MUTEXSEM() {
  if (!hmux) return;
  LogitIf(11, "MUTEXSEM::MUTEXSEM delete %08x\n", HandleValue(hmux));
  void* h = hmux;
  int ok = CloseHandle(h) ? 1 : 0;
  hmux = nullptr;
  ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(h));
}

bool MUTEXSEM::Obtain(long timeout) {
  DWORD rc = hmux ? WaitForSingleObject(hmux, Timeout(timeout)) : WAIT_FAILED;
  ASSERTCHECK(rc!=WAIT_FAILED);
  LogitIf(11, "MUTEXSEM::Obtain %08x rc= %d\n", HandleValue(hmux), (int)rc);
  // A timeout and an abandoned mutex both end up as false here without an assertion; the logged rc
  // tells them apart.
  return rc == WAIT_OBJECT_0;
}

// Passes on the message pump's result as it is and, unlike Obtain, raises no assertion when the
// wait does not succeed.
int MUTEXSEM::WinObtain(long timeout) {
  int rc = hmux ? MESSAGEPUMP::WaitForSingleObject(hmux, Timeout(timeout)) : 0;
  LogitIf(11, "MUTEXSEM::WinObtain %08x rc= %d\n", HandleValue(hmux), rc);
  return rc;
}

bool MUTEXSEM::Release() {
  // ReleaseMutex fails when the calling thread is not the owner, so a Release without a matching
  // Obtain shows up as an assertion.
  int ok = hmux && ReleaseMutex(hmux);
  LogitIf(11, "MUTEXSEM::Release %08x rc= %d\n", HandleValue(hmux), ok);
  return ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(hmux));
}

// ---- CRITSECT

CRITSECT::CRITSECT() {
  // The nothrow form turns lack of memory into a null pointer, which the assertion below reports.
  // Enter and Leave then do nothing, and TryEnter returns false.
  CRITICAL_SECTION* cs = new (std::nothrow) CRITICAL_SECTION;
  if (cs) InitializeCriticalSection(cs);
  pCritSect = cs;
  ASSERTCHECK(this->pCritSect);
}

CRITSECT::~CRITSECT() {
  CRITICAL_SECTION* cs = static_cast<CRITICAL_SECTION*>(pCritSect);
  if (!cs) return;
  // The system's part must be torn down before its memory is freed, and no thread may still be
  // inside.
  DeleteCriticalSection(cs);
  delete cs;
  pCritSect = nullptr;
}

void CRITSECT::Enter() {
  if (pCritSect) EnterCriticalSection(static_cast<CRITICAL_SECTION*>(pCritSect));
}
bool CRITSECT::TryEnter() {
  return pCritSect && TryEnterCriticalSection(static_cast<CRITICAL_SECTION*>(pCritSect));
}
void CRITSECT::Leave() {
  if (pCritSect) LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(pCritSect));
}

// ---- RAISETHREADPRIORITY

RAISETHREADPRIORITY::RAISETHREADPRIORITY(int priority, int prev) {
  // Since the pseudo handle means whichever thread uses it, the object must be destroyed on the
  // thread that created it; otherwise the destructor would change another thread's priority.
  thread = GetCurrentThread();  // the pseudo handle: always the calling thread, nothing to close
  // Must be read before SetPriority below, or the raised level would be taken as the one to
  // restore.
  previous = prev == -1 ? GetThreadPriority(thread) : prev;
  LogitIf(1, "RAISETHREADPRIORITY::RAISETHREADPRIORITY prio= %d\n", priority);
  RaiseOk = SetPriority(priority);
  LogitIf(1, "RAISETHREADPRIORITY::RAISETHREADPRIORITY done, ok= %d, origclass= %d\n",
          RaiseOk ? 1 : 0, (int)previous);
}

RAISETHREADPRIORITY::~RAISETHREADPRIORITY() {
  LogitIf(1, "RAISETHREADPRIORITY::~RAISETHREADPRIORITY (RaiseOk=%d)\n", RaiseOk ? 1 : 0);
  // Restores only if the constructor's change succeeded. Later calls of SetPriority alter neither
  // RaiseOk nor previous, so the scope still ends at the priority it began with.
  int rc = RaiseOk ? (SetThreadPriority(thread, previous) ? 1 : 0) : 0;
  LogitIf(1, "RAISETHREADPRIORITY::~RAISETHREADPRIORITY done (rc= %d)\n", rc);
}

bool RAISETHREADPRIORITY::SetPriority(int priority) {
  LogitIf(1, "RAISETHREADPRIORITY::SetPriority called, prio= %d\n", priority);
  return SetThreadPriority(thread, priority) != 0;
}
