// Tests of EMAIL: the date text, the mail text, and the SMTP conversation against a real SMTP
// server on 127.0.0.1 (aiosmtpd, started and stopped by the tests: plain, with AUTH LOGIN and
// CRAM-MD5, refusing EHLO) and against failure peers of the tests (refused connection, close
// after the greeting, stalls, negative replies, endless and trickled lines). The relay is
// always the ":smtp" port 25, which only root may open: where it cannot be opened, the cases
// that need it say so and skip.
#include "setup/install/email.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/io/tcpipio.h"
#include "framework/strings/encodings.h"
#include "tests/support/loopbackpeer.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"
#include "tests/support/smtpserver.h"

namespace {

using EmailTest = AssertLogTest;

// A steady clock, so a change of the system time during a test cannot distort a measured duration;
// only the difference of two results has a meaning.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Only a port that cannot be bound skips; a server that cannot start otherwise fails.
#define SKIP_WITHOUT(server)                                                                   \
  if ((server).BindFailed())                                                                   \
    GTEST_SKIP() << "port 25 cannot be opened here (binding needs root): " << (server).Error(); \
  ASSERT_TRUE((server).Listening()) << (server).Error()

// The Date header's value of a mail text.
std::string DateOf(const std::string& mail) {
  // The pattern needs a CR LF before "Date: ", so a Date on the very first line of the text would
  // not be found. The capture ends at the first CR or LF. A text without the header gives "",
  // which kDateForm then rejects.
  std::smatch m;
  if (!std::regex_search(mail, m, std::regex("\r\nDate: ([^\r\n]*)\r\n"))) return "";
  return m[1];
}

// Checks the form only: a day of "39" would pass. Used with regex_match, so nothing may stand
// before or after the date.
const std::regex kDateForm(
    "(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "20[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [-+][0-9]{4}");

TEST_F(EmailTest, DateCarriesTheZoneOffsetWithItsSign) {
  // Zeroed first, so the fields not set below hold 0. The weekday is set by hand to fit the date,
  // with 0 for Sunday and 5 for Friday.
  SYSTEMTIME t = {};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDayOfWeek = 5;
  t.wDay = 18;
  t.wHour = 7;
  t.wMinute = 5;
  t.wSecond = 9;
  struct CASE {
    // Both in minutes and in the Windows sense, UTC = local time + bias, so zones east of
    // Greenwich are negative and the sign flips in the text.
    long bias, daylightbias;
    bool daylight;
    const char* text;
  };
  // The daylight bias counts only when the flag is set: -60 alone gives +0100, but -60 + -60 =
  // -120 gives +0200, and 300 - 60 = 240 gives -0400. -330 is 5 hours 30 minutes east, hence
  // +0530. A sum of zero is written -0000, also when it comes from 60 - 60.
  const CASE cases[] = {
      {-60, -60, false, "Fri, 18 Dec 2026 07:05:09 +0100"},
      {-60, -60, true, "Fri, 18 Dec 2026 07:05:09 +0200"},
      {0, 0, false, "Fri, 18 Dec 2026 07:05:09 -0000"},
      {300, -60, false, "Fri, 18 Dec 2026 07:05:09 -0500"},
      {300, -60, true, "Fri, 18 Dec 2026 07:05:09 -0400"},
      {-330, 0, false, "Fri, 18 Dec 2026 07:05:09 +0530"},
      {60, -60, true, "Fri, 18 Dec 2026 07:05:09 -0000"},
  };
  for (const CASE& c : cases)
    EXPECT_STREQ(EMAIL::FormatDate(t, c.bias, c.daylightbias, c.daylight).CharPtr(), c.text);
  // The lower ends of the name tables: month 1 is January, weekday 0 is Sunday. The one-digit day
  // must be padded to "04".
  t.wMonth = 1;
  t.wDayOfWeek = 0;
  t.wDay = 4;
  EXPECT_STREQ(EMAIL::FormatDate(t, 0, 0, false).CharPtr(), "Sun, 04 Jan 2026 07:05:09 -0000");
}

TEST_F(EmailTest, PlainMailHasFourHeaderLinesAndTheCleanedBody) {
  // The body mixes what the cleaning must handle: blanks and a tab before a line end are dropped,
  // a lone CR becomes a blank ("second half"), and both LF and CR LF come out as CR LF. Lines that
  // begin with a dot stay as they are, since doubling dots belongs to the transmission and not to
  // the mail text.
  EMAIL mail(" sender@example.org ", " to@example.com ", "Why I leave",
             "first line  \t\nsecond\rhalf\n\r\n.\n.profile\n\nlast", " relay.example.com ");
  // The constructor trims the addresses and the host; for the receiver, the To line of the text
  // below shows it.
  EXPECT_STREQ(mail.Sender.CharPtr(), "sender@example.org");
  EXPECT_STREQ(mail.SmtpHost.CharPtr(), "relay.example.com");
  const std::string text = mail.CreateMailString().CharPtr();
  // The mail carries the current time, which the test cannot know in advance. So the date is taken
  // from the text, checked by its form, and then put into the expected text.
  const std::string date = DateOf(text);
  EXPECT_TRUE(std::regex_match(date, kDateForm)) << date;
  EXPECT_EQ(text, "From: sender@example.org\r\nTo: to@example.com\r\nDate: " + date +
                      "\r\nSubject: Why I leave\r\n\r\nfirst line\r\nsecond half\r\n\r\n.\r\n"
                      ".profile\r\n\r\nlast\r\n\r\n");
}

TEST_F(EmailTest, DisplayNameReceiversAndTheAnonymousSender) {
  EMAIL mail("me@example.org", "a@example.com", "s", "b", "relay.example.com");
  // With a display name set, the From line changes from the bare address to the quoted name
  // followed by the address in angle brackets.
  mail.SenderName = "Jane Doe";
  // Added after the receiver given to the constructor, so the To line lists both in that order,
  // joined by a comma and a blank.
  mail.Receivers.Add(STRING("b@example.com"));
  const std::string text = mail.CreateMailString().CharPtr();
  // rfind with position 0 can match only at the start, so this compares the beginning of the text
  // and leaves the date out of it.
  EXPECT_EQ(text.rfind("From: \"Jane Doe\" <me@example.org>\r\nTo: a@example.com, b@example.com\r\n", 0), 0u)
      << text;
  // A sender of nothing but blanks is empty once trimmed, and the anonymous sender takes its
  // place, in lower case.
  EMAIL nobody("  ", "a@example.com", "s", "b", "relay.example.com");
  EXPECT_STREQ(nobody.Sender.CharPtr(), STRING(NUVEX_MAIL_ANONYMOUS_SENDER).ToLower().CharPtr());
}

TEST_F(EmailTest, PartsMakeAMultipartMailWithABoundaryNoPartContains) {
  EMAIL mail("me@example.org", "a@example.com", "s", "body", "relay.example.com");
  // This part contains the plain boundary and the next one contains it with one "$" added. Both
  // are therefore unusable, and the first free candidate is the one with "$$".
  mail.Parts.Add(STRING("Content-Type: text/plain\r\n\r\nmentions ----=_NuVex_Mime_Part_08154711 once\r\n"));
  mail.Parts.Add(STRING("Content-Type: text/plain\r\n\r\nand ----=_NuVex_Mime_Part_08154711$ too\r\n"));
  const std::string b = "----=_NuVex_Mime_Part_08154711$$";
  EXPECT_STREQ(EMAIL::Boundary(mail.Parts).CharPtr(), b.c_str());
  // The body becomes the first part, under a text/plain header of its own. The entries of Parts
  // follow unchanged, each after a "--" boundary line, so they must bring their own headers and
  // their final CR LF. The last boundary carries a closing "--".
  const std::string text = mail.CreateMailString().CharPtr();
  const std::string date = DateOf(text);
  EXPECT_EQ(text, "From: me@example.org\r\nTo: a@example.com\r\nDate: " + date +
                      "\r\nSubject: s\r\nContent-Type: multipart/mixed; boundary=\"" + b +
                      "\"\r\nMIME-Version: 1.0\r\n\r\nThis is a multi-part MIME message\r\nPlease "
                      "use a MIME compliant mail\r\n reader to display this message.\r\n\r\n--" +
                      b + "\r\nContent-Type: text/plain\r\n\r\nbody\r\n\r\n--" + b +
                      "\r\nContent-Type: text/plain\r\n\r\nmentions ----=_NuVex_Mime_Part_08154711 "
                      "once\r\n--" +
                      b + "\r\nContent-Type: text/plain\r\n\r\nand ----=_NuVex_Mime_Part_08154711$ "
                      "too\r\n--" +
                      b + "--\r\n\r\n");
  // Without parts that mention it, the boundary keeps its length.
  DYNARRAY<STRING> none(4);
  // With no part to collide with, no "$" is added.
  EXPECT_STREQ(EMAIL::Boundary(none).CharPtr(), "----=_NuVex_Mime_Part_08154711");
}

// The mail as the server must receive it: every line of the text with trailing blanks
// removed, and the empty line that ends the transmitted text.
std::string Received(const std::string& mail) { return mail + "\r\n"; }

TEST_F(EmailTest, ServerReceivesTheMailByteForByteWithItsDotsIntact) {
  SMTPSERVER server("plain");
  SKIP_WITHOUT(server);
  EMAIL mail("sender@example.org", "to@example.com", "Feedback V1.2 uninstall",
             "Reason:\n.\n.profile\n...\n. leading dot and blank\nend", "127.0.0.1");
  // Made once and used for both sending and comparing: a second call could fall into the next
  // second and give a different Date line.
  const STRING text = mail.CreateMailString();
  char message[256] = "";
  // 1 means that the server took the mail. The buffer is filled on success too, with the server's
  // reply to the message, as the next check shows.
  ASSERT_EQ(mail.SendMail(text, message, sizeof(message), 5000), 1) << message;
  EXPECT_EQ(std::string(message).rfind("250 ", 0), 0u) << message;
  const std::vector<std::string> got = server.WaitMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Received(text.CharPtr()));
  // SMTP ends a message at a line with a single dot, so a sender must double each leading dot and
  // the server takes one away again: ".profile" travels as "..profile". Without the doubling, the
  // mail would end at the "." line after "Reason:".
  EXPECT_NE(got[0].find("\r\n.\r\n.profile\r\n...\r\n. leading dot and blank\r\n"), std::string::npos);
  const std::vector<std::string> commands = server.Commands();
  // With no GreetingDomain set, the EHLO argument is the part of the sender's address after the
  // "@".
  const std::vector<std::string> expected = {"EHLO example.com", "MAIL FROM:<sender@example.org>",
                                             "RCPT TO:<to@example.com>"};
  EXPECT_EQ(commands, expected);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(EmailTest, SendUsesTheStandardLimitsAndTheGreetingDomainSetting) {
  SMTPSERVER server("plain");
  SKIP_WITHOUT(server);
  EMAIL mail("sender@example.org", "to@example.com", "s", "text of the mail", "127.0.0.1");
  // Takes the place of the sender's domain, example.org, in the EHLO command.
  mail.GreetingDomain = "greeting.example.net";
  char message[EMAIL_MESSAGE_SIZE] = "";
  ASSERT_EQ(mail.Send(message), 1) << message;
  const std::vector<std::string> got = server.WaitMessages(1);
  // Must be an ASSERT, since the next check reads got[0].
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\r\n\r\ntext of the mail\r\n"), std::string::npos) << got[0];
  EXPECT_EQ(server.Commands()[0], "EHLO greeting.example.net");
}

TEST_F(EmailTest, RefusedEhloFallsBackToHeloWithTheSameArgument) {
  SMTPSERVER server("noehlo");
  SKIP_WITHOUT(server);
  // A sender without "@" has no domain to greet with: the whole word becomes the EHLO and HELO
  // argument, and the envelope sender is the empty path "<>".
  EMAIL mail("anonymous", "to@example.com", "s", "body text", "127.0.0.1");
  char message[256] = "";
  ASSERT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 5000), 1) << message;
  const std::vector<std::string> expected = {"EHLO anonymous", "HELO anonymous", "MAIL FROM:<>",
                                             "RCPT TO:<to@example.com>"};
  EXPECT_EQ(server.Commands(), expected);
  EXPECT_EQ(server.WaitMessages(1).size(), 1u);
}

// What an authenticated send leaves in the log must hold no form of the credentials.
void ExpectNoCredentials(const std::string& log, const std::vector<std::string>& commands,
                         const std::string& user, const std::string& password) {
  // The forms known beforehand: the password in clear text, and user and password in Base64 as
  // AUTH LOGIN sends them. The user name in clear text is not among them.
  std::vector<std::string> secrets = {password, STRING(user.c_str()).Base64Encode(false).CharPtr(),
                                      STRING(password.c_str()).Base64Encode(false).CharPtr()};
  // Adds what the server really received; 11 is the length of "CREDENTIAL " with its blank. This
  // covers the CRAM-MD5 response, which depends on the server's challenge and so cannot be worked
  // out here.
  for (const std::string& c : commands)
    if (c.rfind("CREDENTIAL ", 0) == 0) secrets.push_back(c.substr(11));
  for (const std::string& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s << "\n" << log;
  // The masked line must be there. Otherwise an empty log would pass the checks above without
  // proving anything.
  EXPECT_NE(log.find("TCP::WriteCmd ******"), std::string::npos) << log;
}

TEST_F(EmailTest, AuthenticatesWithTheOfferedMechanism) {
  struct CASE {
    const char* mode;
    int cramallowed;
    const char* mechanism;
    size_t credentials;  // credential lines the server received
  };
  // LOGIN sends user and password as two lines, CRAM-MD5 a single response. When the server offers
  // both, CRAM-MD5 is chosen if it is allowed, and LOGIN otherwise.
  const CASE cases[] = {
      {"login", 1, "AUTH LOGIN", 2},
      {"cram", 1, "AUTH CRAM-MD5", 1},
      {"both", 1, "AUTH CRAM-MD5", 1},
      {"both", 0, "AUTH LOGIN", 2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.cramallowed));
    // A new server for each case, destroyed at the end of the loop body, so that port 25 is free
    // again for the next one.
    SMTPSERVER server(c.mode, "mailuser", "Pa55-w0rd!");
    SKIP_WITHOUT(server);
    EMAIL mail("sender@example.org", "to@example.com", "s", "authenticated", "127.0.0.1");
    mail.User = "mailuser";
    mail.Password = "Pa55-w0rd!";
    mail.CramMd5Allowed = c.cramallowed;
    char message[256] = "";
    int rc = 0;
    const STRING text = mail.CreateMailString();
    // LogOf runs the send and gives back what was logged meanwhile; rc is captured by reference to
    // bring the result out. All mask bits are set so that no kind of log line escapes the search
    // for credentials.
    const std::string log =
        LogOf([&] { rc = mail.SendMail(text, message, sizeof(message), 5000); }, 0xFFFFFFFF);
    EXPECT_EQ(rc, 1) << message;
    EXPECT_EQ(server.WaitMessages(1).size(), 1u);
    const std::vector<std::string> commands = server.Commands();
    // commands[0] is the EHLO, so the chosen mechanism stands at index 1; the ASSERT guards that
    // access.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[1], c.mechanism);
    size_t credentials = 0;
    // Each comparison adds 0 or 1, so this counts the lines marked as credentials.
    for (const std::string& line : commands) credentials += line.rfind("CREDENTIAL ", 0) == 0;
    EXPECT_EQ(credentials, c.credentials);
    ExpectNoCredentials(log, commands, "mailuser", "Pa55-w0rd!");
  }
}

TEST_F(EmailTest, WrongPasswordStopsWithTheServersReply) {
  for (const char* mode : {"login", "cram"}) {
    SCOPED_TRACE(mode);
    SMTPSERVER server(mode, "mailuser", "right");
    SKIP_WITHOUT(server);
    EMAIL mail("sender@example.org", "to@example.com", "s", "body", "127.0.0.1");
    mail.User = "mailuser";
    mail.Password = "wrong";
    mail.CramMd5Allowed = 1;
    char message[256] = "";
    // 0 means not sent. The buffer then holds the server's refusal, 535, and not a text of the
    // client's own.
    EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 5000), 0);
    EXPECT_EQ(std::string(message).rfind("535", 0), 0u) << message;
    EXPECT_TRUE(server.Messages().empty());
  }
}

