// dllinterface: DLLINTERFACE, a loaded dynamic library and the functions looked up in it.
#include "framework/osys/dllinterface.h"

#include <cstring>

#include "approot/logit.h"
#include "framework/osys/systemlibrary.h"
#include "framework/osys/widepath.h"

namespace {

const char* Text(const char* p) { return p ? p : "<NULL>"; }

// Copies at most 127 characters and terminates.
void CopyName(char (&to)[128], const char* from) {
  std::strncpy(to, from, sizeof(to) - 1);
  to[sizeof(to) - 1] = 0;
}

}  // namespace

DLLINTERFACE::DLLINTERFACE(const char* dllname, const char* funcname)
    : Library(0), Function(nullptr) {
  Logit("DLLINTERFACE::DLLINTERFACE dllname= %s\n", Text(dllname));
  FunctionName[0] = 0;
  DllName[0] = 0;
  Load(dllname, funcname);
  Logit("DLLINTERFACE::DLLINTERFACE done, hdll= %08x\n", (unsigned)(uintptr_t)Library);
}

DLLINTERFACE::~DLLINTERFACE() {
  Logit("DLLINTERFACE::~DLLINTERFACE this->DllName= %s\n", DllName);
  Unload();
  Logit("DLLINTERFACE::~DLLINTERFACE\n");
}

int DLLINTERFACE::Load(const char* dllname, const char* funcname) {
  Logit("DLLINTERFACE::Load %s %s\n", Text(dllname), Text(funcname));
  Unload();
  if (!dllname) return 0;
  // A name without a folder is a system library: only the system folder's is taken, never one
  // of that name beside the program or in the current folder.
  Library = SYSTEMLIBRARY::IsBareName(dllname) ? SYSTEMLIBRARY::Load(dllname)
                                                : LoadLibraryW(WIDEPATH(dllname));
  if (!Library) {
    Logit("DLLINTERFACE::Load returns %d\n", 0);
    return 0;
  }
  CopyName(DllName, dllname);
  int ok = 1;
  if (funcname) {
    CopyName(FunctionName, funcname);
    Function = reinterpret_cast<void*>(GetProcAddress(Library, FunctionName));
    ok = Function != nullptr;
  }
  Logit("DLLINTERFACE::Load returns %d\n", ok);
  return ok;
}

void* DLLINTERFACE::GetFunction(const char* name) {
  if (!name) name = FunctionName;
  Logit("DLLINTERFACE::GetFunction %s from %s\n", name, DllName);
  void* address = Function;
  if (name != FunctionName)
    address = Library && name[0] ? reinterpret_cast<void*>(GetProcAddress(Library, name)) : nullptr;
  Logit("DLLINTERFACE::GetFunction %s for %08x returns %08x\n", name,
        (unsigned)(uintptr_t)Library, (unsigned)(uintptr_t)address);
  return address;
}

void DLLINTERFACE::Unload() {
  Logit("DLLINTERFACE::Unload this->DllName= %s\n", DllName);
  FunctionName[0] = 0;
  Function = nullptr;
  if (Library) {
    Logit("DLLINTERFACE::Unload free library %08x (%s)\n", (unsigned)(uintptr_t)Library, DllName);
    FreeLibrary(Library);
    Library = 0;
  }
  Logit("DLLINTERFACE::Unload done\n");
}
