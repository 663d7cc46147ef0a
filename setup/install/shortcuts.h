// shortcuts: the shortcut entries of the settings' StartmenuOpts and the two kinds of shortcut
// file the program-group step makes from them: shell links (".LNK", the shell's ShellLink
// object) and internet shortcuts (".URL", the shell's InternetShortcut object), both saved
// through IPersistFile. The caller initialises COM for its thread.
#ifndef NUVEX_SETUP_INSTALL_SHORTCUTS_H
#define NUVEX_SETUP_INSTALL_SHORTCUTS_H

#include "framework/strings/strings.h"

// One item of StartmenuOpts: "name;target;arguments;icon", fields trimmed of nothing, a
// missing field empty.
//   Name       file name without extension, may hold sub-folders ("\"); its last component is
//              the shortcut's description
//   Target     program or document relative to the installation folder unless absolute; a
//              leading "*" marks the desktop-icon candidate, a leading "#" puts the shortcut on
//              the desktop, "%PATH%\" looks a library or program up on the search path, an
//              "http://" or "https://" address makes an internet shortcut
//   Arguments  the shell link's command-line arguments
//   Icon       icon file relative to the installation folder and index, "file:index"
struct SHORTCUTENTRY {
  STRING Name;
  STRING Target;
  STRING Arguments;
  STRING Icon;

  explicit SHORTCUTENTRY(const STRING& item);

  // Whether the target is an internet address (HTTP or HTTPS scheme, case ignored).
  bool IsInternetShortcut() const;
  // Whether the name stays inside the folder it is made in (StaysInside).
  bool HasSafeName() const;
  // Whether name, taken inside a folder, stays there: not empty, not absolute, no drive, and no
  // component that is empty, "." or ".." (or only dots and blanks).
  static bool StaysInside(const STRING& name);
  // The description: the name's last path component.
  STRING Description() const;
};

// What a shell link points to and shows.
struct SHELLLINKDATA {
  STRING Path;         // the target's full path
  STRING Arguments;
  STRING WorkingDir;
  STRING Description;
  STRING IconFile;     // empty: the target's own icon
  int IconIndex;
};

namespace SETUP {

// The longest path of a shortcut file, its terminating zero not counted (MAX_PATH - 1).
constexpr int SHORTCUT_MAXPATH = 259;

// Results of the two savers.
enum {
  SHORTCUT_NOOBJECT = -1,  // the shell's object could not be created: nothing was attempted
  SHORTCUT_NOTSAVED = 0,   // the object was made but the file not written
  SHORTCUT_SAVED = 1
};

// Creates the shell link and saves it as file (the path in the system code page). A failure to
// create the object is reported as the assertion "SUCCEEDED(hres)", a failure to reach its
// IPersistFile as the same assertion with the text "Programgroup entry or desktop icon".
int SaveShellLink(const SHELLLINKDATA& link, const STRING& file);
// Creates an internet shortcut to address (protocol guessing allowed) and saves it as file.
int SaveInternetShortcut(const STRING& address, const STRING& file);

}  // namespace SETUP

#endif
