// screenpicture: whether a window shows on the screen as it paints itself. A box that the
// screen shows as a black (or any one-coloured) rectangle has painted nothing that reached the
// screen; comparing the screen's pixels with the window's own painting (PrintWindow) tells the
// two apart without pictures kept in the tests.
#ifndef NUVEX_TESTS_SUPPORT_SCREENPICTURE_H
#define NUVEX_TESTS_SUPPORT_SCREENPICTURE_H

#include <windows.h>

#include <map>
#include <string>

namespace SCREENPICTURE {

// The share (0..1) of each colour in the window's area as the screen shows it now. Empty when
// the window has no area.
std::map<COLORREF, double> OnScreen(HWND window);

// Empty when the screen shows the box as a painted box: the face colour covers at least 40% of
// it, the text colour at least 0.2% and a caption colour at least 3%, and no colour covers 95%.
// Otherwise what differs, with the colours seen, for a test's message.
std::string Difference(HWND box);

}  // namespace SCREENPICTURE

#endif
