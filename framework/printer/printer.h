// printer: PRINTER prints plain text on a printer chosen in the system's print dialog. The
// text flows from the top-left margin in a fixed character cell (the size of "X" in the text
// font), wraps at the right margin, breaks pages at the bottom margin and acts on the control
// characters of a teletype-style text: backspace, tab, line feed, form feed, carriage return.
// The licence page prints its agreement text through it.
//
// A PRINTER owns the printer settings of its last dialog (offered again to the next one), the
// printer's device context from the dialog until EndDoc, and the text font. Every operation
// holds the printer's lock, so one PRINTER may be fed from more than one thread.
//
// Note: <windows.h> maps StartDoc to StartDocA; the same mapping applies to the member of that
// name wherever this header is included, so calls and the definition always agree.
#ifndef NUVEX_PRINTER_PRINTER_H
#define NUVEX_PRINTER_PRINTER_H

#include <windows.h>

#include <cstdint>

#include "framework/osys/handleowner.h"
#include "framework/osys/semaphores.h"

class PRINTER {
 public:
  PRINTER();
  ~PRINTER();
  PRINTER(const PRINTER&) = delete;
  PRINTER& operator=(const PRINTER&) = delete;

  // Shows the system's print dialog for owner; true when the user chose a printer, whose
  // device context is then held until EndDoc. firstpage and lastpage (both or neither) give
  // the page range and its limits and receive the range chosen, or currentpage for both when
  // the user chose to print the selection; copies presets and receives the number of copies;
  // selection (offered when given) receives whether the selection is to be printed.
  // returndefault takes the default printer without showing the dialog; setupdialog shows the
  // print-setup form.
  bool PrinterDialog(HWND owner, int* firstpage, int* lastpage, int current, int* copies,
                     bool returndefault, bool setupdialog, bool* selection);
  // Makes the text font (see CreateDeviceFont) and selects it into the printer.
  bool SetFont(const char* face, int points, bool bold, bool italic, bool fixedpitch,
               int codepage);
  // The text area inside the printable area, each margin in millimetres.
  bool SetMargins(int left, int top, int right, int bottom);
  // Starts a print job of that name; the system's job id (above 0), 0 on failure. With
  // linefeedonly a line feed moves down without returning to the left margin.
  int StartDoc(const char* docname, bool linefeedonly);
  // Ends the current page (if any) and starts the next; true when the page was started.
  bool NewPage();
  // Lays the text out (length -1: up to its terminating zero); false when nothing could be
  // laid out (no printer or no page started).
  bool WriteText(const char* text, int length = -1);
  // Ends the page and the job and releases the printer and its font.
  bool EndDoc();

 protected:
  // A device context other than the dialog's may be installed by a derived class (the layout
  // is the same on any device); the fields are the printer's state between operations.
  MUTEXSEM lock;
  GLOBALMEMORY hDevMode;  // the settings of the last dialog
  HDC hDC;
  RECT Margins;  // left, top, right, bottom in device units; right and bottom are coordinates
  GDIOBJECT<HFONT> hFont;
  SIZE CharSize;  // of "X" in the text font
  POINT Position;
  bool FirstPage;
  bool LineFeedOnly;
  int32_t TabWidth;
  int32_t PageNumber;

 private:
  // Prints one run of printable bytes at the position, breaking it at the right margin.
  void PrintRun(const char* run, int length);
  // Acts on one control byte.
  void Control(char byte);
};

#endif
