// keepdatapage: SETUP::KeepDataPage, the removal wizard's question whether the user's own data
// goes with the product. A product that lives under the ActiveSync application manager is
// handed to the manager instead, which removes it from the device with its data.
#ifndef NUVEX_SETUP_INSTALL_KEEPDATAPAGE_H
#define NUVEX_SETUP_INSTALL_KEEPDATAPAGE_H

#include "framework/strings/strings.h"

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The page handler (SETUPPAGEPROC): gRemoveUserData becomes false (keep) or true (remove, after
// the user confirmed it); the navigation code.
int __stdcall KeepDataPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

// True when the installed folder lies in the folder of the ActiveSync manager's program file
// (case ignored; the folder itself or one below it).
bool UnderActiveSyncManager(const STRING& installed, const STRING& manager);

}  // namespace SETUP

#endif
