// userquestions: the installer's questions and failure boxes, each logged with its answer.
#include "setup/userquestions.h"

#include "approot/logit.h"
#include "approot/winnuvex.h"

namespace SETUP {

int AskYesNo(SETUPQUESTION question, HWND owner, const STRING& title, const STRING& text) {
  const int yes = WINNUVEX::YesNoMsgBox(owner, title.CharPtr(), text.CharPtr());
  Logit("SETUP::AskYesNo question=%d, answer=%d\n", (int)question, yes);
  return yes;
}

void ReportFailure(HWND owner, const STRING& title, const STRING& text) {
  Logit("SETUP::ReportFailure %s\n", text.CharPtr());
  WINNUVEX::ErrorMsgBox(owner, title.CharPtr(), text.CharPtr());
}

}  // namespace SETUP