TEST_F(EmailTest, NoCredentialsNoAuthenticationEvenWhenOffered) {
  SMTPSERVER server("both", "mailuser", "secret");
  SKIP_WITHOUT(server);
  EMAIL mail("sender@example.org", "to@example.com", "s", "body", "127.0.0.1");
  mail.User = "mailuser";  // a user without a password does not authenticate either
  mail.CramMd5Allowed = 1;
  char message[256] = "";
  // The server does not insist on authentication, so the mail goes out without it.
  EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 5000), 1) << message;
  // Only the start of a line is compared, which is where a command's verb stands.
  for (const std::string& line : server.Commands()) EXPECT_NE(line.rfind("AUTH", 0), 0u) << line;
}

TEST_F(EmailTest, LineBreaksInHeaderFieldsRefuseTheMailBeforeConnecting) {
  // Stands on the relay's port during all cases and does nothing with a connection; the Wait at
  // the end of the test tells whether one came.
  LOOPBACKPEER watcher([](SOCKET) {}, 25, 1);
  struct CASE {
    const char* field;
    const char* value;
  };
  // The values cover all three forms of a line break: CR LF, LF alone and CR alone. Let through,
  // such a break would begin a new header line or, in the sender's address, a new SMTP command.
  const CASE cases[] = {
      {"sender", "a@example.org\r\nRCPT TO:<victim@example.net>"},
      {"receiver", "to@example.com\nBcc: x@example.net"},
      {"subject", "hello\r\nBcc: x@example.net"},
      {"name", "Jane\rDoe"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.field);
    EMAIL mail("a@example.org", "to@example.com", "subject", "body", "127.0.0.1");
    const std::string f = c.field;
    // The values are assigned to the members after the constructor has run, so its trimming plays
    // no part and the refusal must come at sending.
    if (f == "sender") mail.Sender = c.value;
    // Overwrites the receiver given to the constructor in place, so the list still has one entry.
    if (f == "receiver") *mail.Receivers.Get(0) = c.value;
    if (f == "subject") mail.Subject = c.value;
    if (f == "name") mail.SenderName = c.value;
    char message[256] = "";
    const double start = Now();
    EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 5000), 0);
    // Far below the 5000 ms limit, so a refusal that came only after waiting for the peer would
    // fail here.
    EXPECT_LT(Now() - start, 1.0);
    EXPECT_NE(std::string(message).find("line break"), std::string::npos) << message;
  }
  // Nobody connected to the relay.
  EXPECT_FALSE(watcher.Wait(200));
}

