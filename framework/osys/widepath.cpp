// widepath: WIDEPATH and the UTF-8 form of the system's wide names.
#include "framework/osys/widepath.h"

#include <windows.h>

#include <cstring>

#include "framework/strings/utf8.h"

WIDEPATH::WIDEPATH(const char* text) : IsNull(text == nullptr) {
  if (!text) return;
  const STRING utf8 = Utf8FromPathText(text);
  FromUtf8(utf8.Buffer, utf8.Length());
}

WIDEPATH::WIDEPATH(const PATHNAME& name) : IsNull(name.IsNull()) {
  FromUtf8(name.CharPtr(), name.Length());
}

void WIDEPATH::FromUtf8(const char* utf8, int length) {
  if (length == 0) return;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, length, nullptr, 0);
  if (n <= 0) return;
  Units.Flags |= STRINGFLAG_WIDE;
  Units.Make(n * static_cast<int>(sizeof(wchar_t)));
  if (!Units.Buffer) return;
  MultiByteToWideChar(CP_UTF8, 0, utf8, length, reinterpret_cast<wchar_t*>(Units.Buffer), n);
}

STRING Utf8FromSystem(const wchar_t* units, int count) {
  return Utf8FromWide(reinterpret_cast<const uint16_t*>(units), count);
}

STRING PathTextFromSystem(const wchar_t* units, int count) {
  return TextFromUtf8(Utf8FromSystem(units, count).Buffer);
}
