// screenpicture: the colours of a window's screen pixels and of a painted message box.
#include "tests/support/screenpicture.h"

#include <cstdio>
#include <vector>

namespace SCREENPICTURE {

namespace {

constexpr double kUniform = 0.95;  // a picture that is essentially one colour
constexpr double kFace = 0.40;     // a box's face: its background and its buttons
constexpr double kText = 0.002;    // a line of text
constexpr double kCaption = 0.03;  // the caption bar

// The share of the colour of system colour index, or of either of two.
double Share(const std::map<COLORREF, double>& shares, int index, int other = -1) {
  double share = 0;
  for (int i : {index, other}) {
    if (i < 0) continue;
    const COLORREF c = GetSysColor(i);
    const auto found = shares.find(RGB(GetBValue(c), GetGValue(c), GetRValue(c)));
    if (found != shares.end()) share += found->second;
  }
  return share;
}

}  // namespace

std::map<COLORREF, double> OnScreen(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return {};
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return {};
  HDC display = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(display);
  HBITMAP bitmap = CreateCompatibleBitmap(display, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied =
      BitBlt(memory, 0, 0, width, height, display, rect.left, rect.top, SRCCOPY) != 0;
  SelectObject(memory, old);
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = -height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  std::map<COLORREF, double> shares;
  // 32-bit rows hold blue, green, red: a pixel's low 24 bits are 0xRRGGBB.
  if (copied && GetDIBits(memory, bitmap, 0, height, pixels.data(),
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == height)
    for (DWORD pixel : pixels) shares[pixel & 0xFFFFFF] += 1.0 / pixels.size();
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, display);
  return shares;
}

std::string Difference(HWND box) {
  const std::map<COLORREF, double> screen = OnScreen(box);
  if (screen.empty()) return "no picture of the box";
  std::string difference;
  for (const auto& colour : screen)
    if (colour.second >= kUniform) difference = "one colour over the whole box; ";
  if (Share(screen, COLOR_3DFACE) < kFace) difference += "too little face colour; ";
  if (Share(screen, COLOR_BTNTEXT) < kText) difference += "no text colour; ";
  if (Share(screen, COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION) < kCaption)
    difference += "no caption colour; ";
  if (difference.empty()) return difference;
  difference += "colours seen:";
  char line[64];
  for (const auto& colour : screen) {
    if (colour.second < 0.01) continue;
    std::snprintf(line, sizeof line, " %06lx %.0f%%", static_cast<unsigned long>(colour.first),
                  colour.second * 100);
    difference += line;
  }
  return difference;
}

}  // namespace SCREENPICTURE
