// fonts: fonts made by point size for a device, and the font character set of a code page.
// The printer's text font and the screen fonts of the wizard's dialogs are made the same way:
// the character height is points x the device's vertical dots per inch / 72.
#ifndef NUVEX_PRINTER_FONTS_H
#define NUVEX_PRINTER_FONTS_H

#include <windows.h>

// The font character set of a code page: 0, 850, 1000, 1252 give ANSI (0); 437, 737, 852, 866
// OEM (255); 1250 Eastern Europe (238); 1251 Cyrillic (204); 1253 Greek (161); -1 the default
// character set (1); any other code page gives def.
int CodePageToCharset(int codepage, int def);

// A font for device: character height points x the device's vertical dots per inch / 72,
// weight 700 when bold else 400, italic as asked, fixed pitch selects a fixed-pitch modern
// font, character set from the code page (unknown code pages: the default character set).
// The caller owns the font; null when it cannot be made.
HFONT CreateDeviceFont(HDC device, const char* face, int points, bool bold, bool italic,
                       bool fixedpitch, int codepage);

// As CreateDeviceFont for the display (a device context for "DISPLAY").
HFONT CreateScreenFont(const char* face, int points, bool bold, bool italic, bool fixedpitch,
                       int codepage);

#endif
