// printertest: what the printer tests share: a PRINTER that shows its layout state, the same on
// an enhanced metafile (a real device context that keeps every text output with its position),
// and the way out to the Linux side of Wine (paths and shell commands) that the printed-output
// checks need.
#ifndef NUVEX_TESTS_PRINTER_PRINTERTEST_H
#define NUVEX_TESTS_PRINTER_PRINTERTEST_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/printer/printer.h"
#include "tests/support/testfiles.h"

namespace PRINTERTEST {

// A PRINTER whose layout state can be read.
class PROBE : public PRINTER {
 public:
  HDC Dc() const { return hDC; }
  HFONT Font() const { return hFont.Get(); }
  RECT TextArea() const { return Margins; }
  SIZE Cell() const { return CharSize; }
  POINT At() const { return Position; }
  int Pages() const { return PageNumber; }
  void SetTextArea(const RECT& area) { Margins = area; }
  // Takes dc as the printer, as a confirmed print dialog would; the printer then owns it.
  void Install(HDC dc) {
    hDC = dc;
    FirstPage = true;
  }
};

// One text output on a metafile: its reference point and its text.
struct TEXTOUT {
  int x, y;
  std::string text;
};

// A PRINTER laid out on an enhanced metafile whose reference device is the display.
class METAFILEPRINTER : public PROBE {
 public:
  ~METAFILEPRINTER();
  // Installs a new metafile as the printer, as a confirmed print dialog would.
  bool Open();
  // Closes the metafile and returns its text outputs in order.
  std::vector<TEXTOUT> Close();
};

// The default printer's name; empty when the Wine prefix has none.
std::string DefaultPrinter();

// Unix path of a Windows path and back, through Wine; empty when not running under Wine.
std::string UnixPath(const std::string& windows);
std::string WindowsPath(const std::string& unix);

// Runs a /bin/sh script on the Linux side with positional arguments $1... (unix paths or
// plain words) and waits, at most timeoutms, for it to end. Its exit status, -1 on timeout or
// when it cannot be started.
int RunShell(const std::string& script, const std::vector<std::string>& args, int timeoutms);

// The scratch folder of the test program (Windows path, trailing "\").
std::string ScratchDir();

}  // namespace PRINTERTEST

#endif
