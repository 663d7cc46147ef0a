// feedbacksend: SETUP::SendFeedback, the feedback page's send action. This build has no mail
// dialog: the action only records that it was asked for, and nothing is sent.
#include "approot/logit.h"
#include "setup/install/feedbackpage.h"

namespace SETUP {

void SendFeedback(HWND page, int controlid) {
  Logit("SETUP::SendFeedback no mail dialog in this build, nothing sent (control %d)\n",
        controlid);
}

}  // namespace SETUP
