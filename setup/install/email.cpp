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

// The leading number of a reply is from low to high.
bool ReplyIn(const char* reply, int low, int high) {
  // atoi stops at the first character that is no digit, so "250-SIZE" gives 250. An empty reply
  // gives 0, which lies in none of the ranges used here and so counts as a refusal.
  const int code = std::atoi(reply);
  return code >= low && code <= high;
}
bool Positive(const char* reply) { return ReplyIn(reply, 200, 299); }

bool HasLineBreak(const STRING& s) { return s.Pos("\r") >= 0 || s.Pos("\n") >= 0; }

// Cuts text to size - 1 characters and ends it with a zero; a null message or a size of 0 writes
// nothing.
void PutMessage(char* message, int size, const char* text) {
  if (message && size > 0) std::snprintf(message, size, "%s", text ? text : "");
}

// One conversation: the device, the reply buffer and the limit of the current reply.
class SMTPCONVERSATION {
 public:
  SMTPCONVERSATION(TCPIPIO* device, long limit) : device(device), limit(limit) { reply[0] = 0; }

  // Sends command and reads its whole reply (continuation lines with "-" after the code) within
  // the command's limit; each further line waits at most EMAIL_CONTINUATION_LIMIT, and a reply
  // whose lines keep coming past the limit counts as unanswered. false: no answer in time.
  bool Command(const char* command, long commandlimit = 0, const char* logtext = nullptr) {
    // Without a limit of its own a command gets the conversation's. The clock starts before the
    // command is written, so the first line's time is taken off what the continuation lines may
    // use.
    const long wait = commandlimit > 0 ? commandlimit : limit;
    const double start = Seconds();
    const int ok = logtext ? TCP::WriteSecretCmd(device, command, logtext, reply, sizeof(reply), wait)
                           : TCP::WriteCmd(device, command, reply, sizeof(reply), wait);
    if (!ok) return false;
    return Continuations(start, wait);
  }
  // Reads the greeting (all its lines) within the limit.
  bool Greeting() {
    const double start = Seconds();
    if (!TCP::ReadLine(device, reply, sizeof(reply), limit)) return false;
    return Continuations(start, limit);
  }
  // Lines of the reply seen so far, for the offered mechanisms.
  bool offersLogin = false;
  bool offersCram = false;
  char reply[256];

 private:
  static double Seconds() {
    int64_t counter = 0, frequency = 1;
    OSYS::GetPerformanceCounter(&counter, &frequency);
    return static_cast<double>(counter) / static_cast<double>(frequency > 0 ? frequency : 1);
  }
  // Has to see each line as it arrives, because the next one overwrites the buffer. A mechanism
  // counts only on a line that also holds "AUTH", and the flags are never cleared, so an offer
  // lasts for the whole conversation.
  void Examine() {
    STRING line(reply);
    if (line.iFind("AUTH")) {
      if (line.iFind("LOGIN")) offersLogin = true;
      if (line.iFind("CRAM-MD5")) offersCram = true;
    }
  }
  bool Continuations(double start, long wait) {
    Examine();
    // "250-AUTH LOGIN" announces a further line, "250 OK" is the last one. The length test keeps a
    // short line from being judged by characters left over from an earlier one.
    while (std::strlen(reply) > 3 && reply[3] == '-') {
      // With a wait of 15000 and 12000 ms gone, 3000 are left, and the next line gets these
      // instead of the usual 5000.
      const long left = wait - static_cast<long>((Seconds() - start) * 1000);
      if (left <= 0) return false;
      if (!TCP::ReadLine(device, reply, sizeof(reply),
                         left < EMAIL_CONTINUATION_LIMIT ? left : EMAIL_CONTINUATION_LIMIT)) {
        // A reply still unfinished when its limit is over is no answer.
        if ((Seconds() - start) * 1000 >= wait) return false;
        // A line that stays out while time remains ends the reply as an empty one, not as a
        // timeout: the loop stops, Command returns true and the caller reads code 0. After EHLO
        // this leads to HELO, with the offers seen so far kept.
        reply[0] = 0;
      }
      Examine();
    }
    return true;
  }

  TCPIPIO* device;
  long limit;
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

