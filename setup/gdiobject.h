// gdiobject: the owners of the wizard's GDI objects, FONTOBJECT and BRUSHOBJECT (GDIOBJECT of
// framework/osys/handleowner.h): the object is deleted with its owner, exactly once.
#ifndef NUVEX_SETUP_GDIOBJECT_H
#define NUVEX_SETUP_GDIOBJECT_H

#include "framework/osys/handleowner.h"

typedef GDIOBJECT<HFONT> FONTOBJECT;
typedef GDIOBJECT<HBRUSH> BRUSHOBJECT;

#endif
