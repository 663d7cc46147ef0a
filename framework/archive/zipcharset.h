// zipcharset: turns the byte strings stored in ZIP archives (names and comments, in code page
// 437 or, with general-purpose flag bit 11 or a Unicode path field, in UTF-8) into code page
// 1252, the installer's text, and into UTF-8, the member's exact name. Characters without a
// 1252 form become ZIP_SUBSTITUTE in the first.
#ifndef NUVEX_ARCHIVE_ZIPCHARSET_H
#define NUVEX_ARCHIVE_ZIPCHARSET_H

#include <cstddef>
#include "framework/strings/strings.h"

// Stands for a character that code page 1252 lacks (and for a damaged UTF-8 sequence). It is
// allowed in Windows file names, unlike "?".
const char ZIP_SUBSTITUTE = '_';

// Converts len bytes from code page 437 (utf8 false) or UTF-8 (utf8 true) to code page 1252.
// Sets *substituted when some character had to be replaced by ZIP_SUBSTITUTE (a zero byte
// is replaced too).
STRING ZipTextToCp1252(const char* text, size_t len, bool utf8, bool* substituted);

// Converts len bytes from code page 437 (utf8 false) or UTF-8 (utf8 true) to UTF-8 without
// loss; only a zero byte and a damaged UTF-8 sequence become ZIP_SUBSTITUTE.
STRING ZipTextToUtf8(const char* text, size_t len, bool utf8);

// Whether len bytes are well-formed UTF-8 (plain ASCII is).
bool ZipIsUtf8(const char* text, size_t len);

#endif
