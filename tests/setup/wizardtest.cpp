// wizardtest: helpers of the tests that walk the real setup.exe's wizard.
#include "tests/setup/wizardtest.h"

#include <gtest/gtest.h>

#include "lang/ids.h"
#include "tests/support/testwin.h"

namespace WIZARDTEST {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched part
  // is not replaced again: "&" to "&&" turns "a&b" into "a&&b" and ends. from must not be empty,
  // since an empty part matches at every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string LanguageString(int id, const char* library) {
  HMODULE module = LoadLibraryExA((TESTWIN::BinDir() + "\\" + library).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
  char text[1024] = "";
  // With a null module LoadStringA would look in the test program's own resources, so a library
  // that does not load gives an empty text.
  if (module) LoadStringA(module, id, text, sizeof(text));
  if (module) FreeLibrary(module);
  return text;
}

std::wstring WideLanguageString(int id, const char* library) {
  HMODULE module = LoadLibraryExA((TESTWIN::BinDir() + "\\" + library).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
  wchar_t text[1024] = L"";
  if (module) LoadStringW(module, id, text, sizeof text / sizeof text[0]);
  if (module) FreeLibrary(module);
  return text;
}

bool WaitFor(const std::function<bool()>& condition, int timeout) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32 ms. The condition is asked before the clock, so it runs at least once even with a timeout
    // of 0.
    if (static_cast<int>(GetTickCount() - start) > timeout) return false;
    Sleep(20);
  }
  return true;
}

std::string ControlText(HWND window, int id) {
  HWND control = id == -1 ? window : GetDlgItem(window, id);
  if (!control) return "<no control>";
  DWORD_PTR length = 0;
  SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  // WM_GETTEXT counts the closing null in its buffer size: a text of 4 characters needs 5, and the
  // resize to the 4 copied drops the null again.
  std::string text(length + 1, '\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got);
  return text;
}

std::wstring WideText(HWND window, int id) {
  HWND control = id == -1 ? window : GetDlgItem(window, id);
  wchar_t text[2048] = L"";
  if (control) GetWindowTextW(control, text, sizeof text / sizeof text[0]);
  return text;
}

int CheckState(HWND page, int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(page, id), BM_GETCHECK, 0, 0));
}

HWND FindFrame(DWORD pid) {
  return TESTWIN::FindTopWindow(pid, [](HWND window) {
    // Both controls must be there, so another top window of the process, such as a message box, is
    // not taken for the frame.
    return GetDlgItem(window, IDC_FRAME_NEXT) && GetDlgItem(window, IDC_FRAME_HEADING);
  });
}

HWND CurrentPage(HWND frame) {
  HWND page = frame ? FindWindowExA(frame, nullptr, "#32770", nullptr) : nullptr;
  return page && IsWindowVisible(page) ? page : nullptr;
}

HWND WaitForPage(DWORD pid, const std::string& heading, HWND* frame, int timeout,
                 const std::string& log) {
  const bool found = WaitFor([&] {
    *frame = FindFrame(pid);
    return *frame && ControlText(*frame, IDC_FRAME_HEADING) == heading && CurrentPage(*frame);
  }, timeout);
  // The failure is recorded without ending the test, so callers have to expect a null page.
  EXPECT_TRUE(found) << "waiting for the page \"" << heading << "\", showing \""
                     << (*frame ? ControlText(*frame, IDC_FRAME_HEADING) : "<no frame>")
                     << "\"; log:\n"
                     << TESTWIN::LogLines(log);
  return found ? CurrentPage(*frame) : nullptr;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  // GetGUIThreadInfo fails unless the size is filled in.
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void PostEnter(HWND window) {
  const LPARAM scan = 0x001C0001;  // repeat count 1, the Enter key's scan code
  PostMessageA(window, WM_KEYDOWN, VK_RETURN, scan);
  PostMessageA(window, WM_CHAR, '\r', scan);
  // Bits 30 and 31 mark a key that was down and is now released, making 0xC01C0001.
  PostMessageA(window, WM_KEYUP, VK_RETURN, scan | 0xC0000000);
}

}  // namespace WIZARDTEST
