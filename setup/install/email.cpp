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

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kBoundary = "----=_NuVex_Mime_Part_08154711";
const char* const kTimeout = "Timeout reading server reply";
// Shown when a header field would carry a line break into the conversation.
const char* const kLineBreakFallback =
    "The mail was not sent: the receiver, sender, subject or sender name contains a line break.";

// The leading number of a reply is from low to high.
bool ReplyIn(const char* reply, int low, int high) {
  const int code = std::atoi(reply);
  return code >= low && code <= high;
}
bool Positive(const char* reply) { return ReplyIn(reply, 200, 299); }

bool HasLineBreak(const STRING& s) { return s.Pos("\r") >= 0 || s.Pos("\n") >= 0; }

void PutMessage(char* message, int size, const char* text) {
  if (message && size > 0) std::snprintf(message, size, "%s", text ? text : "");
}

// One conversation: the device, the reply buffer and the limit of the current reply. Every
// reply line is read to its end (a longer line keeps its first bytes in the buffer), so a
// reply never stands in for the next one.
class SMTPCONVERSATION {
 public:
  SMTPCONVERSATION(TCPIPIO* device, long limit) : device(device), limit(limit) { reply[0] = 0; }

  // Sends command and reads its whole reply (continuation lines with "-" after the code) within
  // the command's limit; each further line waits at most EMAIL_CONTINUATION_LIMIT, and a reply
  // whose lines keep coming past the limit counts as unanswered. false: no answer in time.
  bool Command(const char* command, long commandlimit = 0, const char* logtext = nullptr) {
    const long wait = commandlimit > 0 ? commandlimit : limit;
    const double start = Seconds();
    if (logtext)
      TCP::WriteSecretCmd(device, command, logtext, nullptr, 0, 0);
    else
      TCP::WriteCmd(device, command, nullptr, 0, 0);
    if (!TCP::ReadWholeLine(device, reply, sizeof(reply), wait)) return false;
    Logit("EMAIL::SendMail reply %s\n", reply);
    return Continuations(start, wait);
  }
  // The EHLO command: its reply lines (and only those) say which mechanisms are offered.
  bool Hello(const char* command) {
    offersLogin = offersCram = false;
    examining = true;
    const bool answered = Command(command);
    examining = false;
    return answered;
  }
  // Reads the greeting (all its lines) within the limit.
  bool Greeting() {
    const double start = Seconds();
    if (!TCP::ReadWholeLine(device, reply, sizeof(reply), limit)) return false;
    return Continuations(start, limit);
  }
  // What the EHLO reply offered.
  bool offersLogin = false;
  bool offersCram = false;
  char reply[256];

 private:
  static double Seconds() {
    int64_t counter = 0, frequency = 1;
    OSYS::GetPerformanceCounter(&counter, &frequency);
    return static_cast<double>(counter) / static_cast<double>(frequency > 0 ? frequency : 1);
  }
  void Examine() {
    if (!examining) return;
    STRING line(reply);
    if (line.iFind("AUTH")) {
      if (line.iFind("LOGIN")) offersLogin = true;
      if (line.iFind("CRAM-MD5")) offersCram = true;
    }
  }
  bool Continuations(double start, long wait) {
    Examine();
    while (std::strlen(reply) > 3 && reply[3] == '-') {
      const long left = wait - static_cast<long>((Seconds() - start) * 1000);
      if (left <= 0) return false;
      if (!TCP::ReadWholeLine(device, reply, sizeof(reply),
                              left < EMAIL_CONTINUATION_LIMIT ? left : EMAIL_CONTINUATION_LIMIT)) {
        // A reply still unfinished when its limit is over is no answer.
        if ((Seconds() - start) * 1000 >= wait) return false;
        reply[0] = 0;
      }
      Examine();
    }
    return true;
  }

  TCPIPIO* device;
  long limit;
  bool examining = false;
};

// How a step of the conversation ended.
enum SMTPSTEP {
  SMTP_GOON,      // the step is done; the next one follows
  SMTP_TIMEOUT,   // no reply in time: "Timeout reading server reply"
  SMTP_REFUSED,   // a negative reply: the conversation stops with the last reply line
  SMTP_MESSAGE,   // stopped with a message of its own (outcome)
  SMTP_ACCEPTED   // the server accepted the message
};

