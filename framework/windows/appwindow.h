// appwindow: window classes of framework windows. RegisterWindowClass registers a class whose
// windows are bound to WINDOW objects (WINDOW::Create, implemented in appwindow.cpp, creates
// them, e.g. the wizard's separator line).
#ifndef NUVEX_WINDOWS_APPWINDOW_H
#define NUVEX_WINDOWS_APPWINDOW_H

#include "framework/windows/window.h"

// Registers the class with 4 extra window bytes, the light-grey stock brush and no menu name.
// The icon is iconId from gResourceInstance, else icon 1 of the program, else icon 1 of the
// resource module, else the standard application icon; the cursor defaults to the arrow; a
// null module means gResourceInstance. The class atom, 0 when the class exists already or
// registration failed.
ATOM RegisterWindowClass(const char* className, WNDPROC proc, UINT classStyle, int iconId,
                         HINSTANCE module, HCURSOR cursor);

#endif
