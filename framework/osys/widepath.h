// widepath: WIDEPATH, a path in the 16-bit form of the system's wide (W) calls. Every name the
// program hands to the file system, to the shell or to the library loader passes through it,
// so that a name reaches the system exactly as it is written: the 8-bit calls would map it to
// the process code page with the system's best-fit table, which makes a FULLWIDTH REVERSE
// SOLIDUS a "\" and a FULLWIDTH FULL STOP a ".". Also the way back: the UTF-8 form of a name
// the system hands out. The texts of the screen take the same way (WIDETEXT, TextFromSystem):
// through the 8-bit window calls a Hungarian "\u0151" would become an "o".
#ifndef NUVEX_OSYS_WIDEPATH_H
#define NUVEX_OSYS_WIDEPATH_H

#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"

class WIDEPATH {
 public:
  // From a path's text as Utf8FromPathText reads it (UTF-8, or else code page 1252). A null
  // text gives a null path (Text() null), which the system calls refuse.
  explicit WIDEPATH(const char* text);
  explicit WIDEPATH(const STRING& text) : WIDEPATH(text.Buffer) {}
  // From an exact name (UTF-8 as it is).
  explicit WIDEPATH(const PATHNAME& name);
  WIDEPATH(const WIDEPATH&) = delete;
  WIDEPATH& operator=(const WIDEPATH&) = delete;

  const wchar_t* Text() const {
    return IsNull ? nullptr : Units.Buffer ? reinterpret_cast<const wchar_t*>(Units.Buffer) : L"";
  }
  operator const wchar_t*() const { return Text(); }

 private:
  // The units of length bytes of UTF-8, with their 16-bit terminator.
  void FromUtf8(const char* utf8, int length);

  BINARY Units;  // 16-bit units and a 16-bit terminator (STRINGFLAG_WIDE); null when empty
  bool IsNull;
};

// The UTF-8 form of a name from the system (count units, up to a zero unit for -1).
STRING Utf8FromSystem(const wchar_t* units, int count = -1);
// A single name from the system (a folder, the program's path) as a path text for the rest of
// the program: its code page 1252 form when 1252 holds every character and that form reads
// back as the same name, so that settings, messages and entries keep their text; otherwise
// its UTF-8 form. WIDEPATH gives the exact name back either way. A null gives a null string.
STRING PathTextFromSystem(const wchar_t* units, int count = -1);

// A text for the screen (a caption, a message, a list item) in the 16-bit form of the wide
// window calls: a text is read as a path's text is (UTF-8 when it reads as UTF-8, code page 1252
// otherwise; TextFromUtf8 in utf8.h gives that form).
using WIDETEXT = WIDEPATH;
// A text from the screen or the language library (16-bit) in that form.
inline STRING TextFromSystem(const wchar_t* units, int count = -1) {
  return PathTextFromSystem(units, count);
}

#endif
