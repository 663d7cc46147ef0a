// handleowner: HANDLEOWNER, the owner of one system handle together with the call that closes
// it. The handle is closed with its owner; the owner cannot be copied, so the handle is closed
// exactly once. Wrappers that merely attach to a handle someone else closes hold the bare
// handle instead.
//   KERNELHANDLE     processes, threads, events (CloseHandle; null when empty)
//   FINDHANDLE       file searches (FindClose; INVALID_HANDLE_VALUE when empty)
//   FILEHANDLE       open files (CloseHandle; INVALID_HANDLE_VALUE when empty)
//   REGKEYHANDLE     registry keys (RegCloseKey)
//   DCHANDLE         device contexts the program created (DeleteDC)
//   GLOBALMEMORY     global memory blocks (GlobalFree)
//   GDIOBJECT<H>     fonts, brushes, pens, bitmaps (DeleteObject)
#ifndef NUVEX_OSYS_HANDLEOWNER_H
#define NUVEX_OSYS_HANDLEOWNER_H

#include <windows.h>

// HANDLETYPE, the empty value and the closing call of one kind of handle, for HANDLEOWNER.
template <typename H, H (*EMPTY)(), void (*CLOSE)(H)>
struct HANDLEKIND {
  typedef H HANDLETYPE;
  static H Empty() { return EMPTY(); }
  static void Close(H handle) { CLOSE(handle); }
};

template <typename KIND>
class HANDLEOWNER {
 public:
  typedef typename KIND::HANDLETYPE HANDLETYPE;

  HANDLEOWNER() = default;
  explicit HANDLEOWNER(HANDLETYPE owned) : handle(owned) {}
  ~HANDLEOWNER() { Reset(); }
  HANDLEOWNER(const HANDLEOWNER&) = delete;
  HANDLEOWNER& operator=(const HANDLEOWNER&) = delete;

  HANDLETYPE Get() const { return handle; }
  explicit operator bool() const { return handle != KIND::Empty(); }
  // Closes the handle held so far and takes the new one (which may be empty).
  void Reset(HANDLETYPE other = KIND::Empty()) {
    if (handle != KIND::Empty()) KIND::Close(handle);
    handle = other;
  }
  // Hands the handle over to the caller, who closes it; the owner is empty afterwards.
  HANDLETYPE Release() {
    HANDLETYPE released = handle;
    handle = KIND::Empty();
    return released;
  }
  // The address a creating call fills (RegOpenKeyEx and the like); closes what was held.
  HANDLETYPE* Out() {
    Reset();
    return &handle;
  }

 private:
  HANDLETYPE handle = KIND::Empty();
};

namespace HANDLEKINDS {

template <typename H>
H Null() {
  return nullptr;
}
inline HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
inline void CloseKernel(HANDLE h) { CloseHandle(h); }
inline void CloseFind(HANDLE h) { FindClose(h); }
inline void CloseKey(HKEY h) { RegCloseKey(h); }
inline void CloseDc(HDC h) { DeleteDC(h); }
inline void CloseGlobal(HGLOBAL h) { GlobalFree(h); }
template <typename H>
void CloseGdi(H h) {
  DeleteObject(h);
}

}  // namespace HANDLEKINDS

typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Null<HANDLE>, HANDLEKINDS::CloseKernel>>
    KERNELHANDLE;
typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Invalid, HANDLEKINDS::CloseFind>> FINDHANDLE;
typedef HANDLEOWNER<HANDLEKIND<HANDLE, HANDLEKINDS::Invalid, HANDLEKINDS::CloseKernel>> FILEHANDLE;
typedef HANDLEOWNER<HANDLEKIND<HKEY, HANDLEKINDS::Null<HKEY>, HANDLEKINDS::CloseKey>> REGKEYHANDLE;
typedef HANDLEOWNER<HANDLEKIND<HDC, HANDLEKINDS::Null<HDC>, HANDLEKINDS::CloseDc>> DCHANDLE;
typedef HANDLEOWNER<HANDLEKIND<HGLOBAL, HANDLEKINDS::Null<HGLOBAL>, HANDLEKINDS::CloseGlobal>>
    GLOBALMEMORY;
template <typename H>
using GDIOBJECT = HANDLEOWNER<HANDLEKIND<H, HANDLEKINDS::Null<H>, HANDLEKINDS::CloseGdi<H>>>;

#endif
