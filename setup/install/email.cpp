// email: composing the mail and the SMTP conversation (email.h).
#include "setup/install/email.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "approot/logit.h"
#include "framework/io/tcpipio.h"
#include "framework/osys/digest.h"
#include "framework/osys/osys.h"
#include "framework/strings/encodings.h"
#include "lang/ids.h"
#include "setup/install/smtpconversation.h"
#include "setup/install/smtpsocket.h"

namespace {

// Builds the text of a mail and delivers it in one SMTP conversation. CreateMailString turns the
// EMAIL fields into headers, body and MIME parts; SendMail transmits such a text but takes the
// envelope and the credentials from the fields again, so changing them between the two calls makes
// header and envelope differ. SMTPCONVERSATION sends the commands and keeps the latest reply line
// in one buffer, which SendMail judges by its leading number before the next command overwrites
// it. Send joins both steps with the standard limits.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kBoundary = "----=_NuVex_Mime_Part_08154711";
const char* const kTimeout = "Timeout reading server reply";
// Shown when a header field would carry a line break into the conversation.
const char* const kLineBreakFallback =
    "The mail was not sent: the receiver, sender, subject or sender name contains a line break.";

bool HasLineBreak(const STRING& s) { return s.Pos("\r") >= 0 || s.Pos("\n") >= 0; }

// Cuts text to size - 1 characters and ends it with a zero; a null message or a size of 0 writes
// nothing.
void PutMessage(char* message, int size, const char* text) {
  if (message && size > 0) std::snprintf(message, size, "%s", text ? text : "");
}

}  // namespace

EMAIL::EMAIL(const char* sender, const char* receiver, const char* subject, const char* body,
             const char* smtphost)
    : Sender(sender),
      SenderName(""),
      Subject(subject),
      SmtpHost(smtphost),
      User(""),
      Password(""),
      GreetingDomain(""),
      Body(body),
      Parts(64),
      Receivers(64),
      Device(nullptr),
      ConnectCallback(nullptr),
      Sent(0),
      CramMd5Allowed(0) {
  STRING first(receiver);
  Logit("EMAIL::Sender %s\n", Sender.CharPtr());
  Logit("EMAIL::Receiver %s\n", first.CharPtr());
  Logit("EMAIL::Subject %s\n", Subject.CharPtr());
  Logit("EMAIL::SmtpHost %s\n", SmtpHost.CharPtr());
  first.NonNull().Strip('B', " ");
  Sender.NonNull().Strip('B', " ");
  SmtpHost.NonNull().Strip('B', " ");
  Subject.NonNull();
  Body.NonNull();
  // Tested after the trimming, so a sender of blanks alone also gets the default.
  if (Sender.IsEmpty()) Sender = STRING(NUVEX_MAIL_ANONYMOUS_SENDER).ToLower();
  Receivers.Add(first);
}

STRING EMAIL::FormatDate(const SYSTEMTIME& local, long bias, long daylightbias, bool daylight) {
  // Windows defines UTC as local time plus bias, so zones east of Greenwich have a negative bias
  // but need a "+" in the header. A bias of -60 with a daylight bias of -60 gives -120 in summer
  // and "+0200"; -330 gives "+0530".
  const long offset = bias + (daylight ? daylightbias : 0);
  const long magnitude = offset < 0 ? -offset : offset;
  STRING date;
  // wMonth counts from 1: December gives (12 + 11) % 12 = 11, January 0. The remainders keep both
  // table indexes in range for any input.
  date.Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.wDayOfWeek % 7],
              local.wDay, kMonths[(local.wMonth + 11) % 12], local.wYear, local.wHour,
              local.wMinute, local.wSecond, offset < 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return date;
}

STRING EMAIL::Boundary(const DYNARRAY<STRING>& parts) {
  STRING boundary(kBoundary);
  // The boundary starts with 30 characters, so at most 34 "$" are added before the length of 64
  // ends the search.
  for (bool found = true; found;) {
    found = false;
    for (int i = 0; i < parts.NumItems() && !found; i++)
      if (parts.Get(i)->Pos(boundary.CharPtr()) >= 0) found = true;
    if (found) boundary.Append("$");
    if (boundary.Length() >= 64) {
      ASSERTCHECK(boundary.Length()<64);
      break;
    }
  }
  return boundary;
}

