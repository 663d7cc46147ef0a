// screenshot: window pictures as 24-bit BMP files.
#include "tests/framework/windows/screenshot.h"

#include <cstdio>
#include <vector>

namespace SCREENSHOT {

bool Save(HWND window, const std::string& path) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // A visible window is copied from the screen with its children as drawn; a hidden one is
  // asked to paint itself.
  if (!IsWindowVisible(window) ||
      !BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY))
    PrintWindow(window, memory, 0);
  SelectObject(memory, old);

  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up rows, as BMP files store them
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> pixels((size_t)stride * height);
  int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(), (BITMAPINFO*)&info,
                       DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;

  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + (DWORD)pixels.size();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(&file, sizeof(file), 1, f) == 1 && fwrite(&info, sizeof(info), 1, f) == 1 &&
            fwrite(pixels.data(), pixels.size(), 1, f) == 1;
  return fclose(f) == 0 && ok;
}

}  // namespace SCREENSHOT
