// firewall: FIREWALL over the Windows Firewall COM objects. Each operation checks its state and
// arguments, logs its start, runs its COM steps in a helper whose owners release every interface
// and string before the operation logs its end.
#define NUVEX_SOURCE_NAME "firewall"
#include "framework/firewall/firewall.h"

#include <windows.h>
#include <netfw.h>
#include <oleauto.h>

#include "approot/logit.h"
#include "framework/osys/comptr.h"
#include "framework/osys/osys.h"
#include "framework/strings/unicode.h"

namespace {

// Owns the COM string of a code-page 1252 text; null when the text is null or the system has no
// memory for it, or (with nonempty) when the text is empty.
class COMSTRING {
 public:
  // s stays null when nothing could be made, so every user tests Get() before handing the string
  // on. With nonempty an empty text takes the same way out: an empty friendlyname ends in AddApp
  // as E_OUTOFMEMORY, before anything is added.
  COMSTRING(const char* text, bool nonempty) {
    const WSTRING wide(text, -1, 1252);
    if (wide.Buffer && !(nonempty && wide.StrLen == 0))
      s = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.Buffer));
  }
  // SysFreeString accepts null, so a string that was never made needs no test here.
  ~COMSTRING() { SysFreeString(s); }
  COMSTRING(const COMSTRING&) = delete;
  COMSTRING& operator=(const COMSTRING&) = delete;

  BSTR Get() const { return s; }

 private:
  BSTR s = nullptr;
};

// The %08lx in the log texts needs an unsigned long, while HRESULT is signed. E_POINTER, for
// example, is logged as 0x80004003.
unsigned long Hex(HRESULT hr) { return static_cast<unsigned long>(hr); }

