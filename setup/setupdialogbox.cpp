// setupdialogbox: the wizard frame, its page handling and the walk over the steps table.
#define NUVEX_SOURCE_NAME "setupdialogbox"
#include "setup/setupdialogbox.h"

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/printer/fonts.h"
#include "framework/windows/control.h"
#include "approot/unattended.h"
#include "setup/userquestions.h"

static_assert(NAV_BACK == IDC_FRAME_BACK && NAV_NEXT == IDC_FRAME_NEXT,
              "Back and Next end the page loop with their own ids");

// The white background of the header's texts and icon; made on first use, shared by every
// frame, deleted when a frame is destroyed. It belongs to the user-interface thread.
static BRUSHOBJECT gHeaderBrush;

bool SETUPDIALOGBOX::MakesWindows() {
  return UNATTENDED::Silent() != UNATTENDED_VERYSILENT || SETUP::ExternalHooks();
}

SETUPDIALOGBOX::SETUPDIALOGBOX(const char* title, const char* cancelQuestion,
                               int descriptionFontSize)
    : DATADIALOGBOX(MakesWindows() ? IDD_SETUPFRAME : 0, WINDOW(), nullptr),
      pSubDlg(nullptr),
      descriptionFontSize(descriptionFontSize),
      cancelQuestion(cancelQuestion),
      pfnHook(nullptr),
      done(nullptr),
      doneNote(""),
      upperSeparator(hWnd, 100),
      lowerSeparator(hWnd, 101),
      windowless(!MakesWindows()),
      keptCaption(title ? title : ""),
      keptHeading(""),
      keptDescription("") {
  Logit("SETUPDIALOGBOX::SETUPDIALOGBOX title=%s, fontsize=%d%s\n", title ? title : "<NULL>",
        descriptionFontSize, windowless ? ", without windows" : "");
  if (!hWnd) return;
  SetText(title);
  hookProc = ColourProc;

  CONTROL description(hWnd, IDC_FRAME_DESCRIPTION);
  RECT rect = description.GetRect();
  description.Move(rect.left, rect.top + 1);
  CONTROL(hWnd, IDC_FRAME_HIDDEN).Show(0);

  // The lines lie above the other controls: the upper one overlaps the header area's last row.
  RECT header = ControlRect(IDC_FRAME_HEADER);
  upperSeparator.Move(0, header.bottom - 1, header.right, 2);
  upperSeparator.SetZOrder(1);
  upperSeparator.Show(1);
  RECT area = ControlRect(IDC_FRAME_PAGEAREA);
  RECT back = ControlRect(IDC_FRAME_BACK);
  lowerSeparator.Move(0, area.bottom + (back.top - area.bottom) / 4, header.right, 2);
  lowerSeparator.SetZOrder(1);
  lowerSeparator.Show(1);
}

SETUPDIALOGBOX::~SETUPDIALOGBOX() {
  ASSERTCHECK(!this->pSubDlg);
  // The fonts go before the window does: the header texts must not keep them.
  if (hWnd) {
    SendDlgItemMessageA(hWnd, IDC_FRAME_HEADING, WM_SETFONT, 0, FALSE);
    SendDlgItemMessageA(hWnd, IDC_FRAME_DESCRIPTION, WM_SETFONT, 0, FALSE);
  }
  Logit("SETUPDIALOGBOX::~SETUPDIALOGBOX\n");
}

RECT SETUPDIALOGBOX::ControlRect(int controlId) const { return CONTROL(hWnd, controlId).GetRect(); }

// A frame with a window shows its texts there (where a hook may have changed them too).
STRING SETUPDIALOGBOX::ItemText(int controlId, const STRING& kept) const {
  return windowless ? kept : CONTROL(hWnd, controlId).GetText();
}

void SETUPDIALOGBOX::SetItemText(int controlId, STRING& kept, const char* text) {
  kept = text ? text : "";
  if (!windowless) CONTROL(hWnd, controlId).SetText(text);
}

STRING SETUPDIALOGBOX::Caption() const { return windowless ? keptCaption : GetText(); }

