// smtp_fuzz: runs the SMTP conversation against a server whose bytes are the input, delivered
// in reads split at arbitrary points, with waits that run out between them.
// Input: one byte of options, then records of a length byte and that many server bytes (a
// length of 0: a read that waits its whole limit in vain); after the last record the
// connection closes or stays silent (an option).
// Checks that hold for every server:
//   - never out of step: every command goes out exactly when the replies to the commands
//     before it (the greeting first) have been read whole, their lines to the line feed
//     however long, and none of the next reply;
//   - the password goes out only as the answer to a 334 that the server gave to the user
//     name, which it got after a 334 to AUTH LOGIN; never in clear;
//   - message lines go out only after DATA was answered, none of them is a lone ".";
//   - the outcome is success only when the server's reply to the message's end is positive;
//   - no crash, leak or undefined behaviour (ASan, UBSan).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "setup/install/smtpconversation.h"

namespace {

void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "%s %s\n", what, detail.c_str());
  std::abort();
}

const char kUser[] = "mailuser";
const char kPassword[] = "Pa55-w0rd!";

// Options of the first input byte.
constexpr uint8_t kCredentials = 0x01;
constexpr uint8_t kCramAllowed = 0x02;
constexpr uint8_t kClosesAtEnd = 0x04;
constexpr uint8_t kTwoReceivers = 0x08;
constexpr uint8_t kAnonymous = 0x10;

// The reply code of a whole line as RFC 5321 writes it, or -1.
int Code(const std::string& line) {
  if (line.size() < 3) return -1;
  for (int i = 0; i < 3; i++)
    if (line[i] < '0' || line[i] > '9') return -1;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return -1;
  return std::atoi(line.substr(0, 3).c_str());
}

// The server's bytes cut into replies, independently of the client: the offset after each
// reply's last line feed and its last line (without carriage returns, a zero byte read as a
// blank).
struct REPLIES {
  std::vector<size_t> Ends;
  std::vector<std::string> Last;
  explicit REPLIES(const std::string& bytes) {
    std::string line;
    for (size_t i = 0; i < bytes.size(); i++) {
      const char c = bytes[i];
      if (c == '\r') continue;
      if (c != '\n') {
        line += c == 0 ? ' ' : c;  // as the conversation reads a zero byte
        continue;
      }
      if (!(line.size() >= 4 && line[3] == '-')) {
        Ends.push_back(i + 1);
        Last.push_back(line);
      }
      line.clear();
    }
  }
};

class FUZZPEER : public SMTPTRANSPORT {
 public:
  FUZZPEER(const uint8_t* data, size_t size, bool closes) : closes(closes) {
    for (size_t i = 0; i < size;) {
      const size_t n = data[i++];
      const size_t take = n < size - i ? n : size - i;
      records.emplace_back(reinterpret_cast<const char*>(data + i), take);
      all.append(reinterpret_cast<const char*>(data + i), take);
      i += take;
    }
  }

  bool Send(const char* bytes, int length, SMTPLINE kind) override {
    if (length < 2 || bytes[length - 2] != '\r' || bytes[length - 1] != '\n')
      Fail("a line sent without CR LF");
    const std::string line(bytes, length - 2);
    if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
      Fail("a line break inside a line sent", line);
    if (line.find(kPassword) != std::string::npos) Fail("the password in clear");
    if (kind == SMTPLINE_MESSAGE) {
      if (!inData) Fail("a message line outside DATA", line);
      if (line == ".") Fail("a lone dot inside the message");
      return true;
    }
    CheckInStep(line);
    if (line == password) CheckPasswordAsked();
    if (inData && line != ".") Fail("a command inside the message", line);
    const size_t k = commands.size();
    commands.push_back(line);
    // The reply this command gets, as the server's bytes cut it.
    const int code = k + 1 < replies->Last.size() ? Code(replies->Last[k + 1]) : -1;
    inData = line == "DATA" && code >= 200 && code <= 399;
    return true;
  }
  int Receive(char* buffer, int size, long timeout) override {
    if (size <= 0) Fail("a receive without room");
    if (next >= records.size()) {
      if (closes) return -1;
      now += timeout;
      return 0;
    }
    std::string& record = records[next];
    if (record.empty()) {
      next++;
      now += timeout;
      return 0;
    }
    const size_t n = record.size() < static_cast<size_t>(size) ? record.size() : size;
    std::memcpy(buffer, record.data(), n);
    record.erase(0, n);
    if (record.empty()) next++;
    delivered += n;
    now += 1;
    return static_cast<int>(n);
  }
  int64_t Milliseconds() override { return now; }

