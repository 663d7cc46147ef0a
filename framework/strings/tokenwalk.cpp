// tokenwalk: see the header.
#include "framework/strings/tokenwalk.h"

#include <cstring>

// Cuts fields out of the walk's own copy of the source, so next stays valid between calls; "a|"
// gives "a", then an empty field, then false.
TOKENWALK::TOKENWALK(const STRING& source, const char* seps)
    : text(source), separators(NullTextGuard(seps, "TOKENWALK")), next(nullptr), index(-1) {
  if (separators) next = text.Buffer;
}

bool TOKENWALK::Next(STRING& field) {
  if (!next) return false;
  const char* end = std::strpbrk(next, separators);
  const char* stop = end ? end : next + std::strlen(next);
  field.Make(static_cast<int>(stop - next), next);
  next = end ? end + 1 : nullptr;
  index++;
  return true;
}
