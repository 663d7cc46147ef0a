// hash: HASH, the key/value table of the setting files. Two STRINGARRAYs, values[i] belonging
// to keys[i], kept in ascending key order ignoring the case of ASCII letters; equal keys may
// occur and keep the order in which they came. Look-ups find the first equal key.
//
// The setting-file format (HASH(text), Load) is written by people:
//   - lines split at "\n"; a "\r\n" file reads as "\n" lines (text mode), 0x1A ends the data,
//     a zero byte ends the text;
//   - lines are taken exactly as written: nothing is trimmed;
//   - empty lines, lines beginning with "//", and lines beginning with "#" other than
//     "#Handle=" and "#Key=" (ignoring case) are skipped;
//   - a UTF-8 byte-order mark at the start of the text is skipped;
//   - every other line is key=value at its first "="; a line without "=" adds nothing and is
//     listed in Rejected (with its number), so that the reader reports all of them at once;
//   - a value of the form ={{...}} is Base64, any other value is unescaped (Unescape(false):
//     "\\", "\n", "\r", "\t", "\0", "\z", "\xHH"; a backslash before anything else is dropped,
//     and its line listed in BadEscapes with its number, to be reported once with the others);
//   - "#Handle=n" sets Handle, "#Key=text" sets Key; every other pair becomes an entry.
#ifndef NUVEX_CONTAINERS_HASH_H
#define NUVEX_CONTAINERS_HASH_H

#include <cstdint>

#include "framework/containers/stringarray.h"

class HASH {
 public:
  // Empty table, Handle 0, Key null.
  HASH();
  // Parses text in the setting-file format.
  explicit HASH(const STRING& text);
  HASH(const HASH& source);
  // Copies Handle, keys, values and Key.
  HASH& operator=(const HASH& source);
  virtual ~HASH();

  // Reads and parses a setting file and replaces the whole table with it; a file without a
  // "#Key=" line keeps the current Key. False (table unchanged) when the file cannot be read.
  bool Load(TEXTARG path);
  // The same for a setting file's bytes as they lie on disk (read in binary): the text-mode
  // rules of Load ("\r\n" read as "\n", the data ending at a 0x1A byte) apply to them.
  void LoadBytes(STRING bytes);

  // Index of the first key equal to key ignoring case, or -1. Two null keys are equal.
  int IndexOf(TEXTARG key) const;
  bool Contains(TEXTARG key) const { return IndexOf(key) != -1; }
  // Get-or-create: the value of the first equal key; a missing key is inserted at its sorted
  // place with a null value, which is returned. The reference stays valid until the pair is
  // removed or the table is assigned or loaded.
  STRING& operator[](TEXTARG key);
  // Deletes the first pair whose key equals key; true when one was deleted.
  bool Remove(TEXTARG key);
  // A copy of the keys, in table order.
  STRINGARRAY Keys() const;
  // The lines of the last parse that set nothing (no "="), each as "line N: text" with the text
  // cut to 80 characters, in file order.
  const STRINGARRAY& Rejected() const { return RejectedLines; }
  // The lines whose value held an unknown escape, as "line N: " and the line's first 80 bytes.
  const STRINGARRAY& BadEscapes() const { return BadEscapeLines; }
  // A text that begins with the UTF-8 byte-order mark is read as UTF-8 and converted to code
  // page 1252, the installer's own; the lines holding a character that 1252 lacks, as
  // "line N: KEY" (the key, or the line's first 80 bytes when it has no "="), in file order.
  // Such a table must not be used: those characters became "_".
  const STRINGARRAY& Unconvertible() const { return UnconvertibleLines; }
  // The text as the parser reads it: without the mark and converted when it has one; lines
  // (may be null) gets the unconvertible lines as above.
  static STRING Cp1252Text(const STRING& text, STRINGARRAY* lines);

  int32_t Handle;  // set by a "#Handle=" line; 0 otherwise

 private:
  void Parse(const STRING& text);

  STRINGARRAY KeyList;    // "HASH-KEYS"
  STRINGARRAY ValueList;  // "HASH-VALUES"
  STRINGARRAY RejectedLines;
  STRINGARRAY BadEscapeLines;
  STRINGARRAY UnconvertibleLines;

 public:
  STRING Key;  // set by a "#Key=" line; null otherwise
};

#endif
