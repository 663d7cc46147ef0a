// setupsettings: the installer's settings table gSettings, read from "setup.cfg", its readers
// over the index of setting keys and their defaults (setup/settingkeys.h), and
// LocalizeSettings, which merges the language variants and continuation keys of a settings
// file. The installer knows nothing of the product it installs: everything product-specific
// comes through this table.
//
// gSettings is a HASH (keys compared ignoring case, values STRING). A plain look-up
// (gSettings["Key"]) adds a missing key with a null value, which reads as empty and as 0. The
// readers below are the one place that knows each key's default:
//   - GetSetting stores a key's default in the table on first use, so that every later reader
//     (and the product hooks, which get the table) sees the same value;
//   - keys whose presence matters (default null in the index) are never added by a reader:
//     GetSetting answers a null string and HasSetting tells whether the key is there.
#ifndef NUVEX_SETUP_SETUPSETTINGS_H
#define NUVEX_SETUP_SETUPSETTINGS_H

#include "framework/containers/hash.h"
#include "framework/containers/localizesettings.h"
#include "framework/strings/strings.h"
#include "setup/settingkeys.h"

// The settings file beside the program; relative names refer to the program directory.
#define SETUP_SETTINGS_FILE "setup.cfg"

// The settings of this run: empty until the install driver loads "setup.cfg"; handed to the
// product hooks. The uninstaller never loads it.
extern HASH gSettings;

namespace SETUP {

// Replaces gSettings with the settings file (the HASH text format), one of the program's
// files (approot/programfiles.h). 0, with gSettings left as it was, when the file cannot be
// read or is refused.
int LoadSettings(const char* path = SETUP_SETTINGS_FILE);

// Whether the settings file is UTF-16 text (a UTF-16 byte-order mark, or the zero bytes of
// ASCII characters in UTF-16), which the settings format cannot read.
bool SettingsAreUtf16(const char* path = SETUP_SETTINGS_FILE);

// The longest name the system allows for a registry key: the longest IniKey.
constexpr int kMaxIniKeyLength = 255;

// The value of key in table. A missing key with a default is stored with its default first;
// a missing key without one gives a null string and is not added.
STRING GetSetting(const SETTINGKEY& key, HASH& table = gSettings);
// The same read as a decimal integer (atoi rules: missing or not numeric is 0).
int GetSettingInt(const SETTINGKEY& key, HASH& table = gSettings);
// Whether table holds the key; never adds it.
bool HasSetting(const SETTINGKEY& key, const HASH& table = gSettings);

// The language suffix of setting keys (language string 2980, e.g. ".eng").
STRING LanguageSuffix();

}  // namespace SETUP

#endif