  // A device from the caller is used but never deleted here; one created here is deleted on both
  // ways out below.
  TCPIPIO* device = Device ? Device : new TCPIPIO("", "", "");
  int result = 0;
  const STRING relay = SmtpHost || ":smtp";
  if (!device->MakeCall(relay.CharPtr())) {
    const STRING error = device->GetAttribute("LastErrorString");
    Logit("EMAIL::SendMail error: %s\n", error.CharPtr());
    PutMessage(message, size, error.CharPtr());
    if (!Device) delete device;
    return 0;
  }
  SMTPCONVERSATION smtp(device, replylimit);
  STRING outcome;  // the message; null: the last reply line
  bool quit = false;
  // The block runs once, and each break leads to the common end below. A break without an outcome
  // means that the server refused, and its reply line becomes the message.
  do {
    if (Device && ConnectCallback) {
      char text[256] = "";
      if (!ConnectCallback(device, text, sizeof(text))) {
        outcome = text;
        break;
      }
    }
    if (!smtp.Greeting()) {
      outcome = kTimeout;
      break;
    }
    STRING argument = GreetingDomain;
    if (argument.IsEmpty()) {
      const STRING& first = *Receivers.Get(0);
      int at = first.Pos("@");
      if (at >= 0) argument = first.Mid(at + 1);
    }
    if (argument.IsEmpty()) argument = NUVEX_MAIL_DEFAULT_DOMAIN;
    const bool anonymous = Sender.IsEmpty() || Sender == "anonymous";
    if (anonymous) argument = "anonymous";
    if (!smtp.Command(("EHLO " || argument).CharPtr())) {
      outcome = kTimeout;
      break;
    }
    if (!Positive(smtp.reply) && !smtp.Command(("HELO " || argument).CharPtr())) {
      outcome = kTimeout;
      break;
    }
    // CRAM-MD5 needs both the server's offer and CramMd5Allowed, and then goes before LOGIN. If
    // neither branch applies, the conversation goes on without a login.
    if (!User.IsEmpty() && !Password.IsEmpty()) {
      if (smtp.offersCram && CramMd5Allowed) {
        if (!smtp.Command("AUTH CRAM-MD5")) {
          outcome = kTimeout;
          break;
        }
        if (std::atoi(smtp.reply) != 334) break;
        // The challenge follows "334 ", hence the offset of 4; a shorter reply gives an empty
        // challenge. The answer is the user name, a blank and the hex digest keyed with the
        // password, all in Base64.
        const STRING challenge = STRING(std::strlen(smtp.reply) > 4 ? smtp.reply + 4 : "").Base64Decode();
        const BINARY digest = DIGEST::HmacMd5(Password, challenge);
        const STRING response = (User || " " || STRING(digest).ToHex()).Base64Encode(false);
        if (!smtp.Command(response.CharPtr(), 0, "******")) {
          outcome = kTimeout;
          break;
        }
        if (!Positive(smtp.reply)) break;
      } else if (smtp.offersLogin) {
        if (!smtp.Command("AUTH LOGIN")) {
          outcome = kTimeout;
          break;
        }
        // The server asks twice with 334, first for the user name and then for the password; only
        // the reply to the password decides.
        if (std::atoi(smtp.reply) != 334) break;
        if (!smtp.Command(User.Base64Encode(false).CharPtr(), 0, "******")) {
          outcome = kTimeout;
          break;
        }
        if (std::atoi(smtp.reply) != 334) break;
        if (!smtp.Command(Password.Base64Encode(false).CharPtr(), 0, "******")) {
          outcome = kTimeout;
          break;
        }
        if (!Positive(smtp.reply)) break;
      }
    }
    // The plain word "anonymous" becomes the empty reverse path "<>", as does an empty sender.
    if (!smtp.Command(("MAIL FROM:<" || (Sender == "anonymous" ? STRING("") : Sender) || ">").CharPtr())) {
      outcome = kTimeout;
      break;
    }
    if (!Positive(smtp.reply)) break;
    // Every receiver must be accepted: a refused one stops the send.
    bool refused = false, unanswered = false;
    for (int i = 0; i < Receivers.NumItems() && !refused && !unanswered; i++) {
      if (!smtp.Command(("RCPT TO:<" || *Receivers.Get(i) || ">").CharPtr()))
        unanswered = true;
      else if (!Positive(smtp.reply))
        refused = true;
    }
    if (unanswered) outcome = kTimeout;
    if (unanswered || refused) break;
    if (!smtp.Command("DATA")) {
      outcome = kTimeout;
      break;
    }
    // The go-ahead for the message is normally 354, so the range reaches beyond the 2xx codes.
    if (!ReplyIn(smtp.reply, 200, 399)) break;
    Logit("EMAIL::SendMail before writing the message\n");
    // The added line feed ends the last line, which the loop would otherwise drop if the mail came
    // without one.
    const STRING text = mail || "\n";
    for (int start = 0; start < text.Length();) {
      const int end = text.Pos("\n", start);
      if (end < 0) break;
      STRING piece = text.Mid(start, end - start);
      // Removes the CR along with trailing blanks, so that the CR LF added below ends every line
      // alike.
      piece.Strip('R', " \r");
      // Transparency: a line that starts with "." gets another one, which the server removes.
      if (piece.Length() > 0 && piece[0] == '.') piece.Insert(".", 0);
      device->Write((piece || "\r\n").CharPtr(), -1);
      start = end + 1;
      if (start < text.Length() && text[start] == '\r') start++;
    }
    if (!smtp.Command(".", EMAIL_ACCEPT_LIMIT)) {
      outcome = kTimeout;
      break;
    }
    // Only the reply to the final dot decides the result; what happens to QUIT no longer changes
    // it.
    result = Positive(smtp.reply) ? 1 : 0;
    quit = true;
  } while (false);
  // Taken before QUIT, whose reply goes into a buffer of its own, so the caller gets the verdict
  // on the mail.
  STRING last = outcome.Buffer ? outcome : STRING(smtp.reply);
  if (quit) {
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
  // SendMail fills this buffer on every path, and PutMessage then copies it, so message may be
  // null.
  char buffer[EMAIL_MESSAGE_SIZE];
  const int rc = SendMail(CreateMailString(), buffer, sizeof(buffer), EMAIL_REPLY_LIMIT);
  PutMessage(message, EMAIL_MESSAGE_SIZE, buffer);
  return rc;
}
