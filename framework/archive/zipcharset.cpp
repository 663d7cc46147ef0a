// Code page 437 and UTF-8 to code page 1252 for archive names and comments.
#include "framework/archive/zipcharset.h"

#include <cstdint>

#include "framework/strings/utf8.h"

namespace {

// Unicode of the bytes 0x80 to 0xFF in code page 437.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The code point of one byte of a name: code page 437, or the next UTF-8 sequence (s[i..len)
// when utf8; UTF8_DAMAGED for a damaged one). Advances i.
uint32_t NextChar(const unsigned char* s, size_t len, size_t& i, bool utf8) {
  if (utf8) return Utf8Decode(s, len, i);
  const unsigned char c = s[i++];
  return c < 0x80 ? c : kCp437High[c - 0x80];
}

}  // namespace

STRING ZipTextToCp1252(const char* text, size_t len, bool utf8, bool* substituted) {
  const unsigned char* s = (const unsigned char*)text;
  // A name has at most 65,535 bytes, and never more characters than bytes: the buffer is made
  // once, at its final size or above. A small block keeps the buffer close to the name's size
  // (an archive's listing holds one per member), and a copy takes it over.
  STRING out(16);
  out.Make((int)len);
  int n = 0;
  bool lost = false;
  for (size_t i = 0; i < len;) {
    const uint32_t cp = NextChar(s, len, i, utf8);
    // A zero byte would cut the name short for every caller: it is substituted too.
    unsigned char b = cp == UTF8_DAMAGED ? 0 : UnicodeToCp1252(cp);
    if (b == 0) {
      b = (unsigned char)ZIP_SUBSTITUTE;
      lost = true;
    }
    out.Buffer[n++] = (char)b;
  }
  out.Truncate(n);
  if (substituted) *substituted = lost;
  return out;
}

STRING ZipTextToUtf8(const char* text, size_t len, bool utf8) {
  const unsigned char* s = (const unsigned char*)text;
  STRING out(16);
  out = "";
  for (size_t i = 0; i < len;) {
    const uint32_t cp = NextChar(s, len, i, utf8);
    Utf8Append(out, cp == UTF8_DAMAGED || cp == 0 ? (uint32_t)ZIP_SUBSTITUTE : cp);
  }
  return out;
}

bool ZipIsUtf8(const char* text, size_t len) { return Utf8IsValid(text, len); }
