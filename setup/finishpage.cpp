// finishpage: the finish page.
#include "setup/finishpage.h"

#include <commctrl.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/systemlibrary.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/gdiobject.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"

namespace SETUP {

int __stdcall FinishPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  // The picture's pure red background takes the dialog's colour.
  COLORMAP background = {RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE)};
  GDIOBJECT<HBITMAP> picture;
  typedef HBITMAP(WINAPI * CREATEMAPPEDBITMAPPROC)(HINSTANCE, INT_PTR, UINT, COLORMAP*, int);
  if (auto createmapped = reinterpret_cast<CREATEMAPPEDBITMAPPROC>(
          SYSTEMLIBRARY::Function("comctl32.dll", "CreateMappedBitmap")))
    picture.Reset(createmapped(gInstance, IDB_FINISH, 0, &background, 1));

  CONTROL description(frame->hWnd, IDC_FRAME_DESCRIPTION);
  STRING text = description.GetText();
  ReplacePlaceholder(text, PLACEHOLDER::Prog, GetSetting(SETUPKEY::AppName));
  description.SetText(text.CharPtr());
  CONTROL(page->hWnd, IDC_PAGE_HEADLINE2).SetText(GetSetting(SETUPKEY::FinishMsg).CharPtr());

  CONTROL picturebox(page->hWnd, IDC_PAGE_PICTURE);
  picturebox.RemoveStyle(SS_TYPEMASK);
  picturebox.AddStyle(SS_BITMAP);
  SendMessageA(picturebox.hWnd, STM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(picture.Get()));
  Logit("SETUP::FinishPage picture %s\n", picture ? "shown" : "missing");

  const int code = frame->RunPage();
  // The control does not own the picture: take it away before it is deleted.
  SendMessageA(picturebox.hWnd, STM_SETIMAGE, IMAGE_BITMAP, 0);
  return code;
}

}  // namespace SETUP