// Failure peers on port 25: each case ends with its message, well within its limit.
TEST_F(EmailTest, FailingServersEndWithTheirMessageWithinTheLimits) {
  typedef LOOPBACKPEER::SCRIPT SCRIPT;
  // Written by the test and read by the script in the peer, hence atomic. It is declared before
  // the scripts and outside the loop, because the scripts hold a reference to it.
  std::atomic<bool> stop(false);
  auto wait = [&](int ms) {
    // Sleeps in steps of 10 ms, so a wait(8000) ends soon after stop is set instead of holding up
    // the test for 8 seconds.
    for (int i = 0; i < ms / 10 && !stop; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  // Answers every command positively except the verb named (".": the end of the message),
  // which it refuses.
  auto refusing = [&](const std::string& verb, const std::string& refusal) -> SCRIPT {
    // verb and refusal are copied, because they are parameters of refusing and are gone when the
    // script runs. stop is taken by reference so that its changes are seen.
    return [&, verb, refusal](SOCKET s) {
      LOOPBACKPEER::Send(s, "220 test relay\r\n");
      // True from an accepted DATA until the line with the single dot.
      bool data = false;
      while (!stop) {
        const std::string line = LOOPBACKPEER::ReadLine(s, 3000);
        // An empty result means that no line came; an empty line of the mail still has its CR LF
        // here.
        if (line.empty()) return;
        if (data && line != ".\r\n") continue;
        // The end of the message has no verb, so it is given the word ".". Example with verb ".":
        // "DATA" is answered 354 and sets data, the mail's lines are skipped, and then ".\r\n"
        // gives the word ".", which is refused with "552 5.3.4 too big".
        const std::string word = data ? "." : line.substr(0, 4);
        const bool refuse = word.rfind(verb, 0) == 0;
        // Also clears data after the final dot, since the word is then "." and not "DATA".
        data = !refuse && word == "DATA";
        LOOPBACKPEER::Send(s, (refuse ? refusal : data ? "354 go ahead" : "250 ok") + "\r\n");
      }
    };
  };
  struct CASE {
    const char* name;
    SCRIPT script;  // null: nothing listens
    std::string message;  // the message, or its beginning; empty: any text
    double limit;         // seconds
  };
  // The limits belong to the 1000 ms given to SendMail below and leave room above it; the scripts
  // themselves would go on for longer.
  const std::vector<CASE> cases = {
      {"refused", nullptr, "", 5.0},
      {"closes after greeting", [](SOCKET s) { LOOPBACKPEER::Send(s, "220 bye\r\n"); },
       "Timeout reading server reply", 3.0},
      {"stalls", [&](SOCKET s) { LOOPBACKPEER::Send(s, "220 hello\r\n"); wait(8000); },
       "Timeout reading server reply", 3.5},
      {"refuses RCPT", refusing("RCPT", "550 5.1.1 no such user"), "550 5.1.1 no such user", 5.0},
      {"refuses DATA", refusing("DATA", "554 5.7.1 not today"), "554 5.7.1 not today", 5.0},
      {"refuses the message", refusing(".", "552 5.3.4 too big"), "552 5.3.4 too big", 5.0},
      // A greeting line that never ends before the server closes: read to its end, it leaves
      // no reply for EHLO.
      {"one MiB line", [](SOCKET s) { LOOPBACKPEER::Send(s, std::string(1 << 20, 'x')); },
       "Timeout reading server reply", 8.0},
      {"endless continuation",
       [&](SOCKET s) {
         LOOPBACKPEER::Send(s, "220 hi\r\n");
         // Takes the EHLO first, so that the lines that follow count as its reply.
         LOOPBACKPEER::ReadLine(s, 3000);
         while (!stop) {
           // The "-" after the code announces a further line, so this reply never ends. A line
           // comes about every 100 ms, so a limit that began anew with each line would not run
           // out; the reply as a whole must be limited.
           LOOPBACKPEER::Send(s, "250-more\r\n");
           wait(100);
         }
       },
       "Timeout reading server reply", 4.0},
      {"trickles", [&](SOCKET s) {
         // 36 characters at 200 ms each take at least 7.2 seconds, more than the 5.5 allowed. Data
         // keeps arriving, so the send must give up although the connection is never silent for
         // long.
         for (char c : std::string("220 a greeting that takes its time\r\n")) {
           if (stop) return;
           LOOPBACKPEER::Send(s, std::string(1, c));
           wait(200);
         }
         wait(8000);
       },
       "", 5.5},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has left it true, and a new script would end at once.
    stop = false;
    // Stays null for the "refused" case, where nothing may listen on the port.
    std::unique_ptr<LOOPBACKPEER> peer;
    if (c.script) {
      peer = std::make_unique<LOOPBACKPEER>(c.script, 25);
      if (!peer->Listening()) {
        std::printf("[ SKIPPED  ] %s: port 25 cannot be opened here (needs root)\n", c.name);
        // Skips this case only: the "refused" case needs no listening port and so runs without
        // root as well.
        continue;
      }
    }
    EMAIL mail("sender@example.org", "to@example.com", "s", "body", "127.0.0.1");
    char message[256] = "";
    const double start = Now();
    EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 1000), 0);
    const double took = Now() - start;
    // Set only after the time is taken; it releases a script that is still waiting or looping,
    // before the peer is destroyed at the end of the loop body.
    stop = true;
    EXPECT_LT(took, c.limit);
    if (c.message.empty())
      EXPECT_GT(std::strlen(message), 0u);
    else
      EXPECT_EQ(std::string(message).substr(0, c.message.size()), c.message);
    // The text, its end included, must fit the buffer, even where the peer sent far more than 256
    // bytes.
    EXPECT_LT(std::strlen(message), sizeof(message));
  }
}

