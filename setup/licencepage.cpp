// licencepage: the licence agreement page, its print action and its acceptance rule.
#include "setup/licencepage.h"

#include <cstring>

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/osys/dllinterface.h"
#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "framework/printer/printer.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/installstate.h"
#include "setup/licencepack.h"
#include "setup/placeholders.h"
#include "setup/setupdialogbox.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"

namespace {

// The system's nation class and the nations whose users read the German agreement.
constexpr int kGeoClassNation = 16;
constexpr int kAustria = 14;
constexpr int kGermany = 94;
constexpr int kSwitzerland = 223;

typedef LONG(WINAPI* GETUSERGEOIDPROC)(int geoclass);

// Every line end ("\r\n" or a lone "\n") becomes "\r\n", in one pass into a buffer of the
// final size: licence files may be megabytes long.
STRING WithCrLf(const STRING& text) {
  const char* p = text.CharPtr();
  const int n = text.Length();
  int lone = 0;
  for (int i = 0; i < n; i++)
    if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) lone++;
  STRING out;
  out.Make(n + lone);
  char* q = out.Buffer;
  for (int i = 0; i < n; i++) {
    if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) *q++ = '\r';
    *q++ = p[i];
  }
  *q = 0;
  return out;
}

void SetNextDefault(HWND frame, bool on) {
  SendDlgItemMessageA(frame, IDC_FRAME_NEXT, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                      TRUE);
}

}  // namespace

namespace SETUP {

int LicenceLanguage() {
  int language = OSYS::GetStringFromResource(IDS_LICENCE_LANGUAGE).atoi();
  DLLINTERFACE kernel("kernel32.dll", "GetUserGeoID");
  GETUSERGEOIDPROC getgeo = reinterpret_cast<GETUSERGEOIDPROC>(kernel.GetFunction());
  const LONG nation = getgeo ? getgeo(kGeoClassNation) : -1;
  if (nation == kAustria || nation == kGermany || nation == kSwitzerland)
    language = LICENCE_GERMAN;
  Logit("SETUP::LicenceLanguage nation=%ld, language=%d\n", (long)nation, language);
  return language;
}

const char* LicenceFileName(int language) {
  if (language == LICENCE_GERMAN) return "LIZENZ.TXT";
  if (language == LICENCE_FRENCH) return "LICENSEFR.TXT";
  return "LICENSE.TXT";
}

// The licence file of that name, one of the program's files, as a text file reads.
bool LoadLicence(const char* file, STRING& text) {
  STRING bytes;
  if (PROGRAMFILES::Read(file, bytes) != PROGRAMFILES::READ_OK) return false;
  bytes.Truncate(static_cast<int>(SYSPORT::TextModeOfBytes(bytes.Buffer, bytes.Length())));
  text = bytes;
  return true;
}

STRING LicenceText(int language, const STRING& product) {
  const char* file = LicenceFileName(language);
  STRING text;
  bool fromfile = LoadLicence(file, text);
  // The product's own licence, in English, before the installer's built-in agreement: that
  // one is only for products that ship no licence file at all.
  if (!fromfile && std::strcmp(file, LicenceFileName(0)) != 0) {
    file = LicenceFileName(0);
    fromfile = LoadLicence(file, text);
  }
  if (!fromfile)
    text = LICENCETEXT::Unpacked(language == LICENCE_GERMAN);
  // Text operations end at a zero byte; so does the licence of a file that holds one.
  text.Truncate(static_cast<int>(std::strlen(text.CharPtr())));
  ReplacePlaceholder(text, PLACEHOLDER::Program, product);
  Logit("SETUP::LicenceText language=%d, file=%s, %s, length=%d\n", language, file,
        fromfile ? "read" : "missing, built-in text", text.Length());
  return WithCrLf(text);
}

int PrintLicence(intptr_t, intptr_t, HWND page, STRING& text) {
  PRINTER printer;
  if (!printer.PrinterDialog(page, nullptr, nullptr, 0, nullptr, false, false, nullptr)) {
    Logit("SETUP::PrintLicence cancelled\n");
    return 0;
  }
  // Courier New by name, with no fixed-pitch bits in the request.
  const char* const face = "Courier New";
  const int points = 12;
  const bool fixedpitch = false;
  printer.SetFont(face, points, false, false, fixedpitch, 1252);
  Logit("SETUP::PrintLicence font %s %d points, fixed pitch %d\n", face, points, fixedpitch ? 1 : 0);
  printer.SetMargins(25, 25, 15, 20);
  const int job = printer.StartDoc("ORDER", false);
  printer.NewPage();
  const bool written = printer.WriteText(text.CharPtr());
  const bool ended = printer.EndDoc();
  Logit("SETUP::PrintLicence job=%d, written=%d, ended=%d\n", job, written ? 1 : 0, ended ? 1 : 0);
  return job > 0 && written && ended;
}

LRESULT CALLBACK LicenceAcceptHook(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_COMMAND)
    EnableWindow(GetDlgItem(GetParent(page), IDC_FRAME_NEXT),
                 IsDlgButtonChecked(page, IDC_PAGE_CHECK) == BST_CHECKED);
  return 0;
}

int __stdcall LicencePage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  if (gInstallMode == INSTALLMODE_SAME) {
    Logit("SETUP::LicencePage skipped: the installed version is installed again\n");
    return NAV_SKIP;
  }
  if (UNATTENDED::Silent()) {
    Logit("SETUP::LicencePage skipped: an unattended installation accepts the licence through "
          "its switch\n");
    return NAV_SKIP;
  }
  const STRING product = GetSetting(SETUPKEY::AppName) || " " || GetSetting(SETUPKEY::AppVersion);
  STRING text = LicenceText(LicenceLanguage(), product);
  page->AddItem(new DATAPUSH(IDC_PAGE_BUTTON, text, PrintLicence, 0, 0));

  ENTRYFIELD licence(page->hWnd, IDC_PAGE_TEXT);
  licence.SetText(text.CharPtr());
  licence.SetSel(0, 0);
  page->hookProc = LicenceAcceptHook;

  SetNextDefault(frame->hWnd, false);
  CONTROL next(frame->hWnd, IDC_FRAME_NEXT);
  next.Enable(FALSE);
  next.Invalidate(nullptr, TRUE);

  // Enter reaches the frame as Next even while Next is disabled: without the tick the page
  // stays.
  int code = frame->RunPage();
  while (code == NAV_NEXT && IsDlgButtonChecked(page->hWnd, IDC_PAGE_CHECK) != BST_CHECKED) {
    Logit("SETUP::LicencePage Next without acceptance, the page stays\n");
    code = frame->RunPage();
  }
  Logit("SETUP::LicencePage returns %d\n", code);
  return code;
}

}  // namespace SETUP