void SETUPDIALOGBOX::SetCaption(const char* text) {
  keptCaption = text ? text : "";
  if (!windowless) SetText(text);
}

STRING SETUPDIALOGBOX::Heading() const { return ItemText(IDC_FRAME_HEADING, keptHeading); }

void SETUPDIALOGBOX::SetHeading(const char* text) {
  SetItemText(IDC_FRAME_HEADING, keptHeading, text);
}

STRING SETUPDIALOGBOX::Description() const {
  return ItemText(IDC_FRAME_DESCRIPTION, keptDescription);
}

void SETUPDIALOGBOX::SetDescription(const char* text) {
  SetItemText(IDC_FRAME_DESCRIPTION, keptDescription, text);
}

LRESULT CALLBACK SETUPDIALOGBOX::ColourProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    gHeaderBrush.Reset(nullptr);
    return 0;
  }
  if (message != WM_CTLCOLORSTATIC) return 0;
  int id = GetDlgCtrlID((HWND)lparam);
  if (id != IDC_FRAME_HEADING && id != IDC_FRAME_DESCRIPTION && id != IDC_FRAME_ICON) return 0;
  if (!gHeaderBrush) gHeaderBrush.Reset(CreateSolidBrush(RGB(255, 255, 255)));
  SetBkColor((HDC)wparam, RGB(255, 255, 255));
  return (LRESULT)gHeaderBrush.Get();
}

// Whether a frame button can be pressed now.
static bool Pressable(HWND button) {
  return button && IsWindowEnabled(button) && IsWindowVisible(button);
}

INT_PTR SETUPDIALOGBOX::DlgProc(UINT message, WPARAM wparam, LPARAM lparam) {
  const int command = LOWORD(wparam);
  if (message == WM_COMMAND && command == IDOK) {
    // Enter means the default button, Next, or Finish (the Cancel button) on the last page; but
    // only while it could be pressed: while a step keeps it disabled or hidden, the key does
    // nothing.
    const LRESULT defid = SendMessageA(hWnd, DM_GETDEFID, 0, 0);
    const int target =
        HIWORD(defid) == DC_HASDEFID && LOWORD(defid) == IDCANCEL ? IDCANCEL : IDC_FRAME_NEXT;
    HWND button = GetDlgItem(hWnd, target);
    if (!Pressable(button)) return 1;
    wparam = MAKEWPARAM(target, BN_CLICKED);
    lparam = (LPARAM)button;
  } else if (message == WM_COMMAND && lparam &&
             (command == IDC_FRAME_BACK || command == IDC_FRAME_NEXT || command == IDCANCEL) &&
             (HWND)lparam == GetDlgItem(hWnd, command) && !Pressable((HWND)lparam)) {
    // A button that is disabled or hidden cannot be pressed, not even by a posted click.
    Logit("SETUPDIALOGBOX::DlgProc button %d is not available, ignored\n", command);
    return 1;
  } else if (message == WMX_FOCUSCONTROL) {
    CONTROL(hWnd, (int)wparam).SetFocus();
  }
  return DATADIALOGBOX::DlgProc(message, wparam, lparam);
}

int SETUPDIALOGBOX::PreTranslateMessage(MSG* message) {
  if (message->message != WM_KEYDOWN || message->wParam != VK_RETURN) return 0;
  // Ctrl+Enter still makes a line break where the text takes several lines.
  if (GetKeyState(VK_CONTROL) & 0x8000) return 0;
  HWND focus = message->hwnd;
  char kind[16] = "";
  ::GetClassNameA(focus, kind, sizeof kind);
  const LONG style = GetWindowLongA(focus, GWL_STYLE);
  if (lstrcmpiA(kind, "Edit") != 0 || !(style & ES_MULTILINE) || (style & ES_WANTRETURN) ||
      !IsChild(hWnd, focus))
    return 0;
  PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 1;
}

