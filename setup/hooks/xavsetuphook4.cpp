// xavsetuphook4: the hook family for product versions below 4.8. It finds a version 4
// installation, asks on leaving the destination page whether its settings are taken over, and
// after copying brings its options, scripts and phone book into the destination. It adds no
// pages.
#define NUVEX_SOURCE_NAME "xavsetuphook4"
#include "approot/logit.h"
#include "framework/files/filename.h"
#include "setup/hooks/xavfamily.h"
#include "setup/hooks/xavhooks.h"
#include "setup/installstate.h"
#include "setup/setupstep.h"

namespace {

using namespace XAVHOOK;

FAMILYSTATE gState4;

}  // namespace

namespace XAVHOOK {

// The version 4 settings into the destination (type 8, on the copy thread).
void TakeOver4(FAMILYSTATE& state, const STRING& destination) {
  if (state.Import) {
    FILENAME home;
    home = state.PreviousHome;
    Logit("SETUP::NewSetupHookXAV taking over %s into %s\n", home.CharPtr(),
          destination.CharPtr());
    CopyFolder(FILENAME(home, "OPTIONS"), FILENAME(destination, "OPTIONS"));
    CopyFolder(FILENAME(home, "SCRIPT"), FILENAME(destination, "SCRIPT"));
    CopyOne(FILENAME(home, "PHONEBK"), FILENAME(destination, "PHONEBK"));
  }
  ResetGlobalScbs();
}

}  // namespace XAVHOOK

namespace SETUP {

int __stdcall NewSetupHookXAV4(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum) {
  LogCall(type, step, datum);
  switch (type) {
    case NEWHOOK_INSTALLSETTINGS:
      gState4.Language = step;
      gState4.Settings = reinterpret_cast<HASH*>(datum);
      FindPreviousHome4(gState4);
      break;
    case NEWHOOK_AFTERSTEP:
      if (step == STEPDESTINATION) CheckDestination4(gState4, page);
      break;
    case NEWHOOK_COPYENTRYWRITTEN:
      TakeOver4(gState4, gDestDir);
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace SETUP
