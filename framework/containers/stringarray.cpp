// stringarray: STRINGARRAY, the array of STRING copies: splitting a text into fields, the
// string orderings, and reading a text file line by line.
#define NUVEX_SOURCE_NAME "stringarray"
#include "framework/containers/stringarray.h"

#include <cstring>

#include "approot/logit.h"
#include "framework/osys/sysport.h"
#include "framework/strings/encodings.h"

namespace {

const int kGrowStep = 64;
const int kReadPiece = 32768;

const char* Shown(const char* text) { return text ? text : "<NULL>"; }

}  // namespace

STRINGARRAY::STRINGARRAY(int maxitems) : DYNARRAY<STRING>(maxitems, kGrowStep, "STRINGARRAY") {}

STRINGARRAY::STRINGARRAY(int maxitems, const char* type)
    : DYNARRAY<STRING>(maxitems, kGrowStep, type) {}

STRINGARRAY::STRINGARRAY(const STRING& source, const char* separators, int maxitems)
    : STRINGARRAY(maxitems) {
  Logit("STRINGARRAY::STRINGARRAY source= %s, token= %s\n", Shown(source.Buffer),
        Shown(separators));
  if (!source.Buffer) return;
  const char* text = source.Buffer;
  // Null separators act as an empty set, so strcspn runs to the terminator and the whole text
  // becomes one item.
  const char* seps = separators ? separators : "";
  CRITSECTLOCK hold(Guard);
  for (;;) {
    // The piece is added before the end test, so the text after the last separator is an item even
    // when empty: "a;b;" split at ";" gives "a", "b" and "".
    size_t n = std::strcspn(text, seps);
    STRING piece;
    piece.Make((int)n, text);
    Add(piece);
    if (!text[n]) break;
    text += n + 1;
  }
}

STRINGARRAY::STRINGARRAY(const STRINGARRAY& source) : DYNARRAY<STRING>(source) {
  // The copy bears this type name even when the source was built with another, such as
  // "HASH-KEYS".
  SetType("STRINGARRAY");
}

STRINGARRAY& STRINGARRAY::operator=(const STRINGARRAY& source) {
  DYNARRAY<STRING>::operator=(source);
  return *this;
}

STRINGARRAY::~STRINGARRAY() {}

int STRINGARRAY::Compare(const STRING* a, const STRING* b, int flags) const {
  // A null item or null string is ordered as the text "<NULL>" in both text comparisons, but
  // counts as 0 in the numeric one.
  const char* ta = Shown(a ? a->Buffer : nullptr);
  const char* tb = Shown(b ? b->Buffer : nullptr);
  if (flags & COMPARE_NUMERIC) {
    // The difference of the values, kept inside the int range.
    long long d = (long long)(a ? a->atoi() : 0) - (long long)(b ? b->atoi() : 0);
    // 2000000000 against -2000000000 differs by 4000000000, which would not fit an int; it is
    // returned as 0x7fffffff, so the sign stays right.
    return d > 0x7fffffffLL ? 0x7fffffff : d < -0x7fffffffLL ? -0x7fffffff : (int)d;
  }
  if (flags & COMPARE_NOCASE) return stricmp(ta, tb, false);
  return std::strcmp(ta, tb);
}

int STRINGARRAY::Load(TEXTARG path, bool unescape) {
  Logit("STRINGARRAY::Load %s (%d bytes)\n", Shown(path.Text),
        (int)SYSPORT::FileSize(path.Text));
  int n = 0;
  FILE* f = SYSPORT::OpenShared(path.Text, "r");
  if (f) {
    CRITSECTLOCK hold(Guard);
    STRING line;
    line.NonNull();
    auto store = [&]() {
      // Inserting at n pushes items already held towards the end and keeps the lines in file
      // order.
      if (unescape)
        Insert(n, STRING(line.Unescape(false)).NonNull());
      else
        Insert(n, line);
      n++;
      line.Truncate(0);
    };
    char piece[kReadPiece];
    for (;;) {
      size_t got = SYSPORT::ReadText(f, piece, kReadPiece);
      if (got == 0) break;
      size_t start = 0;
      for (size_t i = 0; i < got; i++) {
        if (piece[i] != '\n') continue;
        line.AppendBytes(piece + start, (int)(i - start));
        store();
        start = i + 1;
      }
      // A line may span two reads: the bytes after the last "\n" wait in line until a later piece
      // closes it.
      line.AppendBytes(piece + start, (int)(got - start));
    }
    // "a\nb" gives two items and "a\n" one, because nothing is left over after its "\n".
    if (line.Length() > 0) store();
    std::fclose(f);
  }
  char error[256];
  SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
  Logit("STRINGARRAY::Load returns %d, %s\n", n, error);
  return n;
}
