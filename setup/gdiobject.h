// gdiobject: GDIOBJECT, the owner of one GDI object (a font, a brush). The object is deleted
// with its owner; the owner cannot be copied, so the handle is deleted exactly once.
#ifndef NUVEX_SETUP_GDIOBJECT_H
#define NUVEX_SETUP_GDIOBJECT_H

#include <windows.h>

template <typename HANDLETYPE>
class GDIOBJECT {
 public:
  GDIOBJECT() = default;
  ~GDIOBJECT() { Reset(nullptr); }
  GDIOBJECT(const GDIOBJECT&) = delete;
  GDIOBJECT& operator=(const GDIOBJECT&) = delete;

  HANDLETYPE Get() const { return handle; }
  explicit operator bool() const { return handle != nullptr; }
  // Deletes the object held so far and takes the new one (which may be null).
  void Reset(HANDLETYPE other) {
    if (handle) DeleteObject(handle);
    handle = other;
  }

 private:
  HANDLETYPE handle = nullptr;
};

typedef GDIOBJECT<HFONT> FONTOBJECT;
typedef GDIOBJECT<HBRUSH> BRUSHOBJECT;

#endif
