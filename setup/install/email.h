// email: EMAIL, a plain-text mail (optionally with further MIME parts) and its delivery to an
// SMTP relay over the TCP/IP device: EHLO with the HELO fallback, AUTH CRAM-MD5 or AUTH LOGIN
// when credentials are given, the envelope, the message with every line that starts with "."
// doubled, QUIT (the conversation itself is SMTPCONVERSATION, smtpconversation.h, over the
// socket transport of smtpsocket.h). Credentials never reach the log. SendDialog
// (maildialog.cpp) shows the mail to the user, who may change and send it.
#ifndef NUVEX_SETUP_INSTALL_EMAIL_H
#define NUVEX_SETUP_INSTALL_EMAIL_H

#include <windows.h>

#include <cstdint>

#include "framework/containers/dynarray.h"
#include "framework/strings/strings.h"

class TCPIPIO;

// Build settings: the sender used when none is given, and the greeting domain used when
// neither the settings nor the first receiver name one.
#ifndef NUVEX_MAIL_ANONYMOUS_SENDER
#define NUVEX_MAIL_ANONYMOUS_SENDER "anonymous@nuvex-setup.invalid"
#endif
#ifndef NUVEX_MAIL_DEFAULT_DOMAIN
#define NUVEX_MAIL_DEFAULT_DOMAIN "nuvex-setup.invalid"
#endif

// Called before the greeting on a device the caller supplied: (device, text buffer, its
// size); 0 ends the send with the buffer's text as the message.
typedef int (*EMAILCONNECTCALLBACK)(TCPIPIO* device, char* text, int size);

// The reply limit of every command in ms (EMAIL::Send; the conversation's others are in
// smtpconversation.h).
constexpr long EMAIL_REPLY_LIMIT = 15000;
constexpr int EMAIL_MESSAGE_SIZE = 256;        // message buffer of EMAIL::Send

class EMAIL {
 public:
  EMAIL(const char* sender, const char* receiver, const char* subject, const char* body,
        const char* smtphost);
  EMAIL(const EMAIL&) = delete;
  EMAIL& operator=(const EMAIL&) = delete;

  // The complete mail text, CR LF after every line.
  STRING CreateMailString();
  // Delivers mail; 1 when the server accepted it. message receives at most size - 1
  // characters: the server's last reply line, "Timeout reading server reply", the device's
  // error text, or why the mail was refused before connecting.
  int SendMail(const STRING& mail, char* message, int size, long replylimit);
  // CreateMailString and SendMail with the standard limits; message: EMAIL_MESSAGE_SIZE bytes.
  int Send(char* message);
  // Shows the mail in the mail dialog (template templateid) titled title, where the user may
  // change and send it. The sent flag: 1 when the mail went out.
  int SendDialog(int templateid, const char* title);

  // The date text of the Date header for a local time and the zone's bias and daylight bias in
  // minutes ("Fri, 18 Dec 2026 20:15:00 +0100").
  static STRING FormatDate(const SYSTEMTIME& local, long bias, long daylightbias, bool daylight);
  // The multipart boundary for parts: lengthened by "$" while a part contains it.
  static STRING Boundary(const DYNARRAY<STRING>& parts);

  STRING Sender;
  STRING SenderName;
  STRING Subject;
  STRING SmtpHost;
  STRING User;
  STRING Password;
  STRING GreetingDomain;
  STRING Body;
  DYNARRAY<STRING> Parts;
  DYNARRAY<STRING> Receivers;
  TCPIPIO* Device;
  EMAILCONNECTCALLBACK ConnectCallback;
  int32_t Sent;
  int32_t CramMd5Allowed;

 private:
  bool Connected(TCPIPIO* device, STRING& message);
};

#endif
