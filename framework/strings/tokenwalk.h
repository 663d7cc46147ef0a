// tokenwalk: TOKENWALK, one pass over the fields of a text between separator bytes (a "|"-list
// of a setting, the parts of a path). STRING::Token(i) finds its field by scanning from the
// start, so a loop of Token(0), Token(1), ... costs the square of the list's length; the walk
// gives the same fields in the same order at the cost of one scan.
#ifndef NUVEX_STRINGS_TOKENWALK_H
#define NUVEX_STRINGS_TOKENWALK_H

#include "framework/strings/strings.h"

class TOKENWALK {
 public:
  // Walks a copy of text; a null text has no fields, an empty one a single empty field, as
  // Token gives them. A null separator list reads as "<NULL>", as Token reads it.
  TOKENWALK(const STRING& text, const char* separators);
  TOKENWALK(const TOKENWALK&) = delete;
  TOKENWALK& operator=(const TOKENWALK&) = delete;

  // Stores the next field in field and answers true; false (field untouched) after the last.
  bool Next(STRING& field);
  // The index of the field Next gave last (what Token would need for it); -1 before the first.
  int Index() const { return index; }

 private:
  STRING text;
  const char* separators;
  const char* next;  // the start of the next field; null after the last
  int index;
};

#endif
