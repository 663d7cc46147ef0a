// POSIX implementation of the semaphores for the native build: the event is a flag under a
// condition variable, the mutex a recursive, robust pthread mutex (a thread that ends while
// holding it leaves it abandoned, as on Windows). Named mutexes are shared within the process
// only: the same name opens the same mutex. The log lines and assertions are those of the
// Windows build.
#define NUVEX_SOURCE_NAME "osys_win32"
#include "framework/osys/semaphores.h"

#include <errno.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <new>
#include <string>

#include "approot/logit.h"

namespace {

// Wait results as the Windows build logs them.
const int WAIT_SIGNALLED = 0;
const int WAIT_ABANDONED = 128;
const int WAIT_TIMEOUT = 258;
const int WAIT_FAILED = -1;

unsigned HandleValue(const void* h) { return (unsigned)(uintptr_t)h; }

// Absolute CLOCK_REALTIME deadline timeout ms from now.
timespec Deadline(long timeout) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  ts.tv_sec += timeout / 1000;
  ts.tv_nsec += (timeout % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec++;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

struct PEVENT {
  pthread_mutex_t lock;
  pthread_cond_t cond;
  bool set;
};

struct PMUTEX {
  pthread_mutex_t mutex;
  int refs;
  // Ownership depth and owner, changed only by the owning thread while it holds the mutex, so
  // that closing the last handle releases exactly the levels its closing owner holds.
  std::atomic<int> depth;
  std::atomic<pthread_t> owner;
  std::string name;  // empty: unnamed
};

// Named mutexes of this process; the lock also guards the reference counts.
pthread_mutex_t gNamesLock = PTHREAD_MUTEX_INITIALIZER;
std::map<std::string, PMUTEX*>& Names() {
  static std::map<std::string, PMUTEX*>* names = new std::map<std::string, PMUTEX*>;
  return *names;
}

PMUTEX* NewMutex() {
  PMUTEX* m = new (std::nothrow) PMUTEX;
  if (!m) return nullptr;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  int rc = pthread_mutex_init(&m->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    delete m;
    return nullptr;
  }
  m->refs = 1;
  m->depth = 0;
  return m;
}

// Locks m (timeout ms, -1 forever): 0 obtained, 1 abandoned (now owned), -1 timeout, -2 failed.
int LockMutex(PMUTEX* m, long timeout) {
  int rc;
  if (timeout < 0) {
    rc = pthread_mutex_lock(&m->mutex);
  } else if (timeout == 0) {
    rc = pthread_mutex_trylock(&m->mutex);
  } else {
    timespec ts = Deadline(timeout);
    rc = pthread_mutex_timedlock(&m->mutex, &ts);
  }
  if (rc == 0) {
    if (m->depth++ == 0) m->owner = pthread_self();
    return 0;
  }
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&m->mutex);
    m->depth = 1;
    m->owner = pthread_self();
    return 1;
  }
  if (rc == EBUSY || rc == ETIMEDOUT) return -1;
  return -2;
}

// Thread priorities as per-thread nice values: priority p is nice -p (raising needs rights).
pid_t ThreadId() { return (pid_t)syscall(SYS_gettid); }

}  // namespace

// ---- EVENTSEM

EVENTSEM::EVENTSEM(bool initiallyset) {
  PEVENT* e = new (std::nothrow) PEVENT;
  if (e) {
    pthread_mutex_init(&e->lock, nullptr);
    pthread_cond_init(&e->cond, nullptr);
    e->set = initiallyset;
  }
  hev = e;
  LogitIf(7, "EVENTSEM::EVENTSEM created %08x\n", HandleValue(hev));
  ASSERTCHECK(this->hev);
}

EVENTSEM::~EVENTSEM() {
  PEVENT* e = static_cast<PEVENT*>(hev);
  if (!e) return;
  int ok = pthread_cond_destroy(&e->cond) == 0 && pthread_mutex_destroy(&e->lock) == 0;
  delete e;
  hev = nullptr;
  LogitIf(12, "EVENTSEM::~EVENTSEM deleted %08x, ok= %d\n", HandleValue(e), ok);
  ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(e));
}

