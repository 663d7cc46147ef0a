// Code page 437 and UTF-8 to code page 1252 for archive names and comments.
#include "framework/archive/zipcharset.h"

#include <cstdint>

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

// Unicode of the bytes 0x80 to 0x9F in code page 1252; 0 where the byte is undefined. The
// bytes 0xA0 to 0xFF are the same code points.
const uint16_t kCp1252C1[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178};

// The 1252 byte of a code point, or 0 when 1252 has none.
unsigned char ToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return (unsigned char)cp;
  for (int i = 0; i < 32; i++)
    if (kCp1252C1[i] != 0 && kCp1252C1[i] == cp) return (unsigned char)(0x80 + i);
  return 0;
}

// Decodes one UTF-8 sequence at s[i..len); advances i. Answers 0xFFFFFFFF for a damaged
// sequence (i then moves past its first byte only).
uint32_t DecodeUtf8(const unsigned char* s, size_t len, size_t& i) {
  unsigned char c = s[i];
  int more;
  uint32_t cp, min;
  if (c < 0x80) {
    i++;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    more = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3, cp = c & 0x07, min = 0x10000;
  } else {
    i++;
    return 0xFFFFFFFF;
  }
  if (len - i <= (size_t)more) {
    i++;
    return 0xFFFFFFFF;
  }
  for (int k = 1; k <= more; k++) {
    if ((s[i + k] & 0xC0) != 0x80) {
      i++;
      return 0xFFFFFFFF;
    }
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    i++;
    return 0xFFFFFFFF;
  }
  i += more + 1;
  return cp;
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
    uint32_t cp = utf8 ? DecodeUtf8(s, len, i) : (s[i] < 0x80 ? s[i] : kCp437High[s[i] - 0x80]);
    if (!utf8) i++;
    // A zero byte would cut the name short for every caller: it is substituted too.
    unsigned char b = cp == 0xFFFFFFFF ? 0 : ToCp1252(cp);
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

bool ZipIsUtf8(const char* text, size_t len) {
  for (size_t i = 0; i < len;)
    if (DecodeUtf8((const unsigned char*)text, len, i) == 0xFFFFFFFF) return false;
  return true;
}
