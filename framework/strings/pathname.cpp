// pathname: PATHNAME's conversions and joins.
#include "framework/strings/pathname.h"

#include <cstring>

#include "framework/strings/utf8.h"

PATHNAME PATHNAME::FromUtf8(const char* utf8) { return PATHNAME(STRING(utf8)); }

PATHNAME PATHNAME::FromText(const char* text) { return PATHNAME(Utf8FromPathText(text)); }

PATHNAME PATHNAME::FromSetting(const STRING& cp1252) {
  return PATHNAME(Utf8FromCp1252(cp1252.Buffer));
}

STRING PATHNAME::Shown() const { return ShownFromUtf8(Text.Buffer ? Text.Buffer : ""); }

PATHNAME PATHNAME::Join(const PATHNAME& relative) const {
  STRING path(Text);
  path.NonNull();
  STRING name(relative.Text);
  name.NonNull().Replace("/", "\\");
  if (!path.IsEmpty() && path[path.Length() - 1] != '\\' && path[path.Length() - 1] != '/')
    path.Append("\\");
  return PATHNAME(path.Append(name));
}

PATHNAME PATHNAME::Parent() const {
  int i = Text.Length() - 1;
  while (i >= 0 && Text.Buffer[i] != '\\') i--;
  return i < 0 ? *this : PATHNAME(Text.Left(i));
}

bool PATHNAME::operator==(const PATHNAME& other) const {
  if (IsNull() || other.IsNull()) return IsNull() && other.IsNull();
  return Text.Length() == other.Text.Length() &&
         std::memcmp(Text.Buffer, other.Text.Buffer, (size_t)Text.Length()) == 0;
}
