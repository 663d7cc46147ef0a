// Tests of SMTPCONVERSATION against scripted peers on a transport of the test's own (no socket,
// a clock that moves only when the conversation waits): which commands go out in which order,
// what the outcome and the last word are, that long and multi-line replies keep the
// conversation in step, and that credentials go out only when the server asked for them. Built
// natively (ASan, UBSan) and for Windows; EMAIL over the real socket and SMTP server is
// email_test.cpp.
#include "setup/install/smtpconversation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A peer that greets with its greeting and answers every command line by the first rule whose
// key begins it ("500 unknown" when none does); the message's lines after a 354 are taken
// without an answer up to ".". A reply of "" is no reply at all: the peer goes silent. Its
// clock moves only when the conversation waits for bytes that do not come.
class SCRIPTEDPEER : public SMTPTRANSPORT {
 public:
  typedef std::vector<std::pair<std::string, std::string>> RULES;
  SCRIPTEDPEER(std::string greeting, RULES rules) : incoming(std::move(greeting)), rules(rules) {
    for (const auto& standard : RULES{{"EHLO", "250-relay\r\n250 SIZE 1000000\r\n"},
                                      {"MAIL", "250 sender ok\r\n"},
                                      {"RCPT", "250 receiver ok\r\n"},
                                      {"DATA", "354 go ahead\r\n"},
                                      {".", "250 queued as 4711\r\n"},
                                      {"QUIT", "221 bye\r\n"}})
      this->rules.push_back(standard);
  }

  bool Send(const char* bytes, int length, SMTPLINE kind) override {
    std::string line(bytes, length);
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    line.erase(line.size() - 2);
    if (kind == SMTPLINE_MESSAGE) {
      EXPECT_TRUE(inData) << "a message line outside DATA: " << line;
      message.push_back(line);
      return true;
    }
    EXPECT_FALSE(inData && line != ".") << "a command inside the message: " << line;
    commands.push_back(line);
    std::string answer = "500 unknown\r\n";
    for (const auto& rule : rules)
      if (line.rfind(rule.first, 0) == 0) {
        answer = rule.second;
        break;
      }
    inData = line == "DATA" && answer.rfind("354", 0) == 0;
    incoming += answer;
    return true;
  }
  int Receive(char* buffer, int size, long timeout) override {
    if (incoming.empty()) {
      now += timeout;
      return 0;
    }
    // A few bytes at a time, so that lines arrive in pieces.
    const int n = static_cast<int>(std::min<size_t>(incoming.size(), std::min(size, 7)));
    incoming.copy(buffer, n);
    incoming.erase(0, n);
    return n;
  }
  int64_t Milliseconds() override { return now; }

  std::vector<std::string> commands;  // without CR LF
  std::vector<std::string> message;
  std::string incoming;  // sent by the peer, not yet received

 private:
  RULES rules;
  bool inData = false;
  int64_t now = 1000;
};

struct CONVERSATIONCASE {
  const char* name;
  std::string greeting;
  SCRIPTEDPEER::RULES rules;
  const char* user;  // with the password "Pa55-w0rd!"
  SMTPOUTCOME outcome;
  const char* last;                   // the last reply line
  std::vector<std::string> commands;  // every command line in order ("user"/"password": the
                                      // Base64 forms)
};

void PrintTo(const CONVERSATIONCASE& c, std::ostream* out) { *out << c.name; }

const std::string kUser = "dXNlcg==";              // "user"
const std::string kPassword = "UGE1NS13MHJkIQ==";  // "Pa55-w0rd!"
const std::vector<std::string> kPlain = {"EHLO example.com",
                                         "MAIL FROM:<me@example.org>",
                                         "RCPT TO:<to@example.com>",
                                         "DATA",
                                         ".",
                                         "QUIT"};

std::vector<std::string> With(std::vector<std::string> lines, size_t at,
                              std::vector<std::string> inserted) {
  lines.insert(lines.begin() + at, inserted.begin(), inserted.end());
  return lines;
}

class SmtpConversationTest : public ::testing::TestWithParam<CONVERSATIONCASE> {};

