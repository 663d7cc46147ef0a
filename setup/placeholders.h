// placeholders: the placeholders that texts from the settings and the language library carry,
// and their replacement. The step showing a text decides what each one stands for (the product
// name, an archive member, a folder, a mail error text).
#ifndef NUVEX_SETUP_PLACEHOLDERS_H
#define NUVEX_SETUP_PLACEHOLDERS_H

#include "framework/strings/strings.h"

namespace PLACEHOLDER {
inline constexpr const char* Program = "$PROGRAM";  // product name (with its version in the licence)
inline constexpr const char* Prog = "$PROG";        // AppName, or the advertisement's Product
inline constexpr const char* File = "$FILE";        // the archive member concerned
inline constexpr const char* Dir = "$DIR";          // the folder concerned
inline constexpr const char* Path = "$(PATH)";      // the localized data-folder name
inline constexpr const char* Error = "$error";      // the mail error text
inline constexpr const char* Reason = "$REASON";    // the system's reason for a failure
inline constexpr const char* Needed = "$NEEDED";    // space an installation needs
inline constexpr const char* Free = "$FREE";        // space free on the destination drive
}  // namespace PLACEHOLDER

namespace SETUP {

// Replaces every occurrence of placeholder in text (exact case) by value; a null value counts
// as empty and the replacement is never searched again. An occurrence that is the beginning of
// a longer placeholder ("$PROG" of "$PROGRAM") is not one. The values of $FILE and $DIR are
// names (path texts, utf8.h): they are shown in the text's code page 1252, a character outside
// it as its "\u" number. Returns text.
STRING& ReplacePlaceholder(STRING& text, const char* placeholder, const STRING& value);

}  // namespace SETUP

#endif
