// userquestions: every question the installer and the uninstaller put to the user, every
// failure they report in a box and every box that only tells something go through here, so that
// a run without anybody at the screen has one place where its answers are given and no box can
// wait for nobody. Each question has a name and a safe answer: the one that keeps the user's
// files and ends the run without harm, given in an unattended run. (Only the application root's
// own boxes, before or beneath the installer, answer for themselves the same way.)
#ifndef NUVEX_SETUP_USERQUESTIONS_H
#define NUVEX_SETUP_USERQUESTIONS_H

#include <windows.h>

#include "framework/strings/strings.h"

enum SETUPQUESTION {
  QUESTION_OVERWRITE,  // replace an existing file named in AskOverwrite? (safe answer: No)
  QUESTION_RETRY,      // a file is in use: try it again? (safe answer: No)
  QUESTION_CANCEL,     // the wizard's Cancel: stop? (safe answer: Yes; an unattended run whose
                       // step gave up must end, and nothing of the run stays half done)
  QUESTION_REMOVE,     // remove the product? (safe answer: Yes; the unattended removal's switch
                       // asked for it)
  QUESTION_REMOVEDATA,  // delete the user's data as well? (safe answer: No)
  QUESTION_IMPORT,      // take an earlier version's settings over? (safe answer: No, the new
                        // version starts with its own)
};

namespace SETUP {

// Asks a Yes/No question in a box owned by owner (may be null). 1 for Yes.
int AskYesNo(SETUPQUESTION question, HWND owner, const STRING& title, const STRING& text);
// Reports a failure in an error box owned by owner (may be null); logged as well.
void ReportFailure(HWND owner, const STRING& title, const STRING& text);
// Tells the user what happened in an information box owned by owner (may be null). An
// unattended run only logs it.
void Tell(HWND owner, const STRING& title, const STRING& text);

}  // namespace SETUP

#endif
