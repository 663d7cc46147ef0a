// filetypes: FILETYPES, the file-type classes that associate the product's document types with
// its programs under HKEY_CLASSES_ROOT, registered by the copy step from the settings'
// FileTypes and deleted again at removal from the uninstall entry's "UninstallRootClasses".
//
// A definition is one "|"-separated entry of FileTypes; trimmed of blanks and tabs, it has up
// to five ";"-separated fields (a missing one is empty):
//   1  the extension with its dot, the extension key
//   2  class name "=" description (text after a second "=" is dropped)
//   3  open command relative to the installation folder; "{null}" (any case): none. A program
//      path with blanks is written in double quotes (see OpenCommand)
//   4  icon relative to the installation folder ("file" or "file,index")
//   5  options; "{textedit}" (exact case) adds an edit command ("notepad %1")
// An entry lacking any of fields 1 to 4, the class name or the description registers nothing.
//
// HKEY_CLASSES_ROOT shows HKLM\Software\Classes (with the user's own classes over it); for a
// 32-bit program on 64-bit Windows that is the shared class store both views see. A per-user
// installation (installscope.h) registers and deletes below HKCU\Software\Classes instead.
#ifndef NUVEX_SETUP_INSTALL_FILETYPES_H
#define NUVEX_SETUP_INSTALL_FILETYPES_H

#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

class FILETYPES {
 public:
  FILETYPES() = delete;

  // Registers every definition of list for the installation in destdir. Returns the
  // registered-classes list: for each registered entry its extension, "|", its class name and
  // "|" (empty when nothing was registered).
  static STRING Register(const STRING& list, const STRING& destdir);
  // The registered-classes list that Register would return for list, registering nothing.
  static STRING Classes(const STRING& list);
  // Deletes, with all their sub-keys, the keys below HKEY_CLASSES_ROOT that the nonempty items
  // name (the items of "UninstallRootClasses"). The number of keys deleted.
  static int Unregister(const STRINGARRAY& classes);
  // The registered open command: the program of command (its quoted first part, or the text
  // up to the first blank) joined to base, in double quotes when that path holds a blank, and
  // the rest of command (the arguments) as it stands.
  static STRING OpenCommand(const STRING& base, const STRING& command);
};

#endif