// A scripted SMTP peer on port 25: it greets with Greeting and answers each line by the first
// reply whose key begins it (the message's own lines up to "." are taken without an answer),
// "500 unknown" otherwise, and records every line it received.
class SCRIPTEDSMTP {
 public:
  SCRIPTEDSMTP(std::string greeting, std::vector<std::pair<std::string, std::string>> replies)
      : greeting(std::move(greeting)), replies(std::move(replies)) {
    // The standard replies go behind those of the caller. Serve takes the first match, so a
    // caller's "EHLO" entry overrides the standard one. The parameter replies has been moved from
    // by now, which is why the member is named through this.
    for (const auto& standard : std::vector<std::pair<std::string, std::string>>{
             {"EHLO", "250 relay"}, {"MAIL", "250 sender ok"}, {"RCPT", "250 receiver ok"},
             {"DATA", "354 go ahead"}, {".", "250 queued as 4711"}, {"QUIT", "221 bye"}})
      this->replies.push_back(standard);
    // Comes last, because the script may run as soon as the peer exists and reads greeting and
    // replies.
    peer = std::make_unique<LOOPBACKPEER>([this](SOCKET s) { Serve(s); }, 25);
  }
  // Not to be called after Received, which leaves peer null.
  bool Listening() const { return peer->Listening(); }
  // Ends the conversation and gives the lines received (without CR LF).
  std::vector<std::string> Received() {
    // The peer goes first, because its script adds to lines without a lock.
    peer.reset();
    return lines;
  }

