// advertpage: the advertisement page.
#include "setup/advertpage.h"

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/containers/hash.h"
#include "framework/printer/fonts.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/gdiobject.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"

namespace {

// A control's font while the page shows its own; the former font comes back with the object.
class PAGEFONT {
 public:
  // The former font is read before the new one is set; in the other order the destructor would put
  // back this object's own font.
  PAGEFONT(HWND page, int id, int points, bool bold) : control(GetDlgItem(page, id)) {
    former = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    font.Reset(CreateScreenFont("Arial", points, bold, false, false, 1252));
    // When no font could be created, the control keeps the one it has, and the destructor merely
    // sets that one again.
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  }
  // This body runs before the member font is destroyed, so the control has let go of the font by
  // then. A null former stands for the system font, which WM_SETFONT accepts.
  ~PAGEFONT() { SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(former), FALSE); }
  // A copy would set the former font back a second time, at the end of its own life.
  PAGEFONT(const PAGEFONT&) = delete;
  PAGEFONT& operator=(const PAGEFONT&) = delete;

 private:
  HWND control;
  HFONT former;
  FONTOBJECT font;
};

// The control shows text, or, when text is empty, its own template text with every "$PROG"
// replaced by product.
void ShowHeadline(HWND page, int id, const STRING& text, const STRING& product) {
  CONTROL headline(page, id);
  STRING shown = text;
  // Only the template text has its placeholder replaced; a text from the advertisement's settings
  // appears exactly as written.
  if (shown.IsEmpty()) {
    shown = headline.GetText();
    SETUP::ReplacePlaceholder(shown, PLACEHOLDER::Prog, product);
  }
  headline.SetText(shown.CharPtr());
}

// The text with every "$PROG" replaced by value.
STRING WithProg(STRING text, const STRING& value) {
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Prog, value);
  return text;
}

}  // namespace

namespace SETUP {

int __stdcall AdvertPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  const STRING file = GetSetting(SETUPKEY::Advertise);
  HASH advert;
  STRING bytes;
  if (file.IsEmpty() || PROGRAMFILES::Read(file.CharPtr(), bytes) != PROGRAMFILES::READ_OK) {
    Logit("SETUP::AdvertPage no advertisement (%s), step passed\n", file.CharPtr());
    return NAV_NEXT;
  }
  advert.LoadBytes(bytes);
  LocalizeSettings(advert, LanguageSuffix());
  STRING url = GetSetting(ADVERTKEY::Url, advert);
  const STRING teaser1 = GetSetting(ADVERTKEY::Teaser1, advert);
  const STRING teaser2 = GetSetting(ADVERTKEY::Teaser2, advert);
  const STRING product = GetSetting(ADVERTKEY::Product, advert);
  const STRING description = GetSetting(ADVERTKEY::Description, advert);
  const STRING appname = GetSetting(SETUPKEY::AppName);
  Logit("SETUP::AdvertPage file=%s, product=%s, url=%s\n", file.CharPtr(), product.CharPtr(),
        url.CharPtr());

  frame->SetHeading(WithProg(frame->Heading(), appname).CharPtr());
  frame->SetDescription(WithProg(frame->Description(), product).CharPtr());

  PAGEFONT headline1(page->hWnd, IDC_PAGE_HEADLINE1, 12, true);
  PAGEFONT headline2(page->hWnd, IDC_PAGE_HEADLINE2, 9, true);
  PAGEFONT body(page->hWnd, IDC_PAGE_TEXT, 8, false);
  ShowHeadline(page->hWnd, IDC_PAGE_HEADLINE1, teaser1, appname);
  ShowHeadline(page->hWnd, IDC_PAGE_HEADLINE2, teaser2, product);
  CONTROL(page->hWnd, IDC_PAGE_TEXT).SetText(description.CharPtr());
  CONTROL(page->hWnd, IDC_PAGE_BUTTON).SetText(url.CharPtr());
  page->AddItem(new DATAPUSH(IDC_PAGE_BUTTON, url, ShellOpenAction, 0, 0));

  return frame->RunPage();
}

}  // namespace SETUP
