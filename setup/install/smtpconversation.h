// smtpconversation: SMTPCONVERSATION, the SMTP conversation of one delivery, apart from the
// connection it runs over: what is sent when (EHLO with the HELO fallback, AUTH CRAM-MD5 or
// AUTH LOGIN, the envelope, the message with its dots doubled, its end, QUIT), how each reply
// is read to its end, and what the outcome is. The bytes go through an SMTPTRANSPORT (the
// Windows socket transport is smtpsocket.h; the tests and the fuzzer script their peers), so
// that the conversation is platform-neutral.
//
// Every reply is read whole before the next command goes out: its lines up to the one without
// "-" after the code, each line to its line feed however long (the first
// SMTP_REPLY_LINE_SIZE - 1 bytes are kept). A reply that is not complete within its limit ends
// the conversation as unanswered, so a late reply never stands in for the next one.
#ifndef NUVEX_SETUP_INSTALL_SMTPCONVERSATION_H
#define NUVEX_SETUP_INSTALL_SMTPCONVERSATION_H

#include <cstdint>

#include "framework/containers/dynarray.h"
#include "framework/strings/strings.h"

// What a line sent carries (the transport logs commands, masks credentials, keeps the
// message's lines out of the log).
enum SMTPLINE {
  SMTPLINE_COMMAND = 0,  // a command; its reply follows
  SMTPLINE_SECRET = 1,   // a command that carries a credential; its reply follows
  SMTPLINE_MESSAGE = 2   // a line of the message after DATA; no reply
};

// The connection under the conversation.
class SMTPTRANSPORT {
 public:
  virtual ~SMTPTRANSPORT() = default;
  // Sends length bytes (a whole line with its CR LF). False when they could not be sent.
  virtual bool Send(const char* bytes, int length, SMTPLINE kind) = 0;
  // Receives at most size bytes, waiting at most timeout ms for the first: the number
  // received, 0 when none came in time, -1 when the connection is gone.
  virtual int Receive(char* buffer, int size, long timeout) = 0;
  // Milliseconds of a clock that only goes forward.
  virtual int64_t Milliseconds() = 0;
};

// The longest reply line kept (RFC 5321 allows 512 bytes with the CR LF) and the terminator.
constexpr int SMTP_REPLY_LINE_SIZE = 513;
// Reply limits in ms beside the caller's limit of every command.
constexpr long SMTP_CONTINUATION_LIMIT = 5000;  // each further line of a reply
constexpr long SMTP_ACCEPT_LIMIT = 20000;       // the reply to the message's end
constexpr long SMTP_QUIT_LIMIT = 5000;

// HMAC-MD5 of data keyed with key (DIGEST::HmacMd5 on Windows); CRAM-MD5 needs it.
typedef BINARY (*SMTPHMACMD5)(const BINARY& key, const BINARY& data);

// One delivery: who sends to whom, the credentials and the mail text (EMAIL::CreateMailString).
struct SMTPJOB {
  STRING Sender;          // "anonymous" (any case): an empty envelope sender
  STRING GreetingDomain;  // EHLO's argument; empty: the first receiver's domain
  STRING DefaultDomain;   // EHLO's argument when neither names one
  const DYNARRAY<STRING>* Receivers = nullptr;
  STRING User;
  STRING Password;
  bool CramMd5Allowed = false;
  SMTPHMACMD5 HmacMd5 = nullptr;  // null: CRAM-MD5 is not used
  STRING Mail;
  long ReplyLimit = 15000;  // ms, every command
};

// How a delivery ended.
enum SMTPOUTCOME {
  SMTP_ACCEPTED = 0,   // the server accepted the message ("250" after its end)
  SMTP_REFUSED = 1,    // a negative reply stopped the conversation (LastReply)
  SMTP_UNANSWERED = 2  // no complete reply in time, or the connection went
};

class SMTPCONVERSATION {
 public:
  SMTPCONVERSATION(SMTPTRANSPORT& transport, const SMTPJOB& job);
  SMTPCONVERSATION(const SMTPCONVERSATION&) = delete;
  SMTPCONVERSATION& operator=(const SMTPCONVERSATION&) = delete;

  // The whole conversation from the greeting on; once the message's end was answered
  // (accepted or not) QUIT follows, whatever its answer.
  SMTPOUTCOME Run();
  // The last line of the last reply read ("" before any).
  const char* LastReply() const { return reply; }
  // Whether the server answered the message's end (the caller then drops the call).
  bool Answered() const { return answered; }
  // Bytes received and not yet read as a reply (none between two replies of a well-behaved
  // server).
  int Unread() const { return fill - pos; }

  // The reply code of a line: its three leading digits, followed by nothing, a blank or "-";
  // 0 for a line without one.
  static int ReplyCode(const char* line);

 private:
  // How a step of the conversation ended.
  enum STEP { GOON, STOP_REFUSED, STOP_UNANSWERED, DONE_ACCEPTED };

  STEP Greeting();
  STEP Hello();
  STEP Authenticate();
  STEP CramMd5();
  STEP Login();
  STEP Envelope();
  STEP Receivers();
  STEP Data();
  STEP Message();
  void Quit();

  STRING HelloArgument() const;
  // Sends command and reads its whole reply within limit ms; false: no complete reply.
  bool Command(const char* command, SMTPLINE kind, long limit);
  // Sends command; a reply code outside low to high stops.
  STEP Expect(const char* command, int low, int high, SMTPLINE kind = SMTPLINE_COMMAND);
  // Reads a reply (its lines up to the last) into reply: the first line within limit ms, each
  // further one within SMTP_CONTINUATION_LIMIT, all within limit.
  bool ReadReply(long limit);
  // Reads one line (to its line feed, carriage returns dropped) before deadline.
  bool ReadLine(int64_t deadline);
  // Examines a line of the EHLO reply for the authentication mechanisms it offers.
  void Examine();

  SMTPTRANSPORT& transport;
  const SMTPJOB& job;
  char reply[SMTP_REPLY_LINE_SIZE];
  char pending[1024];
  int pos = 0;
  int fill = 0;
  bool examining = false;
  bool offersLogin = false;
  bool offersCram = false;
  bool answered = false;
};

#endif
