// hline3d: HLINE3D, the wizard frame's 3-D separator line: a child window of its own class
// "NuVexWinClassHline3D" that paints a two-pixel line across its whole width, the upper row in
// the colour of button shadows and the lower row in the colour of button highlights.
#ifndef NUVEX_SETUP_HLINE3D_H
#define NUVEX_SETUP_HLINE3D_H

#include "framework/windows/window.h"

class HLINE3D : public WINDOW {
 public:
  // Creates the line 100 by 2 pixels at the origin of the parent, hidden; the window is
  // destroyed with the object.
  HLINE3D(HWND parent, int id);
  ~HLINE3D() override;

  // Only the paint message is handled (result 1); every other message answers 0.
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

#endif
