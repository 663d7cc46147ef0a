// dllinterface: DLLINTERFACE loads a dynamic library and looks up functions in it, for optional
// system functions that older Windows versions lack and for the installer's own libraries. It owns the loaded library and
// frees it on Unload, the next Load or destruction. dllinterface.cpp implements it.
#ifndef NUVEX_OSYS_DLLINTERFACE_H
#define NUVEX_OSYS_DLLINTERFACE_H

#include <windows.h>

class DLLINTERFACE {
 public:
  // Loads dllname and, when funcname is not null, looks up that function (see Load).
  DLLINTERFACE(const char* dllname, const char* funcname = nullptr);
  ~DLLINTERFACE();
  DLLINTERFACE(const DLLINTERFACE&) = delete;
  DLLINTERFACE& operator=(const DLLINTERFACE&) = delete;

  // Frees what is loaded, loads dllname and looks up funcname when one is given. A name
  // without a folder ("kernel32.dll") is taken from the system folder only; a path is loaded
  // as it stands. 1 when the library was loaded and the named function found.
  int Load(const char* dllname, const char* funcname = nullptr);
  // Address of the function name in the library; null name: the function found at Load.
  // Null when it is missing. Cast the result to the function's type.
  void* GetFunction(const char* name = nullptr);
  // Forgets the function and frees the library. DllName is kept.
  void Unload();

  HMODULE Library;         // the loaded library, 0 when none
  void* Function;          // the function named at Load, when found
  char FunctionName[128];  // the name given at Load
  char DllName[128];       // the library name given at Load (at most 127 characters)
};

#endif
