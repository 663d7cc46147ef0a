// utf8: the installer's exact names in UTF-8 beside its own text in code page 1252. Archive
// members may be named in any script; such a name is carried as UTF-8 from the archive to the
// file system and the registry, which take it in 16-bit form (WSTRING with CODEPAGE_UTF8), and
// is shown and logged in its code page 1252 form (ShownFromUtf8), where a character that 1252
// lacks is written as its "\u" number; Cp1252FromUtf8 puts "_" there instead. Text inside
// code page 1252 converts both ways without loss; the five bytes 1252 leaves undefined stand
// for the control characters of their value, as the system converts them (those controls
// have no 1252 form in return).
// Platform-neutral: no system header.
#ifndef NUVEX_STRINGS_UTF8_H
#define NUVEX_STRINGS_UTF8_H

#include <cstddef>
#include <cstdint>

#include "framework/strings/strings.h"

// The code page number of UTF-8, for WSTRING.
constexpr int CODEPAGE_UTF8 = 65001;
// Stands for a character that code page 1252 lacks and for a damaged UTF-8 sequence; allowed in
// Windows file names, unlike "?".
constexpr char UTF8_SUBSTITUTE = '_';
// What Utf8Decode answers for a damaged sequence.
constexpr uint32_t UTF8_DAMAGED = 0xFFFFFFFF;

// Decodes the UTF-8 sequence at s[i..len) and moves i past it; UTF8_DAMAGED for a damaged,
// overlong or surrogate sequence (i then moves past its first byte only).
uint32_t Utf8Decode(const unsigned char* s, size_t len, size_t& i);
// Appends the UTF-8 form of a code point (at most U+10FFFF).
void Utf8Append(STRING& out, uint32_t cp);
// Whether len bytes are well-formed UTF-8 (plain ASCII is).
bool Utf8IsValid(const char* text, size_t len);

// The Unicode value of a byte of code page 1252, and the 1252 byte of a code point (0 when 1252
// has none).
uint32_t Cp1252ToUnicode(unsigned char byte);
unsigned char UnicodeToCp1252(uint32_t cp);

// Text in code page 1252 as UTF-8; a null text gives a null string.
STRING Utf8FromCp1252(const char* text);
// UTF-8 text in its code page 1252 form; *lossy (may be null) tells whether a character became
// UTF8_SUBSTITUTE. A null text gives a null string.
STRING Cp1252FromUtf8(const char* text, bool* lossy = nullptr);
// An exact name (UTF-8) for messages and the log, which are in code page 1252: every character
// 1252 has as its byte, every other one as "\u" and four hex digits ("\U" and eight above
// U+FFFF), so that a name outside the code page stays readable and two such names stay apart;
// a damaged sequence shows its bytes as "\x" and two hex digits. A null text gives null.
STRING ShownFromUtf8(const char* text);
// A path's text in UTF-8, the form every file-system name takes on its way to the system: UTF-8
// (plain ASCII is) stays as it is; a text that is not UTF-8 is a name in code page 1252 (a
// setting's or an entry's) and is converted. No byte of a UTF-8 sequence is a separator, a dot
// or a colon in either reading, so a listed name never gains parts. A null text gives null.
STRING Utf8FromPathText(const char* text);
// The text form of an exact text in UTF-8 (a language-library string, a window's text, a name
// from the system): its code page 1252 form when 1252 holds every character and that form reads
// back (Utf8FromPathText) as the same text, so that the settings, the messages and the log keep
// their bytes; otherwise the UTF-8 itself (a Hungarian "\u0151"), which reads back exactly. A
// null text gives null.
STRING TextFromUtf8(const char* utf8);
// Two texts joined, each read as a text (Utf8FromPathText; null reads as empty), in the text
// form again: a part in code page 1252 ("Sz\xe1mla") goes along into UTF-8 when the other part
// needs it, instead of becoming a mixture that reads as neither. Never null. STRING's "||"
// joins this way when a part is tagged CODEPAGE_UTF8.
STRING JoinedText(const char* a, const char* b);
// count 16-bit units (up to a zero unit for a negative count) as UTF-8; an unpaired surrogate
// becomes UTF8_SUBSTITUTE.
STRING Utf8FromWide(const uint16_t* units, int count = -1);

#endif
