// Printing for real: the system's print dialog, driven from a second thread by control ids,
// and a licence-like text printed on the default printer. Under Wine that is the CUPS queue
// "PDF" (tools/printer-setup); cups-pdf leaves the job as a PDF file in the folder PDF of the
// user's home, which pdftotext reads back: its -layout text for pages, wrapping and form
// feeds, its word boxes for margins and tab stops.
#include <windows.h>
#include <dlgs.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/printer/printertest.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

using namespace PRINTERTEST;

namespace {

// The print dialog of this process: a visible dialog with a printer-name list (cmb4 in the
// print form, cmb1 in the print-setup form).
BOOL CALLBACK FindPrintDialog(HWND window, LPARAM data) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char name[64] = "";
  GetClassNameA(window, name, sizeof(name));
  if (pid != GetCurrentProcessId() || strcmp(name, "#32770") != 0 || !IsWindowVisible(window) ||
      !(GetDlgItem(window, cmb4) || GetDlgItem(window, cmb1)))
    return TRUE;
  *(HWND*)data = window;
  return FALSE;
}

std::string ControlText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

// One step of answering the dialog: press a control, or put a text into an edit field.
struct STEP {
  int id;
  const char* text;  // null: press the control
};

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    printer = DefaultPrinter();
    if (printer.empty())
      GTEST_SKIP() << "no default printer: CUPS is not running or has no queue (tools/winenv "
                      "start runs tools/printer-setup, which starts cupsd and creates the "
                      "queue PDF; its message says why it could not)";
    // A prefix keeps the printers it has seen; their jobs need the CUPS queue to accept them.
    static const int accepting =
        RunShell("lpstat -r | grep -q 'scheduler is running' && lpstat -a \"$1\" >/dev/null",
                 {printer}, 10000);
    if (accepting != 0)
      GTEST_SKIP() << "CUPS does not accept jobs for the printer " << printer
                   << ": cupsd is not running or the queue is missing (tools/printer-setup)";
    ASSERTLOG::Clear();
    static const ATOM ownerclass = [] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "NuVexPrinterTestOwner";
      return RegisterClassA(&wc);
    }();
    owner = CreateWindowExA(0, MAKEINTATOM(ownerclass), "printer test", WS_OVERLAPPEDWINDOW, 0,
                            0, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(owner) << GetLastError();
  }
  void TearDown() override {
    if (driver.joinable()) driver.join();
    if (owner) DestroyWindow(owner);
  }

  // Answers the next print dialog from a second thread: notes what it shows, takes the steps
  // and ends it with the button (IDOK or IDCANCEL).
  void Answer(std::vector<STEP> steps, int button) {
    driver = std::thread([this, steps, button] {
      HWND dialog = nullptr;
      for (DWORD until = GetTickCount() + 15000; !dialog && GetTickCount() < until; Sleep(20))
        EnumWindows(FindPrintDialog, (LPARAM)&dialog);
      if (!dialog) return;
      setupForm = GetDlgItem(dialog, cmb4) == nullptr;
      shownPrinter = ControlText(dialog, setupForm ? cmb1 : cmb4);
      shownCopies = ControlText(dialog, edt3);
      shownFrom = ControlText(dialog, edt1);
      shownTo = ControlText(dialog, edt2);
      selectionOffered = IsWindowEnabled(GetDlgItem(dialog, rad2)) != 0;
      DWORD_PTR result;
      for (const STEP& step : steps) {
        HWND control = GetDlgItem(dialog, step.id);
        if (step.text)
          SendMessageTimeoutA(control, WM_SETTEXT, 0, (LPARAM)step.text, SMTO_BLOCK, 5000,
                              &result);
        else
          SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_BLOCK, 5000, &result);
      }
      // Posted: the click ends the dialog's modal loop on the test thread.
      PostMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
    });
  }

  std::string printer;
  HWND owner = nullptr;
  std::thread driver;
  std::string shownPrinter, shownCopies, shownFrom, shownTo;
  bool selectionOffered = false;
  bool setupForm = false;
};

