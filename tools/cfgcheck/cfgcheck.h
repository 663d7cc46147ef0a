// cfgcheck: CFGCHECK, the check of a product's "setup.cfg" before it is packed. The file is
// read with the installer's own parser (HASH) and merged for every language the installer
// ships (LocalizeSettings), and each problem becomes one report line, key by key:
//   - lines the parser rejects (no "=") and values it does not read as written (unknown
//     backslash escapes);
//   - keys the installer never reads: unknown names (blanks around "=" belong to the key, a
//     UTF-8 byte-order mark to the first key), language variants with no language's suffix,
//     continuation parts of a key the file does not set, and repeated keys (the installer
//     reads the first);
//   - malformed entries of StartmenuOpts, FileTypes, AskOverwrite and ProtectedFiles, in the
//     value each language reads; a problem that only some languages see names them.
// The parser reports what it rejects as assertions, which also append to "assert.log" in the
// working folder: run the check from a scratch folder.
#ifndef NUVEX_TOOLS_CFGCHECK_CFGCHECK_H
#define NUVEX_TOOLS_CFGCHECK_CFGCHECK_H

#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

// The two kinds of settings file: "setup.cfg", and the advertisement file it names
// (Advertise), which has keys of its own and no entry lists.
enum CFGFILE { CFGFILE_SETTINGS, CFGFILE_ADVERTISEMENT };

class CFGCHECK {
 public:
  CFGCHECK() = delete;

  // Checks the text of a settings file as the installer reads it (line ends "\n"). suffixes
  // are the languages' key suffixes (".eng", ...). The report lines, in file order for the
  // lines and keys, then per entry key; none when the file is sound.
  static STRINGARRAY Check(const STRING& text, const STRINGARRAY& suffixes,
                           CFGFILE kind = CFGFILE_SETTINGS);

  // The problems of the files the settings name inside the installation: shortcut targets
  // and icons, file-type programs and icons, UninstallIcon, AddToFirewall and RunAfterInstall
  // must each be one of files (the product's files, relative, "/" between folders) or a loose
  // file of CopyToDest, compared ignoring case as Windows does. Absolute paths, "%PATH%\"
  // and internet addresses are not looked at.
  static STRINGARRAY CheckTargets(const STRING& text, const STRINGARRAY& suffixes,
                                  const STRINGARRAY& files);

  // The nonempty entries ("|"-separated, trimmed of blanks and tabs) of key in the value
  // any language reads, each once, in the order of the languages.
  static STRINGARRAY Entries(const STRING& text, const char* key, const STRINGARRAY& suffixes);

  // The value of key as the installer reads it in the language of suffix (language variants
  // and continuation parts merged), in value; 0 when the file does not set the key in that
  // language (value is then empty), so that a caller can tell an unset key from its default.
  static int Value(const STRING& text, const char* key, const STRING& suffix, STRING& value);

  // The Markdown table of the keys of one kind of file, generated from the installer's own
  // list of keys (setup/settingkeys.h): one row per key with its default ("absent" when the
  // key's presence matters, "empty" for ""), its type and its meaning. docs/setup-cfg.md holds
  // it between the marker lines ReferenceBegin and ReferenceEnd.
  static STRING Reference(CFGFILE kind);
  static constexpr const char* ReferenceBegin = "<!-- generated: cfgcheck --reference";
  static constexpr const char* ReferenceEnd = "<!-- end of generated table -->";

  // Reads the file at path as the installer's runtime does (text mode: "\r\n" is "\n", a 0x1A
  // byte ends the data). False when the file cannot be read.
  static bool Read(const char* path, STRING& text);
};

#endif
