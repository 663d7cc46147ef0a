// comptr: thin owners for COM, shared by the parts of the program that talk to the system's COM
// objects (the firewall list, shell links and internet shortcuts).
//   COMREF<T>  one interface pointer, released with the owner
//   COMSCOPE   COM initialised for the calling thread (single-threaded apartment) for the
//              owner's lifetime; uninitialised at the end only when this owner's call counted
#ifndef NUVEX_OSYS_COMPTR_H
#define NUVEX_OSYS_COMPTR_H

#include <objbase.h>

template <class T>
class COMREF {
 public:
  COMREF() = default;
  ~COMREF() {
    if (p) p->Release();
  }
  COMREF(const COMREF&) = delete;
  COMREF& operator=(const COMREF&) = delete;

  // The address a creating call fills; the owner is empty at that point.
  T** Out() { return &p; }
  // The same for calls that take a void** (CoCreateInstance, QueryInterface).
  void** OutVoid() { return reinterpret_cast<void**>(&p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  T* Get() const { return p; }

 private:
  T* p = nullptr;
};

class COMSCOPE {
 public:
  COMSCOPE() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  // A thread already in another apartment keeps it (RPC_E_CHANGED_MODE) and is not
  // uninitialised here.
  ~COMSCOPE() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
  COMSCOPE(const COMSCOPE&) = delete;
  COMSCOPE& operator=(const COMSCOPE&) = delete;

  HRESULT Result() const { return hr; }

 private:
  HRESULT hr;
};

#endif