 private:
  void Serve(SOCKET s) {
    // Sent as it is, so the greeting must bring its own CR LF; the replies below get theirs added.
    LOOPBACKPEER::Send(s, greeting);
    bool data = false;
    for (;;) {
      std::string line = LOOPBACKPEER::ReadLine(s, 3000);
      // Tested before the line end is cut off, so an empty line of the mail does not count as the
      // end of the connection; it is recorded as "".
      if (line.empty()) return;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      // Recorded before the test for message text, so the lines of the mail are in the list as
      // well.
      lines.push_back(line);
      if (data && line != ".") continue;
      data = false;
      std::string answer = "500 unknown";
      for (const auto& reply : replies)
        if (line.rfind(reply.first, 0) == 0) {
          answer = reply.second;
          break;
        }
      // Only a 354 reply opens the message; after any other answer to DATA, the next line is
      // treated as a command again.
      data = line == "DATA" && answer.rfind("354", 0) == 0;
      LOOPBACKPEER::Send(s, answer + "\r\n");
      if (line == "QUIT") return;
    }
  }

  std::string greeting;
  std::vector<std::pair<std::string, std::string>> replies;
  std::vector<std::string> lines;
  // Declared last and therefore destroyed first, while the members its script uses still exist.
  std::unique_ptr<LOOPBACKPEER> peer;
};