STRING EMAIL::CreateMailString() {
  TIME_ZONE_INFORMATION tz;
  const DWORD zone = GetTimeZoneInformation(&tz);
  SYSTEMTIME local;
  GetLocalTime(&local);
  Logit("EMAIL::CreateMailString zone=%d, tz.Bias= %d, tz.DaylightBias= %d\n",
        static_cast<int>(zone), static_cast<int>(tz.Bias), static_cast<int>(tz.DaylightBias));
  const STRING date = FormatDate(local, tz.Bias, tz.DaylightBias, zone == TIME_ZONE_ID_DAYLIGHT);
  Logit("EMAIL::CreateMailString datebuf= %s\n", date.CharPtr());

  STRING mail;
  mail.NonNull();
  auto line = [&mail](const STRING& text) { mail.Append(text).Append("\r\n"); };
  if (SenderName.IsEmpty())
    line("From: " || Sender);
  else
    line("From: \"" || SenderName || "\" <" || Sender || ">");
  STRING to("To: ");
  for (int i = 0; i < Receivers.NumItems(); i++) {
    if (i > 0) to.Append(", ");
    to.Append(*Receivers.Get(i));
  }
  line(to);
  line("Date: " || date);
  line("Subject: " || Subject);
  const bool multipart = Parts.NumItems() > 0;
  const STRING boundary = multipart ? Boundary(Parts) : STRING("");
  if (multipart) {
    line("Content-Type: multipart/mixed; boundary=\"" || boundary || "\"");
    line("MIME-Version: 1.0");
    line("");
    line("This is a multi-part MIME message");
    line("Please use a MIME compliant mail");
    line(" reader to display this message.");
    line("");
    line("--" || boundary);
    line("Content-Type: text/plain");
  }
  line("");
  // The body line by line. A line that starts with "." stays as it is: the transmission
  // doubles such dots (SendMail).
  for (int start = 0; start <= Body.Length();) {
    // The loop runs up to and including the length, so an empty body still gives one empty line,
    // and "a\n" gives "a" and an empty line. Without a further line feed the rest of the body is
    // the last line.
    int end = Body.Pos("\n", start);
    if (end < 0) end = Body.Length();
    STRING text = Body.Mid(start, end - start);
    text.Strip('R', " \t");
    text.Strip('B', "\r\n");
    text.Replace("\r", " ");
    line(text);
    start = end + 1;
  }
  line("");
  if (multipart) {
    for (int i = 0; i < Parts.NumItems(); i++) {
      line("--" || boundary);
      // A part is appended unchanged. It must bring its own headers, the empty line after them and
      // a final line end, or the next boundary would not begin a line.
      mail.Append(*Parts.Get(i));
    }
    line("--" || boundary || "--");
    line("");
  }
  return mail;
}

// The caller's connect callback, on a device it supplied; false: it ended the send with the
// text in message.
bool EMAIL::Connected(TCPIPIO* device, STRING& message) {
  if (!Device || !ConnectCallback) return true;
  char text[256] = "";
  if (ConnectCallback(device, text, sizeof(text))) return true;
  message = text;
  return false;
}

int EMAIL::SendMail(const STRING& mail, char* message, int size, long replylimit) {
  // Header fields with a line break would smuggle commands or headers into the conversation.
  bool linebreak = HasLineBreak(Sender) || HasLineBreak(SenderName) || HasLineBreak(Subject) ||
                   HasLineBreak(GreetingDomain) || HasLineBreak(SmtpHost);
  for (int i = 0; i < Receivers.NumItems(); i++) linebreak = linebreak || HasLineBreak(*Receivers.Get(i));
  if (linebreak) {
    STRING text = OSYS::GetStringFromResource(IDS_MAIL_LINEBREAK);
    if (text == "<STR-ERR>") text = kLineBreakFallback;
    Logit("EMAIL::SendMail error: %s\n", text.CharPtr());
    PutMessage(message, size, text.CharPtr());
    return 0;
  }

  TCPIPIO* device = Device ? Device : new TCPIPIO("", "", "");
  const STRING relay = SmtpHost || ":smtp";
  if (!device->MakeCall(relay.CharPtr())) {
    const STRING error = device->GetAttribute("LastErrorString");
    Logit("EMAIL::SendMail error: %s\n", error.CharPtr());
    PutMessage(message, size, error.CharPtr());
    if (!Device) delete device;
    return 0;
  }
  STRING last;
  int result = 0;
  if (!Connected(device, last)) {
    // The caller's connect callback ended the send with its text.
  } else {
    SMTPJOB job;
    job.Sender = Sender;
    job.GreetingDomain = GreetingDomain;
    job.DefaultDomain = NUVEX_MAIL_DEFAULT_DOMAIN;
    job.Receivers = &Receivers;
    job.User = User;
    job.Password = Password;
    job.CramMd5Allowed = CramMd5Allowed != 0;
    job.HmacMd5 = &DIGEST::HmacMd5;
    job.Mail = mail;
    job.ReplyLimit = replylimit;
    SMTPSOCKET transport(device);
    SMTPCONVERSATION smtp(transport, job);
    const SMTPOUTCOME outcome = smtp.Run();
    result = outcome == SMTP_ACCEPTED ? 1 : 0;
    last = outcome == SMTP_UNANSWERED ? STRING(kTimeout) : STRING(smtp.LastReply());
    // After a negative reply or no reply before the message's end, deleting the device closes
    // the connection; once the end was answered the conversation said QUIT.
    if (smtp.Answered()) device->DropCall();
  }
  PutMessage(message, size, last.CharPtr());
  Logit("EMAIL::SendMail result= %d, message= %s\n", result, last.CharPtr());
  if (!Device) delete device;
  return result;
}

int EMAIL::Send(char* message) {
  // SendMail fills this buffer on every path, and PutMessage then copies it, so message may be
  // null.
  char buffer[EMAIL_MESSAGE_SIZE];
  const int rc = SendMail(CreateMailString(), buffer, sizeof(buffer), EMAIL_REPLY_LIMIT);
  PutMessage(message, EMAIL_MESSAGE_SIZE, buffer);
  return rc;
}
