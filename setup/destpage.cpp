// destpage: the destination folder page.
#include "setup/destpage.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/files/pathidentity.h"
#include "framework/osys/osys.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "framework/osys/widepath.h"
#include "lang/ids.h"
#include "setup/install/archivecheck.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"
#include "setup/userquestions.h"

namespace {

// The folder is edited with at most this many characters.
constexpr int kFolderLength = 64;
// Shorter results are a bare drive (or nothing) and get the product's folder.
constexpr int kShortestFolder = 5;

// Set when an unattended run's folder was refused.
bool gRefused = false;

// A size as the user reads it: "12.3 MB", "512 KB".
STRING Size(int64_t bytes) {
  STRING text;
  if (bytes >= (int64_t)1 << 30)
    text.Format("%.1f GB", (double)bytes / (1 << 30));
  else if (bytes >= (int64_t)1 << 20)
    text.Format("%.1f MB", (double)bytes / (1 << 20));
  else
    text.Format("%lu KB", (unsigned long)((bytes + 1023) / 1024));
  return text;
}

// The free bytes for the caller on the drive of folder, asked of its nearest existing
// folder; -1 when the system cannot tell. root receives that folder.
int64_t FreeBytes(const STRING& folder, STRING& root) {
  root = folder;
  for (;;) {
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(WIDEPATH(root || "\\"), &free, nullptr, nullptr))
      return (int64_t)free.QuadPart;
    int cut = root.Length() - 1;
    while (cut > 0 && root[cut] != '\\') cut--;
    if (cut <= 0) return -1;
    root = root.Left(cut);
  }
}

}  // namespace

namespace SETUP {

bool DestinationRefused() { return gRefused; }

STRING ProtectedDestination(const STRING& folder) {
  STRING text("");
  const WSTRING wide(STRING(folder).NonNull().CharPtr(), -1, 1252);
  const std::wstring place =
      PATHIDENTITY::ProtectedPlace(reinterpret_cast<const wchar_t*>(wide.Buffer));
  if (place.empty()) return text;
  const STRING shown = Cp1252FromUtf8(PATHIDENTITY::ToUtf8(place).c_str());
  Logit("SETUP::DestinationProblem %s is, holds or lies above %s: refused\n", folder.CharPtr(),
        shown.CharPtr());
  text = OSYS::GetStringFromResource(IDS_DEST_PROTECTED);
  ReplacePlaceholder(text, PLACEHOLDER::Dir, folder);
  ReplacePlaceholder(text, PLACEHOLDER::File, shown);
  return text;
}

STRING DestinationProblem(const STRING& folder, const STRING& longestmember, int64_t bytes,
                          int longestunits) {
  STRING text = ProtectedDestination(folder);
  if (!text.IsEmpty()) return text;
  if (longestunits < 0) longestunits = longestmember.Length();
  if (!longestmember.IsEmpty() && folder.Length() + 1 + longestunits >= MAX_PATH) {
    text = OSYS::GetStringFromResource(IDS_DEST_PATHLONG);
    ReplacePlaceholder(text, PLACEHOLDER::Dir, folder);
    ReplacePlaceholder(text, PLACEHOLDER::File, longestmember);
    return text;
  }
  STRING root;
  const int64_t free = FreeBytes(folder, root);
  Logit("SETUP::DestinationProblem %s: needs %lld bytes, %s has %lld free\n", folder.CharPtr(),
        (long long)bytes, root.CharPtr(), (long long)free);
  if (free < 0 || free >= bytes) return text;
  text = OSYS::GetStringFromResource(IDS_DEST_SPACE);
  // The drive the user knows by its letter; a share by the folder asked.
  const bool lettered = folder.Length() > 1 && folder[1] == ':';
  ReplacePlaceholder(text, PLACEHOLDER::Dir, lettered ? folder.Left(2) || "\\" : root);
  ReplacePlaceholder(text, PLACEHOLDER::Needed, Size(bytes));
  ReplacePlaceholder(text, PLACEHOLDER::Free, Size(free));
  return text;
}

STRING TidyDestination(const STRING& folder, const STRING& appname) {
  STRING tidy = STRING(folder).NonNull();
  if (tidy.Length() > 0 && tidy[tidy.Length() - 1] == '\\') tidy.CutRight(1);
  if (tidy.Length() < kShortestFolder) tidy = tidy || "\\" || appname;
  // A relative folder ("Acme", "\\Acme", "C:Acme") as the system resolves it from the current
  // folder: the uninstall entry and the removal must name the folder itself.
  const STRING full = OSYS::FullPathName(tidy.CharPtr());
  if (!full.IsEmpty() && full.Length() < MAX_PATH) tidy = full;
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
  if (gInstallMode != INSTALLMODE_NEW) {
    CONTROL(page->hWnd, IDC_PAGE_TEXT).Enable(FALSE);
    CONTROL(page->hWnd, IDC_PAGE_BUTTON).Enable(FALSE);
  }

  // The archives must fit: a folder that is too long or a drive that is too full is told here,
  // before anything is written, and the page stays.
  int code;
  for (;;) {
    code = frame->RunPage();
    gDestDir = TidyDestination(gDestDir, appname);
    if (code != NAV_NEXT) break;
    const STRING problem =
        DestinationProblem(gDestDir, ArchiveFacts().Longest, ArchiveFacts().Bytes,
                           ArchiveFacts().LongestName);
    if (problem.IsEmpty()) break;
    ReportFailure(frame->hWnd, OSYS::GetStringFromResource(IDS_SETUP_TITLE), problem);
    // Nobody can choose another folder: the page would come back with the same one for ever.
    if (UNATTENDED::Silent()) {
      gRefused = true;
      code = NAV_CANCEL;
      break;
    }
  }
  Logit("SETUP::DestinationPage returns %d, gDestDir=%s\n", code, gDestDir.CharPtr());
  return code;
}

}  // namespace SETUP
