// smtpconversation: the SMTP conversation of one delivery over a transport
// (smtpconversation.h).
#include "setup/install/smtpconversation.h"

#include <cstring>

#include "approot/logit.h"

namespace {

// Reply codes and ranges the conversation looks for (RFC 5321).
constexpr int kPositiveLow = 200;  // 2yz: the command was carried out
constexpr int kPositiveHigh = 299;
constexpr int kIntermediateHigh = 399;  // 3yz: the server waits for more (DATA: 354)
constexpr int kAuthContinue = 334;      // the server waits for the next credential line

bool Positive(int code) { return code >= kPositiveLow && code <= kPositiveHigh; }

}  // namespace

SMTPCONVERSATION::SMTPCONVERSATION(SMTPTRANSPORT& transport, const SMTPJOB& job)
    : transport(transport), job(job) {
  reply[0] = 0;
}

int SMTPCONVERSATION::ReplyCode(const char* line) {
  for (int i = 0; i < 3; i++)
    if (line[i] < '0' || line[i] > '9') return 0;
  if (line[3] != 0 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

SMTPOUTCOME SMTPCONVERSATION::Run() {
  STEP step = Greeting();
  if (step == GOON) step = Hello();
  if (step == GOON) step = Authenticate();
  if (step == GOON) step = Envelope();
  if (step == GOON) step = Receivers();
  if (step == GOON) step = Data();
  if (step == GOON) step = Message();
  if (answered) Quit();
  return step == DONE_ACCEPTED  ? SMTP_ACCEPTED
         : step == STOP_REFUSED ? SMTP_REFUSED
                                : SMTP_UNANSWERED;
}

SMTPCONVERSATION::STEP SMTPCONVERSATION::Greeting() {
  return ReadReply(job.ReplyLimit) ? GOON : STOP_UNANSWERED;
}

// EHLO, and HELO when the server does not know EHLO. Only a positive EHLO reply offers
// extensions; the greeting's text offers none.
SMTPCONVERSATION::STEP SMTPCONVERSATION::Hello() {
  const STRING argument = HelloArgument();
  examining = true;
  const bool ehlo = Command(("EHLO " || argument).CharPtr(), SMTPLINE_COMMAND, job.ReplyLimit);
  examining = false;
  if (!ehlo) return STOP_UNANSWERED;
  if (Positive(ReplyCode(reply))) return GOON;
  offersLogin = offersCram = false;
  return Command(("HELO " || argument).CharPtr(), SMTPLINE_COMMAND, job.ReplyLimit)
             ? GOON
             : STOP_UNANSWERED;
}

// CRAM-MD5 when offered and allowed, else LOGIN when offered; only with user and password.
SMTPCONVERSATION::STEP SMTPCONVERSATION::Authenticate() {
  if (job.User.IsEmpty() || job.Password.IsEmpty()) return GOON;
  if (offersCram && job.CramMd5Allowed && job.HmacMd5) return CramMd5();
  if (offersLogin) return Login();
  return GOON;
}

SMTPCONVERSATION::STEP SMTPCONVERSATION::CramMd5() {
  const STEP step = Expect("AUTH CRAM-MD5", kAuthContinue, kAuthContinue);
  if (step != GOON) return step;
  const STRING challenge = STRING(reply[3] ? reply + 4 : "").Base64Decode();
  const STRING digest(job.HmacMd5(job.Password, challenge));
  const STRING response = (job.User || " " || digest.ToHex()).Base64Encode(false);
  return Expect(response.CharPtr(), kPositiveLow, kPositiveHigh, SMTPLINE_SECRET);
}

// AUTH LOGIN: the user name only after the server asked for it, the password only after it
// took the user name.
SMTPCONVERSATION::STEP SMTPCONVERSATION::Login() {
  STEP step = Expect("AUTH LOGIN", kAuthContinue, kAuthContinue);
  if (step == GOON)
    step = Expect(job.User.Base64Encode(false).CharPtr(), kAuthContinue, kAuthContinue,
                  SMTPLINE_SECRET);
  if (step == GOON)
    step = Expect(job.Password.Base64Encode(false).CharPtr(), kPositiveLow, kPositiveHigh,
                  SMTPLINE_SECRET);
  return step;
}

SMTPCONVERSATION::STEP SMTPCONVERSATION::Envelope() {
  const STRING sender = job.Sender == "anonymous" ? STRING("") : job.Sender;
  return Expect(("MAIL FROM:<" || sender || ">").CharPtr(), kPositiveLow, kPositiveHigh);
}

// Every receiver must be accepted: a refused one stops the send.
SMTPCONVERSATION::STEP SMTPCONVERSATION::Receivers() {
  STEP step = GOON;
  const int count = job.Receivers ? job.Receivers->NumItems() : 0;
  for (int i = 0; i < count && step == GOON; i++)
    step = Expect(("RCPT TO:<" || *job.Receivers->Get(i) || ">").CharPtr(), kPositiveLow,
                  kPositiveHigh);
  return step;
}

SMTPCONVERSATION::STEP SMTPCONVERSATION::Data() {
  return Expect("DATA", kPositiveLow, kIntermediateHigh);
}

// The message line by line, then its end, whose reply says whether it was accepted.
SMTPCONVERSATION::STEP SMTPCONVERSATION::Message() {
  Logit("EMAIL::SendMail before writing the message\n");
  const STRING lines = job.Mail || "\n";
  for (int start = 0; start < lines.Length();) {
    const int end = lines.Pos("\n", start);
    if (end < 0) break;
    STRING piece = lines.Mid(start, end - start);
    piece.Strip('R', " \r");
    // Transparency: a line that starts with "." gets another one, which the server removes.
    if (piece.Length() > 0 && piece[0] == '.') piece.Insert(".", 0);
    piece.Append("\r\n");
    if (!transport.Send(piece.CharPtr(), piece.Length(), SMTPLINE_MESSAGE)) return STOP_UNANSWERED;
    start = end + 1;
    if (start < lines.Length() && lines[start] == '\r') start++;
  }
  if (!Command(".", SMTPLINE_COMMAND, SMTP_ACCEPT_LIMIT)) return STOP_UNANSWERED;
  answered = true;
  return Positive(ReplyCode(reply)) ? DONE_ACCEPTED : STOP_REFUSED;
}

// QUIT, whatever its answer; the reply of the message's end stays the last word.
void SMTPCONVERSATION::Quit() {
  char last[SMTP_REPLY_LINE_SIZE];
  std::memcpy(last, reply, sizeof(last));
  Command("QUIT", SMTPLINE_COMMAND, SMTP_QUIT_LIMIT);
  std::memcpy(reply, last, sizeof(reply));
}

// The greeting's argument: the greeting domain, else the first receiver's domain, else the
// default one; "anonymous" for an anonymous sender.
STRING SMTPCONVERSATION::HelloArgument() const {
  if (job.Sender.IsEmpty() || job.Sender == "anonymous") return STRING("anonymous");
  STRING argument = job.GreetingDomain;
  if (argument.IsEmpty() && job.Receivers && job.Receivers->NumItems() > 0) {
    const STRING& first = *job.Receivers->Get(0);
    const int at = first.Pos("@");
    if (at >= 0) argument = first.Mid(at + 1);
  }
  if (argument.IsEmpty()) argument = job.DefaultDomain;
  return argument;
}

bool SMTPCONVERSATION::Command(const char* command, SMTPLINE kind, long limit) {
  const STRING line = STRING(command) || "\r\n";
  if (!transport.Send(line.CharPtr(), line.Length(), kind)) return false;
  return ReadReply(limit);
}

SMTPCONVERSATION::STEP SMTPCONVERSATION::Expect(const char* command, int low, int high,
                                                SMTPLINE kind) {
  if (!Command(command, kind, job.ReplyLimit)) return STOP_UNANSWERED;
  const int code = ReplyCode(reply);
  return code >= low && code <= high ? GOON : STOP_REFUSED;
}

bool SMTPCONVERSATION::ReadReply(long limit) {
  const int64_t end = transport.Milliseconds() + (limit > 0 ? limit : 0);
  if (!ReadLine(end)) return false;
  Examine();
  while (reply[0] && reply[1] && reply[2] && reply[3] == '-') {
    const int64_t next = transport.Milliseconds() + SMTP_CONTINUATION_LIMIT;
    if (!ReadLine(next < end ? next : end)) return false;
    Examine();
  }
  Logit("EMAIL::SendMail reply %s\n", reply);
  return true;
}

bool SMTPCONVERSATION::ReadLine(int64_t deadline) {
  int kept = 0;
  long dropped = 0;
  for (;;) {
    while (pos < fill) {
      const char c = pending[pos++];
      if (c == '\n') {
        reply[kept] = 0;
        if (dropped > 0)
          Logit("EMAIL::SendMail reply line of %ld bytes, the first %d kept\n", kept + dropped,
                kept);
        return true;
      }
      if (c == '\r') continue;
      if (kept < SMTP_REPLY_LINE_SIZE - 1)
        reply[kept++] = c == 0 ? ' ' : c;
      else
        dropped++;
    }
    pos = fill = 0;
    const int64_t left = deadline - transport.Milliseconds();
    if (left <= 0) break;
    const int got = transport.Receive(pending, sizeof(pending), static_cast<long>(left));
    if (got < 0) break;
    fill = got > static_cast<int>(sizeof(pending)) ? static_cast<int>(sizeof(pending)) : got;
  }
  reply[kept] = 0;
  return false;
}

void SMTPCONVERSATION::Examine() {
  if (!examining) return;
  const STRING line(reply);
  if (line.iFind("AUTH")) {
    if (line.iFind("LOGIN")) offersLogin = true;
    if (line.iFind("CRAM-MD5")) offersCram = true;
  }
}
