// shortcutpage: SETUP::ShortcutPage, the handler of the install wizard's program-group step
// (template IDD_PAGE_PROGRAMGROUP). It asks where the shortcuts go (a program group for the
// current user, for all users, or none) and whether a desktop icon is made, and on Next lets
// PROGRAMGROUP make them. A product installed to a mobile device is handed to the ActiveSync
// application manager instead, without showing the page.
#ifndef NUVEX_SETUP_INSTALL_SHORTCUTPAGE_H
#define NUVEX_SETUP_INSTALL_SHORTCUTPAGE_H

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The navigation code: Next (149) after the ActiveSync manager ran or the shortcuts were made,
// otherwise the page loop's code (nothing is made then).
int __stdcall ShortcutPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
