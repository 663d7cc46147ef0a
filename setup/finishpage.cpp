// finishpage: the finish page.
#include "setup/finishpage.h"

#include <commctrl.h>
#include <shellapi.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/dyncalls.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "framework/files/filename.h"
#include "framework/osys/widepath.h"
#include "setup/gdiobject.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/programcommand.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"

namespace {

// The choice of the finish page's box, kept for the driver after the wizard.
bool gRunChosen = false;

}  // namespace

namespace SETUP {

bool RunAfterInstallChosen() { return gRunChosen; }

int StartProgramAfterInstall() {
  if (!gRunChosen) return 0;
  const PROGRAMCOMMAND command(GetSetting(SETUPKEY::RunAfterInstall));
  const FILENAME program(gDestDir, command.Program);
  STRING arguments(command.Arguments);
  arguments.NonNull().Strip('L', " \t");
  const HINSTANCE rc = ShellExecuteW(nullptr, L"open", WIDEPATH(program), WIDEPATH(arguments),
                                     WIDEPATH(gDestDir), SW_SHOWNORMAL);
  const int started = reinterpret_cast<INT_PTR>(rc) > 32 ? 1 : 0;
  Logit("SETUP::StartProgramAfterInstall %s %s, started=%d\n", program.CharPtr(),
        arguments.CharPtr(), started);
  return started;
}

int __stdcall FinishPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  // The picture's pure red background takes the dialog's colour.
  COLORMAP background = {RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE)};
  GDIOBJECT<HBITMAP> picture;
  // Nothing shows a picture in a wizard without windows (nor loads the common controls for it).
  auto createmapped = frame->Windowless() ? nullptr : DYNCALL::CreateMappedBitmap();
  if (createmapped)
    picture.Reset(createmapped(gInstance, IDB_FINISH, 0, &background, 1));

  STRING text = frame->Description();
  ReplacePlaceholder(text, PLACEHOLDER::Prog, GetSetting(SETUPKEY::AppName));
  frame->SetDescription(text.CharPtr());
  CONTROL(page->hWnd, IDC_PAGE_HEADLINE2).SetText(GetSetting(SETUPKEY::FinishMsg).CharPtr());

  CONTROL picturebox(page->hWnd, IDC_PAGE_PICTURE);
  picturebox.RemoveStyle(SS_TYPEMASK);
  picturebox.AddStyle(SS_BITMAP);
  SendMessageA(picturebox.hWnd, STM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(picture.Get()));
  Logit("SETUP::FinishPage picture %s\n", picture ? "shown" : "missing");

  // The box that starts the product, ticked, when the settings name a program.
  const bool offer = !PROGRAMCOMMAND(GetSetting(SETUPKEY::RunAfterInstall)).Program.IsEmpty();
  CONTROL run(page->hWnd, IDC_PAGE_CHECK);
  if (offer) {
    STRING caption = run.GetText();
    ReplacePlaceholder(caption, PLACEHOLDER::Prog, GetSetting(SETUPKEY::AppName));
    run.SetText(caption.CharPtr());
    CheckDlgButton(page->hWnd, IDC_PAGE_CHECK, BST_CHECKED);
    run.Show(SW_SHOW);
  }

  const int code = frame->RunPage();
  // An unattended installation starts nothing afterwards.
  gRunChosen = offer && !UNATTENDED::Silent() &&
               IsDlgButtonChecked(page->hWnd, IDC_PAGE_CHECK) == BST_CHECKED;
  Logit("SETUP::FinishPage run after install offered=%d, chosen=%d\n", offer ? 1 : 0,
        gRunChosen ? 1 : 0);
  // The control does not own the picture: take it away before it is deleted.
  SendMessageA(picturebox.hWnd, STM_SETIMAGE, IMAGE_BITMAP, 0);
  return code;
}

}  // namespace SETUP
