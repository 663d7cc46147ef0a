// hline3d: the wizard frame's 3-D separator line.
#define NUVEX_SOURCE_NAME "hline3d"
#include "setup/hline3d.h"

#include "approot/logit.h"
#include "setup/gdiobject.h"

HLINE3D::HLINE3D(HWND parent, int id) : WINDOW() {
  // A line lies in its frame: a frame without a window has none.
  if (!parent) return;
  if (!Create(WS_CHILD, "", 0, 0, 100, 2, parent, id, 0, "NuVexWinClassHline3D"))
    Logit("HLINE3D::HLINE3D id=%d, window not created, error=%lu\n", id, GetLastError());
}

HLINE3D::~HLINE3D() {}

// One row of the line in a system colour, drawn with a one-pixel solid pen.
static void DrawRow(HDC dc, int y, int width, int colour) {
  GDIOBJECT<HPEN> pen;
  pen.Reset(CreatePen(PS_SOLID, 1, GetSysColor(colour)));
  HGDIOBJ old = SelectObject(dc, pen.Get());
  MoveToEx(dc, 0, y, nullptr);
  LineTo(dc, width, y);
  SelectObject(dc, old);
}

LRESULT HLINE3D::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return 0;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(&paint);
  RECT client = GetClientRect();
  DrawRow(dc, 0, client.right, COLOR_BTNSHADOW);
  DrawRow(dc, 1, client.right, COLOR_BTNHIGHLIGHT);
  EndPaint(&paint);
  return 1;
}