// Reply lines longer than the reply buffer (RFC 5321 allows 512 bytes) are read to their end:
// every later reply still answers its own command, and the mail goes out. The greeting's text
// offering AUTH is no offer (only the EHLO reply offers extensions): no AUTH command is sent.
TEST_F(EmailTest, LongRepliesAndTheGreetingKeepTheConversationInStep) {
  const struct {
    const char* Name;
    // A complete text with its final CR LF, while Ehlo goes without one because Serve adds it.
    std::string Greeting;
    std::string Ehlo;
  } cases[] = {
      {"262-byte greeting", "220 " + std::string(256, 'g') + "\r\n", "250 relay"},
      {"long continuation lines",
       "220-" + std::string(300, 'a') + "\r\n220 " + std::string(511, 'b') + "\r\n",
       "250-" + std::string(400, 'e') + "\r\n250 SIZE 1000000"},
      {"greeting names AUTH", "220-relay.example.com ESMTP AUTH LOGIN CRAM-MD5\r\n220 ready\r\n",
       "250 relay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SCRIPTEDSMTP server(c.Greeting, {{"EHLO", c.Ehlo}});
    if (!server.Listening()) GTEST_SKIP() << "port 25 cannot be opened here (needs root)";
    EMAIL mail("sender@example.org", "to@example.com", "s", "body", "127.0.0.1");
    // With credentials set and CRAM-MD5 allowed, an AUTH command would follow if the greeting's
    // text were taken for an offer.
    mail.User = "mailuser";
    mail.Password = "secret";
    mail.CramMd5Allowed = 1;
    char message[256] = "";
    EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 3000), 1)
        << message;
    // The reply to the message itself, not the later "221 bye". Replies out of step by one would
    // show here as a different text.
    EXPECT_STREQ(message, "250 queued as 4711");
    const std::vector<std::string> lines = server.Received();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_NE(line.rfind("AUTH", 0), 0u) << line;
    EXPECT_EQ(lines.back(), "QUIT");
  }
}