TEST_F(Printing, CancelledDialogKeepsNoPrinter) {
  PROBE p;
  int copies = 1;
  Answer({}, IDCANCEL);
  bool chosen = true;
  std::string log = LogOf([&] {
    chosen = p.PrinterDialog(owner, nullptr, nullptr, 0, &copies, false, false, nullptr);
  }, 15);
  driver.join();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(shownPrinter, printer);
  EXPECT_FALSE(setupForm);
  EXPECT_FALSE(selectionOffered);
  EXPECT_EQ(p.Dc(), nullptr);
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
  EXPECT_NE(log.find("PRINTER::PrinterDialog\n"), std::string::npos) << log;
  EXPECT_NE(log.find("PRINTER::PrinterDialog returns 0\n"), std::string::npos) << log;
}

TEST_F(Printing, SelectionWithoutACurrentPageIsReported) {
  PROBE p;
  int first = 2, last = 5;
  bool selection = false;
  Answer({{rad2, nullptr}}, IDOK);
  ASSERT_TRUE(p.PrinterDialog(owner, &first, &last, -1, nullptr, false, false, &selection));
  driver.join();
  EXPECT_TRUE(selection);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Expression, "current != -1");
  EXPECT_EQ(reports[0].SourceFile, "printer_win32");
}

TEST_F(Printing, SetupFormChoosesThePrinter) {
  PROBE p;
  Answer({}, IDOK);
  ASSERT_TRUE(p.PrinterDialog(owner, nullptr, nullptr, 0, nullptr, false, true, nullptr));
  driver.join();
  EXPECT_TRUE(setupForm);
  EXPECT_EQ(shownPrinter, printer);
  ASSERT_TRUE(p.Dc() != nullptr);
  EXPECT_EQ(GetDeviceCaps(p.Dc(), TECHNOLOGY), DT_RASPRINTER);
}

TEST_F(Printing, MarginsOnA600DotPrinter) {
  // The printer's own device context with its settings at 600 dots per inch.
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, nullptr));
  char* name = const_cast<char*>(printer.c_str());
  LONG size = DocumentPropertiesA(nullptr, handle, name, nullptr, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<char> settings(size);
  DEVMODEA* mode = reinterpret_cast<DEVMODEA*>(settings.data());
  ASSERT_EQ(DocumentPropertiesA(nullptr, handle, name, mode, nullptr, DM_OUT_BUFFER), IDOK);
  ClosePrinter(handle);
  mode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  mode->dmPrintQuality = 600;
  mode->dmYResolution = 600;
  HDC dc = CreateDCA("WINSPOOL", printer.c_str(), nullptr, mode);
  ASSERT_TRUE(dc);
  PROBE p;
  p.Install(dc);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  ASSERT_TRUE(p.SetMargins(25, 25, 15, 20));
  const RECT m = p.TextArea();
  EXPECT_EQ(m.left, 590);
  EXPECT_EQ(m.top, 590);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES) - m.right, 354);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES) - m.bottom, 472);
}

struct DIALOGCASE {
  const char* name;
  std::vector<STEP> steps;
  int first, last, copies;
  bool selection;
};

class PrintDialogCases : public Printing, public ::testing::WithParamInterface<DIALOGCASE> {};

