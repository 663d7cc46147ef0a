// productlock: the product's lock over a named mutex and the marker events of its holder.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/productlock.h"

#include "approot/logit.h"
#include "framework/osys/widepath.h"

namespace {

const char kMutexPrefix[] = "NuVex_Product_";
const char kMarkerPrefix[] = "NuVex_ProductRun_";
// How often a run waiting for a removal's end looks again.
constexpr DWORD kRetryMs = 100;

// The key as the names hold it: upper case (the keys compare without regard to case), no
// backslash (which would make the name a namespace path).
STRING NameKey(const STRING& key) {
  STRING name = STRING(key).NonNull();
  name.Replace("\\", "_");
  CharUpperBuffA(name.CharPtr(), static_cast<DWORD>(name.Length()));
  return name;
}

const char* RunName(PRODUCTRUN run) {
  return run == PRODUCTRUN_INSTALL ? "install" : run == PRODUCTRUN_REMOVAL ? "removal" : "none";
}

HANDLE CreateNamedMutex(const STRING& name) {
  return CreateMutexW(nullptr, FALSE, WIDEPATH(name));
}

bool MarkerExists(const STRING& name) {
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, WIDEPATH(name));
  if (!event) return false;
  CloseHandle(event);
  return true;
}

}  // namespace

STRING PRODUCTLOCK::MutexName(const STRING& key) { return kMutexPrefix || NameKey(key); }

STRING PRODUCTLOCK::MarkerName(const STRING& key, PRODUCTRUN run) {
  return kMarkerPrefix || NameKey(key) || "_" || RunName(run);
}

PRODUCTLOCK::PRODUCTLOCK(const STRING& key, PRODUCTRUN run) : kind(run) { Take(key); }

PRODUCTLOCK::PRODUCTLOCK(const STRING& key, PRODUCTRUN run, HANDLE handedon) : kind(run) {
  DWORD flags = 0;
  if (handedon && GetHandleInformation(handedon, &flags)) {
    mutex.Reset(handedon);
    held = true;
    // Not for the children of this run.
    SetHandleInformation(handedon, HANDLE_FLAG_INHERIT, 0);
    Logit("PRODUCTLOCK::PRODUCTLOCK %s taken over from the run before\n",
          MutexName(key).CharPtr());
    Mark(key);
    return;
  }
  Logit("PRODUCTLOCK::PRODUCTLOCK the handed-on lock %p is not usable\n", handedon);
  Take(key);
}

void PRODUCTLOCK::Take(const STRING& key) {
  const STRING name = MutexName(key);
  mutex.Reset(CreateNamedMutex(name));
  const DWORD error = GetLastError();
  held = mutex && error != ERROR_ALREADY_EXISTS;
  if (!held) {
    // Taken (or the name is not a mutex's): by whom, as far as the markers tell.
    mutex.Reset();
    holder = MarkerExists(MarkerName(key, PRODUCTRUN_REMOVAL))   ? PRODUCTRUN_REMOVAL
             : MarkerExists(MarkerName(key, PRODUCTRUN_INSTALL)) ? PRODUCTRUN_INSTALL
                                                                 : PRODUCTRUN_NONE;
  }
  Logit("PRODUCTLOCK::Take %s for the %s, held=%d, holder=%s, error=%lu\n", name.CharPtr(),
        RunName(kind), held ? 1 : 0, RunName(holder), held ? 0ul : static_cast<unsigned long>(error));
  if (held) Mark(key);
}

void PRODUCTLOCK::Mark(const STRING& key) {
  marker.Reset(CreateEventW(nullptr, TRUE, FALSE, WIDEPATH(MarkerName(key, kind))));
}

std::unique_ptr<PRODUCTLOCK> PRODUCTLOCK::TakeAfterRemoval(const STRING& key, PRODUCTRUN run,
                                                           int waitms) {
  const DWORD start = GetTickCount();
  bool told = false;
  for (;;) {
    auto lock = std::make_unique<PRODUCTLOCK>(key, run);
    if (lock->Held() || lock->Holder() != PRODUCTRUN_REMOVAL ||
        GetTickCount() - start >= static_cast<DWORD>(waitms))
      return lock;
    if (!told)
      Logit("PRODUCTLOCK::TakeAfterRemoval waits up to %d ms for the removal of %s to end\n",
            waitms, STRING(key).NonNull().CharPtr());
    told = true;
    Sleep(kRetryMs);
  }
}

void PRODUCTLOCK::Release() {
  marker.Reset();
  mutex.Reset();
  held = false;
  Logit("PRODUCTLOCK::Release given up\n");
}

HANDLE PRODUCTLOCK::HandOn() const {
  if (!held) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), mutex.Get(), GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}
