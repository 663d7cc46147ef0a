// destpage: the destination folder page.
#include "setup/destpage.h"

#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/installstate.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"

namespace {

// The folder is edited with at most this many characters.
constexpr int kFolderLength = 64;
// Shorter results are a bare drive (or nothing) and get the product's folder.
constexpr int kShortestFolder = 5;

}  // namespace

namespace SETUP {

STRING TidyDestination(const STRING& folder, const STRING& appname) {
  STRING tidy = STRING(folder).NonNull();
  if (tidy.Length() > 0 && tidy[tidy.Length() - 1] == '\\') tidy.CutRight(1);
  if (tidy.Length() < kShortestFolder) tidy = tidy || "\\" || appname;
  return tidy;
}

int __stdcall DestinationPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  const STRING appname = GetSetting(SETUPKEY::AppName);
  if (GetSettingInt(SETUPKEY::ActiveSyncInstall)) {
    FILENAME manager;
    manager = gCeAppMgrPath;
    gDestDir = manager.DirPart() || "\\" || appname;
    Logit("SETUP::DestinationPage ActiveSync installation, gDestDir=%s\n", gDestDir.CharPtr());
    return NAV_NEXT;
  }

  STRING browsetitle = OSYS::GetStringFromResource(IDS_DESTINATION_TITLE) || "|*";
  page->AddItem(new DATAENTRY(IDC_PAGE_TEXT, gDestDir, kFolderLength));
  page->AddItem(new DATAPUSH(IDC_PAGE_BUTTON, browsetitle, BrowseFolderAction, 0, IDC_PAGE_TEXT));
  if (gInstallMode.atoi() > 0) {
    CONTROL(page->hWnd, IDC_PAGE_TEXT).Enable(FALSE);
    CONTROL(page->hWnd, IDC_PAGE_BUTTON).Enable(FALSE);
  }

  const int code = frame->RunPage();
  gDestDir = TidyDestination(gDestDir, appname);
  Logit("SETUP::DestinationPage returns %d, gDestDir=%s\n", code, gDestDir.CharPtr());
  return code;
}

}  // namespace SETUP
