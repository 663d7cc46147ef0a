// loopbackpeer: real TCP peers on 127.0.0.1 for the device and mail tests. A peer listens on a
// port (the system's choice, or a given one), accepts connections on a thread of its own and
// runs a script over each accepted socket with plain blocking Winsock calls.
#ifndef NUVEX_TESTS_SUPPORT_LOOPBACKPEER_H
#define NUVEX_TESTS_SUPPORT_LOOPBACKPEER_H

#include <winsock2.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class LOOPBACKPEER {
 public:
  typedef std::function<void(SOCKET)> SCRIPT;

  // Listens on port (0: the system chooses); Listening() tells whether that worked. Each
  // accepted connection runs script (at most connections of them, one after the other) and
  // is closed when the script returns.
  explicit LOOPBACKPEER(SCRIPT script, int port = 0, int connections = 1);
  ~LOOPBACKPEER();
  LOOPBACKPEER(const LOOPBACKPEER&) = delete;
  LOOPBACKPEER& operator=(const LOOPBACKPEER&) = delete;

  bool Listening() const { return listener != INVALID_SOCKET; }
  int Port() const { return port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  // Waits until every script has finished (at most ms); true when they have.
  bool Wait(int ms);

  // Script helpers.
  static void Send(SOCKET s, const std::string& text);
  // Reads one line up to and including "\n" (at most ms); "" when none came.
  static std::string ReadLine(SOCKET s, int ms = 10000);
  // Reads until the peer closes or ms pass.
  static std::string ReadAll(SOCKET s, int ms = 10000);

 private:
  SOCKET listener = INVALID_SOCKET;
  int port = 0;
  std::atomic<bool> done{false};
  std::thread worker;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int UnusedPort();

#endif
