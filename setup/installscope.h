// installscope: who an installation is for, and where that puts what it writes. A machine-wide
// installation (all users of the computer, with administrator rights) has its uninstall entry
// under HKEY_LOCAL_MACHINE, its file types below HKEY_CLASSES_ROOT, and may use the all-users
// folders, the firewall's exception list and services. A per-user installation (the current
// user only, without administrator rights) keeps everything in the user's own part of the
// system: the entry under HKEY_CURRENT_USER, the file types below HKCU\Software\Classes, the
// user's own Programs and Desktop folders, a destination below the user's local programs
// folder; what needs administrator rights it leaves out, saying so once in the logs.
//
// The settings' InstallScope says what a product allows: machine (the default), user, or ask
// (the welcome page lets the user choose; choosing all users restarts setup.exe elevated).
// /CURRENTUSER and /ALLUSERS choose without asking. The removal command of a per-user entry
// carries /CURRENTUSER, so that the uninstaller reads that entry and no other.
#ifndef NUVEX_SETUP_INSTALLSCOPE_H
#define NUVEX_SETUP_INSTALLSCOPE_H

#include <windows.h>

#include "framework/containers/hash.h"
#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

// Who an installation is for.
enum class INSTALLSCOPE : int {
  Machine = 0,  // all users of the computer
  User = 1,     // the current user only
};

// What the settings' InstallScope allows.
enum class SCOPESETTING : int { Machine, User, Ask };

// The switches that choose the scope.
inline constexpr const char* kCurrentUserSwitch = "CURRENTUSER";
inline constexpr const char* kAllUsersSwitch = "ALLUSERS";

namespace SCOPE {

// InstallScope of the settings, any case, blanks around it ignored; a missing or empty key is
// machine; another text is machine too, and logged.
SCOPESETTING Setting(HASH& settings);
// The scope the command line chooses (element 0, the program, not looked at): the last of
// /CURRENTUSER and /ALLUSERS ("-" for "/", any case); chosen false when neither is given.
INSTALLSCOPE FromSwitches(const STRINGARRAY& args, bool& chosen);
// The scope of an installation: machine for machine, user for user (a switch choosing the
// other is logged and ignored), for ask the switch's choice or, without one, user.
INSTALLSCOPE ForInstall(SCOPESETTING setting, bool chosen, INSTALLSCOPE switched);

// The root key of the uninstall entries of the current scope (gInstallScope): HKEY_LOCAL_MACHINE
// or HKEY_CURRENT_USER; the entries lie below UninstallEntry::KeyPath in both.
HKEY EntryRoot();
const char* EntryRootName();
// Where the file-type classes of the current scope go: HKEY_CLASSES_ROOT with no sub-key, or
// HKEY_CURRENT_USER with "Software\Classes".
HKEY ClassesRoot();
const char* ClassesKey();  // nullptr (the root itself) or "Software\\Classes"
const char* ClassesRootName();  // "HKEY_CLASSES_ROOT" or "HKEY_CURRENT_USER\Software\Classes"
bool PerUser();

// The user's own programs folder: %LOCALAPPDATA%\Programs, without a trailing backslash; a null
// string when the system names no local application-data folder.
STRING UserProgramsFolder();
// The first destination of a per-user installation from InstallPath: the user's programs
// folder and InstallPath's folder part (a folder below Program Files as it stands; of a full
// path, "*" and a path, its last folder).
STRING UserDestination(const STRING& installpath);

// Whether the welcome page offers the choice (InstallScope ask, no switch, not unattended).
void SetChoice(bool offered);
bool Choice();
// Whether this process holds administrator rights (an elevated token).
bool Elevated();
// Starts this program again elevated ("runas"), with this run's command line and /ALLUSERS,
// and waits for it. Its exit code, which ElevatedExitCode() then answers too; when it cannot
// start, the message (owned by owner) and 2 when the user declined, 1 otherwise.
int RestartElevated(HWND owner);
// The exit code of the elevated run; -1 while there was none.
int ElevatedExitCode();

// Logs once (the diagnostic log and the /LOG record) what a per-user installation leaves out.
void LogLeftOut();
// " /CURRENTUSER" for the removal command of a per-user entry; "" for a machine-wide one.
const char* RemovalSwitch();

}  // namespace SCOPE

#endif
