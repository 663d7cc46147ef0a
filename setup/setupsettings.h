// setupsettings: the installer's settings table gSettings, read from "setup.cfg", the index of
// every setting key the installer reads with its default, and LocalizeSettings, which merges
// the language variants and continuation keys of a settings file. The installer knows nothing
// of the product it installs: everything product-specific comes through this table.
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
#include "framework/strings/strings.h"

// The settings file beside the program; relative names refer to the program directory.
#define SETUP_SETTINGS_FILE "setup.cfg"

// One key of a settings file and what a missing key counts as. Default null: the key's
// presence matters ("absent" in the index) and reading it never adds it.
struct SETTINGKEY {
  const char* Name;
  const char* Default;
};

// Every key of "setup.cfg" that the installer reads. Numbers are read with atoi rules.
namespace SETUPKEY {
// nonzero: the product goes to a mobile device through the ActiveSync application manager
inline constexpr SETTINGKEY ActiveSyncInstall = {"ActiveSyncInstall", "0"};
// "|"-separated programs (relative to the destination) added to the firewall's exceptions
inline constexpr SETTINGKEY AddToFirewall = {"AddToFirewall", nullptr};
// name of the advertisement file; empty: no advertisement page
inline constexpr SETTINGKEY Advertise = {"Advertise", ""};
// product name; also the product key of the built-in hook choice
inline constexpr SETTINGKEY AppName = {"AppName", ""};
// product version (the built-in hook choice reads a missing one as "4.00" on its own)
inline constexpr SETTINGKEY AppVersion = {"AppVersion", ""};
// archive members whose existing files are replaced only after the user agrees
inline constexpr SETTINGKEY AskOverwrite = {"AskOverwrite", ""};
// "|"-separated required libraries; "dao360" asks for DAO 3.6
inline constexpr SETTINGKEY CheckDll = {"CheckDll", nullptr};
// loose files copied from the program directory into the destination
inline constexpr SETTINGKEY CopyToDest = {"CopyToDest", nullptr};
// files in the destination deleted after the wizard
inline constexpr SETTINGKEY DeleteAfterExtract = {"DeleteAfterExtract", nullptr};
// desktop icon: 0 not offered, 1 offered and not ticked, 2 or more offered and ticked
inline constexpr SETTINGKEY DesktopIcon = {"DesktopIcon", "1"};
// file-type definitions registered for the product
inline constexpr SETTINGKEY FileTypes = {"FileTypes", nullptr};
// text of the finish page
inline constexpr SETTINGKEY FinishMsg = {"FinishMsg", ""};
// id of an icon in the program file for the frame's header on the welcome page
inline constexpr SETTINGKEY IdIcon = {"IdIcon", ""};
// name of the product's uninstall entry
inline constexpr SETTINGKEY IniKey = {"IniKey", ""};
// default destination: "*" and a full path, or a folder under Program Files
inline constexpr SETTINGKEY InstallPath = {"InstallPath", ""};
// nonzero: the copy page moves on by itself when copying is done
inline constexpr SETTINGKEY NoCopyComplete = {"NoCopyComplete", "0"};
// nonzero: no closing message after the installation
inline constexpr SETTINGKEY NoFinalPopup = {"NoFinalPopup", "0"};
// archive members whose existing files are never replaced, and never deleted at removal
inline constexpr SETTINGKEY ProtectedFiles = {"ProtectedFiles", ""};
// name of the program-group folder; display name of the uninstall entry
inline constexpr SETTINGKEY StartmenuName = {"StartmenuName", ""};
// the shortcut entries of the program group and the desktop
inline constexpr SETTINGKEY StartmenuOpts = {"StartmenuOpts", ""};
// nonzero: an uninstall shortcut is added to the program group
inline constexpr SETTINGKEY StartmenuUninstall = {"StartmenuUninstall", "0"};
// receiver address and mail relay of the removal feedback, separated by ";"
inline constexpr SETTINGKEY UninstallEmail = {"UninstallEmail", nullptr};
// icon file (relative to the destination) shown in the system's program list
inline constexpr SETTINGKEY UninstallIcon = {"UninstallIcon", ""};
// welcome text; its first line is the frame's description on the welcome page
inline constexpr SETTINGKEY WelcomeMsg = {"WelcomeMsg", ""};
// message shown when the welcome page opens, optionally led by a "ShowOnly=" date rule
inline constexpr SETTINGKEY WelcomeWarning = {"WelcomeWarning", ""};
}  // namespace SETUPKEY

// The keys of the advertisement file named by Advertise.
namespace ADVERTKEY {
inline constexpr SETTINGKEY Url = {"Url", ""};                  // opened by the page's button
inline constexpr SETTINGKEY Teaser1 = {"Teaser1", ""};          // first headline
inline constexpr SETTINGKEY Teaser2 = {"Teaser2", ""};          // second headline
inline constexpr SETTINGKEY Product = {"Product", ""};          // product name for "$PROG"
inline constexpr SETTINGKEY Description = {"Description", ""};  // body text
}  // namespace ADVERTKEY

// The settings of this run: empty until the install driver loads "setup.cfg"; handed to the
// product hooks. The uninstaller never loads it.
extern HASH gSettings;

namespace SETUP {

// Replaces gSettings with the settings file (the HASH text format). 0, with gSettings left
// as it was, when the file cannot be read.
int LoadSettings(const char* path = SETUP_SETTINGS_FILE);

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

// Merges, in place, the language variants and continuation keys of a settings table:
//   1. every key containing "." is removed; before that, a key ending with suffix (compared
//      ignoring case) gives its value to the key without the suffix (created when missing), so
//      only the current language's variants survive, as plain keys;
//   2. every key without "_" gets the values of "key_0" to "key_23" appended, in that order and
//      without separator, and those keys are removed; gaps are allowed, and numbered keys
//      whose base key does not exist stay.
void LocalizeSettings(HASH& table, const STRING& suffix);

#endif
