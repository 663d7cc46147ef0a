// wizardtest: what the tests that walk the real setup.exe's wizard share: reading another
// process's controls, the build's language texts, and polling with a time limit.
#ifndef NUVEX_TESTS_SETUP_WIZARDTEST_H
#define NUVEX_TESTS_SETUP_WIZARDTEST_H

#include <windows.h>

#include <functional>
#include <string>

namespace WIZARDTEST {

bool Contains(const std::string& text, const std::string& part);
// Every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to);
// A text of a language library of the build, as setup.exe shows it.
std::string LanguageString(int id, const char* library = "setupenglish.dll");
// The string as the library stores it (16-bit), for the texts outside code page 1252.
std::wstring WideLanguageString(int id, const char* library);
// Polls the condition every 20 ms for at most timeout ms.
bool WaitFor(const std::function<bool()>& condition, int timeout = 20000);
// The text of a window, or of its control id, of another process (WM_GETTEXT is carried
// across); "<no control>" when there is no such control.
std::string ControlText(HWND window, int id = -1);
// A window's text as the system holds it (GetWindowTextW), exactly.
std::wstring WideText(HWND window, int id = -1);
// BM_GETCHECK of a check box or radio button of the page.
int CheckState(HWND page, int id);

// The wizard frame of process pid (a visible window with the Next button and the heading);
// null when it does not show.
HWND FindFrame(DWORD pid);
// The page the frame shows (its visible child dialog); null when none.
HWND CurrentPage(HWND frame);
// Waits until the frame of process pid shows a page under that heading and returns the page;
// *frame is the frame found. When it does not come, the test fails with the heading that
// showed instead and the lines of the log file.
HWND WaitForPage(DWORD pid, const std::string& heading, HWND* frame, int timeout,
                 const std::string& log);

// The window of window's thread (another process's) that has the keyboard focus; null when
// none.
HWND FocusOf(HWND window);
// Enter as the keyboard gives it (key down, character, key up) to window, through its thread's
// message loop.
void PostEnter(HWND window);

}  // namespace WIZARDTEST

#endif
