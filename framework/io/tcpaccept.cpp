// tcpaccept: accepting TCP calls. All devices of the process that listen on one port share
// one listening socket through the table InSockets (in-use count, socket, port), guarded by
// one process-wide lock that is held only for look-ups and updates, never while waiting.
#define NUVEX_SOURCE_NAME "tcpipio"
#include <cstdio>
#include <cstring>

#include "approot/logit.h"
#include "framework/io/tcpipio.h"
#include "framework/osys/osys.h"

namespace {

// An entry is free while InUse is 0. InUse counts the devices that wait on the socket plus those
// whose accepted call came from it.
struct INSOCKET {
  int InUse;
  SOCKET Socket;
  int Port;
};

constexpr int kInSockets = 64;
INSOCKET InSockets[kInSockets] = {};
// Static storage starts as zeros, but a free entry is marked by INVALID_SOCKET and port -1, so
// LockTable has to fill the table before its first use.
bool gInSocketsReady = false;

// The table's lock, made on first use and kept until the process ends.
MUTEXSEM& TableLock() {
  static MUTEXSEM* lock = new MUTEXSEM(false);
  return *lock;
}

// Obtains the table lock, setting up the table the first time.
void LockTable() {
  // Returns with the lock held; the caller releases it through TableLock() on its way out.
  TableLock().Obtain();
  if (!gInSocketsReady) {
    for (INSOCKET& e : InSockets) e = {0, INVALID_SOCKET, -1};
    gInSocketsReady = true;
  }
}

unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Waits between accept polls.
constexpr int kPollWait = 25;
constexpr int kErrorWait = 250;

}  // namespace

