// feedbackmail: the send action of the removal wizard's feedback page. It prepares the mail
// of the user's reason to the product's feedback address (the uninstall entry's
// "UninstallEmail": receiver and relay separated by ";") and shows it in the mail dialog,
// where the user checks and sends it. There is no built-in receiver: without a usable address
// pair in the entry the removal wizard offers no feedback at all.
#ifndef NUVEX_SETUP_INSTALL_FEEDBACKMAIL_H
#define NUVEX_SETUP_INSTALL_FEEDBACKMAIL_H

#include <windows.h>

#include "framework/strings/strings.h"

namespace SETUP {

// The feedback mail's receiver, relay, sender and subject for an entry's "UninstallEmail"
// value and "Version" (either may be null or empty) and the product name. 0 when the address
// pair is not usable (receiver without an at sign, relay without a dot, or either empty).
int FeedbackAddresses(const STRING& addresspair, const STRING& version, const STRING& product,
                      STRING* receiver, STRING* relay, STRING* sender, STRING* subject);

// The action of the page's send button: the reason is the text of the edit controlid (the
// button's related control) in the page window. Shows the mail dialog when the entry's
// address pair is usable; nothing happens otherwise.
void SendFeedback(HWND page, int controlid);

// Whether the uninstall entry named by gRemoveKey names a usable feedback address pair (the
// feedback page is shown only then).
bool FeedbackReceiverNamed();

}  // namespace SETUP

#endif
