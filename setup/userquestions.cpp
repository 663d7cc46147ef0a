// userquestions: the installer's questions and failure boxes, each logged with its answer.
#include "setup/userquestions.h"

#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "setup/install/installlog.h"
#include "approot/unattended.h"

namespace {

// The answer that an unattended run gives: 1 for Yes.
int SafeAnswer(SETUPQUESTION question) {
  return question == QUESTION_CANCEL || question == QUESTION_REMOVE ? 1 : 0;
}

}  // namespace

namespace SETUP {

int AskYesNo(SETUPQUESTION question, HWND owner, const STRING& title, const STRING& text) {
  // Nobody answers an unattended run: each question takes its safe answer.
  if (UNATTENDED::Silent()) {
    const int safe = SafeAnswer(question);
    INSTALLLOG::Line("Answered %s (unattended): %s", safe ? "Yes" : "No", text.CharPtr());
    Logit("SETUP::AskYesNo question=%d, answer=%d (unattended)\n", (int)question, safe);
    return safe;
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

void Tell(HWND owner, const STRING& title, const STRING& text) {
  if (UNATTENDED::Silent()) {
    Logit("SETUP::Tell not shown, unattended run: %s\n", text.CharPtr());
    return;
  }
  WINNUVEX::InfoMsgBox(owner, title.CharPtr(), text.CharPtr());
}

}  // namespace SETUP
