// feedbackpage: SETUP::FeedbackPage, the first page of the removal wizard, where the user may
// say why the product is being removed; its send button (available only while the reason is
// not empty) runs SETUP::SendFeedback (feedbackmail.h).
#ifndef NUVEX_SETUP_INSTALL_FEEDBACKPAGE_H
#define NUVEX_SETUP_INSTALL_FEEDBACKPAGE_H

#include <windows.h>

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The page handler (SETUPPAGEPROC): the reason in edit IDC_PAGE_TEXT2, the send button
// IDC_PAGE_SEND; the navigation code of the page loop.
int __stdcall FeedbackPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace SETUP

#endif