// The look-up of appname in the profile's collection of authorised applications.
HRESULT FindApp(INetFwProfile* profile, const char* appname, int* found, int* enabled) {
  COMREF<INetFwAuthorizedApplications> apps;
  HRESULT hr = profile->get_AuthorizedApplications(apps.Out());
  if (FAILED(hr)) {
    Logit("FIREWALL::IsAppEnabled() get_AuthorizedApplications failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  const COMSTRING name(appname, false);
  if (!name.Get()) {
    Logit("FIREWALL::IsAppEnabled() SysAllocString failed: 0x%08lx\n", Hex(E_OUTOFMEMORY));
    return E_OUTOFMEMORY;
  }
  COMREF<INetFwAuthorizedApplication> app;
  // Any failure of Item counts as "not on the list", whatever its code, and so becomes S_OK. The
  // caller tells the cases apart by *found, which keeps the 0 that LookUp gave it.
  if (FAILED(apps->Item(name.Get(), app.Out())) || !app) {
    Logit("FIREWALL::IsAppEnabled() Application is not in exception list\n");
    return S_OK;
  }
  *found = 1;
  Logit("FIREWALL::IsAppEnabled() Application is in exception list\n");
  VARIANT_BOOL on = VARIANT_FALSE;
  // *found is already 1 at this point, so it stays 1 even when get_Enabled fails. Callers
  // therefore have to look at the result before they look at the flags.
  hr = app->get_Enabled(&on);
  if (FAILED(hr)) {
    Logit("FIREWALL::IsAppEnabled() get_Enabled failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  // VARIANT_TRUE is -1, not 1, so the value is compared with VARIANT_FALSE and turned into the
  // plain 1 or 0 that the callers test.
  if (on != VARIANT_FALSE) {
    Logit("FIREWALL::IsAppEnabled() Application is enabled\n");
    *enabled = 1;
  } else {
    Logit("FIREWALL::IsAppEnabled() Application is disabled\n");
  }
  return S_OK;
}

// Looks appname up, logged as IsAppEnabled: *found and *enabled become 1 or 0. Not finding
// the program is a success.
HRESULT LookUp(INetFwProfile* profile, const char* appname, int* found, int* enabled) {
  Logit("FIREWALL::IsAppEnabled() appname=%s\n", appname);
  *found = 0;
  *enabled = 0;
  // FindApp only raises the two flags from 0 to 1, so they must be cleared before this call; that
  // way they hold a defined value on its failure paths too.
  const HRESULT hr = FindApp(profile, appname, found, enabled);
  Logit("FIREWALL::~IsAppEnabled(), isenabled=%d", *enabled);
  return hr;
}

// Adds a new entry for appname, named friendlyname, with the system's other defaults.
HRESULT AddApp(INetFwProfile* profile, const char* appname, const char* friendlyname) {
  COMREF<INetFwAuthorizedApplications> apps;
  HRESULT hr = profile->get_AuthorizedApplications(apps.Out());
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() get_AuthorizedApplications failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  COMREF<INetFwAuthorizedApplication> app;
  // The entry is a separate object until apps->Add takes it. A step that fails before that call
  // leaves the list of authorised applications as it was, and the COM owners release the
  // half-filled entry.
  hr = CoCreateInstance(__uuidof(NetFwAuthorizedApplication), nullptr, CLSCTX_INPROC_SERVER,
                        __uuidof(INetFwAuthorizedApplication),
                        reinterpret_cast<void**>(app.Out()));
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() CoCreateInstance failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  const COMSTRING image(appname, false);
  if (!image.Get()) {
    Logit("FIREWALL::AddApplication() SysAllocString failed: 0x%08lx\n", Hex(E_OUTOFMEMORY));
    return E_OUTOFMEMORY;
  }
  hr = app->put_ProcessImageFileName(image.Get());
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() put_ProcessImageFileName failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  // Here an empty text is refused, unlike the path above, because nonempty is true.
  const COMSTRING name(friendlyname, true);
  if (!name.Get()) {
    Logit("FIREWALL::AddApplication() SysAllocString failed: 0x%08lx\n", Hex(E_OUTOFMEMORY));
    return E_OUTOFMEMORY;
  }
  hr = app->put_Name(name.Get());
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() put_Name failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  // The name and the image path must both be set by now, since this call hands the finished entry
  // to the collection.
  hr = apps->Add(app.Get());
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() Add failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  Logit("FIREWALL::AddApplication() Application %s is now added to the firewall\n", appname);
  return S_OK;
}

// Removes the entry of appname.
HRESULT RemoveApp(INetFwProfile* profile, const char* appname) {
  COMREF<INetFwAuthorizedApplications> apps;
  HRESULT hr = profile->get_AuthorizedApplications(apps.Out());
  if (FAILED(hr)) {
    Logit("FIREWALL::RemoveApplication() get_AuthorizedApplications failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  // RemoveApplication calls this only after LookUp has found the program, so a null string here
  // normally means that memory ran out.
  const COMSTRING image(appname, true);
  if (!image.Get()) {
    Logit("FIREWALL::RemoveApplication() SysAllocString failed: 0x%08lx\n", Hex(E_OUTOFMEMORY));
    return E_OUTOFMEMORY;
  }
  hr = apps->Remove(image.Get());
  if (FAILED(hr)) {
    Logit("FIREWALL::RemoveApplication() Remove failed: 0x%08lx\n", Hex(hr));
    return hr;
  }
  Logit("FIREWALL::RemoveApplication() Application %s is now removed in the firewall\n", appname);
  return S_OK;
}

}  // namespace

FIREWALL::FIREWALL() : boolUpAndRunning(false), pProfile(nullptr) {
  Logit("FIREWALL::Constructor()\n");
  // This return comes before COM is touched and leaves pProfile null and the flag false, so the
  // destructor has nothing to release and the operations stop at their first check.
  if (OSYS::GetOSType() <= OSTYPE_WIN2000) {
    Logit("FIREWALL::Constructor() WinOS < WinXP detected, constructor aborted\n");
    return;
  }
  // A thread already in another apartment keeps it; the objects work in either.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    // The inner block ends the life of manager and policy before the closing log line. Only the
    // profile outlives it, as a raw pointer that the destructor releases.
    COMREF<INetFwMgr> manager;
    COMREF<INetFwPolicy> policy;
    HRESULT hr = CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(INetFwMgr),
                                  reinterpret_cast<void**>(manager.Out()));
    // Each step needs the object from the one before: the manager gives the policy and the policy
    // gives the profile. hr is assigned inside the conditions, so the first failure ends the chain
    // and its own code is logged.
    if (FAILED(hr)) {
      Logit("FIREWALL::Constructor() CoCreateInstance failed: 0x%08lx\n", Hex(hr));
    } else if (FAILED(hr = manager->get_LocalPolicy(policy.Out()))) {
      Logit("FIREWALL::Constructor() get_LocalPolicy failed: 0x%08lx\n", Hex(hr));
    } else if (FAILED(hr = policy->get_CurrentProfile(&pProfile)) || !pProfile) {
      Logit("FIREWALL::Constructor() get_CurrentProfile failed: 0x%08lx\n", Hex(hr));
      // A profile may be missing although the call succeeded, or be set although it failed. Both
      // end here with pProfile null, so the destructor cannot release the same pointer twice.
      if (pProfile) pProfile->Release();
      pProfile = nullptr;
    } else {
      boolUpAndRunning = true;
    }
  }
  Logit("FIREWALL::~Constructor()\n");
}

FIREWALL::~FIREWALL() {
  Logit("FIREWALL::Destructor()\n");
  if (pProfile) pProfile->Release();
  pProfile = nullptr;
  Logit("FIREWALL::~Destructor()\n");
}

long FIREWALL::IsAppEnabled(const char* appname, int* enabled) {
  // S_FALSE is not a failure to the FAILED macro, so a caller that needs to know whether the
  // answer means anything must ask UpAndRunning() first. AddApplication checks the flag itself
  // before it calls this method.
  if (!ASSERTCHECK(this->boolUpAndRunning)) return S_FALSE;
  if (!ASSERTCHECK(appname) || !ASSERTCHECK(enabled)) return E_POINTER;
  int found = 0;
  return LookUp(pProfile, appname, &found, enabled);
}

bool FIREWALL::AddApplication(const char* appname, const char* friendlyname) {
  if (!ASSERTCHECK(this->boolUpAndRunning) || !ASSERTCHECK(appname) || !ASSERTCHECK(friendlyname))
    return false;
  Logit("FIREWALL::AddApplication() appname=%s\n", appname);
  int enabled = 0;
  // Only an enabled entry counts as already added. A program that is on the list but disabled
  // gives enabled 0 and goes on to AddApp, just like one that is not listed at all.
  const HRESULT hr = IsAppEnabled(appname, &enabled);
  bool ok = false;
  if (FAILED(hr)) {
    Logit("FIREWALL::AddApplication() failed: 0x%08lx\n", Hex(hr));
  } else if (enabled) {
    Logit("FIREWALL::AddApplication() Application is already added\n");
    ok = true;
  } else {
    ok = SUCCEEDED(AddApp(pProfile, appname, friendlyname));
  }
  Logit("FIREWALL::~AddApplication()\n");
  return ok;
}

bool FIREWALL::RemoveApplication(const char* appname) {
  if (!ASSERTCHECK(this->boolUpAndRunning) || !ASSERTCHECK(appname)) return false;
  Logit("FIREWALL::RemoveApplication() appname=%s\n", appname);
  int found = 0;
  int enabled = 0;
  // LookUp is called directly, because IsAppEnabled does not pass found on. A disabled entry gives
  // found 1 and enabled 0 and must still be removed, so the decision below rests on found alone.
  const HRESULT hr = LookUp(pProfile, appname, &found, &enabled);
  bool ok = false;
  if (FAILED(hr)) {
    Logit("FIREWALL::RemoveApplication() failed: 0x%08lx\n", Hex(hr));
  } else if (!found) {
    Logit("FIREWALL::RemoveApplication() Application not found and therefor not removed\n");
    ok = true;
  } else {
    ok = SUCCEEDED(RemoveApp(pProfile, appname));
  }
  Logit("FIREWALL::~RemoveApplication()\n");
  return ok;
}
