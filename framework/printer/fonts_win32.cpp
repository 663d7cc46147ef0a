// fonts: fonts by point size and the character set of a code page, see the header.
#define NUVEX_SOURCE_NAME "printer_win32"
#include "framework/printer/fonts.h"

#include <cstring>

#include "approot/logit.h"
#include "framework/osys/handleowner.h"

// Only an unlisted code page reaches def, so a caller passing DEFAULT_CHARSET gets the same answer
// for -1 and for an unknown page.
int CodePageToCharset(int codepage, int def) {
  switch (codepage) {
    case 0:
    case 850:
    case 1000:
    case 1252:
      return ANSI_CHARSET;
    case 437:
    case 737:
    case 852:
    case 866:
      return OEM_CHARSET;
    case 1250:
      return EASTEUROPE_CHARSET;
    case 1251:
      return RUSSIAN_CHARSET;
    case 1253:
      return GREEK_CHARSET;
    case -1:
      return DEFAULT_CHARSET;
    default:
      return def;
  }
}

HFONT CreateDeviceFont(HDC device, const char* face, int points, bool bold, bool italic,
                       bool fixedpitch, int codepage) {
  LOGFONTA font = {};
  // The minus sign makes GDI match the character height, without internal leading. Multiplying
  // first keeps the precision: 10 points at 96 dots per inch give 960 / 72 = 13, where 10 / 72
  // would already be 0.
  font.lfHeight = -(points * GetDeviceCaps(device, LOGPIXELSY) / 72);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic ? TRUE : FALSE;
  font.lfCharSet = (BYTE)CodePageToCharset(codepage, DEFAULT_CHARSET);
  font.lfPitchAndFamily = fixedpitch ? (FIXED_PITCH | FF_MODERN) : (DEFAULT_PITCH | FF_DONTCARE);
  // At most 31 bytes are copied into the zeroed structure, so a longer name is cut but stays
  // terminated.
  if (face) strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&font);
}

HFONT CreateScreenFont(const char* face, int points, bool bold, bool italic, bool fixedpitch,
                       int codepage) {
  // The context only supplies the resolution; the font is not tied to it.
  const DCHANDLE hdc(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
  if (!ASSERTCHECK(hdc)) return nullptr;
  return CreateDeviceFont(hdc.Get(), face, points, bold, italic, fixedpitch, codepage);
}
