// advertpage: SETUP::AdvertPage, the advertisement step (STEPADV) of the install wizard. The
// settings' Advertise names a second settings file with two headlines, a product, a text and
// an address that the page's button opens. Without such a file the step is passed.
#ifndef NUVEX_SETUP_ADVERTPAGE_H
#define NUVEX_SETUP_ADVERTPAGE_H

#include "setup/setupstep.h"

namespace SETUP {

// The page handler (frame, page) -> navigation code; 149 at once without an advertisement.
int __stdcall AdvertPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
