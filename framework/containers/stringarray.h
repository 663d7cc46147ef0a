// stringarray: STRINGARRAY, the array of STRING items behind every list of the program
// (arguments, file lists, fields split from a text), with splitting and line-wise loading of
// text files. Items are copies made by STRING's copy construction (content, block size, flags
// and code page of the source).
#ifndef NUVEX_CONTAINERS_STRINGARRAY_H
#define NUVEX_CONTAINERS_STRINGARRAY_H

#include "framework/containers/dynarray.h"
#include "framework/strings/strings.h"

// A text argument: a text (may be null) or a STRING (its text; a null string reads as null).
struct TEXTARG {
  const char* Text;
  TEXTARG(const char* text) : Text(text) {}
  TEXTARG(const STRING& s) : Text(s.Buffer) {}
};

class STRINGARRAY : public DYNARRAY<STRING> {
 public:
  // Compare flags: the difference of the atoi values; otherwise ignoring the case of ASCII
  // letters; otherwise bytes.
  enum { COMPARE_NUMERIC = 0x01, COMPARE_NOCASE = 0x10 };

  // Room for maxitems strings, growing by 64.
  explicit STRINGARRAY(int maxitems = 64);
  // The same with another type name for index reports ("HASH-KEYS", at most 31 bytes).
  STRINGARRAY(int maxitems, const char* type);
  // Splits source: every byte found in separators, and the end of the text, closes one piece;
  // each piece (possibly empty) is added in order. A null source gives no items, an empty one
  // a single empty item. Logs the source and the separators.
  STRINGARRAY(const STRING& source, const char* separators, int maxitems = 64);
  STRINGARRAY(const STRINGARRAY& source);
  STRINGARRAY& operator=(const STRINGARRAY& source);
  ~STRINGARRAY() override;

  int Compare(const STRING* a, const STRING* b, int flags) const override;

  // Reads a text file line by line; the lines (without their "\n", passed through
  // Unescape(false) when unescape is set) are inserted at positions 0, 1, 2, ..., so they come
  // before items already held. Empty lines are items too; a last line without "\n" counts when
  // it is not empty. The number of lines read; 0 when the file cannot be opened.
  int Load(TEXTARG path, bool unescape = false);
};

#endif
