// maildialog: EMAIL::SendDialog, the modal dialog that shows a prepared mail, lets the user
// change sender, subject and text (never the receiver), and sends it when the user presses
// the send button. Its messages are built in, in English and German. The conversation runs on
// a worker thread while the dialog keeps dispatching its messages, so the window stays alive.
#include <windows.h>

#include <process.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/osys.h"
#include "framework/windows/control.h"
#include "framework/windows/datadialog.h"
#include "lang/ids.h"
#include "setup/install/email.h"
#include "setup/userquestions.h"

namespace {

// The message lists: connection title and request, sending, sent, error prefix, error text
// ("$error"), and the caption of Cancel once the dialog has done its work.
enum {
  MAILMSG_CONNECT_TITLE = 0,
  MAILMSG_CONNECT_TEXT = 1,
  MAILMSG_SENDING = 2,
  MAILMSG_SENT = 3,
  MAILMSG_ERROR_PREFIX = 4,
  MAILMSG_ERROR_TEXT = 5,
  MAILMSG_DONE = 6
};
const char* const kMessagesEnglish =
    "Internet Connection|Please press OK when an Internet connection is available|Sending mail "
    "...|Your mail has been sent. Thank you!|Error: |An error occurred ($error)!\r\rPlease try the "
    "send button again or use fax/mail or your own email program to send the text.|Done";
const char* const kMessagesGerman =
    "Internet Verbindung|Bitte klicken Sie auf OK, wenn Sie eine Internetverbindung hergestellt "
    "haben.|Sende eMail ...|Die eMail wurde verschickt. Vielen Dank!|Fehler: |Es ist ein Fehler "
    "aufgetreten ($error).\r\rBitte versuchen Sie es noch einmal oder schicken Sie den Text per "
    "Post, Fax oder mit Ihrem eigenen eMail Programm.|Fertig";

// Limits of the dialog's edits.
constexpr int kAddressLength = 128;
constexpr int kTextLength = 8192;
// Stack of the thread that runs the conversation.
constexpr unsigned kSendStack = 256 * 1024;
// The text is sent only when it is longer than this.
constexpr int kShortestText = 3;

STRING Message(int item) {
  return STRING(IsGermanLocale() ? kMessagesGerman : kMessagesEnglish).Token(item, "|", TOKEN_NONULL);
}

STRING ControlText(HWND dialog, int id) { return CONTROL(dialog, id).GetText(); }

struct SENDJOB {
  EMAIL* mail;
  int result;
  char message[EMAIL_MESSAGE_SIZE];
};

unsigned __stdcall SendThread(void* argument) {
  OSYS::ThreadInit();
  SENDJOB* job = static_cast<SENDJOB*>(argument);
  job->result = job->mail->Send(job->message);
  return 0;
}

// The send button's action; the user datum is the EMAIL.
int SendAction(intptr_t userDatum, intptr_t, HWND dialog, STRING&) {
  EMAIL* mail = reinterpret_cast<EMAIL*>(userDatum);
  *mail->Receivers.Get(0) = ControlText(dialog, IDC_MAIL_RECEIVER);
  mail->Sender = ControlText(dialog, IDC_MAIL_SENDER);
  mail->Subject = ControlText(dialog, IDC_MAIL_SUBJECT);
  mail->Body = ControlText(dialog, IDC_MAIL_TEXT);
  CONTROL send(dialog, IDC_MAIL_SEND), cancel(dialog, IDCANCEL), status(dialog, IDC_MAIL_STATUS);
  send.Enable(FALSE);
  cancel.Enable(FALSE);
  Logit("EMAIL::SendDialog send pressed, text length= %d\n", mail->Body.Length());
  if (mail->Body.Length() > kShortestText) {
    SETUP::Tell(nullptr, Message(MAILMSG_CONNECT_TITLE), Message(MAILMSG_CONNECT_TEXT));
    status.SetText(Message(MAILMSG_SENDING).CharPtr());
    const STRING title = WINDOW(dialog).GetText();
    SENDJOB job;
    job.mail = mail;
    job.result = 0;
    job.message[0] = 0;
    // The conversation needs more stack than the framework's small worker threads have.
    unsigned tid = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, kSendStack, SendThread, &job, 0, &tid));
    if (thread) {
      WINDOW::WinWaitForSingleObject(thread, INFINITE);
      OSYS::WaitThread(thread, -1);
    } else {
      SendThread(&job);
    }
    if (job.result) {
      status.SetText(Message(MAILMSG_SENT).CharPtr());
      SETUP::Tell(dialog, title, Message(MAILMSG_SENT));
      mail->Sent = 1;
    } else {
      status.SetText((Message(MAILMSG_ERROR_PREFIX) || job.message).CharPtr());
      STRING text = Message(MAILMSG_ERROR_TEXT);
      text.Replace("$error", job.message);
      SETUP::ReportFailure(dialog, title, text);
      send.Enable(TRUE);
    }
  }
  cancel.Enable(TRUE);
  cancel.SetText(Message(MAILMSG_DONE).CharPtr());
  return 1;
}

}  // namespace

int EMAIL::SendDialog(int templateid, const char* title) {
  Logit("EMAIL::SendDialog template= %d, title= %s\n", templateid, title ? title : "<NULL>");
  STRING receiver = *Receivers.Get(0);
  STRING sender = Sender, subject = Subject, body = Body, push;
  // The text edit shows line ends as CR LF.
  body.Replace("\r\n", "\n");
  body.Replace("\n", "\r\n");
  DATADIALOGBOX dialog(templateid, WINDOW(GetActiveWindow()));
  if (!dialog.hWnd) {
    Logit("EMAIL::SendDialog dialog template %d missing\n", templateid);
    return 0;
  }
  dialog.SetText(title);
  dialog.AddItem(new DATAENTRY(IDC_MAIL_RECEIVER, receiver, kAddressLength));
  dialog.AddItem(new DATAENTRY(IDC_MAIL_SENDER, sender, kAddressLength));
  dialog.AddItem(new DATAENTRY(IDC_MAIL_SUBJECT, subject, kAddressLength));
  dialog.AddItem(new DATAENTRY(IDC_MAIL_TEXT, body, kTextLength));
  dialog.AddItem(new DATAPUSH(IDC_MAIL_SEND, push, SendAction, reinterpret_cast<intptr_t>(this), 0));
  SendMessageA(GetDlgItem(dialog.hWnd, IDC_MAIL_RECEIVER), EM_SETREADONLY, TRUE, 0);
  CONTROL(dialog.hWnd, IDC_MAIL_TEXT).AddStyle(ES_MULTILINE | ES_WANTRETURN);
  CONTROL(dialog.hWnd, IDCANCEL).SetText(IsGermanLocale() ? "Abbruch" : "Cancel");
  Sent = 0;
  dialog.RunModal();
  Logit("EMAIL::SendDialog done, sent= %d\n", Sent);
  return Sent;
}
