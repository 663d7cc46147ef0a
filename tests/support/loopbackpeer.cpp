// loopbackpeer: the tests' TCP peers (loopbackpeer.h).
#include "tests/support/loopbackpeer.h"

#include <chrono>

namespace {

// Runs scripted TCP peers on the loopback address. The constructor opens the listening socket
// through Listen, which starts Winsock on first use, and then hands accepted connections to the
// script on a worker thread. The atomic done flag carries the end of that thread to Wait, while
// the static read and send functions are meant to be called from within the script.
struct WINSOCKUSER {
  WINSOCKUSER() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WINSOCKUSER() { WSACleanup(); }
};

SOCKET Listen(int wanted, int* port) {
  static WINSOCKUSER user;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(wanted));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0 || listen(s, 8) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  int len = sizeof(at);
  // With port 0 the system has picked one during bind; asking the socket is how the caller learns
  // the number.
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
  *port = ntohs(at.sin_port);
  return s;
}

bool WaitReadable(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
  timeval tv = {ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &tv) > 0;
}

}  // namespace

LOOPBACKPEER::LOOPBACKPEER(SCRIPT script, int wanted, int connections) {
  listener = Listen(wanted, &port);
  if (listener == INVALID_SOCKET) {
    // No worker will run, so Wait must not sit out its time.
    done = true;
    return;
  }
  // The socket already listens, so a client may connect before this thread reaches accept.
  worker = std::thread([this, script, connections] {
    for (int i = 0; i < connections; i++) {
      if (!WaitReadable(listener, 30000)) break;
      SOCKET s = accept(listener, nullptr, nullptr);
      if (s == INVALID_SOCKET) break;
      script(s);
      shutdown(s, SD_SEND);
      closesocket(s);
    }
    done = true;
  });
}

LOOPBACKPEER::~LOOPBACKPEER() {
  if (listener != INVALID_SOCKET) closesocket(listener);
  // The thread uses this object's members, so it must end before they go; a script still running
  // holds up the destructor.
  if (worker.joinable()) worker.join();
}

bool LOOPBACKPEER::Wait(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done;
}

void LOOPBACKPEER::Send(SOCKET s, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // send may take only part of the text, so the loop continues from what was accepted.
    int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
    if (n <= 0) return;
    sent += n;
  }
}

std::string LOOPBACKPEER::ReadLine(SOCKET s, int ms) {
  std::string line;
  char c;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    // Short waits of 50 ms let the loop check its deadline while the peer is silent.
    if (!WaitReadable(s, 50)) continue;
    // Reading single bytes leaves whatever follows the newline in the socket for the next read. On
    // close or timeout the part read so far is returned.
    if (recv(s, &c, 1, 0) != 1) break;
    line += c;
    if (c == '\n') break;
  }
  return line;
}

std::string LOOPBACKPEER::ReadAll(SOCKET s, int ms) {
  std::string all;
  char buf[4096];
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (!WaitReadable(s, 50)) continue;
    int n = recv(s, buf, sizeof(buf), 0);
    if (n <= 0) break;
    all.append(buf, n);
  }
  return all;
}

int UnusedPort() {
  int port = 0;
  SOCKET s = Listen(0, &port);
  closesocket(s);
  return port;
}
