// registry: REGISTRY is one open key of the Windows registry with typed reads and writes; it is
// how the installer records its uninstall entry, file types and product settings. It owns the
// key handle and closes it on Close or destruction. registry.cpp implements it.
// DLLINTERFACE (dllinterface.h) comes with it.
#ifndef NUVEX_OSYS_REGISTRY_H
#define NUVEX_OSYS_REGISTRY_H

#include <windows.h>

#include <cstdint>

#include "framework/osys/dllinterface.h"
#include "framework/strings/strings.h"

// Open modes of REGISTRY(root, basekey, app, mode).
enum {
  REGISTRY_READ = 256,    // an existing key, KEY_READ
  REGISTRY_WRITE = 257,   // an existing key, KEY_WRITE
  REGISTRY_CREATE = 258   // created with any missing keys above it
};

class REGISTRY {
 public:
  // Opens basekey\app in create mode below HKEY_LOCAL_MACHINE (user 0), HKEY_CURRENT_USER
  // (user 1) or the root key handle given as user (e.g. (intptr_t)HKEY_CURRENT_USER). app may
  // be null; it must not begin with "<".
  REGISTRY(const char* app, const char* basekey, intptr_t user);
  // The same with the root key handle given as such (HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, ...).
  REGISTRY(const char* app, const char* basekey, HKEY root)
      : REGISTRY(app, basekey, reinterpret_cast<intptr_t>(root)) {}
  // Opens basekey\app below root in mode REGISTRY_READ, REGISTRY_WRITE or REGISTRY_CREATE.
  REGISTRY(HKEY root, const char* basekey, const char* app, int mode);
  ~REGISTRY();
  REGISTRY(const REGISTRY&) = delete;
  REGISTRY& operator=(const REGISTRY&) = delete;

  // 1 while the key is open.
  int IsOpen() const { return Key != 0; }

  // Every operation returns 1 on success and fails on a key that is not open.
  int Write(const char* name, const char* text);              // REG_SZ with its terminator
  int Write(const char* name, const void* data, int size);    // REG_BINARY
  int Write(const char* name, int value);                     // REG_DWORD
  // A value of any type and size; a REG_SZ value without its trailing zero bytes (an empty
  // one reads as one zero byte). out is unchanged on failure; *type (when given) becomes the
  // value's type on success.
  int Read(const char* name, BINARY& out, DWORD* type = nullptr);
  // The one way to read a text value: its bytes up to the first zero byte (a REG_SZ value
  // without its terminator). A value that cannot be read (key not open, value missing) gives
  // a null STRING, an empty value "" - so a caller can tell the two apart; a caller that takes
  // a missing value as empty uses NonNull().
  STRING ReadText(const char* name);
  // A text value whose content may lie outside the code page (file names): written and read in
  // UTF-8 (utf8.h) through the system's 16-bit calls. Text inside code page 1252 is stored as
  // Write stores it, and a value written by Write reads as its UTF-8 form. ReadTextUtf8 gives a
  // null STRING when the value cannot be read, as ReadText does.
  int WriteUtf8(const char* name, const char* text);
  STRING ReadTextUtf8(const char* name);
  // Into the caller's buffer of capacity *size; *size becomes the number of bytes read (0 on
  // failure); a zero byte follows them when there is room.
  int Read(const char* name, void* buffer, DWORD* size);
  int DeleteValue(const char* name);
  // Removes subkey of this key; recursive: the whole subtree, otherwise only a key without
  // subkeys.
  int DeleteKey(const char* subkey, int recursive);
  void Close();

  HKEY Key;     // the open key, 0 when opening failed or after Close
  HKEY Root;    // the predefined root the key was opened under
  STRING Path;  // the key's path below the root, as opened

 private:
  void Open(HKEY root, const char* basekey, const char* app, int mode);
};

#endif
