// uninstalldriver: the uninstall driver. This build holds no removal wizard yet: the driver only
// records that and removes nothing.
#include "setup/install/uninstalldriver.h"

#include "approot/logit.h"
#include "framework/strings/strings.h"

namespace SETUP {

int Uninstall(const STRING& programpath) {
  Logit("SETUP::Uninstall the uninstall driver is not available in this build, nothing removed "
        "(%s)\n",
        programpath.CharPtr());
  return 0;
}

}  // namespace SETUP
