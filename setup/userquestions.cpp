// userquestions: the installer's questions and failure boxes, each logged with its answer.
#include "setup/userquestions.h"

#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "setup/install/installlog.h"
#include "setup/unattended.h"

namespace SETUP {

int AskYesNo(SETUPQUESTION question, HWND owner, const STRING& title, const STRING& text) {
  // Nobody answers an unattended run: every question's safe answer is No.
  if (UNATTENDED::Silent()) {
    INSTALLLOG::Line("Answered No (unattended): %s", text.CharPtr());
    Logit("SETUP::AskYesNo question=%d, answer=0 (unattended)\n", (int)question);
    return 0;
  }
  const int yes = WINNUVEX::YesNoMsgBox(owner, title.CharPtr(), text.CharPtr());
  Logit("SETUP::AskYesNo question=%d, answer=%d\n", (int)question, yes);
  return yes;
}

void ReportFailure(HWND owner, const STRING& title, const STRING& text) {
  Logit("SETUP::ReportFailure %s\n", text.CharPtr());
  INSTALLLOG::Line("%s", text.CharPtr());
  if (!UNATTENDED::Silent()) WINNUVEX::ErrorMsgBox(owner, title.CharPtr(), text.CharPtr());
}

}  // namespace SETUP
