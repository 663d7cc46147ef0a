// destpage: SETUP::DestinationPage, step 3 of the install wizard: the folder the product is
// installed into (gDestDir). A reinstallation or an update keeps the folder of the existing
// installation; an ActiveSync installation goes beside the application manager without asking.
#ifndef NUVEX_SETUP_DESTPAGE_H
#define NUVEX_SETUP_DESTPAGE_H

#include <cstdint>

#include "framework/strings/strings.h"
#include "setup/setupstep.h"

namespace SETUP {

// The page handler (frame, page) -> navigation code; 149 at once for an ActiveSync
// installation. In an unattended run a folder the archives cannot go to (/DIR) ends the
// wizard as cancelled: nobody can choose another one.
int __stdcall DestinationPage(SETUPDIALOGBOX* frame, DATADIALOG* page);
// Whether the last DestinationPage refused the folder of an unattended run.
bool DestinationRefused();

// Why nothing may be installed into folder (code page 1252), as the message for the user; ""
// when it may: a folder that is, holds or lies above a folder of the system or its users
// (framework/files/pathidentity.h: roots, Windows, Program Files, profiles, known folders,
// TEMP), compared as the system resolves the names. Logged.
STRING ProtectedDestination(const STRING& folder);
// Why the archives cannot be installed into folder, as the message for the user; "" when
// they can: ProtectedDestination first. The longest member's path must stay within the system's limit, and the folder's
// drive must have room for bytes (nearest existing folder of folder asked). longestunits is
// the longest member's length as the system counts it (16-bit units of its exact name: a
// character beyond U+FFFF takes two, where the shown name has one "_"); -1: the shown name's.
STRING DestinationProblem(const STRING& folder, const STRING& longestmember, int64_t bytes,
                          int longestunits = -1);

// The folder as the installation uses it: one trailing "\" removed, and a result shorter than
// five characters (a bare drive, or nothing) gets "\" and the product name appended; a relative
// folder is resolved from the current folder.
STRING TidyDestination(const STRING& folder, const STRING& appname);

}  // namespace SETUP

#endif
