// widepaths: the UTF-16 paths the path-identity tests build their spellings and protected
// places from: a UTF-8 path as the system's 16-bit text, a known folder of the current user
// (also one the system has not made yet), a path's short 8.3 form and its parent folder.
#ifndef NUVEX_TESTS_SUPPORT_WIDEPATHS_H
#define NUVEX_TESTS_SUPPORT_WIDEPATHS_H

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace WIDEPATHS {

// text (UTF-8) as UTF-16.
std::wstring W(const std::string& text);
// The path of a known folder of the current user, not verified to exist; empty when the system
// names none.
std::wstring Known(REFKNOWNFOLDERID id);
// The short (8.3) form of an existing path; empty when the system gives none.
std::wstring ShortName(const std::wstring& path);
// path without its last part ("C:\a\b" -> "C:\a").
std::wstring Parent(const std::wstring& path);

}  // namespace WIDEPATHS

#endif
