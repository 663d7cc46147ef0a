// printer: PRINTER over the system's print dialog and a printer device context, see the header.
#define NUVEX_SOURCE_NAME "printer_win32"
#include "framework/printer/printer.h"

#include <commdlg.h>

#include <cstring>

#include "approot/logit.h"
#include "framework/osys/dyncalls.h"
#include "framework/printer/fonts.h"

namespace {

unsigned HandleValue(const void* h) { return (unsigned)(uintptr_t)h; }

}  // namespace

PRINTER::PRINTER()
    : hDevMode(nullptr),
      hDC(nullptr),
      Margins{0, 0, 0, 0},
      hFont(nullptr),
      CharSize{0, 0},
      Position{0, 0},
      FirstPage(false),
      LineFeedOnly(false),
      TabWidth(8),
      PageNumber(0) {}

PRINTER::~PRINTER() {
  // A printer left open (no EndDoc) is released with its unfinished job.
  // The font and the settings go with their owners, after the device context.
  if (hDC) DeleteDC(hDC);
}

bool PRINTER::PrinterDialog(HWND owner, int* firstpage, int* lastpage, int current, int* copies,
                            bool returndefault, bool setupdialog, bool* selection) {
  MUTEXLOCK hold(lock);
  if (!ASSERTCHECK(!this->hDC) || !ASSERTCHECK(!this->hFont)) return false;
  Logit("PRINTER::PrinterDialog\n");
  const bool pages = firstpage && lastpage;
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC;
  if (returndefault) pd.Flags |= PD_RETURNDEFAULT;
  if (setupdialog) pd.Flags |= PD_PRINTSETUP;
  if (pages) {
    pd.nFromPage = pd.nMinPage = (WORD)*firstpage;
    pd.nToPage = pd.nMaxPage = (WORD)*lastpage;
  } else {
    pd.Flags |= PD_NOPAGENUMS;
  }
  if (!selection) pd.Flags |= PD_NOSELECTION;
  pd.nCopies = (WORD)(copies ? *copies : 1);
  // The settings of the last dialog are offered again. The default printer is asked for
  // without them: the system refuses that request when settings are passed in.
  if (!returndefault) pd.hDevMode = hDevMode.Get();
  const auto printdlg = DYNCALL::PrintDlgA();
  const auto dialogerror = DYNCALL::CommDlgExtendedError();
  const bool confirmed = printdlg && printdlg(&pd) != 0;
  const GLOBALMEMORY devnames(pd.hDevNames);
  if (returndefault) {
    if (pd.hDevMode) hDevMode.Reset(pd.hDevMode);
  } else {
    hDevMode.Release();  // handed to the dialog, which gives back the block to keep
    hDevMode.Reset(pd.hDevMode);
  }
  if (const DWORD error = dialogerror ? dialogerror() : 0)
    Logit("PRINTER::PrinterDialog dialog error= %08x\n", (unsigned)error);
  const bool ok = confirmed && pd.hDC;
  if (ok) {
    hDC = pd.hDC;
    FirstPage = true;
    const bool printselection = (pd.Flags & PD_SELECTION) != 0;
    if (pages) {
      if (printselection) {
        if (ASSERTCHECK(current != -1)) *firstpage = *lastpage = current;
      } else {
        *firstpage = pd.nFromPage;
        *lastpage = pd.nToPage;
      }
    }
    if (selection) *selection = printselection;
    if (copies) *copies = pd.nCopies;
  }
  Logit("PRINTER::PrinterDialog returns %d\n", ok ? 1 : 0);
  return ok;
}

bool PRINTER::SetFont(const char* face, int points, bool bold, bool italic, bool fixedpitch,
                      int codepage) {
  MUTEXLOCK hold(lock);
  if (!ASSERTCHECK(this->hDC)) return false;
  HFONT font = CreateDeviceFont(hDC, face, points, bold, italic, fixedpitch, codepage);
  if (!font) return false;
  SelectObject(hDC, font);
  hFont.Reset(font);  // the previous font, no longer selected, goes
  return true;
}

bool PRINTER::SetMargins(int left, int top, int right, int bottom) {
  MUTEXLOCK hold(lock);
  Logit("PRINTER::SetMargins hdc= %08x, hdirect= %08x\n", HandleValue(hDC), 0u);
  if (!ASSERTCHECK(this->hDC)) return false;
  const int dx = GetDeviceCaps(hDC, LOGPIXELSX);
  const int dy = GetDeviceCaps(hDC, LOGPIXELSY);
  const int width = GetDeviceCaps(hDC, HORZRES);
  const int height = GetDeviceCaps(hDC, VERTRES);
  Margins.left = left * dx * 10 / 254;
  Margins.top = top * dy * 10 / 254;
  Margins.right = width - right * dx * 10 / 254;
  Margins.bottom = height - bottom * dy * 10 / 254;
  Logit("PRINTER::SetMargins done\n");
  return true;
}

