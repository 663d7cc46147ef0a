// xavhooks: the built-in product hooks of the main product line (product key "XAV"): three
// families of NewSetupHook, one for product versions below 4.8, one for 4.8 up to 5.6 and one
// for 5.6 and later, named after the earlier versions they look for and the registry keys
// they write. A family adds the subsystems and data-folder pages to the install wizard, finds
// an earlier version and offers to take over its settings, writes the product's "admin.ini",
// cleans up the entries and program groups of older versions in the same folder, offers at
// removal to delete the user's data folder and starts the product at the end.
//
// The drivers choose a family: the install driver by AppName and AppVersion (an external hook
// library keeps its own), the uninstall driver by the removal key.
#ifndef NUVEX_SETUP_HOOKS_XAVHOOKS_H
#define NUVEX_SETUP_HOOKS_XAVHOOKS_H

#include "framework/strings/strings.h"
#include "setup/setuphook.h"

// The product key of the main product line.
#define XAV_PRODUCTKEY "XAV"

namespace SETUP {

// The three families. Each logs its call and returns 1 for every call.
int __stdcall NewSetupHookXAV4(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum);
int __stdcall NewSetupHookXAV5(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum);
int __stdcall NewSetupHookXAV6(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum);

// The family for an installation of product appname in version appversion (a missing
// version counts as "4.00"); null when the product is not of the main product line.
NEWSETUPHOOKPROC ProductHookForInstall(const STRING& appname, const STRING& appversion);
// The family that removes the installation with that removal key ("XAV5", "XAV6", any case);
// null for every other key.
NEWSETUPHOOKPROC ProductHookForRemoval(const STRING& removekey);
// The family's version number (4, 5 or 6), 0 for any other hook.
int ProductHookFamily(NEWSETUPHOOKPROC hook);

}  // namespace SETUP

#endif
