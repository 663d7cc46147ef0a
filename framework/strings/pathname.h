// pathname: PATHNAME, a file-system name in its exact form, UTF-8 throughout, kept apart from
// the installer's text (STRING in code page 1252: settings, messages, the log). A PATHNAME is
// no STRING and neither converts to the other by itself, so the compiler refuses a text where
// a name is expected and a name where a text is expected; each crossing is named: FromUtf8
// for a name that is exact already (an archive member, a name from the system's wide calls),
// FromText where a setting, an entry or a folder of the program names a file (the one place
// where text becomes a name), Shown for messages and the log.
// Platform-neutral: no system header.
#ifndef NUVEX_STRINGS_PATHNAME_H
#define NUVEX_STRINGS_PATHNAME_H

#include "framework/strings/strings.h"

class PATHNAME {
 public:
  // A null name.
  PATHNAME() {}

  // An exact name in UTF-8, taken as it is. A null text gives a null name.
  static PATHNAME FromUtf8(const char* utf8);
  static PATHNAME FromUtf8(const STRING& utf8) { return FromUtf8(utf8.Buffer); }
  // A path text (Utf8FromPathText: UTF-8 when it reads as UTF-8, code page 1252 otherwise):
  // a folder of the installation, of the system or from an entry.
  static PATHNAME FromText(const char* text);
  static PATHNAME FromText(const STRING& text) { return FromText(text.Buffer); }
  // A setting of setup.cfg that names files, in code page 1252.
  static PATHNAME FromSetting(const STRING& cp1252);

  // The exact name (UTF-8; "" for a null name), for the system's wide calls and for entries
  // that hold names.
  const char* CharPtr() const { return Text.CharPtr(); }
  const STRING& Utf8() const { return Text; }
  // The name for messages and the log, in code page 1252 (ShownFromUtf8).
  STRING Shown() const;

  bool IsNull() const { return Text.Buffer == nullptr; }
  bool IsEmpty() const { return Text.IsEmpty(); }
  int Length() const { return Text.Length(); }

  // This folder's name joined with a relative name ("/" read as "\", one "\" between them).
  PATHNAME Join(const PATHNAME& relative) const;
  // The name up to its last "\" (the folder it lies in); itself when it has none.
  PATHNAME Parent() const;

  // Byte for byte: the same exact name.
  bool operator==(const PATHNAME& other) const;
  bool operator!=(const PATHNAME& other) const { return !(*this == other); }

 private:
  explicit PATHNAME(const STRING& utf8) : Text(utf8) {}
  STRING Text;
};

#endif