TEST_P(PrintDialogCases, HandsBackWhatTheUserChose) {
  const DIALOGCASE& c = GetParam();
  PROBE p;
  int first = 2, last = 5, copies = 3;
  bool selection = false;
  Answer(c.steps, IDOK);
  ASSERT_TRUE(p.PrinterDialog(owner, &first, &last, 4, &copies, false, false, &selection));
  driver.join();
  // The dialog showed the preset range and copies and offered the selection.
  EXPECT_EQ(shownPrinter, printer);
  EXPECT_EQ(shownCopies, "3");
  EXPECT_EQ(shownFrom, "2");
  EXPECT_EQ(shownTo, "5");
  EXPECT_TRUE(selectionOffered);
  EXPECT_TRUE(p.Dc() != nullptr);
  EXPECT_EQ(GetDeviceCaps(p.Dc(), TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(first, c.first);
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(copies, c.copies);
  EXPECT_EQ(selection, c.selection);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

const DIALOGCASE kDialogCases[] = {
    {"AllPages", {}, 2, 5, 3, false},
    {"Selection", {{rad2, nullptr}}, 4, 4, 3, true},
    {"PageRange", {{rad3, nullptr}, {edt1, "3"}, {edt2, "4"}}, 3, 4, 3, false},
    {"Copies", {{edt3, "2"}}, 2, 5, 2, false},
};

INSTANTIATE_TEST_SUITE_P(Printer, PrintDialogCases, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<DIALOGCASE>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Printing, PrintsAgainAfterEndDoc) {
  PROBE p;
  Answer({}, IDOK);
  ASSERT_TRUE(p.PrinterDialog(owner, nullptr, nullptr, 0, nullptr, false, false, nullptr));
  driver.join();
  ASSERT_TRUE(p.SetFont("Courier New", 12, false, false, false, 1252));
  char dc[64];
  snprintf(dc, sizeof(dc), "PRINTER::EndDoc hdc= %08x, hdirect= 00000000\n",
           (unsigned)(uintptr_t)p.Dc());
  std::string log = LogOf([&] { p.EndDoc(); }, 15);
  EXPECT_NE(log.find(dc), std::string::npos) << log;
  EXPECT_NE(log.find("PRINTER::EndDoc done\n"), std::string::npos) << log;
  EXPECT_EQ(p.Dc(), nullptr);
  EXPECT_EQ(p.Font(), nullptr);
  // The default printer without a dialog, while the settings of the first dialog are kept.
  EXPECT_TRUE(p.PrinterDialog(owner, nullptr, nullptr, 0, nullptr, true, false, nullptr));
  EXPECT_TRUE(p.Dc() != nullptr);
  EXPECT_TRUE(p.SetFont("Courier New", 12, false, false, false, 1252));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// ---- A licence printed to PDF

const char kTitle[] = "NUVEX DEMO LICENCE AGREEMENT";
const char kGrant[] =
    "Grant. The vendor grants the licensee a non-exclusive, non-transferable right to install "
    "and use the software on the computers of one site, and to make one copy for backup "
    "purposes only; every other use needs the vendor's written consent.";
const char kPageTwo[] = "PAGE TWO STARTS AFTER A FORM FEED";
const char kEnd[] = "END OF LICENCE";

std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// A word of pdftotext's -bbox output, in points from the page's top-left corner.
struct WORD {
  int page;
  double xmin, ymin, xmax;
  std::string text;
};

double Attribute(const std::string& tag, const char* name) {
  size_t at = tag.find(std::string(name) + "=\"");
  return at == std::string::npos ? NAN : atof(tag.c_str() + at + strlen(name) + 2);
}

std::vector<WORD> Words(const std::string& html) {
  std::vector<WORD> words;
  int page = 0;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 5, "<page") == 0) {
      page++;
    } else if (html.compare(at, 5, "<word") == 0) {
      size_t close = html.find('>', at);
      size_t end = html.find("</word>", close);
      if (close == std::string::npos || end == std::string::npos) break;
      std::string tag = html.substr(at, close - at);
      words.push_back({page, Attribute(tag, "xMin"), Attribute(tag, "yMin"),
                       Attribute(tag, "xMax"), html.substr(close + 1, end - close - 1)});
    }
  }
  return words;
}

const WORD* Find(const std::vector<WORD>& words, const std::string& text) {
  for (const WORD& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// Waits for cups-pdf to finish the job's file: the first PDF in folder whose name begins with
// the document name and which ends with the PDF trailer. Its Windows path, empty on timeout.
std::string WaitForPdf(const std::string& folder, const std::string& docname, int timeoutms) {
  for (DWORD until = GetTickCount() + timeoutms; GetTickCount() < until; Sleep(100)) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + docname + "*.pdf").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    FindClose(find);
    std::string path = folder + found.cFileName;
    std::string content = TESTFILES::ReadFileBytes(path);
    size_t tail = content.size() > 64 ? content.size() - 64 : 0;
    if (content.find("%%EOF", tail) != std::string::npos) return path;
  }
  return "";
}

TEST_F(Printing, LicenceLandsInThePdfWithItsLayout) {
  // cups-pdf writes into the home folder of the job's user, as the user database has it.
  const std::string homefile = ScratchDir() + "home.txt";
  ASSERT_EQ(RunShell("getent passwd \"$(id -un)\" | cut -d: -f6 | tr -d '\\n' >\"$1\"",
                     {UnixPath(homefile)}, 10000),
            0);
  const std::string home = TESTFILES::ReadFileBytes(homefile);
  ASSERT_FALSE(home.empty()) << "the user's home folder is not known";
  const std::string pdffolder = WindowsPath(home + "/PDF/");
  ASSERT_FALSE(pdffolder.empty()) << "not running under Wine";
  char docname[64];
  snprintf(docname, sizeof(docname), "NuVexPrintTest%lu%lu", GetCurrentProcessId(),
           GetTickCount());

  PROBE p;
  Answer({}, IDOK);
  ASSERT_TRUE(p.PrinterDialog(owner, nullptr, nullptr, 0, nullptr, false, false, nullptr));
  driver.join();
  // The licence page's font and margins, with the fixed-pitch bits: where Courier New is
  // missing they choose a monospaced face, so that every glyph fills its cell and the text's
  // right edge shows the right margin.
  ASSERT_TRUE(p.SetFont("Courier New", 12, false, false, true, 1252));
  ASSERT_TRUE(p.SetMargins(25, 25, 15, 20));
  char face[LF_FACESIZE] = "";
  GetTextFaceA(p.Dc(), sizeof(face), face);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(p.Dc(), &metrics);
  EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << face << " is not monospaced";
  const int dpix = GetDeviceCaps(p.Dc(), LOGPIXELSX), dpiy = GetDeviceCaps(p.Dc(), LOGPIXELSY);
  const int offx = GetDeviceCaps(p.Dc(), PHYSICALOFFSETX);
  const int offy = GetDeviceCaps(p.Dc(), PHYSICALOFFSETY);
  EXPECT_GT(p.StartDoc(docname, false), 0);
  ASSERT_TRUE(p.NewPage());
  const RECT area = p.TextArea();
  const SIZE cell = p.Cell();
  ASSERT_GT(cell.cx, 0);
  const int columns = (area.right - area.left) / cell.cx;
  const int rows = (area.bottom - area.top + cell.cy - 1) / cell.cy;
  ASSERT_GT((int)strlen(kGrant), 2 * columns) << "the paragraph must wrap twice";

  // Page 1: title, a paragraph that wraps, a line of tab stops. Form feed. Page 2: its
  // heading and exactly enough clauses to fill it, so that the last clause and the end line
  // go to page 3 by themselves.
  std::string text = std::string(kTitle) + "\r\n\r\n1.\t" + kGrant + "\r\n2.\tTerm\tFee\tSupport\r\n";
  text += "\f" + std::string(kPageTwo) + "\r\n";
  for (int i = 1; i <= rows; i++) {
    char clause[64];
    snprintf(clause, sizeof(clause), "Clause %03d continues the agreement.\r\n", i);
    text += clause;
  }
  text += kEnd;
  EXPECT_TRUE(p.WriteText(text.c_str()));
  EXPECT_EQ(p.Pages(), 3);
  EXPECT_TRUE(p.EndDoc());
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  const std::string pdf = WaitForPdf(pdffolder, docname, 60000);
  ASSERT_FALSE(pdf.empty()) << "no finished PDF named " << docname << "* in " << pdffolder;
  const std::string layoutfile = ScratchDir() + "licence.txt";
  const std::string boxfile = ScratchDir() + "licence.html";
  DeleteFileA(layoutfile.c_str());
  DeleteFileA(boxfile.c_str());
  ASSERT_EQ(RunShell("pdftotext -layout \"$1\" \"$2\" && pdftotext -bbox \"$1\" \"$3\"",
                     {UnixPath(pdf), UnixPath(layoutfile), UnixPath(boxfile)}, 30000),
            0);
  DeleteFileA(pdf.c_str());
  const std::string layout = TESTFILES::ReadFileBytes(layoutfile);
  const std::vector<WORD> words = Words(TESTFILES::ReadFileBytes(boxfile));

  // Pages: pdftotext ends every page with a form feed.
  std::vector<std::string> pages = Split(layout, '\f');
  ASSERT_EQ(pages.size(), 4u) << layout;
  EXPECT_TRUE(pages[3].empty());
  // The form feed: page 2 begins with its heading.
  EXPECT_EQ(Collapsed(pages[1]).find(kPageTwo), 0u) << pages[1];
  // The bottom margin: page 3 holds the last clause and the end line, nothing more.
  char lastclause[64];
  snprintf(lastclause, sizeof(lastclause), "Clause %03d continues the agreement.", rows);
  EXPECT_EQ(Collapsed(pages[2]), std::string(lastclause) + " " + kEnd);

  // Wrapping: at the character that reaches the right margin, not at word boundaries; the
  // paragraph begins at the first tab stop.
  std::vector<std::string> lines = Split(pages[0], '\n');
  size_t at = 0;
  while (at < lines.size() && Collapsed(lines[at]).compare(0, 3, "1. ") != 0) at++;
  ASSERT_LT(at + 2, lines.size()) << pages[0];
  const std::string grant = kGrant;
  const int firstpiece = columns - 8;
  EXPECT_EQ(Collapsed(lines[at]), Collapsed("1. " + grant.substr(0, firstpiece)));
  EXPECT_EQ(Collapsed(lines[at + 1]), Collapsed(grant.substr(firstpiece, columns)));
  EXPECT_EQ(Collapsed(lines[at + 2]), Collapsed(grant.substr(firstpiece + columns, columns)));

  // Margins and tab stops, in points: device units over the printer's resolution.
  auto px = [&](double x) { return (offx + x) * 72.0 / dpix; };
  auto py = [&](double y) { return (offy + y) * 72.0 / dpiy; };
  const double cellx = cell.cx * 72.0 / dpix, celly = cell.cy * 72.0 / dpiy;
  const WORD* title = Find(words, "NUVEX");
  ASSERT_TRUE(title) << TESTFILES::ReadFileBytes(boxfile);
  EXPECT_EQ(title->page, 1);
  EXPECT_NEAR(title->xmin, px(area.left), 1.0);
  EXPECT_NEAR(title->ymin, py(area.top), celly / 2);
  const WORD* heading = Find(words, "PAGE");
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->page, 2);
  EXPECT_NEAR(heading->xmin, px(area.left), 1.0);
  EXPECT_NEAR(heading->ymin, title->ymin, 1.0);
  const char* stops[] = {"2.", "Term", "Fee", "Support"};
  for (int i = 0; i < 4; i++) {
    const WORD* w = Find(words, stops[i]);
    ASSERT_TRUE(w) << stops[i];
    EXPECT_NEAR(w->xmin, px(area.left) + 8 * i * cellx, 1.0) << stops[i];
  }
  double rightmost = 0;
  for (const WORD& w : words) rightmost = std::max(rightmost, w.xmax);
  EXPECT_LE(rightmost, px(area.right) + 1.0);
  EXPECT_GT(rightmost, px(area.right) - cellx - 1.0);
}

}  // namespace
