// programgroup: PROGRAMGROUP, the install actions of the program-group step. From the settings
// (StartmenuName, StartmenuOpts, StartmenuUninstall, DesktopIcon, AppName, IniKey,
// AddToFirewall) and the user's choice on the page it makes the program-group folder (renaming
// the folder of an earlier installation when the name changed), the shell links and internet
// shortcuts, the uninstall shortcut and the desktop icon; records them in the uninstall entry;
// and puts the product's programs on the firewall's exception list. The page itself
// (shortcutpage.h) only asks the user.
//
// It sets two items of the installer state: gProgramGroupDir and gAllUsers.
#ifndef NUVEX_SETUP_INSTALL_PROGRAMGROUP_H
#define NUVEX_SETUP_INSTALL_PROGRAMGROUP_H

#include "framework/containers/hash.h"
#include "framework/strings/strings.h"

struct SHORTCUTENTRY;

// The user's answer on the page and the two possible homes of the program group.
struct PROGRAMGROUPCHOICE {
  bool MakeGroup;     // a program group is made ("no program group" not chosen)
  bool AllUsers;      // the all-users group was chosen
  bool DesktopIcon;   // the desktop box is ticked
  STRING UserBase;    // the user's Programs folder, without trailing backslash
  STRING CommonBase;  // the all-users Programs folder, or UserBase when there is none
};

class PROGRAMGROUP {
 public:
  // Reads the desktop-icon candidate from the settings: the last entry whose target begins
  // with "*" gives the desktop entry (name, "#" and the target without "*", arguments, and
  // the entry's icon when it has one), and the offer is DesktopIcon then (0 without such an
  // entry).
  explicit PROGRAMGROUP(HASH& settings);
  PROGRAMGROUP(const PROGRAMGROUP&) = delete;
  PROGRAMGROUP& operator=(const PROGRAMGROUP&) = delete;

  // 0: no desktop icon offered; 1: offered, not ticked; 2 or more: offered and ticked.
  int DesktopOffer() const { return Offer; }
  const STRING& DesktopEntry() const { return DesktopItem; }

  // Makes everything for the choice (COM is initialised for the calling thread meanwhile),
  // calls NewSetupHook types 9 and 10 and adds the firewall exceptions.
  void Make(const PROGRAMGROUPCHOICE& choice);

  // What Make made: shortcut names, each followed by "|".
  const STRING& GroupList() const { return GroupNames; }
  const STRING& DesktopList() const { return DesktopNames; }

 private:
  void RenameEarlierGroup();
  STRING EntriesToMake(bool desktopIcon);
  void MakeEntry(const SHORTCUTENTRY& entry);
  void MakeInternetShortcut(const SHORTCUTENTRY& entry);
  void MakeShellLink(const SHORTCUTENTRY& entry);
  void AddToFirewall();

  HASH& Settings;
  int Offer;
  STRING DesktopItem;
  bool MakeGroup;
  STRING GroupNames;
  STRING DesktopNames;
};

#endif
