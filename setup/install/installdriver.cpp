// installdriver: the install driver. This build holds no install wizard yet: the driver only
// records that and installs nothing.
#include "setup/install/installdriver.h"

#include "approot/logit.h"

namespace SETUP {

int Install() {
  Logit("SETUP::Install the install driver is not available in this build, nothing installed\n");
  return 0;
}

}  // namespace SETUP
