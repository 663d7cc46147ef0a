// xavsetuphook6: the hook family for product versions 5.6 and later. It finds a version 5,
// version 4 or version 3 installation, shows the subsystems and data-folder pages, writes
// "admin.ini", takes the earlier settings over into the new data folder, cleans up older
// entries, offers the data folder for removal and starts the product.
#define NUVEX_SOURCE_NAME "xavsetuphook6"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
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

FAMILYSTATE gState6;

// Files of a version 5 work folder that are not taken over.
const char* const kDroppedEndings[] = {".log", ".fee", ".xph", ".gid", ".hlp"};

bool Dropped(const STRING& file) {
  const STRING ending = file.Right(4);
  for (const char* e : kDroppedEndings)
    if (ending == e) return true;
  return false;
}

// The folder the import question looks at: the home of version 3 and 4, the work folder of
// version 5.
STRING ImportFolder(const FAMILYSTATE& state) {
  if (state.Marker == "V3" || state.Marker == "V4") return state.PreviousHome;
  if (state.Marker == "V5") return state.PreviousWork;
  return STRING("");
}

bool AskImport6(FAMILYSTATE& state, HWND owner, const STRING& destination) {
  FILENAME folder;
  folder = ImportFolder(state);
  if (folder.IsEmpty() || !folder.IsDirectory() ||
      WithSeparator(folder) == WithSeparator(destination) ||
      !FILENAME(folder, "Options").IsDirectory())
    return false;
  const STRING question = FormatOneString(OSYS::GetStringFromResource(IDS_XAV_IMPORT_QUESTION),
                                          state.PreviousHome);
  return SETUP::AskYesNo(QUESTION_IMPORT, owner, OSYS::GetStringFromResource(IDS_SETUP_TITLE),
                         question) == 1;
}

// Version 3 and 4: Options, Script and SSH into a backup and into the data folder, the colour
// table and the hosts file, the paths inside them pointed at the data folder.
void MigrateV4(const FAMILYSTATE& state, const STRING& data) {
  FILENAME source;
  source = state.PreviousWork.IsEmpty() ? state.PreviousHome : state.PreviousWork;
  const FILENAME backup(data, "Previous Version Files (Backup)");
  static const char* const kFolders[] = {"Options", "Script", "SSH"};
  for (const char* folder : kFolders) {
    CopyFolder(FILENAME(source, folder), FILENAME(backup, folder));
    CopyFolder(FILENAME(source, folder), FILENAME(data, folder));
  }
  if (CopyOne(FILENAME(source, "Options", "Colortable.cfg"),
              FILENAME(data, "Options", "Colortable.xavini"))) {
    FILENAME old(data, "Options", "Colortable.cfg");
    if (old.Exists()) old.Rename("Colortable.cfg.old", false);
  }
  const FILENAME hosts(data, "Options", "XAVHOSTS.INI");
  if (!CopyOne(FILENAME(source, "Options", "XAVHOSTS.INI"), hosts))
    CopyOne(FILENAME(source, "PHONEBK"), hosts);
  RewritePathFile(FILENAME(data, "Options", "standard.cfg"), "Path=", source);
  RewritePathFile(hosts, "script=", source);
}

// Version 5: every file of the work folder (but logs, help and index files) into a backup
// and into the data folder.
void MigrateV5(const FAMILYSTATE& state, const STRING& data) {
  FILENAME work;
  work = state.PreviousWork;
  STRINGARRAY all(64);
  OSYS::ListFiles(work.CharPtr(), "*.*", &all, true);
  STRINGARRAY kept(64);
  for (int i = 0; i < all.NumItems(); i++)
    if (!Dropped(*all.Get(i))) kept.Add(*all.Get(i));
  kept.Add(work);
  CopyFileList(work, FILENAME(data, "XAV Files V5 Backup"), kept, false);
  CopyFileList(work, data, kept, false);
  FILENAME colours(data, "options", "colortable.ini");
  if (colours.Exists()) colours.Rename("ColorTable.xavini", false);
}

}  // namespace

namespace XAVHOOK {

void Migrate6(FAMILYSTATE& state, const STRING& data) {
  STRING previous("");
  if (state.Marker == "V5") {
    previous = state.PreviousWork;
  } else if (!(state.Marker > STRING("V4"))) {
    previous = state.PreviousHome;
  }
  if (state.Import && (previous.IsEmpty() || InsidePrevious(data, previous))) {
    Logit("SETUP::NewSetupHookXAV %s lies inside the previous folder %s: nothing taken over\n",
          data.CharPtr(), previous.CharPtr());
    state.Import = false;
  }
  if (state.Import) {
    Logit("SETUP::NewSetupHookXAV taking over %s (%s) into %s\n", previous.CharPtr(),
          state.Marker.CharPtr(), data.CharPtr());
    if (state.Marker == "V5") {
      MigrateV5(state, data);
    } else {
      MigrateV4(state, data);
    }
  }
  ResetGlobalScbs();
}

}  // namespace XAVHOOK

namespace {

int __stdcall SubsystemsPage6(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  return SubsystemsPage(gState6, frame, page);
}

const FAMILYPAGES kPages6 = {6,
                             "XAV6",
                             "XAV6 Files",
                             "XAV6 Dateien",
                             "%APPDATA%\\XAV6",
                             "%ALLUSERPROFILE%\\XAV6",
                             false,
                             &gState6,
                             AskImport6,
                             Migrate6,
                             FindPrevious6,
                             IDS_XAV6_DESTINATION_NOTE,
                             true};

int __stdcall DataFolderPage6(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  return DataFolderPage(kPages6, frame, page);
}

}  // namespace

namespace SETUP {

int __stdcall NewSetupHookXAV6(int type, int step, HWND frame, HWND page, void* pointer,
                               intptr_t datum) {
  LogCall(type, step, datum);
  if (type == NEWHOOK_INSTALLSTEPS) {
    SETUPSTEP* steps = reinterpret_cast<SETUPSTEP*>(datum);
    int idend = 0;
    int idadv = 0;
    InsertSteps(steps, SubsystemsPage6, DataFolderPage6, &idend, &idadv);
    ASSERTCHECK(steps[idend+1].idstep==STEPFINISH);
    ASSERTCHECK(steps[idadv].idstep==STEPADV);
  } else {
    PageFamilyCall(kPages6, type, step, frame, page, datum);
  }
  return 1;
}

}  // namespace SETUP
