// delayload: the program's own resolver for the system libraries it imports late (ws2_32,
// ole32, oleaut32, shell32; cmake/delayimports.cmake makes their import libraries).
// Loading them at start costs each process tens of milliseconds under Wine, and an unattended
// run or a removal never reaches most of them. The first call of such a function comes here:
// the library is loaded by its full path in the system folder (SYSTEMLIBRARY::Load), never by
// its bare name from the program's folder, and the function's address is written into the
// program's table so that later calls go straight to it. The linker takes this definition
// instead of the toolchain's, which loads by bare name through the 8-bit call.
#include <windows.h>
#include <delayimp.h>

#include "approot/logit.h"
#include "framework/osys/systemlibrary.h"

namespace {

// A field of the descriptor: an address relative to the program (the form the toolchain's
// import libraries write) or, in the older form, the address itself.
template <typename T>
T At(PCImgDelayDescr descriptor, RVA field) {
  if (descriptor->grAttrs & dlattrRva)
    return reinterpret_cast<T>(reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr)) + field);
  return reinterpret_cast<T>(static_cast<UINT_PTR>(field));
}

// A library or function that the system lacks: nothing can be called in its place.
[[noreturn]] void Missing(const char* library, DWORD code) {
  Logit("DELAYLOAD %s: not loaded (%lu)\n", library, (unsigned long)code);
  RaiseException(VcppException(ERROR_SEVERITY_ERROR, code), EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ExitProcess(code);
}

}  // namespace

extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* entry) {
  const char* library = At<const char*>(descriptor, descriptor->rvaDLLName);
  HMODULE* module = At<HMODULE*>(descriptor, descriptor->rvaHmod);
  if (!*module) {
    HMODULE loaded = SYSTEMLIBRARY::Load(library);
    if (!loaded) Missing(library, ERROR_MOD_NOT_FOUND);
    // Another thread may have loaded it meanwhile: one reference is enough.
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(module), loaded, nullptr))
      FreeLibrary(loaded);
  }
  // The function's name (or number) sits at the same index in the name table as its entry
  // in the address table.
  PImgThunkData addresses = At<PImgThunkData>(descriptor, descriptor->rvaIAT);
  PCImgThunkData names = At<PCImgThunkData>(descriptor, descriptor->rvaINT);
  const PCImgThunkData name = names + (reinterpret_cast<PImgThunkData>(entry) - addresses);
  const char* function;
  if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
    function = reinterpret_cast<const char*>(static_cast<UINT_PTR>(IMAGE_ORDINAL(name->u1.Ordinal)));
  else
    function = reinterpret_cast<const char*>(
        At<PIMAGE_IMPORT_BY_NAME>(descriptor, static_cast<RVA>(name->u1.AddressOfData))->Name);
  const FARPROC address = GetProcAddress(*module, function);
  if (!address) Missing(library, ERROR_PROC_NOT_FOUND);
  *entry = address;
  return address;
}