// AUTH LOGIN: a user name the server refuses (535) stops the send with that reply, and the
// password is never sent; one it takes (334) is followed by the password.
TEST_F(EmailTest, LoginSendsThePasswordOnlyAfterTheUserNameWasTaken) {
  // Serve matches the client's lines by their beginning, so the Base64 forms can serve as keys in
  // the script as well as for counting below.
  const std::string user = STRING("mailuser").Base64Encode(false).CharPtr();
  const std::string password = STRING("Pa55-w0rd!").Base64Encode(false).CharPtr();
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "user name taken" : "user name refused");
    SCRIPTEDSMTP server("220 relay\r\n",
                        {{"EHLO", "250 AUTH LOGIN"},
                         {"AUTH LOGIN", "334 VXNlcm5hbWU6"},
                         {user, taken ? "334 UGFzc3dvcmQ6" : "535 5.7.8 no such user"},
                         {password, "235 2.7.0 authenticated"}});
    if (!server.Listening()) GTEST_SKIP() << "port 25 cannot be opened here (needs root)";
    EMAIL mail("sender@example.org", "to@example.com", "s", "body", "127.0.0.1");
    mail.User = "mailuser";
    mail.Password = "Pa55-w0rd!";
    char message[256] = "";
    EXPECT_EQ(mail.SendMail(mail.CreateMailString(), message, sizeof(message), 3000),
              taken ? 1 : 0);
    EXPECT_STREQ(message, taken ? "250 queued as 4711" : "535 5.7.8 no such user");
    const std::vector<std::string> lines = server.Received();
    // Compares whole lines: the user name is sent once in both cases, and not repeated after the
    // refusal.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), user), 1);
    // The script would accept the password in both cases, so only the client's own order keeps it
    // back after the 535.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), password), taken ? 1 : 0);
  }
}

}  // namespace
