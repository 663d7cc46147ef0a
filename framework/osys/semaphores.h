// semaphores: the program's locking primitives, thin owners of the system's synchronisation
// objects with fixed log lines and assertion checks, so that every lock operation can be traced.
//   EVENTSEM             a manual-reset event
//   MUTEXSEM             a mutex the owning thread may obtain again (optionally named)
//   CRITSECT             a critical section for very short sections
//   MUTEXLOCK            holds a MUTEXSEM for the length of a scope
//   CRITSECTLOCK         holds a CRITSECT for the length of a scope
//   RAISETHREADPRIORITY  raises the calling thread's priority for the length of a scope
// semaphores_win32.cpp serves the Windows build, posix/semaphores_posix.cpp the native one.
// Nothing here includes a system header: the handles are opaque.
#ifndef NUVEX_OSYS_SEMAPHORES_H
#define NUVEX_OSYS_SEMAPHORES_H

#include <cstdint>

class EVENTSEM {
 public:
  explicit EVENTSEM(bool initiallyset = false);
  ~EVENTSEM();
  EVENTSEM(const EVENTSEM&) = delete;
  EVENTSEM& operator=(const EVENTSEM&) = delete;

  // Sets the event; it stays set (every waiter passes) until Reset.
  bool Set();
  bool Reset();
  // Waits until the event is set; timeout in ms, -1 waits forever. True only when it was set
  // within the timeout.
  bool Wait(long timeout = -1);

 private:
  void* hev;
};

class MUTEXSEM {
 public:
  // Creates a mutex, or opens the existing one of that name.
  explicit MUTEXSEM(bool initiallyowned = false, const char* name = nullptr);
  ~MUTEXSEM();
  MUTEXSEM(const MUTEXSEM&) = delete;
  MUTEXSEM& operator=(const MUTEXSEM&) = delete;

  // Waits for ownership without dispatching messages; timeout in ms, -1 waits forever. True
  // only for a normal acquisition: a mutex abandoned by a thread that ended counts as not
  // obtained, although the caller then owns it and must release it.
  bool Obtain(long timeout = -1);
  // As Obtain, but keeps dispatching the calling thread's window messages while it waits.
  // 1 when the mutex was obtained, 0 otherwise.
  int WinObtain(long timeout);
  // Releases one level of ownership; every Obtain needs its own Release.
  bool Release();

 private:
  void* hmux;
};

class CRITSECT {
 public:
  CRITSECT();
  ~CRITSECT();
  CRITSECT(const CRITSECT&) = delete;
  CRITSECT& operator=(const CRITSECT&) = delete;

  // The owning thread may enter again; each Enter needs its own Leave.
  void Enter();
  // Enters only when no other thread is inside; true when it entered.
  bool TryEnter();
  void Leave();

 private:
  void* pCritSect;
};

// Holds a mutex for one scope: obtains it on construction (waiting as Obtain does) and
// releases it on destruction when it was obtained. A null mutex, or one not obtained within
// the timeout, leaves the scope unlocked; Obtained tells which.
class MUTEXLOCK {
 public:
  explicit MUTEXLOCK(MUTEXSEM* mutex, long timeout = -1)
      : Mutex(mutex), Locked(mutex && mutex->Obtain(timeout)) {}
  explicit MUTEXLOCK(MUTEXSEM& mutex, long timeout = -1) : MUTEXLOCK(&mutex, timeout) {}
  ~MUTEXLOCK() {
    if (Locked) Mutex->Release();
  }
  MUTEXLOCK(const MUTEXLOCK&) = delete;
  MUTEXLOCK& operator=(const MUTEXLOCK&) = delete;

  bool Obtained() const { return Locked; }

 private:
  MUTEXSEM* Mutex;
  bool Locked;
};

// Holds a critical section for one scope: entered on construction, left on destruction.
class CRITSECTLOCK {
 public:
  explicit CRITSECTLOCK(CRITSECT& section) : Section(section) { Section.Enter(); }
  ~CRITSECTLOCK() { Section.Leave(); }
  CRITSECTLOCK(const CRITSECTLOCK&) = delete;
  CRITSECTLOCK& operator=(const CRITSECTLOCK&) = delete;

 private:
  CRITSECT& Section;
};

// Inside a CRITSECTLOCK's scope, leaves the section for one inner scope (a wait that other
// threads must be able to end) and enters it again on destruction.
class CRITSECTUNLOCK {
 public:
  explicit CRITSECTUNLOCK(CRITSECT& section) : Section(section) { Section.Leave(); }
  ~CRITSECTUNLOCK() { Section.Enter(); }
  CRITSECTUNLOCK(const CRITSECTUNLOCK&) = delete;
  CRITSECTUNLOCK& operator=(const CRITSECTUNLOCK&) = delete;

 private:
  CRITSECT& Section;
};

// Priorities are the system's thread priority levels: 0 normal, 1 above normal, 2 highest,
// -1 below normal, -2 lowest.
class RAISETHREADPRIORITY {
 public:
  // previous -1 takes the calling thread's current priority as the one to restore.
  explicit RAISETHREADPRIORITY(int priority, int previous = -1);
  ~RAISETHREADPRIORITY();
  RAISETHREADPRIORITY(const RAISETHREADPRIORITY&) = delete;
  RAISETHREADPRIORITY& operator=(const RAISETHREADPRIORITY&) = delete;

  bool SetPriority(int priority);
  bool Raised() const { return RaiseOk; }

 private:
  void* thread;
  int32_t previous;
  bool RaiseOk;
};

#endif
