// productlock: the product's lock over a named mutex and the marker events of its holder.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/productlock.h"

#include <sddl.h>

#include "approot/logit.h"
#include "framework/osys/widepath.h"

namespace {

// The names live in the Global namespace, which every session sees: runs in two sessions (two
// users logged on, a remote desktop beside the console) keep apart as two in one do.
const char kGlobalNamespace[] = "Global\\";
const char kMutexPrefix[] = "NuVex_Product_";
const char kMarkerPrefix[] = "NuVex_ProductRun_";
// The objects' access: the system, the administrators and their creator may do anything; anybody
// else may wait on them and query them (SYNCHRONIZE | the query-state right), which is all a run
// needs to find the lock taken, so that a run of another user is told the product is busy
// instead of being refused the name.
const wchar_t kObjectAccess[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;OW)(A;;0x00100001;;;WD)";
// What a run asks for when it creates or opens one of the objects.
constexpr DWORD kObjectRights = SYNCHRONIZE;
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

// The security of the lock's objects (kObjectAccess); without it (the system refuses the
// description) they get the creator's default security, which only the same user may open.
class OBJECTSECURITY {
 public:
  OBJECTSECURITY() {
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kObjectAccess, SDDL_REVISION_1,
                                                             &descriptor, nullptr)) {
      attributes.lpSecurityDescriptor = descriptor;
    } else {
      Logit(
          "PRODUCTLOCK the objects' access cannot be described (error %lu): only this user's "
          "runs can open them\n",
          static_cast<unsigned long>(GetLastError()));
    }
  }
  ~OBJECTSECURITY() {
    if (descriptor) LocalFree(descriptor);
  }
  OBJECTSECURITY(const OBJECTSECURITY&) = delete;
  OBJECTSECURITY& operator=(const OBJECTSECURITY&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return descriptor ? &attributes : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// Whether the system refused a name in the Global namespace because it has none (rather than
// because the object there is another's).
bool NoGlobalNamespace(DWORD error) {
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_PATHNAME ||
         error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND;
}

// The name without the Global namespace: the session's own namespace.
STRING SessionName(const STRING& name) {
  return name.Mid(static_cast<int>(sizeof(kGlobalNamespace)) - 1);
}

// Creates or opens the mutex or event of name (in the Global namespace); falls back to the
// session's namespace, saying so, where the system has no Global one. *error: the system's
// error of the call (ERROR_ALREADY_EXISTS when it was there).
HANDLE CreateNamed(const STRING& name, bool mutex, DWORD* error) {
  OBJECTSECURITY security;
  auto create = [&](const STRING& n) {
    HANDLE h = mutex ? CreateMutexExW(security.Attributes(), WIDEPATH(n), 0, kObjectRights)
                     : CreateEventExW(security.Attributes(), WIDEPATH(n), CREATE_EVENT_MANUAL_RESET,
                                      kObjectRights);
    *error = GetLastError();
    return h;
  };
  HANDLE handle = create(name);
  if (!handle && NoGlobalNamespace(*error)) {
    Logit(
        "PRODUCTLOCK the system has no Global namespace for %s (error %lu): the lock keeps "
        "apart only the runs of this session\n",
        name.CharPtr(), static_cast<unsigned long>(*error));
    handle = create(SessionName(name));
  }
  return handle;
}

bool MarkerExists(const STRING& name) {
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, WIDEPATH(name));
  if (!event && NoGlobalNamespace(GetLastError()))
    event = OpenEventW(SYNCHRONIZE, FALSE, WIDEPATH(SessionName(name)));
  if (!event) return false;
  CloseHandle(event);
  return true;
}

}  // namespace

STRING PRODUCTLOCK::MutexName(const STRING& key) {
  return kGlobalNamespace || (kMutexPrefix || NameKey(key));
}

STRING PRODUCTLOCK::MarkerName(const STRING& key, PRODUCTRUN run) {
  return kGlobalNamespace || (kMarkerPrefix || NameKey(key) || "_" || RunName(run));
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
  DWORD error = 0;
  mutex.Reset(CreateNamed(name, true, &error));
  held = mutex && error != ERROR_ALREADY_EXISTS;
  if (!mutex && error == ERROR_ACCESS_DENIED)
    Logit("PRODUCTLOCK::Take %s exists and may not be opened: a run of another user holds it\n",
          name.CharPtr());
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
  DWORD error = 0;
  marker.Reset(CreateNamed(MarkerName(key, kind), false, &error));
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

namespace {

// An inheritable copy of handle; null on failure.
HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!handle || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0,
                                  TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

HANDLE PRODUCTLOCK::HandOn() const { return held ? InheritableCopy(mutex.Get()) : nullptr; }

HANDLE PRODUCTLOCK::HandOnMarker() const {
  return held ? InheritableCopy(marker.Get()) : nullptr;
}
