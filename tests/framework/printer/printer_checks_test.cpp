// PRINTER's assertion reports and log lines, on a metafile printer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/framework/printer/printertest.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

using namespace PRINTERTEST;

namespace {

// Checks what PRINTER reports when its methods are called out of order, and which lines it logs
// for a printout. Each misuse case gets a fresh METAFILEPRINTER, makes just enough valid calls to
// reach one particular assertion, and returns the result of the offending call. The remaining
// tests cover text written before a page, which is refused without a report, and the log of a
// document that spans two pages.
#define EXPECT_LOGGED(log, text) EXPECT_NE((log).find(text), std::string::npos) << (log)

struct MISUSECASE {
  const char* name;
  std::function<bool(METAFILEPRINTER&)> act;  // the result it must not succeed with
  const char* expression;
};

class Misuse : public ::testing::TestWithParam<MISUSECASE> {};

TEST_P(Misuse, IsReportedAndDoesNothing) {
  ASSERTLOG::Clear();
  METAFILEPRINTER printer;
  EXPECT_FALSE(GetParam().act(printer));
  std::vector<ASSERTREPORT> reports = ASSERTLOG::Reports();
  // Exactly one report: the offending call must stop at its first failed check, and the set-up
  // calls before it must pass theirs. The fatal form also guards the indexing below.
  ASSERT_EQ(reports.size(), 1u);
  // The text of the asserted expression is compared literally, so rewording an assertion in
  // PRINTER, even its spacing, means changing the table too.
  EXPECT_EQ(reports[0].Expression, GetParam().expression);
  EXPECT_EQ(reports[0].SourceFile, "printer_win32");
}

const MISUSECASE kMisuseCases[] = {
    {"DialogWhilePrinting",
     [](METAFILEPRINTER& p) {
       p.Open();
       return p.PrinterDialog(nullptr, nullptr, nullptr, 0, nullptr, true, false, nullptr);
     },
     "!this->hDC"},
    {"DialogWithAFont",
     [](METAFILEPRINTER& p) {
       p.Open();
       p.SetFont("Arial", 10, false, false, false, 1252);
       // Close clears hDC but leaves the font in place, so the dialog's check on hDC passes and
       // the one on hFont is reached.
       p.Close();
       return p.PrinterDialog(nullptr, nullptr, nullptr, 0, nullptr, true, false, nullptr);
     },
     "!this->hFont"},
    {"FontWithoutPrinter",
     [](METAFILEPRINTER& p) { return p.SetFont("Arial", 10, false, false, false, 1252); },
     "this->hDC"},
    {"MarginsWithoutPrinter", [](METAFILEPRINTER& p) { return p.SetMargins(1, 1, 1, 1); },
     "this->hDC"},
    {"DocumentWithoutPrinter", [](METAFILEPRINTER& p) { return p.StartDoc("x", false) != 0; },
     "this->hDC"},
    {"PageWithoutFont",
     [](METAFILEPRINTER& p) {
       p.Open();
       // No font was set, so the page is refused although a printer is open.
       return p.NewPage();
     },
     "this->hFont"},
    {"TextWithoutMargins",
     [](METAFILEPRINTER& p) {
       p.Open();
       // NewPage needs a font; only SetMargins is left out, so WriteText is the call that fails.
       p.SetFont("Arial", 10, false, false, false, 1252);
       p.NewPage();
       return p.WriteText("x");
     },
     "this->Margins.bottom>0"},
    {"EndWithoutPrinter", [](METAFILEPRINTER& p) { return p.EndDoc(); }, "this->hDC"},
};

INSTANTIATE_TEST_SUITE_P(Printer, Misuse, ::testing::ValuesIn(kMisuseCases),
                         [](const ::testing::TestParamInfo<MISUSECASE>& info) {
                           return std::string(info.param.name);
                         });

TEST(PrinterChecks, TextBeforeAnyPageIsNotLaidOut) {
  // Without a started page there is no character cell to lay the text out in.
  ASSERTLOG::Clear();
  METAFILEPRINTER printer;
  ASSERT_TRUE(printer.Open());
  printer.SetFont("Courier New", 12, false, false, false, 1252);
  printer.SetMargins(25, 25, 15, 20);
  // Printer, font and margins are all set, so the missing page is the sole reason for the refusal.
  EXPECT_FALSE(printer.WriteText("lost\tin\nspace"));
  EXPECT_TRUE(printer.Close().empty());
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST(PrinterChecks, LogLinesOfAPrintout) {
  METAFILEPRINTER printer;
  ASSERT_TRUE(printer.Open());
  unsigned hdc = (unsigned)(uintptr_t)printer.Dc();
  char dc[32];
  // The handle is cut to 32 bits to match the eight hex digits in the log.
  snprintf(dc, sizeof(dc), "hdc= %08x, hdirect= 00000000\n", hdc);
  std::string log = LogOf([&] {
    printer.SetFont("Courier New", 12, false, false, false, 1252);
    printer.SetMargins(25, 25, 15, 20);
    printer.StartDoc("ORDER", false);
    printer.NewPage();
    std::string longline(400, 'x');
    // 402 bytes: "a", the form feed and 400 times "x". The form feed starts page 2, and the long
    // run forces line breaks.
    printer.WriteText(("a\f" + longline).c_str());
  }, 15);
  EXPECT_LOGGED(log, std::string("PRINTER::SetMargins ") + dc);
  EXPECT_LOGGED(log, "PRINTER::SetMargins done\n");
  EXPECT_LOGGED(log, std::string("PRINTER::StartDoc ORDER ") + dc);
  EXPECT_LOGGED(log, "PRINTER::StartDoc done\n");
  EXPECT_LOGGED(log, std::string("PRINTER::NewPage ") + dc);
  EXPECT_LOGGED(log, "PRINTER::NewPage for page #1 done\n");
  // This page comes from the form feed inside WriteText, not from a direct NewPage call.
  EXPECT_LOGGED(log, "PRINTER::NewPage for page #2 done\n");
  EXPECT_LOGGED(log, "PRINTER::NewPage done, ok= 1\n");
  EXPECT_LOGGED(log, std::string("PRINTER::WriteText 402 bytes ") + dc);
  // The breaks of the long line are written through WriteText itself.
  EXPECT_LOGGED(log, std::string("PRINTER::WriteText 2 bytes ") + dc);
  EXPECT_LOGGED(log, "PRINTER::WriteText 2 bytes done, ok= 1\n");
  // The checks look for each line anywhere in the log; they do not test the order.
  EXPECT_LOGGED(log, "PRINTER::WriteText 402 bytes done, ok= 1\n");
}

}  // namespace