// One delivery of a mail: each step of the conversation is a function that returns how it
// ended (SendMail runs them in order).
class SMTPSEND {
 public:
  SMTPSEND(EMAIL& mail, TCPIPIO* device, long limit)
      : mail(mail), device(device), smtp(device, limit) {}

  // The caller's connect callback, on a device it supplied.
  SMTPSTEP Connected() {
    if (!mail.Device || !mail.ConnectCallback) return SMTP_GOON;
    char text[256] = "";
    if (mail.ConnectCallback(device, text, sizeof(text))) return SMTP_GOON;
    outcome = text;
    return SMTP_MESSAGE;
  }
  SMTPSTEP Greeting() { return smtp.Greeting() ? SMTP_GOON : SMTP_TIMEOUT; }
  // EHLO, and HELO when the server does not know EHLO.
  SMTPSTEP Hello() {
    const STRING argument = HelloArgument();
    if (!smtp.Hello(("EHLO " || argument).CharPtr())) return SMTP_TIMEOUT;
    if (Positive(smtp.reply)) return SMTP_GOON;
    return smtp.Command(("HELO " || argument).CharPtr()) ? SMTP_GOON : SMTP_TIMEOUT;
  }
  // CRAM-MD5 when offered and allowed, else LOGIN when offered; only with user and password.
  SMTPSTEP Authenticate() {
    if (mail.User.IsEmpty() || mail.Password.IsEmpty()) return SMTP_GOON;
    if (smtp.offersCram && mail.CramMd5Allowed) return CramMd5();
    if (smtp.offersLogin) return Login();
    return SMTP_GOON;
  }
  SMTPSTEP Envelope() {
    const STRING sender = mail.Sender == "anonymous" ? STRING("") : mail.Sender;
    return Expect(("MAIL FROM:<" || sender || ">").CharPtr(), 200, 299);
  }
  // Every receiver must be accepted: a refused one stops the send.
  SMTPSTEP Receivers() {
    SMTPSTEP step = SMTP_GOON;
    for (int i = 0; i < mail.Receivers.NumItems() && step == SMTP_GOON; i++)
      step = Expect(("RCPT TO:<" || *mail.Receivers.Get(i) || ">").CharPtr(), 200, 299);
    return step;
  }
  SMTPSTEP Data() { return Expect("DATA", 200, 399); }
  // The message line by line, then its end, whose reply says whether it was accepted.
  SMTPSTEP Message(const STRING& text) {
    Logit("EMAIL::SendMail before writing the message\n");
    const STRING lines = text || "\n";
    for (int start = 0; start < lines.Length();) {
      const int end = lines.Pos("\n", start);
      if (end < 0) break;
      STRING piece = lines.Mid(start, end - start);
      piece.Strip('R', " \r");
      // Transparency: a line that starts with "." gets another one, which the server removes.
      if (piece.Length() > 0 && piece[0] == '.') piece.Insert(".", 0);
      device->Write((piece || "\r\n").CharPtr(), -1);
      start = end + 1;
      if (start < lines.Length() && lines[start] == '\r') start++;
    }
    if (!smtp.Command(".", EMAIL_ACCEPT_LIMIT)) return SMTP_TIMEOUT;
    answered = true;
    return Positive(smtp.reply) ? SMTP_ACCEPTED : SMTP_REFUSED;
  }
  // Whether the server answered the message's end.
  bool Answered() const { return answered; }
  // The text for the caller: the timeout, the step's own message or the last reply line.
  STRING LastWord(SMTPSTEP step) const {
    if (step == SMTP_TIMEOUT) return STRING(kTimeout);
    if (step == SMTP_MESSAGE) return outcome;
    return STRING(smtp.reply);
  }

