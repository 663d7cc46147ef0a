// feedbackmail: the feedback page's send action (feedbackmail.h).
#include "setup/install/feedbackmail.h"

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "lang/ids.h"
#include "setup/install/email.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"

namespace SETUP {

// Receiver and relay are written even when the result is 0, while sender and subject are set only
// on success, so a caller must test the result before using any of them.
int FeedbackAddresses(const STRING& addresspair, const STRING& version, const STRING& product,
                      STRING* receiver, STRING* relay, STRING* sender, STRING* subject) {
  const STRING pair = STRING(addresspair).NonNull();
  // Product "Demo" with version "1.20" gives the subject "Demo V1.20 uninstall"; without a version
  // it is "Demo V0.00 uninstall".
  const STRING shown = version.IsEmpty() ? STRING("0.00") : version;
  // Without a semicolon the whole text becomes the receiver and the relay stays empty, which the
  // check below refuses.
  const int semicolon = pair.Pos(";");
  *receiver = semicolon >= 0 ? pair.Left(semicolon) : pair;
  *relay = semicolon >= 0 ? pair.Mid(semicolon + 1) : STRING("");
  const int at = receiver->Pos("@");
  // Past this check the at sign exists, so the sender can take over the receiver's domain.
  if (receiver->IsEmpty() || at < 0 || relay->IsEmpty() || relay->Pos(".") < 0) return 0;
  *sender = "anonymous@" || receiver->Mid(at + 1);
  *subject = STRING(product).NonNull() || " V" || shown || " uninstall";
  return 1;
}

void SendFeedback(HWND page, int controlid) {
  const STRING reason = CONTROL(page, controlid).GetText();
  UninstallEntry entry(gRemoveKey);
  const STRING version = entry.Read(UNINSTALLVALUE::Version);
  const STRING pair = entry.Read(UNINSTALLVALUE::UninstallEmail);
  // Everything needed has been read, so the entry is not held open while the user edits the mail.
  entry.Close();
  STRING receiver, relay, sender, subject;
  if (!FeedbackAddresses(pair, version, gRemoveAppName, &receiver, &relay, &sender, &subject)) {
    Logit("SETUP::SendFeedback no usable feedback address (%s), nothing sent\n",
          STRING(pair).CharPtr());
    return;
  }
  Logit("SETUP::SendFeedback to %s through %s\n", receiver.CharPtr(), relay.CharPtr());
  EMAIL mail(sender.CharPtr(), receiver.CharPtr(), subject.CharPtr(), reason.CharPtr(),
             relay.CharPtr());
  const STRING title = OSYS::GetStringFromResource(IDS_MAIL_TITLE).Token(0, "|", TOKEN_NONULL);
  mail.SendDialog(IDD_MAILDIALOG, title.CharPtr());
}

// The version is left empty because it shapes only the subject; the address pair alone decides the
// result.
bool FeedbackReceiverNamed() {
  UninstallEntry entry(gRemoveKey);
  const STRING pair = entry.Read(UNINSTALLVALUE::UninstallEmail);
  entry.Close();
  STRING receiver, relay, sender, subject;
  return FeedbackAddresses(pair, STRING(""), gRemoveAppName, &receiver, &relay, &sender,
                           &subject) != 0;
}

}  // namespace SETUP
