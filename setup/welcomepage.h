// welcomepage: SETUP::WelcomePage, step 1 of the install wizard. It finds out whether and in
// which version the product is installed (its uninstall entry), presets the installation mode
// gInstallMode from that, offers only the modes that make sense, shows the welcome warning of
// the settings once, and puts the welcome text and the product title into the frame's header.
#ifndef NUVEX_SETUP_WELCOMEPAGE_H
#define NUVEX_SETUP_WELCOMEPAGE_H

#include "framework/strings/strings.h"
#include "setup/installstate.h"
#include "setup/setupstep.h"

// What the installed version allows on the welcome page.
struct WELCOMECHOICE {
  bool Repair;  // radio button 402 ("1": the installed version again) is offered
  bool Update;  // radio button 403 ("2": replace an older installed version) is offered
};

namespace SETUP {

// The page handler (frame, page) -> navigation code.
int __stdcall WelcomePage(SETUPDIALOGBOX* frame, DATADIALOG* page);

// Presets mode from the installed version and tells which modes are offered. Versions are
// compared as texts ignoring case, not as numbers ("5.10" sorts before "5.9"): an older
// installed version gives INSTALLMODE_OLDER, the same one INSTALLMODE_SAME, a later one leaves
// mode as it is. Nothing is
// installed when installed is false.
WELCOMECHOICE PresetInstallMode(bool installed, const STRING& installedVersion,
                                const STRING& appVersion, INSTALLMODE& mode);

// The warning of a WelcomeWarning value that is to be shown on the day today ("yyyy-mm-dd"),
// or an empty string. A value beginning with "ShowOnly=" (any case) carries a date rule on its
// first line, "<yyyy-mm-dd" (only until that day) or ">yyyy-mm-dd" (only after it), and the
// warning on the following lines; any other value is the warning itself. A rule that is neither
// form limits nothing.
STRING WelcomeWarningText(const STRING& value, const STRING& today);

}  // namespace SETUP

#endif