 private:
  // Sends command; a reply outside low to high stops.
  SMTPSTEP Expect(const char* command, int low, int high, const char* logtext = nullptr) {
    if (!smtp.Command(command, 0, logtext)) return SMTP_TIMEOUT;
    return ReplyIn(smtp.reply, low, high) ? SMTP_GOON : SMTP_REFUSED;
  }
  SMTPSTEP ExpectCode(const char* command, int code, const char* logtext = nullptr) {
    return Expect(command, code, code, logtext);
  }
  // The greeting's argument: the greeting domain, else the first receiver's domain, else the
  // built-in one; "anonymous" for an anonymous sender.
  STRING HelloArgument() const {
    if (mail.Sender.IsEmpty() || mail.Sender == "anonymous") return STRING("anonymous");
    STRING argument = mail.GreetingDomain;
    if (argument.IsEmpty()) {
      const STRING& first = *mail.Receivers.Get(0);
      const int at = first.Pos("@");
      if (at >= 0) argument = first.Mid(at + 1);
    }
    if (argument.IsEmpty()) argument = NUVEX_MAIL_DEFAULT_DOMAIN;
    return argument;
  }
  SMTPSTEP CramMd5() {
    SMTPSTEP step = ExpectCode("AUTH CRAM-MD5", kAuthContinue);
    if (step != SMTP_GOON) return step;
    const STRING challenge =
        STRING(std::strlen(smtp.reply) > 4 ? smtp.reply + 4 : "").Base64Decode();
    const BINARY digest = DIGEST::HmacMd5(mail.Password, challenge);
    const STRING response = (mail.User || " " || STRING(digest).ToHex()).Base64Encode(false);
    return Expect(response.CharPtr(), 200, 299, kSecret);
  }
  // AUTH LOGIN: the user name only after the server asked for it, the password only after
  // it took the user name.
  SMTPSTEP Login() {
    SMTPSTEP step = ExpectCode("AUTH LOGIN", kAuthContinue);
    if (step == SMTP_GOON)
      step = ExpectCode(mail.User.Base64Encode(false).CharPtr(), kAuthContinue, kSecret);
    if (step == SMTP_GOON)
      step = Expect(mail.Password.Base64Encode(false).CharPtr(), 200, 299, kSecret);
    return step;
  }

  static constexpr int kAuthContinue = 334;  // the server waits for the next credential line
  static constexpr const char* kSecret = "******";

  EMAIL& mail;
  TCPIPIO* device;
  SMTPCONVERSATION smtp;
  STRING outcome;
  bool answered = false;
};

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
  if (Sender.IsEmpty()) Sender = STRING(NUVEX_MAIL_ANONYMOUS_SENDER).ToLower();
  Receivers.Add(first);
}

STRING EMAIL::FormatDate(const SYSTEMTIME& local, long bias, long daylightbias, bool daylight) {
  const long offset = bias + (daylight ? daylightbias : 0);
  const long magnitude = offset < 0 ? -offset : offset;
  STRING date;
  date.Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.wDayOfWeek % 7],
              local.wDay, kMonths[(local.wMonth + 11) % 12], local.wYear, local.wHour,
              local.wMinute, local.wSecond, offset < 0 ? '+' : '-', magnitude / 60, magnitude % 60);
  return date;
}

STRING EMAIL::Boundary(const DYNARRAY<STRING>& parts) {
  STRING boundary(kBoundary);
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
      mail.Append(*Parts.Get(i));
    }
    line("--" || boundary || "--");
    line("");
  }
  return mail;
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
  SMTPSEND send(*this, device, replylimit);
  SMTPSTEP step = send.Connected();
  if (step == SMTP_GOON) step = send.Greeting();
  if (step == SMTP_GOON) step = send.Hello();
  if (step == SMTP_GOON) step = send.Authenticate();
  if (step == SMTP_GOON) step = send.Envelope();
  if (step == SMTP_GOON) step = send.Receivers();
  if (step == SMTP_GOON) step = send.Data();
  if (step == SMTP_GOON) step = send.Message(mail);
  const int result = step == SMTP_ACCEPTED ? 1 : 0;
  const STRING last = send.LastWord(step);
  // QUIT once the message's end was answered, accepted or not; after a negative reply or a
  // timeout before it, deleting the device closes the connection.
  if (send.Answered()) {
    char quitreply[256];
    TCP::WriteCmd(device, "QUIT", quitreply, sizeof(quitreply), EMAIL_QUIT_LIMIT);
    device->DropCall();
  }
  PutMessage(message, size, last.CharPtr());
  Logit("EMAIL::SendMail result= %d, message= %s\n", result, last.CharPtr());
  if (!Device) delete device;
  return result;
}

int EMAIL::Send(char* message) {
  char buffer[EMAIL_MESSAGE_SIZE];
  const int rc = SendMail(CreateMailString(), buffer, sizeof(buffer), EMAIL_REPLY_LIMIT);
  PutMessage(message, EMAIL_MESSAGE_SIZE, buffer);
  return rc;
}
