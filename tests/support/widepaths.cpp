// widepaths: the UTF-16 paths of the path-identity tests, through the system's own calls.
#include "tests/support/widepaths.h"

#include "framework/files/pathidentity.h"

namespace WIDEPATHS {

std::wstring W(const std::string& text) { return PATHIDENTITY::FromUtf8(text.c_str()); }

std::wstring Known(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring out;
  if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK) out = path;
  CoTaskMemFree(path);
  return out;
}

std::wstring ShortName(const std::wstring& path) {
  wchar_t out[MAX_PATH * 2] = L"";
  const DWORD n = GetShortPathNameW(path.c_str(), out, MAX_PATH * 2);
  return n && n < MAX_PATH * 2 ? std::wstring(out) : std::wstring();
}

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

}  // namespace WIDEPATHS
