// winnuvex: the three message boxes every part of the program uses.
//
// Each logs its title and text, finds the top-level owner of the given window, prepares the
// text with ReflowMessageText(text, 55, 0) and shows a system message box in the foreground.
// A null title becomes language string 10001. In an unattended run (gUnattended) no box is
// shown: the text is logged and the answer is OK, or No to a question. They keep no state and
// may be called from worker threads.
#ifndef NUVEX_APPROOT_WINNUVEX_H
#define NUVEX_APPROOT_WINNUVEX_H

// Declared exactly as the Windows headers declare them, so either may come first.
struct HWND__;
typedef struct HWND__* HWND;

namespace WINNUVEX {

void InfoMsgBox(HWND window, const char* title, const char* text);   // information icon, OK
void ErrorMsgBox(HWND window, const char* title, const char* text);  // error icon, OK
int YesNoMsgBox(HWND window, const char* title, const char* text);   // question icon; 1 for Yes

}  // namespace WINNUVEX

#endif
