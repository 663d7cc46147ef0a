// uninstalldriver: the uninstall driver. This build holds no removal wizard yet: the driver
// records that, tells the user that nothing was removed, and removes nothing.
#include "setup/install/uninstalldriver.h"

#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "framework/osys/osys.h"
#include "framework/strings/strings.h"
#include "lang/ids.h"

namespace SETUP {

int Uninstall(const STRING& programpath) {
  Logit("SETUP::Uninstall the uninstall driver is not available in this build, nothing removed "
        "(%s)\n",
        programpath.CharPtr());
  WINNUVEX::InfoMsgBox(nullptr, OSYS::GetStringFromResource(IDS_SETUP_TITLE).CharPtr(),
                       OSYS::GetStringFromResource(IDS_REMOVAL_UNAVAILABLE).CharPtr());
  return 0;
}

}  // namespace SETUP
