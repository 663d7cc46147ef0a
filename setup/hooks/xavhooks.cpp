// xavhooks: which family of the main product line serves an installation or a removal.
#include "setup/hooks/xavhooks.h"

#include "approot/logit.h"

namespace SETUP {

NEWSETUPHOOKPROC ProductHookForInstall(const STRING& appname, const STRING& appversion) {
  if (!(appname == XAV_PRODUCTKEY)) return nullptr;
  // A null or empty version reads as 4.00. The limits are half-open, so "4.8" already goes to the
  // version 5 family and "5.6" to the version 6 family. The text is compared as a decimal number:
  // "5.10" counts as 5.1 and stays below 5.6.
  const double v = (STRING(appversion).NonNull().IsEmpty() ? STRING("4.00") : appversion).atof();
  if (v < 4.8) return NewSetupHookXAV4;
  if (v < 5.6) return NewSetupHookXAV5;
  return NewSetupHookXAV6;
}

NEWSETUPHOOKPROC ProductHookForRemoval(const STRING& removekey) {
  if (removekey == "XAV5") return NewSetupHookXAV5;
  if (removekey == "XAV6") return NewSetupHookXAV6;
  return nullptr;
}

// Compares procedure addresses, so an external library's hook, or null, gives 0.
int ProductHookFamily(NEWSETUPHOOKPROC hook) {
  if (hook == NewSetupHookXAV4) return 4;
  if (hook == NewSetupHookXAV5) return 5;
  if (hook == NewSetupHookXAV6) return 6;
  return 0;
}

}  // namespace SETUP
