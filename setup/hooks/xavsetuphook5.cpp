// xavsetuphook5: the hook family for product versions 4.8 up to 5.6. It finds a version 4 or
// version 5 installation, shows the subsystems and data-folder pages, writes "admin.ini",
// takes the earlier settings over into the new data folder, cleans up older entries, offers
// the data folder for removal and starts the product.
#define NUVEX_SOURCE_NAME "xavsetuphook5"
#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/hooks/xavfamily.h"
#include "setup/hooks/xavhooks.h"
#include "setup/installstate.h"
#include "setup/setupstep.h"
#include "setup/userquestions.h"

namespace {

using namespace XAVHOOK;

FAMILYSTATE gState5;

bool AskImport5(FAMILYSTATE& state, HWND owner, const STRING& destination) {
  FILENAME home;
  home = state.PreviousHome;
  if (home.IsEmpty() || !home.IsDirectory() ||
      WithSeparator(home) == WithSeparator(destination) ||
      !FILENAME(home, "Options").IsDirectory())
    return false;
  const STRING question =
      FormatOneString(OSYS::GetStringFromResource(IDS_XAV_IMPORT_QUESTION), state.PreviousHome);
  return SETUP::AskYesNo(QUESTION_IMPORT, owner, OSYS::GetStringFromResource(IDS_SETUP_TITLE),
                         question) == 1;
}

}  // namespace

namespace XAVHOOK {

// The home's options (kept as "OptionsV4.bak" first) and scripts, its colour table and hosts
// file into the data folder, the paths inside them pointed at the data folder.
void Migrate5(FAMILYSTATE& state, const STRING& data) {
  FILENAME home;
  home = state.PreviousHome;
  if (state.Import && (home.IsEmpty() || InsidePrevious(data, home))) {
    Logit("SETUP::NewSetupHookXAV %s lies inside the previous folder %s: nothing taken over\n",
          data.CharPtr(), home.CharPtr());
    state.Import = false;
  }
  if (state.Import) {
    Logit("SETUP::NewSetupHookXAV taking over %s into %s\n", home.CharPtr(), data.CharPtr());
    CopyFolder(FILENAME(home, "Options"), FILENAME(home, "OptionsV4.bak"));
    CopyFolder(FILENAME(home, "Options"), FILENAME(data, "Options"));
    CopyFolder(FILENAME(home, "Script"), FILENAME(data, "Script"));
    CopyOne(FILENAME(home, "Colortable.cfg"), FILENAME(data, "Options", "Colortable.ini"));
    const FILENAME hosts(data, "Options", "XavHosts.ini");
    if (!CopyOne(FILENAME(home, "Options", "XAVHOSTS.INI"), hosts))
      CopyOne(FILENAME(home, "PHONEBK"), hosts);
    RewritePathFile(FILENAME(data, "Options", "standard.cfg"), "Path=", home);
    RewritePathFile(hosts, "script=", home);
  }
  ResetGlobalScbs();
}

}  // namespace XAVHOOK

namespace {

int __stdcall SubsystemsPage5(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  return SubsystemsPage(gState5, frame, page);
}

const FAMILYPAGES kPages5 = {5,
                             "XAV5",
                             "XAV Files",
                             "XAV Dateien",
                             "%APPDATA%\\XAV",
                             "%ALLUSERPROFILE%",
                             true,
                             &gState5,
                             AskImport5,
                             Migrate5,
                             FindPreviousHome5,
                             IDS_XAV5_DESTINATION_NOTE,
                             false};

int __stdcall DataFolderPage5(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  return DataFolderPage(kPages5, frame, page);
}

}  // namespace

namespace SETUP {

int __stdcall NewSetupHookXAV5(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum) {
  LogCall(type, step, datum);
  if (type == NEWHOOK_INSTALLSTEPS) {
    SETUPSTEP* steps = reinterpret_cast<SETUPSTEP*>(datum);
    int idend = 0;
    int idadv = 0;
    InsertSteps(steps, SubsystemsPage5, DataFolderPage5, &idend, &idadv);
    ASSERTCHECK(steps[idend+1].idstep==STEPFINISH);
    ASSERTCHECK(steps[idadv].idstep==STEPADV);
  } else {
    PageFamilyCall(kPages5, type, step, frame, page, datum);
  }
  return 1;
}

}  // namespace SETUP
