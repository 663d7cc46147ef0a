// winnuvex: the message boxes of WINNUVEX and the text preparation they share
// (ReflowMessageText). Language texts are written with hard line breaks; the boxes join the
// lines of a paragraph so that the system wraps them to the box. A line holding a tab is a row
// of a table (a switch and what it does) and keeps its own line.
#include "approot/winnuvex.h"

#include <windows.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/strings/strings.h"
#include "lang/ids.h"

namespace {

constexpr int kMessageWidth = 55;

// The box's owner: the window itself or, for a child window, its first ancestor that is not a
// child.
HWND OwnerOf(HWND window) {
  while (window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
  return window;
}

int Show(const char* kind, HWND window, const char* title, const char* text, UINT style) {
  STRING caption = title ? STRING(title) : OSYS::GetStringFromResource(IDS_MSGBOX_TITLE);
  Logit("WINNUVEX::%s title=%s text=%s\n", kind, caption.CharPtr(), text ? text : "<NULL>");
  // Nobody would press a button: the box is only logged, answered OK, or No to a question.
  if (gUnattended) {
    Logit("WINNUVEX::%s not shown, unattended run\n", kind);
    return (style & MB_YESNO) ? IDNO : IDOK;
  }
  STRING body = ReflowMessageText(STRING(NullTextGuard(text, "WINNUVEX text")), kMessageWidth, 0);
  return MessageBoxW(OwnerOf(window), WIDETEXT(body), WIDETEXT(caption), style);
}

// Whether the line of s around position at (up to its line ends "\r") holds a tab: a row of a
// table, which stands on a line of its own.
bool IsTableRow(const char* s, int length, int at) {
  int from = at;
  while (from > 0 && s[from - 1] != '\r') --from;
  for (int i = from; i < length && s[i] != '\r'; ++i)
    if (s[i] == '\t') return true;
  return false;
}

}  // namespace

namespace WINNUVEX {

void InfoMsgBox(HWND window, const char* title, const char* text) {
  Show("InfoMsgBox", window, title, text, MB_SETFOREGROUND | MB_ICONINFORMATION);
}

void ErrorMsgBox(HWND window, const char* title, const char* text) {
  Show("ErrorMsgBox", window, title, text, MB_SETFOREGROUND | MB_ICONERROR);
}

int YesNoMsgBox(HWND window, const char* title, const char* text) {
  return Show("YesNoMsgBox", window, title, text, MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO) ==
                 IDYES
             ? 1
             : 0;
}

}  // namespace WINNUVEX

STRING ReflowMessageText(const STRING& text, int width, int force) {
  STRING source = text;
  source.Replace("\r\n", "\r");
  source.Replace("\n", "\r");
  int length = source.Length();
  if (length <= 1) return source;

  const bool wrap = force || (width != -1 && OSYS::GetOSType() < OSTYPE_VISTA);
  const char* s = source.CharPtr();
  STRING result(length + 2);
  result.Append(s, 1);
  int column = 1;
  for (int i = 1; i < length - 1; ++i) {
    char c = s[i];
    bool keep = true;
    if (c == '\r') {
      char before = s[i - 1], after = s[i + 1];
      if (before == '\r' || after == '\r' || after == ' ' || after == '\t' ||
          IsTableRow(s, length, i - 1) || IsTableRow(s, length, i + 1))
        column = 0;
      else if (before == ' ')
        keep = false;
      else
        c = ' ';
    }
    ++column;
    if (wrap && c == ' ' && column > width) {
      c = '\r';
      column = 0;
    }
    if (keep) result.Append(&c, 1);
  }
  result.Append(s + length - 1, 1);
  return result;
}