int PRINTER::StartDoc(const char* docname, bool linefeedonly) {
  MUTEXLOCK hold(lock);
  Logit("PRINTER::StartDoc %s hdc= %08x, hdirect= %08x\n", docname ? docname : "<NULL>",
        HandleValue(hDC), 0u);
  if (!ASSERTCHECK(this->hDC)) return 0;
  FirstPage = true;
  PageNumber = 0;
  LineFeedOnly = linefeedonly;
  DOCINFOA doc = {};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = docname;
  const int job = ::StartDocA(hDC, &doc);
  Logit("PRINTER::StartDoc done\n");
  return job > 0 ? job : 0;
}

bool PRINTER::NewPage() {
  MUTEXLOCK hold(lock);
  Logit("PRINTER::NewPage hdc= %08x, hdirect= %08x\n", HandleValue(hDC), 0u);
  if (!ASSERTCHECK(this->hDC) || !ASSERTCHECK(this->hFont)) return false;
  if (!FirstPage) EndPage(hDC);
  const bool ok = StartPage(hDC) > 0;
  if (ok) {
    PageNumber++;
    SetMapMode(hDC, MM_TEXT);
    SetTextColor(hDC, RGB(0, 0, 0));
    SetBkMode(hDC, TRANSPARENT);
    HGDIOBJ previous = SelectObject(hDC, hFont.Get());
    if (previous && previous != hFont.Get()) DeleteObject(previous);
    GetTextExtentPoint32A(hDC, "X", 1, &CharSize);
    Position.x = Margins.left;
    Position.y = Margins.top;
    Logit("PRINTER::NewPage for page #%d done\n", (int)PageNumber);
  }
  FirstPage = false;
  Logit("PRINTER::NewPage done, ok= %d\n", ok ? 1 : 0);
  return ok;
}

bool PRINTER::WriteText(const char* text, int length) {
  MUTEXLOCK hold(lock);
  if (!text) length = 0;
  else if (length < 0) length = (int)strlen(text);
  Logit("PRINTER::WriteText %d bytes hdc= %08x, hdirect= %08x\n", length, HandleValue(hDC), 0u);
  // The layout needs the character cell, measured when a page was started.
  const bool ok = ASSERTCHECK(this->Margins.bottom>0) && ASSERTCHECK(this->hDC) &&
                  CharSize.cx > 0 && CharSize.cy > 0;
  if (ok) {
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
      const char* run = p;
      while (p < end && (unsigned char)*p >= 0x20) p++;
      if (p > run) PrintRun(run, (int)(p - run));
      if (p < end) Control(*p++);
      if (Position.y >= Margins.bottom) NewPage();
    }
  }
  Logit("PRINTER::WriteText %d bytes done, ok= %d\n", length, ok ? 1 : 0);
  return ok;
}

void PRINTER::PrintRun(const char* run, int length) {
  const int cw = CharSize.cx;
  // A run that ends on the right margin still fits; longer ones break at the character that
  // reaches it, and go on at the left margin of the next line.
  while (length > 0 && Position.x + (int64_t)length * cw > Margins.right) {
    int fits = (Margins.right - Position.x) / cw;
    if (fits <= 0) {
      // No cell left on this line: go on at the next one; a text area narrower than one cell
      // still takes one character per line.
      if (Position.x > Margins.left) {
        WriteText("\r\n", 2);
        continue;
      }
      fits = 1;
    }
    TextOutA(hDC, Position.x, Position.y, run, fits);
    run += fits;
    length -= fits;
    WriteText("\r\n", 2);
  }
  if (length > 0) {
    TextOutA(hDC, Position.x, Position.y, run, length);
    Position.x += length * cw;
  }
}

void PRINTER::Control(char byte) {
  const int cw = CharSize.cx;
  switch (byte) {
    case '\b':
      if (Position.x - cw >= Margins.left) Position.x -= cw;
      break;
    case '\t':
      Position.x = Margins.left + TabWidth * ((Position.x - Margins.left) / cw / TabWidth + 1) * cw;
      break;
    case '\n':
      Position.y += CharSize.cy;
      if (!LineFeedOnly) Position.x = Margins.left;
      break;
    case '\f':
      NewPage();
      break;
    case '\r':
      Position.x = Margins.left;
      break;
    default:
      break;
  }
}

bool PRINTER::EndDoc() {
  MUTEXLOCK hold(lock);
  Logit("PRINTER::EndDoc hdc= %08x, hdirect= %08x\n", HandleValue(hDC), 0u);
  if (!ASSERTCHECK(this->hDC)) return false;
  if (!FirstPage) EndPage(hDC);
  const bool ok = ::EndDoc(hDC) > 0;
  DeleteDC(hDC);
  hDC = nullptr;
  // The font and its cell were made for this printer's resolution; the next dialog may choose
  // another printer.
  hFont.Reset();
  CharSize.cx = CharSize.cy = 0;
  Logit("PRINTER::EndDoc done\n");
  return ok;
}
