// unicode: UNICODE, the process-wide converter from a byte of text in one of nine single-byte
// code pages to its 16-bit Unicode value, and WSTRING, the zero-terminated 16-bit copy of a text
// for the few system interfaces that take only 16-bit strings (the firewall's).
//
// The tables are the program's own, one per supported code page: Windows 1252, 1250, 1251 and
// 1253, DOS 437, 737, 866 and 852, and the Macintosh Roman character set (tagged 999). Bytes a
// code page leaves undefined map to 127. Platform-neutral: no system header.
#ifndef NUVEX_STRINGS_UNICODE_H
#define NUVEX_STRINGS_UNICODE_H

#include <cstddef>
#include <cstdint>

#include "framework/strings/strings.h"

// Number of code pages the converter knows (its tables are numbered 0 to 8).
constexpr int UNICODE_CODEPAGES = 9;

// One supported code page.
struct CODEPAGEINFO {
  char Name[64];        // "Latin I", "DOS/OEM", ...
  int CodePage;         // 1252, 437, ...; 999 stands for Macintosh Roman
  char SecondName[16];  // "8859-1" and the like, "0" where there is none
  int CharSet;          // the font character set matching the code page
};

// One byte of one code page and its Unicode value.
struct UNICODEENTRY {
  uint16_t Byte;
  uint16_t CodePage;
  uint16_t Unicode;
};

class UNICODE {
 public:
  // The process-wide converter, created (and its tables filled) on the first call.
  static UNICODE* Get();
  // Destroys the converter; called once by the application root when the process ends.
  static void Release();

  UNICODE(const UNICODE&) = delete;
  UNICODE& operator=(const UNICODE&) = delete;

  // Number of the table of a code page: 0 for 1252 and for 850, else the descriptor's index;
  // -1 for a code page without a table.
  int IndexOf(int codepage) const;
  // The Unicode value of a byte. 437 uses its own table for every byte; 850 and 1000 read as
  // 1252; bytes of 31 or less always use the 1252 table. For a code page without a table the
  // failure is reported (assertion "idx!=-1") and the result is 64 ('@').
  uint16_t ToUnicode(unsigned char byte, int codepage) const;

  // The descriptor of table index, or null outside 0 to 8.
  const CODEPAGEINFO* Info(int index) const;

 private:
  UNICODE();
  ~UNICODE();

  CODEPAGEINFO Pages[UNICODE_CODEPAGES];
  UNICODEENTRY Table[UNICODE_CODEPAGES][256];
};

// A BINARY with STRINGFLAG_WIDE: its content is 16-bit units in the machine's byte order and
// its terminator a 16-bit zero, so Buffer can be handed to interfaces taking 16-bit text.
// StrLen counts bytes (two per unit).
class WSTRING : public BINARY {
 public:
  // Converts length bytes of text (the whole text for a negative length; never beyond its
  // terminating zero) with UNICODE::ToUnicode in the given code page. A null text gives a null
  // string.
  // The code page CODEPAGE_UTF8 (utf8.h) decodes UTF-8 instead, with surrogate pairs above
  // U+FFFF and "_" for a damaged sequence.
  explicit WSTRING(const char* text, int length = -1, int codepage = 1252);
  ~WSTRING() override;

 private:
  void FromUtf8(const char* text, size_t n);
};

#endif