TEST_P(SmtpConversationTest, SendsInStepAndEndsAsTheServerAnswered) {
  const CONVERSATIONCASE& c = GetParam();
  SCRIPTEDPEER peer(c.greeting, c.rules);
  DYNARRAY<STRING> receivers(4);
  receivers.Add(STRING("to@example.com"));
  SMTPJOB job;
  job.Sender = "me@example.org";
  job.Receivers = &receivers;
  job.User = c.user;
  job.Password = c.user[0] ? "Pa55-w0rd!" : "";
  job.Mail = "Subject: s\r\n\r\n.hidden\r\n.\r\nend\r\n";
  job.ReplyLimit = 3000;
  SMTPCONVERSATION smtp(peer, job);
  EXPECT_EQ(smtp.Run(), c.outcome);
  EXPECT_STREQ(smtp.LastReply(), c.last);
  EXPECT_EQ(peer.commands, c.commands);
  if (c.outcome == SMTP_ACCEPTED) {
    EXPECT_EQ(peer.message,
              (std::vector<std::string>{"Subject: s", "", "..hidden", "..", "end", ""}));
  }
  // Each reply was read to its end: nothing of the server's is left over (a silent peer has
  // none to give).
  EXPECT_EQ(peer.incoming.size() + smtp.Unread(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptedPeers, SmtpConversationTest,
    ::testing::Values(
        CONVERSATIONCASE{
            "Accepted", "220 relay\r\n", {}, "", SMTP_ACCEPTED, "250 queued as 4711", kPlain},
        // Lines longer than RFC 5321's 512 bytes, in the greeting and in a continuation of the
        // EHLO reply: every reply still answers its own command.
        CONVERSATIONCASE{
            "LongLines",
            "220-" + std::string(700, 'g') + "\r\n220 " + std::string(511, 'h') + "\r\n",
            {{"EHLO", "250-" + std::string(2000, 'e') + "\r\n250 8BITMIME\r\n"},
             {"MAIL", "250 " + std::string(600, 'm') + "\r\n"}},
            "",
            SMTP_ACCEPTED,
            "250 queued as 4711",
            kPlain},
        CONVERSATIONCASE{"EhloRefusedFallsBackToHelo",
                         "220 relay\r\n",
                         {{"EHLO", "502 not known\r\n"}, {"HELO", "250 hello\r\n"}},
                         "",
                         SMTP_ACCEPTED,
                         "250 queued as 4711",
                         With(kPlain, 1, {"HELO example.com"})},
        // Only the EHLO reply offers extensions: the greeting's AUTH is no offer.
        CONVERSATIONCASE{"GreetingOffersNothing",
                         "220-relay AUTH LOGIN\r\n220 ready\r\n",
                         {},
                         "user",
                         SMTP_ACCEPTED,
                         "250 queued as 4711",
                         kPlain},
        CONVERSATIONCASE{"LoginTaken",
                         "220 relay\r\n",
                         {{"EHLO", "250-relay\r\n250 AUTH PLAIN LOGIN\r\n"},
                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {kUser, "334 UGFzc3dvcmQ6\r\n"},
                          {kPassword, "235 2.7.0 authenticated\r\n"}},
                         "user",
                         SMTP_ACCEPTED,
                         "250 queued as 4711",
                         With(kPlain, 1, {"AUTH LOGIN", kUser, kPassword})},
        // The user name is refused: the password never goes out.
        CONVERSATIONCASE{"LoginUserRefused",
                         "220 relay\r\n",
                         {{"EHLO", "250 AUTH LOGIN\r\n"},
                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {kUser, "535 5.7.8 no such user\r\n"}},
                         "user",
                         SMTP_REFUSED,
                         "535 5.7.8 no such user",
                         {"EHLO example.com", "AUTH LOGIN", kUser}},
        // A 3340 or a 33 is no 334: the password stays.
        CONVERSATIONCASE{"LoginOddCodes",
                         "220 relay\r\n",
                         {{"EHLO", "250 AUTH LOGIN\r\n"},
                          {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                          {kUser, "3340 UGFzc3dvcmQ6\r\n"}},
                         "user",
                         SMTP_REFUSED,
                         "3340 UGFzc3dvcmQ6",
                         {"EHLO example.com", "AUTH LOGIN", kUser}},
        // The message's end refused: the refusal is the last word, QUIT still follows.
        CONVERSATIONCASE{"MessageRefused",
                         "220 relay\r\n",
                         {{".", "552 5.3.4 too big\r\n"}},
                         "",
                         SMTP_REFUSED,
                         "552 5.3.4 too big",
                         kPlain},
        // A reply whose code does not lead the line is none.
        CONVERSATIONCASE{
            "CodeNotLeading",
            "220 relay\r\n",
            {{"RCPT", " 250 ok\r\n"}},
            "",
            SMTP_REFUSED,
            " 250 ok",
            {"EHLO example.com", "MAIL FROM:<me@example.org>", "RCPT TO:<to@example.com>"}},
        // A continuation line announced and never sent: the reply is not complete, the
        // conversation ends there and sends nothing more.
        CONVERSATIONCASE{"ReplyNeverEnds",
                         "220 relay\r\n",
                         {{"MAIL", "250-first\r\n"}},
                         "",
                         SMTP_UNANSWERED,
                         "",
                         {"EHLO example.com", "MAIL FROM:<me@example.org>"}},
        CONVERSATIONCASE{"SilentAfterData",
                         "220 relay\r\n",
                         {{".", ""}},
                         "",
                         SMTP_UNANSWERED,
                         "",
                         {"EHLO example.com", "MAIL FROM:<me@example.org>",
                          "RCPT TO:<to@example.com>", "DATA", "."}},
        CONVERSATIONCASE{"NoGreeting", "", {}, "", SMTP_UNANSWERED, "", {}}),
    [](const ::testing::TestParamInfo<CONVERSATIONCASE>& info) { return info.param.name; });

TEST(SmtpReplyCode, ThreeLeadingDigitsBeforeTheEndABlankOrADash) {
  const struct {
    const char* line;
    int code;
  } cases[] = {{"250 ok", 250}, {"250-more", 250}, {"354", 354},  {"2500 ok", 0}, {" 250 ok", 0},
               {"25 ok", 0},    {"", 0},           {"+25 ok", 0}, {"250ok", 0},   {"99x", 0}};
  for (const auto& c : cases) EXPECT_EQ(SMTPCONVERSATION::ReplyCode(c.line), c.code) << c.line;
}

}  // namespace
