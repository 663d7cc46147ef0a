// feedbackpage: the feedback page. The reason stays bound to the page's edit while the page
// runs; the send button hands the page window and the edit's id to SETUP::SendFeedback.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/feedbackpage.h"

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/install/feedbackmail.h"
#include "setup/setupdialogbox.h"

namespace {

// The reason typed on the page, at most this long.
constexpr int kReasonLength = 1024;

STRING gReason("");
STRING gSendButton("");

int SendAction(intptr_t, intptr_t parameter, HWND dialog, STRING&) {
  SETUP::SendFeedback(dialog, static_cast<int>(parameter));
  return 0;
}

}  // namespace

namespace SETUP {

int __stdcall FeedbackPage(SETUPDIALOGBOX* frame, DATADIALOG* page) {
  // Without a receiver named by the product there is nobody to tell: the page is skipped.
  if (!FeedbackReceiverNamed()) {
    Logit("SETUP::FeedbackPage the entry names no feedback receiver, page skipped\n");
    return NAV_SKIP;
  }
  page->AddItem(new DATAENTRY(IDC_PAGE_TEXT2, gReason, kReasonLength));
  page->AddItem(new DATAPUSH(IDC_PAGE_SEND, gSendButton, SendAction, 0, IDC_PAGE_TEXT2));
  // No reason, nothing to send.
  page->AddDisableItem(nullptr, IDC_PAGE_SEND, nullptr, IDC_PAGE_TEXT2, DEPEND_UNCHECKED, "");
  CONTROL(page->hWnd, IDC_PAGE_TEXT2).SetFocus();
  const int code = frame->RunPage();
  Logit("SETUP::FeedbackPage code=%d, reason of %d characters\n", code, gReason.Length());
  return code;
}

}  // namespace SETUP
