// systemlibrary: the restricted library search and loading system libraries from the system
// folder by their full path.
#include "framework/osys/systemlibrary.h"

#include <cstring>
#include <cwchar>

#include "framework/osys/dyncalls.h"
#include "framework/osys/widepath.h"

namespace SYSTEMLIBRARY {
namespace {

// What RestrictSearch achieved.
int gSearch = SEARCH_UNCHANGED;

int Restrict() {
  // Both functions are looked up: systems without them still start. kernel32 is always
  // mapped, so asking for its handle loads nothing.
  const auto setdefault = DYNCALL::SetDefaultDllDirectories();
  if (setdefault && setdefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return SEARCH_SYSTEM_ONLY;
  const auto setdirectory = DYNCALL::SetDllDirectoryW();
  if (setdirectory && setdirectory(L"")) return SEARCH_NO_CURRENT;
  return SEARCH_UNCHANGED;
}

}  // namespace

int RestrictSearch() { return gSearch = Restrict(); }

HMODULE Load(const char* name) {
  if (!name || !name[0] || !IsBareName(name)) return nullptr;
  wchar_t path[MAX_PATH];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  const WIDEPATH wide(name);
  const size_t length = std::wcslen(wide.Text());
  if (n == 0 || n + 1 + length >= MAX_PATH) return nullptr;
  path[n] = L'\\';
  std::wmemcpy(path + n + 1, wide.Text(), length + 1);
  // The library's own imports: from the system folder only once the search is restricted;
  // otherwise from the library's folder, the system folder, first.
  return LoadLibraryExW(path, nullptr, gSearch == SEARCH_SYSTEM_ONLY ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* Function(const char* library, const char* name) {
  HMODULE module = GetModuleHandleA(library);
  if (!module)
    module = lstrcmpiA(library, "comctl32.dll") == 0 ? LoadLibraryW(WIDEPATH(library)) : Load(library);
  return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

bool IsBareName(const char* name) { return name && !std::strpbrk(name, "\\/:"); }

}  // namespace SYSTEMLIBRARY
