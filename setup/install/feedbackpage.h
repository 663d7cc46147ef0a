// feedbackpage: SETUP::FeedbackPage, the first page of the removal wizard, where the user may
// say why the product is being removed, and SETUP::SendFeedback, the action of its send
// button. The button is available only while the reason is not empty.
#ifndef NUVEX_SETUP_INSTALL_FEEDBACKPAGE_H
#define NUVEX_SETUP_INSTALL_FEEDBACKPAGE_H

#include <windows.h>

class SETUPDIALOGBOX;
class DATADIALOG;

namespace SETUP {

// The page handler (SETUPPAGEPROC): the reason in edit IDC_PAGE_TEXT2, the send button
// IDC_PAGE_SEND; the navigation code of the page loop.
int __stdcall FeedbackPage(SETUPDIALOGBOX* frame, DATADIALOG* page);

// The send button's action: page is the page window, controlid the reason's edit. Defined in
// feedbacksend.cpp with the mail dialog it opens.
void SendFeedback(HWND page, int controlid);

}  // namespace SETUP

#endif