bool EVENTSEM::Set() {
  LogitIf(12, "EVENTSEM::Set %08x\n", HandleValue(hev));
  PEVENT* e = static_cast<PEVENT*>(hev);
  int ok = e != nullptr;
  if (ok) {
    pthread_mutex_lock(&e->lock);
    e->set = true;
    pthread_cond_broadcast(&e->cond);
    pthread_mutex_unlock(&e->lock);
  }
  return ASSERTCHECK(ok);
}

bool EVENTSEM::Reset() {
  LogitIf(12, "EVENTSEM::Reset %08x\n", HandleValue(hev));
  PEVENT* e = static_cast<PEVENT*>(hev);
  int ok = e != nullptr;
  if (ok) {
    pthread_mutex_lock(&e->lock);
    e->set = false;
    pthread_mutex_unlock(&e->lock);
  }
  return ASSERTCHECK(ok);
}

bool EVENTSEM::Wait(long timeout) {
  PEVENT* e = static_cast<PEVENT*>(hev);
  int rc = WAIT_FAILED;
  if (e) {
    timespec ts = Deadline(timeout < 0 ? 0 : timeout);
    pthread_mutex_lock(&e->lock);
    int wrc = 0;
    while (!e->set && wrc == 0) {
      if (timeout < 0)
        wrc = pthread_cond_wait(&e->cond, &e->lock);
      else if (timeout == 0)
        wrc = ETIMEDOUT;
      else
        wrc = pthread_cond_timedwait(&e->cond, &e->lock, &ts);
    }
    rc = e->set ? WAIT_SIGNALLED : (wrc == ETIMEDOUT ? WAIT_TIMEOUT : WAIT_FAILED);
    pthread_mutex_unlock(&e->lock);
  }
  LogitIf(12, "EVENTSEM::Wait %08x rc=%d\n", HandleValue(hev), rc);
  ASSERTCHECKINFO(rc!=WAIT_FAILED, "handle= %08x", HandleValue(hev));
  return rc == WAIT_SIGNALLED;
}

// ---- MUTEXSEM

MUTEXSEM::MUTEXSEM(bool initiallyowned, const char* name) {
  PMUTEX* m = nullptr;
  if (name) {
    pthread_mutex_lock(&gNamesLock);
    auto it = Names().find(name);
    if (it != Names().end()) {
      m = it->second;
      m->refs++;
    } else if ((m = NewMutex()) != nullptr) {
      m->name = name;
      Names()[name] = m;
    }
    pthread_mutex_unlock(&gNamesLock);
    // As CreateMutex: opening an existing named mutex does not take ownership of it.
    if (m && m->refs > 1) initiallyowned = false;
  } else {
    m = NewMutex();
  }
  if (m && initiallyowned) LockMutex(m, -1);
  hmux = m;
  LogitIf(11, "MUTEXSEM::MUTEXSEM created %08x, name= %s\n", HandleValue(hmux),
          name ? name : "<NULL>");
  ASSERTCHECK(this->hmux);
}

MUTEXSEM::~MUTEXSEM() {
  PMUTEX* m = static_cast<PMUTEX*>(hmux);
  if (!m) return;
  LogitIf(11, "MUTEXSEM::MUTEXSEM delete %08x\n", HandleValue(hmux));
  pthread_mutex_lock(&gNamesLock);
  bool last = --m->refs == 0;
  if (last && !m->name.empty()) Names().erase(m->name);
  pthread_mutex_unlock(&gNamesLock);
  int ok = 1;
  if (last) {
    // A mutex still held by its closing owner is unlocked first, as closing the last handle
    // of a Windows mutex does.
    if (m->depth > 0 && pthread_equal(m->owner, pthread_self()))
      while (m->depth > 0) {
        m->depth--;
        pthread_mutex_unlock(&m->mutex);
      }
    ok = pthread_mutex_destroy(&m->mutex) == 0;
    delete m;
  }
  hmux = nullptr;
  ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(m));
}

