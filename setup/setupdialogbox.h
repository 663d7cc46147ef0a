// setupdialogbox: SETUPDIALOGBOX, the wizard frame of the installer and the uninstaller.
//
// One window (template IDD_SETUPFRAME of the language library) with a white header (heading,
// description, product icon), a page area, two 3-D separator lines and the buttons Back, Next
// and Cancel. The frame knows no page: RunSteps walks a steps table (setupstep.h), shows each
// step's page dialog inside the page area, calls the step's handler and moves back or forward
// by the navigation code it returns, until the final step ends or the user cancels. Around every
// handler it calls the driver's NewSetupHook (types 5 and 6) when one was given.
//
// A very silent run shows nothing, so its frame and pages are data without windows: the frame
// keeps its caption and header texts, each page its data items' values (which then stay as
// the handler set them: the page's defaults are its choices), and RunPage answers Next at
// once. Handlers run as in any other run; what they do to windows does nothing (a null window
// handle), so whatever decides the installation must be data, not a control's state. No
// window made also means that the common controls are never loaded. An external hook library
// is promised real windows (setuphook.h): with one loaded the frame is made, hidden, as in a
// /SILENT run that never shows it.
#ifndef NUVEX_SETUP_SETUPDIALOGBOX_H
#define NUVEX_SETUP_SETUPDIALOGBOX_H

#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/gdiobject.h"
#include "setup/hline3d.h"
#include "setup/setuphook.h"
#include "setup/setupstep.h"

// Sent to the frame with a control id in wParam: gives that frame control the keyboard focus.
#define WMX_FOCUSCONTROL (WM_USER + 9)

class SETUPDIALOGBOX : public DATADIALOGBOX {
 public:
  FONTOBJECT headingFont;       // Arial 9 points bold; made when the first page is shown
  FONTOBJECT descriptionFont;   // Arial bold of descriptionFontSize; made with the first page
  DATADIALOG* pSubDlg;          // the page shown now; null between pages
  int32_t descriptionFontSize;  // points of the description, -1 keeps the template's font
  STRING cancelQuestion;        // asked when the user cancels
  NEWSETUPHOOKPROC pfnHook;     // set by the driver after construction; null calls no hook
  // Set by the driver: once done() is true (the work the wizard is for is done, so there is
  // nothing left to cancel), Cancel tells doneNote instead of asking cancelQuestion and ends
  // the wizard.
  bool (*done)();
  STRING doneNote;
  HLINE3D upperSeparator;       // id 100, under the header
  HLINE3D lowerSeparator;       // id 101, between the page area and the buttons
  // Set by a handler whose work ended the installation elsewhere (the elevated copy of the
  // welcome page's "all users"): its next Cancel code ends the steps without the question.
  bool endWithoutQuestion = false;

  // Creates the frame, not yet shown, with the title as its window text; without a window
  // when this run makes none (MakesWindows).
  SETUPDIALOGBOX(const char* title, const char* cancelQuestion, int descriptionFontSize);
  ~SETUPDIALOGBOX() override;

  // Whether the wizards of this run have windows: every run but a very silent one without an
  // external hook library.
  static bool MakesWindows();
  // The frame is data only (see above).
  bool Windowless() const { return windowless; }

  // The caption and the header's heading and description, kept with the frame and shown in
  // its window when it has one.
  STRING Caption() const;
  void SetCaption(const char* text);
  STRING Heading() const;
  void SetHeading(const char* text);
  STRING Description() const;
  void SetDescription(const char* text);

  // Runs the steps until the step whose id is finalId ends (result 1) or the user cancels and
  // confirms (result 0).
  int RunSteps(SETUPSTEP* steps, int finalId);
  // Sets the header texts and creates the page from the template inside the page area; the page
  // is kept in pSubDlg. A null module means the language library.
  DATADIALOG* ShowPage(int dialogId, HINSTANCE module, const char* heading,
                       const char* description);
  // The page loop: loads the page's controls, shows the frame, focuses the page's first
  // control, runs until a button ends it and stores the controls; the navigation code.
  int RunPage();
  // Deletes the page.
  void ClosePage();
  // Shows the icon of the language library in the header (the removal's own icon).
  void SetHeaderIcon(int iconId);

  // Enter (IDOK) presses the default button (Next, or Finish on the last page) while it can be
  // pressed; a click on a disabled or hidden Back, Next or Cancel does nothing; WMX_FOCUSCONTROL
  // focuses a frame control.
  INT_PTR DlgProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  // Enter in a page's multi-line text that takes no line breaks (the feedback reason, the list
  // of what a removal left) is Enter for the frame, as in any other control of the page.
  int PreTranslateMessage(MSG* message) override;

 private:
  // Gives the header's texts and icon a white background.
  static LRESULT CALLBACK ColourProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Back, Next and Cancel for the step at the index, the final step with Finish only.
  void ArrangeButtons(int index, int isFinal);
  RECT ControlRect(int controlId) const;
  void CallHook(NEWSETUPHOOKTYPE type, const SETUPSTEP& step, intptr_t datum);
  STRING ItemText(int controlId, const STRING& kept) const;
  void SetItemText(int controlId, STRING& kept, const char* text);

  const bool windowless;
  STRING keptCaption;  // the texts of a frame without a window
  STRING keptHeading;
  STRING keptDescription;
};

#endif
