// placeholders: replacing a placeholder of a text, every occurrence, exact case.
#include "setup/placeholders.h"

#include <cstring>

#include "framework/strings/utf8.h"

namespace {

// A placeholder that begins with another one must be listed here, or replacing the shorter one
// would cut into it.
const char* const kPlaceholders[] = {PLACEHOLDER::Program, PLACEHOLDER::Prog, PLACEHOLDER::File,
                                     PLACEHOLDER::Dir,     PLACEHOLDER::Path, PLACEHOLDER::Error,
                                     PLACEHOLDER::Reason,  PLACEHOLDER::Needed, PLACEHOLDER::Free};

// Whether the occurrence of placeholder at at begins a longer placeholder.
bool PartOfLonger(const char* at, const char* placeholder) {
  const size_t length = std::strlen(placeholder);
  for (const char* other : kPlaceholders) {
    const size_t otherlength = std::strlen(other);
    // Only strictly longer entries count, so a placeholder never rules itself out.
    if (otherlength > length && std::strncmp(other, placeholder, length) == 0 &&
        std::strncmp(at, other, otherlength) == 0)
      return true;
  }
  return false;
}

}  // namespace

namespace SETUP {

STRING& ReplacePlaceholder(STRING& text, const char* placeholder, const STRING& value) {
  if (!placeholder || !placeholder[0] || text.Pos(placeholder) < 0) return text;
  const int length = (int)std::strlen(placeholder);
  // A name may be UTF-8: the text shows it readably.
  const bool name = std::strcmp(placeholder, PLACEHOLDER::File) == 0 ||
                    std::strcmp(placeholder, PLACEHOLDER::Dir) == 0;
  const STRING shown =
      name ? Utf8FromCp1252(ShownFromUtf8(Utf8FromPathText(value.Buffer).Buffer).Buffer)
           : Utf8FromPathText(value.Buffer);
  // The text and the value meet in UTF-8, as either may need it (a Hungarian text, a product
  // name in code page 1252 with an accent); the result is a text again (TextFromUtf8).
  const STRING source = Utf8FromPathText(text.Buffer);
  STRING result("");
  int done = 0;
  for (int at = source.Pos(placeholder); at >= 0; at = source.Pos(placeholder, at + length)) {
    if (PartOfLonger(source.CharPtr(at), placeholder)) continue;
    result.Append(source.CharPtr(done), at - done);
    result.Append(shown);
    done = at + length;
  }
  result.Append(source.CharPtr(done));
  text = TextFromUtf8(result.Buffer);
  return text;
}

}  // namespace SETUP