  // The command sent before the end and the reply it got by the server's bytes.
  void CheckOutcome(SMTPOUTCOME outcome, bool answered) {
    size_t end = commands.size();
    if (end > 0 && commands[end - 1] == "QUIT") end--;
    const bool dot = end > 0 && commands[end - 1] == ".";
    if (answered && !dot) Fail("answered without the message's end");
    if (outcome != SMTP_ACCEPTED) return;
    if (!dot) Fail("success without the message's end");
    if (end >= replies->Last.size()) Fail("success without a reply to the message's end");
    const int code = Code(replies->Last[end]);
    if (code < 200 || code > 299)
      Fail("success on a reply that is not positive", replies->Last[end]);
  }

  std::string all;
  const REPLIES* replies = nullptr;
  const SMTPCONVERSATION* smtp = nullptr;
  std::string user, password;  // the Base64 forms

 private:
  // Before command k, the client has read exactly replies 0..k-1 (the greeting first): no
  // byte of the next reply, nothing of one before left unread.
  void CheckInStep(const std::string& line) {
    const size_t k = commands.size();
    if (k >= replies->Ends.size()) Fail("a command before the reply before it was complete", line);
    const size_t read = delivered - static_cast<size_t>(smtp->Unread());
    if (read != replies->Ends[k]) Fail("out of step at", line);
  }
  void CheckPasswordAsked() {
    const size_t k = commands.size();
    if (k < 2 || commands[k - 1] != user || commands[k - 2] != "AUTH LOGIN")
      Fail("the password without AUTH LOGIN and the user name before it");
    if (Code(replies->Last[k]) != 334 || Code(replies->Last[k - 1]) != 334)
      Fail("the password without a 334 to AUTH LOGIN and to the user name");
  }

  std::vector<std::string> records;
  size_t next = 0;
  size_t delivered = 0;
  bool closes;
  bool inData = false;
  int64_t now = 0;
  std::vector<std::string> commands;
};

// Any fixed bytes do for the digest: the conversation only encodes them.
BINARY FakeHmac(const BINARY& key, const BINARY& data) {
  unsigned char digest[16] = {0};
  for (int i = 0; i < data.Length(); i++)
    digest[i % 16] ^= static_cast<unsigned char>(data.Buffer[i]);
  return BINARY(digest, sizeof(digest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  FUZZPEER peer(data + 1, size - 1, (options & kClosesAtEnd) != 0);
  const REPLIES replies(peer.all);
  peer.replies = &replies;

  DYNARRAY<STRING> receivers(4);
  receivers.Add(STRING("to@example.com"));
  if (options & kTwoReceivers) receivers.Add(STRING("second@example.net"));
  SMTPJOB job;
  job.Sender = options & kAnonymous ? "anonymous" : "me@example.org";
  job.DefaultDomain = "example.invalid";
  job.Receivers = &receivers;
  if (options & kCredentials) {
    job.User = kUser;
    job.Password = kPassword;
  }
  job.CramMd5Allowed = (options & kCramAllowed) != 0;
  job.HmacMd5 = &FakeHmac;
  job.Mail = "From: me@example.org\r\nSubject: s\r\n\r\n.\r\n..two\r\nend\r\n";
  job.ReplyLimit = 15000;
  peer.user = STRING(kUser).Base64Encode(false).CharPtr();
  peer.password = STRING(kPassword).Base64Encode(false).CharPtr();

  SMTPCONVERSATION smtp(peer, job);
  peer.smtp = &smtp;
  const SMTPOUTCOME outcome = smtp.Run();
  peer.CheckOutcome(outcome, smtp.Answered());
  if (std::strlen(smtp.LastReply()) >= SMTP_REPLY_LINE_SIZE) Fail("a reply line past its buffer");
  return 0;
}
