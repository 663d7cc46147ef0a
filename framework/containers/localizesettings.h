// localizesettings: LocalizeSettings, which turns a settings table as written (language
// variants "Key.ger", continuation parts "Key_0" ... "Key_23") into the table one language
// reads. Platform-neutral: the installer calls it on "setup.cfg" and the advertisement file,
// the settings checker on every language's view of "setup.cfg".
#ifndef NUVEX_CONTAINERS_LOCALIZESETTINGS_H
#define NUVEX_CONTAINERS_LOCALIZESETTINGS_H

#include "framework/containers/hash.h"
#include "framework/strings/strings.h"

// Number of continuation parts a key may have: key_0 to key_23.
constexpr int SETTINGS_CONTINUATION_PARTS = 24;

// Merges, in place, the language variants and continuation keys of a settings table:
//   1. every key containing "." is removed; before that, a key ending with suffix (compared
//      ignoring case) gives its value to the key without the suffix (created when missing), so
//      only the current language's variants survive, as plain keys;
//   2. every key without "_" gets the values of "key_0" to "key_23" appended, in that order and
//      without separator, and those keys are removed; gaps are allowed, and numbered keys
//      whose base key does not exist stay.
void LocalizeSettings(HASH& table, const STRING& suffix);

#endif