DATADIALOG* SETUPDIALOGBOX::ShowPage(int dialogId, HINSTANCE module, const char* heading,
                                     const char* description) {
  Logit("SETUPDIALOGBOX::ShowPage dialog=%d, heading=%s\n", dialogId, heading ? heading : "<NULL>");
  SetHeading(heading);
  SetDescription(description);
  if (windowless) {
    // The page is its data items: they keep the values their handler binds them to.
    pSubDlg = new DATADIALOG(0, *this, module);
    pSubDlg->id = dialogId;
    return pSubDlg;
  }
  CONTROL headingText(hWnd, IDC_FRAME_HEADING);
  CONTROL descriptionText(hWnd, IDC_FRAME_DESCRIPTION);
  if (!headingFont) {
    headingFont.Reset(CreateScreenFont("Arial", 9, true, false, false, 1252));
    SendMessageA(headingText.hWnd, WM_SETFONT, (WPARAM)headingFont.Get(), TRUE);
  }
  if (!descriptionFont && descriptionFontSize != -1) {
    descriptionFont.Reset(CreateScreenFont("Arial", descriptionFontSize, true, false, false, 1252));
    SendMessageA(descriptionText.hWnd, WM_SETFONT, (WPARAM)descriptionFont.Get(), TRUE);
  }

  CONTROL area(hWnd, IDC_FRAME_PAGEAREA);
  area.Show(1);
  RECT rect = area.GetRect();
  area.Show(0);

  pSubDlg = new DATADIALOG(dialogId, *this, module);
  if (!pSubDlg->hWnd) {
    delete pSubDlg;
    pSubDlg = nullptr;
  }
  if (!ASSERTCHECK(this->pSubDlg)) return nullptr;
  pSubDlg->RemoveStyle(WS_BORDER);
  pSubDlg->SetRect(rect);
  SetWindowLongA(pSubDlg->hWnd, GWL_EXSTYLE,
                 GetWindowLongA(pSubDlg->hWnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  pSubDlg->Show(1);
  return pSubDlg;
}

int SETUPDIALOGBOX::RunPage() {
  if (!ASSERTCHECK(this->pSubDlg)) return NAV_CANCEL;
  if (windowless) {
    Logit("SETUPDIALOGBOX::RunPage dialog=%d, without windows, code=%d\n", pSubDlg->id, NAV_NEXT);
    return NAV_NEXT;
  }
  pSubDlg->LoadControls();
  // Nobody answers an unattended run: every page goes on with what it shows, as Next would.
  // /SILENT shows the frame with the page's progress, /VERYSILENT nothing.
  if (const int level = UNATTENDED::Silent()) {
    if (level == UNATTENDED_SILENT) Show(1);
    pSubDlg->StoreControls();
    Logit("SETUPDIALOGBOX::RunPage dialog=%d, unattended, code=%d\n", pSubDlg->id, NAV_NEXT);
    return NAV_NEXT;
  }
  Show(1);
  pSubDlg->FocusFirstControl();
  int code = ModalLoop();
  pSubDlg->StoreControls();
  Logit("SETUPDIALOGBOX::RunPage dialog=%d, code=%d\n", pSubDlg->id, code);
  return code;
}

void SETUPDIALOGBOX::ClosePage() {
  delete pSubDlg;
  pSubDlg = nullptr;
}

void SETUPDIALOGBOX::SetHeaderIcon(int iconId) {
  if (windowless) return;
  // A shared icon of the system's icon size, as the template's own icon is loaded.
  HICON icon = LoadIconA(gResourceInstance, MAKEINTRESOURCEA(iconId));
  Logit("SETUPDIALOGBOX::SetHeaderIcon %d %s\n", iconId, icon ? "shown" : "not found");
  if (icon) SendDlgItemMessageA(hWnd, IDC_FRAME_ICON, STM_SETICON, (WPARAM)icon, 0);
}

// Makes the button the dialog's default button, with the default button's look.
static void MakeDefault(HWND frame, CONTROL& button) {
  SendMessageA(frame, DM_SETDEFID, (WPARAM)button.id, 0);
  SendMessageA(button.hWnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  button.Invalidate(nullptr, 1);
}

void SETUPDIALOGBOX::ArrangeButtons(int index, int isFinal) {
  if (windowless) return;
  CONTROL back(hWnd, IDC_FRAME_BACK);
  CONTROL next(hWnd, IDC_FRAME_NEXT);
  CONTROL cancel(hWnd, IDCANCEL);
  if (isFinal) {
    back.Show(0);
    next.Show(0);
    cancel.SetText(OSYS::GetStringFromResource(IDS_FINISH).CharPtr());
    MakeDefault(hWnd, cancel);
    cancel.SetFocus();
    return;
  }
  SendMessageA(back.hWnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (index == 0) {
    back.Show(0);
  } else {
    back.Show(1);
    back.Invalidate(nullptr, 1);
  }
  next.Show(1);
  MakeDefault(hWnd, next);
  next.SetFocus();
}

void SETUPDIALOGBOX::CallHook(NEWSETUPHOOKTYPE type, const SETUPSTEP& step, intptr_t datum) {
  SETUP::CallNewSetupHook(pfnHook, type, step.idstep, hWnd, pSubDlg ? pSubDlg->hWnd : nullptr,
                          (void*)step.pfnPage, datum);
}

int SETUPDIALOGBOX::RunSteps(SETUPSTEP* steps, int finalId) {
  // A frame whose window is gone (a hook closed it) ends the wizard as cancelled.
  if (!ASSERTCHECK(steps) || (!hWnd && !windowless)) return 0;
  int step = 0;
  int previous = NAV_NEXT;  // a skip before any move passes forward
  for (;;) {
    // Only a faulty table runs onto its terminator: the wizard ends as cancelled.
    if (!ASSERTCHECK(steps[step].idstep!=0)) return 0;  // the report names it without blanks
    SETUPSTEP& current = steps[step];
    int isFinal = current.idstep == finalId;
    Logit("SETUPDIALOGBOX::RunSteps step=%d, id=%d, final=%d\n", step, current.idstep, isFinal);
    DATADIALOG* page = ShowPage(current.iddialog, current.hmodule,
                                OSYS::GetStringFromResource(current.idtitle).CharPtr(),
                                OSYS::GetStringFromResource(current.iddesc).CharPtr());
    ArrangeButtons(step, isFinal);
    int code = NAV_CANCEL;  // a page that could not be made offers to cancel
    if (page) {
      CallHook(NEWHOOK_BEFORESTEP, current, current.hookdata);
      // A step without a handler simply runs its page.
      code = current.pfnPage ? current.pfnPage(this, page) : RunPage();
      CallHook(NEWHOOK_AFTERSTEP, current, code);
      ClosePage();
    }
    if (code == NAV_SKIP) code = previous;
    Logit("SETUPDIALOGBOX::RunSteps step=%d, code=%d\n", step, code);

    if (code == NAV_BACK) {
      if (step == 0)
        ASSERTCHECK(FALSE);  // the first step has no Back: it is shown again
      else
        step--;
    } else if (code == NAV_NEXT || code == NAV_CANCEL) {
      // Next on the final step (only the keyboard or a handler can give it) finishes as the
      // Finish button does; the frame never runs the table's terminator. A final page that
      // could not be shown did nothing: the wizard ends as cancelled, never as finished.
      if (isFinal && !page) {
        Logit("SETUPDIALOGBOX::RunSteps the final page cannot be shown, cancelled\n");
        return 0;
      }
      if (isFinal) return 1;
      if (code == NAV_NEXT) {
        step++;
      } else if (endWithoutQuestion) {
        // The page's work ended the installation elsewhere (the elevated run for all users).
        Logit("SETUPDIALOGBOX::RunSteps ended at step=%d by its page\n", step);
        return 0;
      } else if (done && done()) {
        // Nothing is left to cancel: the user learns that the work stays done.
        Logit("SETUPDIALOGBOX::RunSteps cancelled at step=%d after the work was done\n", step);
        SETUP::Tell(hWnd, Caption(), doneNote);
        return 0;
      } else if (SETUP::AskYesNo(QUESTION_CANCEL, hWnd, Caption(), cancelQuestion)) {
        Logit("SETUPDIALOGBOX::RunSteps cancelled at step=%d\n", step);
        return 0;
      }
    }
    previous = code;
  }
}
