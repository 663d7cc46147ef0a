// utf8: UTF-8 decoding and encoding, code page 1252 both ways, and 16-bit text to UTF-8.
#include "framework/strings/utf8.h"

#include <cstdio>
#include <cstring>

namespace {

// Unicode of the bytes 0x80 to 0x9F in code page 1252; the five undefined bytes stand for
// themselves, as the system's conversion has them. 0xA0 to 0xFF are the same code points.
const uint16_t kCp1252C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// The lead byte tells how many continuation bytes follow and the lowest code point that length may
// carry. Bytes E2 82 AC start with cp 2, which becomes 0x82 and then 0x20AC. i must be below len
// on entry, because s[i] is read before any check.
uint32_t Utf8Decode(const unsigned char* s, size_t len, size_t& i) {
  const unsigned char c = s[i];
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
    return UTF8_DAMAGED;
  }
  // len - i counts the lead byte too, so a sequence with two continuation bytes needs at least 3
  // bytes left.
  if (len - i <= (size_t)more) {
    i++;
    return UTF8_DAMAGED;
  }
  for (int k = 1; k <= more; k++) {
    if ((s[i + k] & 0xC0) != 0x80) {
      // Stepping over the lead byte alone lets the byte that broke the sequence be decoded by
      // itself: C3 41 gives a damaged answer, then "A".
      i++;
      return UTF8_DAMAGED;
    }
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // C0 80 decodes to 0, below its minimum of 0x80, and F4 90 80 80 to 0x110000, above the last
  // code point.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    i++;
    return UTF8_DAMAGED;
  }
  i += more + 1;
  return cp;
}

// U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
void Utf8Append(STRING& out, uint32_t cp) {
  char b[4];
  int n;
  if (cp < 0x80) {
    b[0] = (char)cp, n = 1;
  } else if (cp < 0x800) {
    b[0] = (char)(0xC0 | cp >> 6), b[1] = (char)(0x80 | (cp & 0x3F)), n = 2;
  } else if (cp < 0x10000) {
    b[0] = (char)(0xE0 | cp >> 12), b[1] = (char)(0x80 | (cp >> 6 & 0x3F));
    b[2] = (char)(0x80 | (cp & 0x3F)), n = 3;
  } else {
    b[0] = (char)(0xF0 | cp >> 18), b[1] = (char)(0x80 | (cp >> 12 & 0x3F));
    b[2] = (char)(0x80 | (cp >> 6 & 0x3F)), b[3] = (char)(0x80 | (cp & 0x3F)), n = 4;
  }
  out.Append(b, n);
}

bool Utf8IsValid(const char* text, size_t len) {
  for (size_t i = 0; i < len;)
    if (Utf8Decode((const unsigned char*)text, len, i) == UTF8_DAMAGED) return false;
  return true;
}

uint32_t Cp1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252C1[byte - 0x80] : byte;
}

unsigned char UnicodeToCp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return (unsigned char)cp;
  // A control character of the range 0x80 to 0x9F is no character of 1252.
  for (int i = 0; i < 32 && cp > 0x9F; i++)
    if (kCp1252C1[i] == cp) return (unsigned char)(0x80 + i);
  // U+0000 also answers 0, so a caller cannot tell the two apart; Cp1252FromUtf8 does not meet it,
  // as its text ends at the first zero byte.
  return 0;
}

STRING Utf8FromCp1252(const char* text) {
  STRING out;
  if (!text) return out;
  // Makes the result an empty string, so that an empty text is told apart from a null one.
  out = "";
  const unsigned char* s = (const unsigned char*)text;
  size_t ascii = 0;
  while (s[ascii] && s[ascii] < 0x80) ascii++;
  // The leading ASCII run is the same in both encodings and goes over in one piece.
  out.Append(text, (int)ascii);
  for (size_t i = ascii; s[i]; i++) Utf8Append(out, Cp1252ToUnicode(s[i]));
  return out;
}

STRING Cp1252FromUtf8(const char* text, bool* lossy) {
  STRING out;
  if (lossy) *lossy = false;
  if (!text) return out;
  const size_t len = std::strlen(text);
  // Each round consumes at least one byte and writes exactly one, so len bytes are enough;
  // Truncate cuts the rest.
  out.Make((int)len);
  int n = 0;
  bool lost = false;
  for (size_t i = 0; i < len;) {
    const uint32_t cp = Utf8Decode((const unsigned char*)text, len, i);
    unsigned char b = cp == UTF8_DAMAGED ? 0 : UnicodeToCp1252(cp);
    if (b == 0) {
      b = (unsigned char)UTF8_SUBSTITUTE;
      lost = true;
    }
    out.Buffer[n++] = (char)b;
  }
  out.Truncate(n);
  if (lossy) *lossy = lost;
  return out;
}

STRING ShownFromUtf8(const char* text) {
  STRING out;
  if (!text) return out;
  out = "";
  const size_t len = std::strlen(text);
  const unsigned char* s = (const unsigned char*)text;
  char escape[16];
  for (size_t i = 0; i < len;) {
    const size_t at = i;
    const uint32_t cp = Utf8Decode(s, len, i);
    const unsigned char b = cp == UTF8_DAMAGED ? 0 : UnicodeToCp1252(cp);
    if (b != 0) {
      const char c = (char)b;
      out.Append(&c, 1);
      continue;
    }
    if (cp == UTF8_DAMAGED)
      std::snprintf(escape, sizeof(escape), "\\x%02X", s[at]);
    else if (cp > 0xFFFF)
      std::snprintf(escape, sizeof(escape), "\\U%08X", (unsigned)cp);
    else
      std::snprintf(escape, sizeof(escape), "\\u%04X", (unsigned)cp);
    out.Append(escape);
  }
  return out;
}

STRING Utf8FromPathText(const char* text) {
  if (!text || Utf8IsValid(text, std::strlen(text))) return STRING(text);
  return Utf8FromCp1252(text);
}

STRING TextFromUtf8(const char* utf8) {
  if (!utf8) return STRING();
  bool lossy = false;
  const STRING cp1252 = Cp1252FromUtf8(utf8, &lossy);
  if (!lossy && std::strcmp(Utf8FromPathText(cp1252.Buffer).CharPtr(), utf8) == 0) return cp1252;
  STRING text(utf8);
  text.CodePage = CODEPAGE_UTF8;
  return text;
}

STRING JoinedText(const char* a, const char* b) {
  STRING joined = Utf8FromPathText(a ? a : "");
  joined.Append(Utf8FromPathText(b ? b : ""));
  return TextFromUtf8(joined.Buffer);
}

STRING Utf8FromWide(const uint16_t* units, int count) {
  STRING out;
  if (!units) return out;
  out = "";
  size_t n = 0;
  if (count < 0)
    while (units[n]) n++;
  else
    n = (size_t)count;
  for (size_t i = 0; i < n; i++) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second
      // unit is skipped here, or it would be taken for an unpaired surrogate.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      i++;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = (unsigned char)UTF8_SUBSTITUTE;
    }
    Utf8Append(out, cp);
  }
  return out;
}
