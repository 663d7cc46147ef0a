// Tests of TCPIPIO and the line functions under Wine, against real peers on 127.0.0.1:
// connecting (addresses, ports, service names), refused and unresolvable hosts with their
// error classes and texts, the attributes, line reads, masked commands, a peer that closes
// mid-line, time-limited reads, and accepting calls (shared listening sockets, a port the
// system chooses, an accept cancelled from another thread).
#include "framework/io/tcpipio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/osys/osys.h"
#include "tests/support/loopbackpeer.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

namespace {

using TcpipioTest = AssertLogTest;

// Seconds from the steady clock, so a change of the system time during a test cannot distort a
// measured duration. The value has no meaning by itself; the tests subtract two of them.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Attr(TCPIPIO& device, const char* name) { return device.GetAttribute(name).CharPtr(); }

std::string Line(TCPIPIO& device, long timeout = 5000, int size = 256) {
  std::vector<char> buf(size);
  if (!TCP::ReadLine(&device, buf.data(), size, timeout)) return "<none>";
  return buf.data();
}

TEST_F(TcpipioTest, CallConnectsReadsLinesAndReportsThePeer) {
  LOOPBACKPEER peer([](SOCKET s) {
    LOOPBACKPEER::Send(s, "220 ready\r\n");
    // No line end is added to the echo because LOOPBACKPEER::ReadLine keeps the one that WriteCmd
    // sent, and that same line end finishes the reply for the device.
    LOOPBACKPEER::Send(s, "echo " + LOOPBACKPEER::ReadLine(s));
  });
  ASSERT_TRUE(peer.Listening());
  TCPIPIO device("", "", "");
  EXPECT_EQ(device.DevIsReady(), 1);
  EXPECT_EQ(Attr(device, "IDLE_TIME"), "-1");
  EXPECT_EQ(Attr(device, "CALLERID"), "<unknown>");
  EXPECT_EQ(Attr(device, "ONLINE"), "0");
  // Leading separators are skipped and leading zeros of a numeric host vanish.
  ASSERT_EQ(device.MakeCall((" 127.000.0.01:" + std::to_string(peer.Port())).c_str()), 1);
  EXPECT_EQ(Attr(device, "ONLINE"), "1");
  EXPECT_EQ(Attr(device, "IDLE_TIME"), "0");
  EXPECT_EQ(Attr(device, "LASTERROR"), "0");
  EXPECT_EQ(Attr(device, "LASTERRORCLASS"), "200");
  EXPECT_EQ(Attr(device, "LASTERRORSTRING"), "No Error");
  const std::string caller = Attr(device, "CALLERID");
  EXPECT_EQ(caller.substr(caller.size() - 12), " (127.0.0.1)") << caller;
  EXPECT_NE(caller.substr(0, caller.size() - 12), "") << caller;
  EXPECT_EQ(Attr(device, "DEVICENAME"), "TCPIP");
  EXPECT_EQ(Attr(device, "BANDWIDTH"), "10000000");
  EXPECT_FALSE(Attr(device, "OWNID").empty());
  EXPECT_NE(Attr(device, "SOCKET"), "-1");

  EXPECT_EQ(Line(device), "220 ready");
  char reply[256];
  EXPECT_EQ(TCP::WriteCmd(&device, "HELLO there", reply, sizeof(reply), 5000), 1);
  EXPECT_STREQ(reply, "echo HELLO there");
  EXPECT_EQ(device.DropCall(), 1);
  EXPECT_EQ(Attr(device, "CALLERID"), "<unknown>");
  EXPECT_EQ(Attr(device, "ONLINE"), "0");
  EXPECT_EQ(Attr(device, "SOCKET"), "-1");
  EXPECT_TRUE(peer.Wait(5000));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(TcpipioTest, DestinationFormsChooseThePort) {
  struct CASE {
    int listenport;       // 0: a free port of the system's choice
    std::string address;  // PORT stands for the peer's port
  };
  // The last two cases need fixed ports because their addresses carry no number: the service name
  // smtp has to resolve to 25, and a host without a port has to fall back to 23. The others run on
  // whatever port the peer was given.
  const std::vector<CASE> cases = {
      {0, "127.0.0.1 PORT"},
      {0, "127.0.0.1:PORT"},
      {0, "localhost:PORT"},
      {25, "127.0.0.1:smtp"},
      {23, "127.0.0.1"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.address);
    LOOPBACKPEER peer([](SOCKET s) { LOOPBACKPEER::Send(s, "hi\n"); }, c.listenport);
    // Ports 23 and 25 may be refused to an ordinary user or be taken already, so such a case is
    // passed over instead of failing the test.
    if (!peer.Listening()) {
      std::printf("[ SKIPPED  ] %s: port %d cannot be opened here (needs root)\n", c.address.c_str(),
                  c.listenport);
      continue;
    }
    std::string address = c.address;
    const size_t at = address.find("PORT");
    if (at != std::string::npos) address.replace(at, 4, std::to_string(peer.Port()));
    TCPIPIO device("", "", "");
    ASSERT_EQ(device.MakeCall(address.c_str()), 1) << Attr(device, "LASTERRORSTRING");
    EXPECT_EQ(Line(device), "hi");
    device.DropCall();
  }
}

TEST_F(TcpipioTest, FailedCallsCarryTheirErrorClassAndText) {
  struct CASE {
    std::string address;
    int error;
    const char* errclass;
    const char* prefix;
  };
  // Three separate stages fail here: nobody listens on the port (class 400), the name cannot be
  // resolved since the top-level domain .invalid is reserved for that purpose, and port 0 is no
  // usable destination (both class 500).
  const std::vector<CASE> cases = {
      {"127.0.0.1:" + std::to_string(UnusedPort()), 4096, "400", "No response. ("},
      {"no-such-host.invalid:25", 4098, "500", "Host not found. ("},
      {"127.0.0.1:0", 4097, "500", "No TCP/IP socket or service. ("},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.address);
    TCPIPIO device("", "", "");
    const double start = Now();
    EXPECT_EQ(device.MakeCall(c.address.c_str()), 0);
    EXPECT_LT(Now() - start, 20.0);
    EXPECT_EQ(Attr(device, "LASTERROR"), std::to_string(c.error));
    EXPECT_EQ(Attr(device, "LASTERRORCLASS"), c.errclass);
    const std::string text = Attr(device, "LASTERRORSTRING");
    // A search with rfind from position 0 can match only at the very start, so this tests the
    // prefix without scanning the rest of the text.
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
    // Something must stand between the parentheses. "No response. (" has 14 characters, so a text
    // of 15, which would be the prefix and a bare closing parenthesis, fails.
    EXPECT_GT(text.size(), std::string(c.prefix).size() + 1) << "no system text: " << text;
    // Attribute names are matched without regard to case, and asking for the text a second time
    // must not change or clear it.
    EXPECT_EQ(Attr(device, "lasterrorstring"), text);
    EXPECT_EQ(Attr(device, "ONLINE"), "0");
  }
}

TEST_F(TcpipioTest, ReadLineRemovesLineEndsAndCarriageReturns) {
  struct CASE {
    std::string sent;
    std::vector<std::string> lines;
  };
  // A carriage return vanishes even in the middle of a line, while a zero byte ends the line just
  // as a newline does: "ze\0ro\n" comes out as two reads. Its length of 6 is given explicitly
  // because the string constructor would otherwise stop at the zero.
  const std::vector<CASE> cases = {
      {"text\r\n", {"text"}},
      {"a\rb\n", {"ab"}},
      {"one\ntwo\r\n", {"one", "two"}},
      {std::string("ze\0ro\n", 6), {"ze", "ro"}},
      {"\r\n\n", {"", ""}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    LOOPBACKPEER peer([&](SOCKET s) {
      LOOPBACKPEER::Send(s, c.sent);
      // Keeps the connection open until the device writes "bye", so the expected lines end because
      // of their content and not because the peer closed.
      LOOPBACKPEER::ReadLine(s);
    });
    TCPIPIO device("", "", "");
    ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
    for (const std::string& expected : c.lines) EXPECT_EQ(Line(device), expected);
    device.Write("bye\n", -1);
  }
}

// With a buffer of 11 the 25 characters arrive as 10, 10 and 5. What does not fit stays for the
// next read, and the newline is consumed with the last piece.
TEST_F(TcpipioTest, LongLinesComeInPiecesOfTheBufferSize) {
  LOOPBACKPEER peer([](SOCKET s) {
    LOOPBACKPEER::Send(s, std::string(25, 'x') + "\n");
    LOOPBACKPEER::ReadLine(s);
  });
  TCPIPIO device("", "", "");
  ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
  EXPECT_EQ(Line(device, 5000, 11), std::string(10, 'x'));
  EXPECT_EQ(Line(device, 5000, 11), std::string(10, 'x'));
  EXPECT_EQ(Line(device, 5000, 11), std::string(5, 'x'));
  device.Write("bye\n", -1);
}

TEST_F(TcpipioTest, WriteCmdMasksPasswordsInTheLogOnly) {
  std::promise<std::string> received;
  LOOPBACKPEER peer([&](SOCKET s) {
    std::string lines = LOOPBACKPEER::ReadLine(s);
    lines += LOOPBACKPEER::ReadLine(s);
    lines += LOOPBACKPEER::ReadLine(s);
    // The single answer goes out after all three commands have arrived. The first two WriteCmd
    // calls, one without a reply buffer and one with a time limit of 0, must therefore return 1
    // without waiting for a reply.
    LOOPBACKPEER::Send(s, "+OK\r\n");
    received.set_value(lines);
  });
  TCPIPIO device("", "", "");
  ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
  int rc = 0;
  char reply[64] = "unchanged";
  const std::string log = LogOf([&] {
    EXPECT_EQ(TCP::WriteCmd(&device, "PASS s3cr3t-word", nullptr, 0, 5000), 1);
    EXPECT_EQ(TCP::WriteCmd(&device, "a1 IMAP LOGIN user hunter2", reply, sizeof(reply), 0), 1);
    rc = TCP::WriteCmd(&device, "USER plain", reply, sizeof(reply), 5000);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_STREQ(reply, "+OK");
  // The words up to the command stay readable and everything behind them becomes six asterisks, so
  // the length of the password does not show either. For the IMAP form the user name is hidden
  // too.
  EXPECT_NE(log.find("TCP::WriteCmd PASS ******\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TCP::WriteCmd a1 IMAP LOGIN ******\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TCP::WriteCmd USER plain\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  // The peer fulfils the promise after it has sent "+OK", so WriteCmd may be back before the value
  // is there; get() waits for it. The text shows that the unmasked commands went over the line,
  // each ended with "\r\n".
  EXPECT_EQ(received.get_future().get(),
            "PASS s3cr3t-word\r\na1 IMAP LOGIN user hunter2\r\nUSER plain\r\n");
}

TEST_F(TcpipioTest, PeerClosingMidLineEndsTheCall) {
  LOOPBACKPEER peer([](SOCKET s) { LOOPBACKPEER::Send(s, "partial"); });
  TCPIPIO device("", "", "");
  ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
  // Waiting for the peer before the read means that the close is not a matter of timing: the read
  // has to hand over the unfinished line promptly instead of using up its 10 seconds.
  ASSERT_TRUE(peer.Wait(5000));
  const double start = Now();
  EXPECT_EQ(Line(device, 10000), "partial");
  EXPECT_LT(Now() - start, 5.0);
  // The close is seen by the next read, which drops the call.
  char buf[16];
  // The count goes in as the size of the buffer and comes back as the number of bytes read, here
  // 0. It must be set again before the next read.
  int n = sizeof(buf);
  EXPECT_EQ(device.DevRead(buf, &n, 1000), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Attr(device, "LASTERROR"), "4099");
  EXPECT_EQ(Attr(device, "LASTERRORSTRING"), "Remote disconnected");
  EXPECT_EQ(device.DevIsConnected(), 0);
  const double again = Now();
  n = sizeof(buf);
  // With the call already dropped the read has to fail at once; the limit of 5 seconds applies to
  // a live connection.
  EXPECT_EQ(device.Read(buf, &n, 5000, "\n"), 0);
  EXPECT_LT(Now() - again, 1.0);
}

TEST_F(TcpipioTest, ReadOfASilentPeerEndsAtItsLimit) {
  std::atomic<bool> release(false);
  LOOPBACKPEER peer([&](SOCKET s) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  TCPIPIO device("", "", "");
  ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
  const double start = Now();
  EXPECT_EQ(Line(device, 1500), "<none>");
  const double took = Now() - start;
  // The lower bound lies a little under the 1.5 seconds asked for, to allow for the coarseness of
  // timers; the upper one leaves room for a busy machine.
  EXPECT_GE(took, 1.4);
  EXPECT_LT(took, 4.0);
  // Lets the peer's loop end. Until then it holds the connection open, so that the read ends by
  // its time limit and not by a close.
  release = true;
}

// The peer sends a byte about every 20 ms and never a newline, so one second brings roughly 50
// characters, far from filling the 4096 buffer. Were the limit restarted by each byte, the read
// would last until the buffer was full, about 80 seconds.
TEST_F(TcpipioTest, TricklingPeerCannotHoldAReadPastItsLimit) {
  std::atomic<bool> stop(false);
  LOOPBACKPEER peer([&](SOCKET s) {
    while (!stop) {
      LOOPBACKPEER::Send(s, "x");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  TCPIPIO device("", "", "");
  ASSERT_EQ(device.MakeCall(peer.Address().c_str()), 1);
  const double start = Now();
  const std::string line = Line(device, 1000, 4096);
  const double took = Now() - start;
  stop = true;
  EXPECT_GT(line.size(), 3u);
  EXPECT_LT(took, 2.5);
}

// The name is put into capitals before it is looked up, which is why "colour" is reported as
// "*COLOUR*". The caller still gets an empty text, and exactly one report is made.
TEST_F(TcpipioTest, UnknownAttributeIsReported) {
  TCPIPIO device("", "", "");
  EXPECT_EQ(Attr(device, "colour"), "");
  ASSERT_EQ(ASSERTLOG::Count(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, "FALSE");
  EXPECT_EQ(ASSERTLOG::Reports()[0].AddInfo, "*COLOUR*");
}

// ---- accepting calls

SOCKET Connect(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection is a normal result here: the tests use INVALID_SOCKET as proof that a
  // port is no longer open, so the failed socket is closed before returning.
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Polls "ACCEPTPORT" until the accept is pending; -1 when it never is.
int PendingPort(TCPIPIO& device) {
  // 500 rounds with a pause of 10 ms give the accepting thread about 5 seconds. As long as no
  // accept is pending the attribute is "-1", so the loop goes on.
  for (int i = 0; i < 500; i++) {
    const int port = std::stoi(Attr(device, "ACCEPTPORT"));
    if (port > 0) return port;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST_F(TcpipioTest, AcceptOnASystemChosenPortTakesTheCall) {
  TCPIPIO device("", "", "");
  EXPECT_EQ(Attr(device, "ACCEPTPORT"), "-1");
  // AcceptCall blocks until a client comes, so it runs on a thread of its own while this one
  // learns the port and connects. The device was given no port, which leaves the choice to the
  // system.
  auto accepted = std::async(std::launch::async, [&] { return device.AcceptCall(); });
  const int port = PendingPort(device);
  ASSERT_GT(port, 0);
  SOCKET client = Connect(port);
  ASSERT_NE(client, INVALID_SOCKET);
  ASSERT_EQ(accepted.get(), 1);
  // An accepted call reports the bare address, unlike an outgoing one, which has the host name in
  // front and the address in parentheses.
  EXPECT_EQ(Attr(device, "CALLERID"), "127.0.0.1");
  EXPECT_EQ(Attr(device, "ACCEPTPORT"), "-1");
  EXPECT_EQ(Attr(device, "IDLE_TIME"), "0");
  LOOPBACKPEER::Send(client, "from client\r\n");
  EXPECT_EQ(Line(device), "from client");
  EXPECT_EQ(device.Write("from device\n", -1), 1);
  EXPECT_EQ(LOOPBACKPEER::ReadLine(client), "from device\n");
  device.DropCall();
  EXPECT_EQ(LOOPBACKPEER::ReadAll(client, 2000), "");
  closesocket(client);
  // The port was the device's alone: it is closed with the call.
  EXPECT_EQ(Connect(port), INVALID_SOCKET);
}

TEST_F(TcpipioTest, TwoDevicesShareOneListeningPort) {
  const int port = UnusedPort();
  const std::string id = std::to_string(port);
  TCPIPIO first(id.c_str(), "", ""), second(("127.0.0.1:" + id).c_str(), "", "");
  std::string log;
  // The futures live outside the lambda because the destructor of a future from std::async waits
  // for its thread. Inside, they would block at the end of the lambda, since no client has
  // connected yet.
  std::future<int> a, b;
  log = LogOf([&] {
    a = std::async(std::launch::async, [&] { return first.AcceptCall(); });
    // The first accept must be pending before the second starts; this fixes which device binds the
    // port and which one finds it bound, as the log checks below expect.
    ASSERT_EQ(PendingPort(first), port);
    b = std::async(std::launch::async, [&] { return second.AcceptCall(); });
    ASSERT_EQ(PendingPort(second), port);
  });
  EXPECT_NE(log.find("bind already done"), std::string::npos) << log;
  EXPECT_NE(log.find("InUse= 2 now"), std::string::npos) << log;

  SOCKET c1 = Connect(port);
  ASSERT_NE(c1, INVALID_SOCKET);
  // One of the two takes the first call; it drops it, and the port stays open for the other.
  TCPIPIO* taker = nullptr;
  TCPIPIO* waiter = nullptr;
  // Both futures are polled in turn, since either device may get the connection. Each round takes
  // up to 10 ms, so the search ends after about 5 seconds.
  for (int i = 0; i < 500 && !taker; i++) {
    if (a.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
      EXPECT_EQ(a.get(), 1);
      taker = &first;
      waiter = &second;
    } else if (b.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) {
      EXPECT_EQ(b.get(), 1);
      taker = &second;
      waiter = &first;
    }
  }
  ASSERT_NE(taker, nullptr);
  taker->DropCall();
  closesocket(c1);
  SOCKET c2 = Connect(port);
  ASSERT_NE(c2, INVALID_SOCKET);
  // The taker's future was used up by get(), which may be called once per future, so the second
  // call is awaited on the other one.
  std::future<int>& rest = waiter == &first ? a : b;
  ASSERT_EQ(rest.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(rest.get(), 1);
  LOOPBACKPEER::Send(c2, "second\n");
  EXPECT_EQ(Line(*waiter), "second");
  waiter->DropCall();
  closesocket(c2);
  EXPECT_EQ(Connect(port), INVALID_SOCKET);
}

TEST_F(TcpipioTest, DropCallFromAnotherThreadAbortsAnAccept) {
  TCPIPIO device("", "", "");
  std::string log;
  // Starts at -1 so that the expected 0 can come only from AcceptCall. A failed ASSERT inside the
  // lambda leaves just the lambda, and this value then makes the check after it fail.
  int result = -1;
  double took = 0;
  log = LogOf([&] {
    auto accepted = std::async(std::launch::async, [&] { return device.AcceptCall(); });
    ASSERT_GT(PendingPort(device), 0);
    const double start = Now();
    // Called while the other thread is blocked in AcceptCall. That call must come back with 0
    // within a second and record error 4103, although no client ever connected.
    device.DropCall();
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    took = Now() - start;
    result = accepted.get();
  });
  EXPECT_EQ(result, 0);
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(Attr(device, "LASTERROR"), "4103");
  EXPECT_EQ(Attr(device, "LASTERRORSTRING").rfind("Accept failed. (", 0), 0u);
  EXPECT_NE(log.find("TCPIPIO::AcceptCall aborted due to InSocket==-1"), std::string::npos) << log;
  // The device can accept again afterwards.
  auto again = std::async(std::launch::async, [&] { return device.AcceptCall(); });
  const int port = PendingPort(device);
  ASSERT_GT(port, 0);
  SOCKET client = Connect(port);
  EXPECT_EQ(again.get(), 1);
  closesocket(client);
}

TEST_F(TcpipioTest, AcceptOnAPortInUseReportsTheBindFailure) {
  LOOPBACKPEER holder([](SOCKET) {}, 0, 0);
  ASSERT_TRUE(holder.Listening());
  // A third form of the device's id: the port followed by the address in brackets. The port
  // belongs to the holder for the whole test, so binding fails and AcceptCall returns soon instead
  // of waiting for a caller.
  const std::string id = std::to_string(holder.Port()) + "[127.0.0.1]";
  TCPIPIO device(id.c_str(), "", "");
  const double start = Now();
  EXPECT_EQ(device.AcceptCall(), 0);
  EXPECT_LT(Now() - start, 2.0);
  EXPECT_EQ(Attr(device, "LASTERROR"), "4104");
  EXPECT_EQ(Attr(device, "LASTERRORSTRING").rfind("Bind failed. (", 0), 0u);
}

}  // namespace
