// screenshot: saves what a window shows as a 24-bit BMP file, in process, so that a test run
// leaves pictures of the windows it drove (convert them with `convert shot.bmp shot.png`).
#ifndef NUVEX_TESTS_WINDOWS_SCREENSHOT_H
#define NUVEX_TESTS_WINDOWS_SCREENSHOT_H

#include <windows.h>

#include <string>

namespace SCREENSHOT {

// Copies the window's screen pixels (a hidden window paints itself through PrintWindow) into a
// bitmap and writes it to path. true when the file was written.
bool Save(HWND window, const std::string& path);

}  // namespace SCREENSHOT

#endif