// Binds socket to the port and optional host in ownid, written as "port[host]": "2300[localhost]"
// gives wanted 2300 and name "localhost". Without brackets the name stays "*", which means all
// local interfaces. Returns 0 or the Winsock error code, and *port is written only after bind has
// worked.
int TCP::Bind(SOCKET socket, const char* ownid, int* port) {
  STRING id(ownid ? ownid : "");
  int wanted = id.atoi();
  STRING name("*");
  int open = id.Pos("["), close = id.Pos("]");
  if (open >= 0 && close > open) name = id.Mid(open + 1, close - open - 1);
  uint32_t address = htonl(INADDR_ANY);
  if (name != "*") {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // When the look-up fails, address still holds INADDR_ANY and name returns to "*", so the two
    // keep saying the same thing.
    if (getaddrinfo(name.CharPtr(), nullptr, &hints, &list) == 0 && list) {
      address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
      freeaddrinfo(list);
    } else {
      name = "*";
    }
  }
  if (name.IsEmpty()) ASSERTFAIL("hnm");
  sockaddr_in at;
  std::memset(&at, 0, sizeof(at));
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(wanted));
  at.sin_addr.s_addr = address;
  // The address is in network byte order, so its bytes in memory already stand in the order in
  // which dotted notation prints them.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  char dotted[20];
  std::snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  Logit("TCP::Bind skt= %d bind to %08x %s %d\n", static_cast<int>(socket), static_cast<unsigned>(ntohl(address)), dotted,
        wanted);
  int error = bind(socket, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0 ? 0 : WSAGetLastError();
  Logit("TCP::Bind after bind() error=%d\n", error);
  if (error == 0 && port) {
    *port = wanted;
    // Port 0 lets the system choose a free port, and only getsockname can tell which one it was.
    if (wanted == 0) {
      Logit("TCP::Bind before getsockname()\n");
      sockaddr_in bound;
      int len = sizeof(bound);
      if (getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
        *port = ntohs(bound.sin_port);
      else
        error = WSAGetLastError();
    }
  }
  Logit("TCP::Bind finished, error=%d\n", error);
  return error;
}

// Returns a listening socket for the port in OurId and counts this device as one of its users, or
// INVALID_SOCKET on failure. Each successful call needs a matching FreeAcceptSocket.
SOCKET TCPIPIO::MakeAcceptSocket(int* port) {
  const int ownport = OurId.atoi();
  Logit("TCPIPIO::MakeAcceptSocket this= %08x, this->OurId= %d/'%s'\n", Hex(this), ownport,
        OurId.CharPtr());
  SOCKET result = INVALID_SOCKET;
  // The lock is held from the look-up until the new entry is stored. Otherwise two devices could
  // both miss the same port, and the second would fail in bind.
  LockTable();
  int found = -1;
  // A device with port 0 does not look for a socket to share; it gets a new one on a port the
  // system picks.
  if (ownport != 0) {
    for (int i = 0; i < kInSockets; i++) {
      LogitIf(1, "TCPIPIO::MakeAcceptSocket InSockets[%d].Port is %d\n", i, InSockets[i].Port);
      if (InSockets[i].InUse > 0 && InSockets[i].Port == ownport) {
        found = i;
        break;
      }
    }
    Logit("TCPIPIO::MakeAcceptSocket i= %d\n", found);
  }
  if (found >= 0) {
    InSockets[found].InUse++;
    result = InSockets[found].Socket;
    if (port) *port = ownport;
    Logit("TCPIPIO::MakeAcceptSocket skt=%d bind already done, for i= %d InUse= %d now\n",
          static_cast<int>(result), found, InSockets[found].InUse);
  } else {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int bound = 0;
    if (s == INVALID_SOCKET) {
      LastError = TCPIPIO_ERR_NOSOCKET;
      LastErrorString = TCP::GetLastErrorString(-9999);
    } else if (TCP::Bind(s, OurId.CharPtr(), &bound) != 0) {
      LastError = TCPIPIO_ERR_BIND;
      // The text is fetched before closesocket, which could replace the thread's last Winsock
      // error.
      LastErrorString = TCP::GetLastErrorString(-9999);
      closesocket(s);
    } else {
      Logit("TCPIPIO::MakeAcceptSocket bind ok\n");
      if (listen(s, 32) != 0) {
        LastError = TCPIPIO_ERR_LISTEN;
        LastErrorString = TCP::GetLastErrorString(-9999);
        closesocket(s);
      } else {
        Logit("TCPIPIO::MakeAcceptSocket listen ok\n");
        int i = 0;
        while (i < kInSockets && InSockets[i].InUse > 0) i++;
        if (i >= kInSockets) ASSERTFAIL("i<ARRAYMAX(TCPIPIO::InSockets)");
        if (i < kInSockets) {
          // The real port is stored even when 0 was asked for. If the system chose 50000, a later
          // device whose OurId is 50000 finds this entry and shares the socket.
          InSockets[i] = {1, s, ownport != 0 ? ownport : bound};
          Logit("TCPIPIO::MakeAcceptSocket allocate index i= %d for skt %d, ourid/port= %d\n", i,
                static_cast<int>(s), InSockets[i].Port);
          result = s;
          if (port) *port = InSockets[i].Port;
        } else {
          closesocket(s);
        }
      }
    }
  }
  TableLock().Release();
  Logit("TCPIPIO::MakeAcceptSocket done skt= %d (lasterrorstring= %s)\n", static_cast<int>(result),
        LastErrorString.CharPtr());
  return result;
}

// Gives back one use of a listening socket. With hard 0 the socket is closed when the last user
// leaves; with hard set it is closed at once, whatever the count, and an accept loop that still
// polls it ends on WSAENOTSOCK. A socket that is not in the table is left alone.
void TCPIPIO::FreeAcceptSocket(SOCKET socket, int hard) {
  Logit("TCPIPIO::FreeAcceptSocket skt= %d, hard= %d, this= %08x\n", static_cast<int>(socket), hard,
        Hex(this));
  LockTable();
  for (int i = 0; i < kInSockets; i++) {
    INSOCKET& e = InSockets[i];
    if (e.InUse <= 0 || e.Socket != socket) continue;
    e.InUse--;
    Logit("TCPIPIO::FreeAcceptSocket skt=%d, i= %d, InUse= %d now\n", static_cast<int>(socket), i,
          e.InUse);
    if (e.InUse <= 0 || hard) {
      Logit("TCPIPIO::FreeAcceptSocket will close skt=%d (i= %d) now\n", static_cast<int>(socket), i);
      int rc = shutdown(socket, SD_BOTH);
      Logit("TCPIPIO::FreeAcceptSocket shutdown(%d), err= %d\n", static_cast<int>(socket),
            rc == 0 ? 0 : WSAGetLastError());
      rc = closesocket(socket);
      Logit("TCPIPIO::FreeAcceptSocket soclose(%d), err= %d\n", static_cast<int>(socket),
            rc == 0 ? 0 : WSAGetLastError());
      e = {0, INVALID_SOCKET, -1};
    }
    break;
  }
  TableLock().Release();
  Logit("TCPIPIO::FreeAcceptSocket done\n");
}

// Waits without a time limit until a call comes in or the accept is cancelled. InSocket is the
// cancel signal: DropCall or the destructor, running on another thread, swaps it to
// INVALID_SOCKET, and the loop sees that on its next round.
int TCPIPIO::AcceptCall() {
  Logit("TCPIPIO::AcceptCall\n");
  if (!ASSERTCHECK(!this->IsDead) || !ASSERTCHECK(!this->DevIsConnected())) return 0;
  if (InSocket.load() != INVALID_SOCKET && OurId.atoi() != 0)
    ASSERTFAIL("this->InSocket==-1 || (int)this->OurId==0");
  // The destructor waits for this event before the object goes away, so each path from here on has
  // to reach the Set at the end. The early returns above leave it set.
  semAcceptDone.Reset();
  if (InSocket.load() == INVALID_SOCKET) InSocket = MakeAcceptSocket(nullptr);
  // The listening socket stays non-blocking: other devices may poll it at the same time.
  const SOCKET listening = InSocket.load();
  SOCKET accepted = INVALID_SOCKET;
  sockaddr_in from;
  std::memset(&from, 0, sizeof(from));
  if (listening != INVALID_SOCKET) {
    u_long on = 1;
    ioctlsocket(listening, FIONBIO, &on);
    while (InSocket.load() != INVALID_SOCKET) {
      int len = sizeof(from);
      accepted = accept(listening, reinterpret_cast<sockaddr*>(&from), &len);
      if (accepted != INVALID_SOCKET) break;
      const int err = WSAGetLastError();
      // No call is waiting yet. The short sleep keeps the poll from using up a processor and
      // limits how long a cancel goes unnoticed.
      if (err == WSAEWOULDBLOCK) {
        OSYS::Sleep(kPollWait);
        continue;
      }
      LastErrorString = TCP::GetLastErrorString(err);
      Logit("TCPIPIO::AcceptCall accept() returned skt==-1, LastError=%d/%s\n", err,
            LastErrorString.CharPtr());
      // The listening socket has been closed, so another try could not succeed. Other errors are
      // retried after the longer pause.
      if (err == WSAENOTSOCK) break;
      OSYS::Sleep(kErrorWait);
    }
    if (InSocket.load() == INVALID_SOCKET)
      Logit("TCPIPIO::AcceptCall aborted due to InSocket==-1, looks like destructor or dropcall was "
            "called\n");
  }
  int result = 0;
  if (accepted == INVALID_SOCKET) {
    // If no listening socket could be made, MakeAcceptSocket may already have stored a more exact
    // error (socket, bind or listen), which is kept.
    if (listening != INVALID_SOCKET || LastError == 0) {
      LastError = TCPIPIO_ERR_ACCEPT;
      if (LastErrorString.IsEmpty() || listening != INVALID_SOCKET)
        LastErrorString = InSocket.load() == INVALID_SOCKET ? STRING("the accept was cancelled")
                                                            : TCP::GetLastErrorString(-9999);
    }
    // The exchange settles the race with a cancel: whichever thread takes the handle out of
    // InSocket owns that use of the listening socket, so it is given back once and not twice.
    Logit("TCPIPIO::AcceptCall error\n");
  } else if (InSocket.exchange(INVALID_SOCKET) == INVALID_SOCKET) {
    // Cancelled just as a call came in: the call is not taken.
    closesocket(accepted);
    LastError = TCPIPIO_ERR_ACCEPT;
    LastErrorString = "the accept was cancelled";
    Logit("TCPIPIO::AcceptCall error\n");
  } else {
    Logit("TCPIPIO::AcceptCall accepted ok, skt=%d\n", static_cast<int>(accepted));
    u_long on = 1;
    ioctlsocket(accepted, FIONBIO, &on);
    // The use counted in the table now belongs to the call. DropCall gives it back through
    // acceptedFrom when the call ends, so the listening socket stays open at least until then
    // unless it is closed hard.
    acceptedFrom = listening;
    LastError = 0;
    callSocket = accepted;
    Logit("TCPIPIO::AcceptCall accepted 2\n");
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&from.sin_addr.s_addr);
    char dotted[20];
    std::snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    // A reverse look-up can block for a long time, so it is made only when resolveOnAccept asks
    // for it. Without a name the caller text is the bare address.
    hostent* peer = resolveOnAccept ? gethostbyaddr(reinterpret_cast<const char*>(&from.sin_addr),
                                                    4, AF_INET)
                                    : nullptr;
    if (peer && peer->h_name)
      std::snprintf(callerText, sizeof(callerText), "%s (%s)", peer->h_name, dotted);
    else
      std::snprintf(callerText, sizeof(callerText), "%s", dotted);
    lastActivity = OSYS::Time();
    Logit("TCPIPIO::AcceptCall accepted call from %s\n", callerText);
    result = 1;
  }
  semAcceptDone.Set();
  Logit("TCPIPIO::~AcceptCall\n");
  return result;
}