bool MUTEXSEM::Obtain(long timeout) {
  PMUTEX* m = static_cast<PMUTEX*>(hmux);
  int lrc = m ? LockMutex(m, timeout) : -2;
  int rc = lrc == 0 ? WAIT_SIGNALLED
           : lrc == 1 ? WAIT_ABANDONED
           : lrc == -1 ? WAIT_TIMEOUT
                       : WAIT_FAILED;
  ASSERTCHECK(rc!=WAIT_FAILED);
  LogitIf(11, "MUTEXSEM::Obtain %08x rc= %d\n", HandleValue(hmux), rc);
  return rc == WAIT_SIGNALLED;
}

int MUTEXSEM::WinObtain(long timeout) {
  // No window messages in the native build: a plain wait.
  PMUTEX* m = static_cast<PMUTEX*>(hmux);
  int rc = m && LockMutex(m, timeout) == 0 ? 1 : 0;
  LogitIf(11, "MUTEXSEM::WinObtain %08x rc= %d\n", HandleValue(hmux), rc);
  return rc;
}

bool MUTEXSEM::Release() {
  PMUTEX* m = static_cast<PMUTEX*>(hmux);
  // Only the owner may release: another thread's release fails and changes nothing.
  int ok = m && m->depth > 0 && pthread_equal(m->owner, pthread_self());
  if (ok) {
    m->depth--;
    ok = pthread_mutex_unlock(&m->mutex) == 0;
    if (!ok) m->depth++;
  }
  LogitIf(11, "MUTEXSEM::Release %08x rc= %d\n", HandleValue(hmux), ok);
  return ASSERTCHECKINFO(ok, "handle= %08x", HandleValue(hmux));
}

// ---- CRITSECT

CRITSECT::CRITSECT() {
  pthread_mutex_t* cs = new (std::nothrow) pthread_mutex_t;
  if (cs) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(cs, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  pCritSect = cs;
  ASSERTCHECK(this->pCritSect);
}

CRITSECT::~CRITSECT() {
  pthread_mutex_t* cs = static_cast<pthread_mutex_t*>(pCritSect);
  if (!cs) return;
  pthread_mutex_destroy(cs);
  delete cs;
  pCritSect = nullptr;
}

void CRITSECT::Enter() {
  if (pCritSect) pthread_mutex_lock(static_cast<pthread_mutex_t*>(pCritSect));
}
bool CRITSECT::TryEnter() {
  return pCritSect && pthread_mutex_trylock(static_cast<pthread_mutex_t*>(pCritSect)) == 0;
}
void CRITSECT::Leave() {
  if (pCritSect) pthread_mutex_unlock(static_cast<pthread_mutex_t*>(pCritSect));
}

// ---- RAISETHREADPRIORITY

RAISETHREADPRIORITY::RAISETHREADPRIORITY(int priority, int prev) {
  thread = reinterpret_cast<void*>((intptr_t)ThreadId());
  errno = 0;
  previous = prev == -1 ? -getpriority(PRIO_PROCESS, (id_t)ThreadId()) : prev;
  LogitIf(1, "RAISETHREADPRIORITY::RAISETHREADPRIORITY prio= %d\n", priority);
  RaiseOk = SetPriority(priority);
  LogitIf(1, "RAISETHREADPRIORITY::RAISETHREADPRIORITY done, ok= %d, origclass= %d\n",
          RaiseOk ? 1 : 0, (int)previous);
}

RAISETHREADPRIORITY::~RAISETHREADPRIORITY() {
  LogitIf(1, "RAISETHREADPRIORITY::~RAISETHREADPRIORITY (RaiseOk=%d)\n", RaiseOk ? 1 : 0);
  int rc = RaiseOk ? (setpriority(PRIO_PROCESS, (id_t)(intptr_t)thread, -previous) == 0 ? 1 : 0)
                   : 0;
  LogitIf(1, "RAISETHREADPRIORITY::~RAISETHREADPRIORITY done (rc= %d)\n", rc);
}

bool RAISETHREADPRIORITY::SetPriority(int priority) {
  LogitIf(1, "RAISETHREADPRIORITY::SetPriority called, prio= %d\n", priority);
  return setpriority(PRIO_PROCESS, (id_t)(intptr_t)thread, -priority) == 0;
}
