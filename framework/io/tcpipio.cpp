// tcpipio: the TCP/IP device's calls, reads and writes, attributes and the line functions
// (tcpipio.h). Accepting calls is in tcpaccept.cpp.
#include "framework/io/tcpipio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "approot/logit.h"
#include "framework/osys/osys.h"

namespace {

unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Default connect limit in ms (connectTimeout -1).
constexpr long kConnectTimeout = 60000;
// How long a write waits for the socket to become writable.
constexpr long kWriteTimeout = 2500;

// A text that ends in '*' is completed by GetAttribute, which puts the current LastErrorString in
// place of the star.
struct ERRORENTRY {
  int code;
  int errclass;
  const char* text;
};
const ERRORENTRY kErrors[] = {
    {0, 200, "No Error"},
    {TCPIPIO_ERR_NORESPONSE, 400, "No response. *"},
    {TCPIPIO_ERR_NOSOCKET, 500, "No TCP/IP socket or service. *"},
    {TCPIPIO_ERR_HOSTNOTFOUND, 500, "Host not found. *"},
    {TCPIPIO_ERR_DISCONNECTED, 500, "Remote disconnected"},
    {TCPIPIO_ERR_RECV, 500, "Recv failed"},
    {TCPIPIO_ERR_IOCTL, 500, "Error Ioctl failed. *"},
    {TCPIPIO_ERR_LISTEN, 500, "Listen failed. *"},
    {TCPIPIO_ERR_ACCEPT, 500, "Accept failed. *"},
    {TCPIPIO_ERR_BIND, 500, "Bind failed. *"},
};

// Null for a code that is not in the table; callers supply their own fallback.
const ERRORENTRY* FindError(int code) {
  for (const ERRORENTRY& e : kErrors)
    if (e.code == code) return &e;
  return nullptr;
}

// Cuts the text to fit and always ends it with a zero byte. A null source gives an empty text, and
// a missing or empty target is ignored, so Resolv can pass on optional outputs unchecked.
void CopyText(char* to, int size, const char* from) {
  if (!to || size <= 0) return;
  std::snprintf(to, size, "%s", from ? from : "");
}

// Expects network byte order, as sin_addr holds it, so that the bytes print in the right order on
// the host.
STRING Dotted(uint32_t address) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
  STRING s;
  s.Format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return s;
}

// True when text has no letter and reads as four dot-separated numbers, as scanf's
// "%d.%d.%d.%d" with nothing after them would read it (each number may have blanks and a sign
// in front). Parsed by hand: scanf would bring MinGW's 30 KB scanner into setup.exe.
bool LooksNumeric(const char* text, int* parts) {
  for (const char* p = text; *p; p++)
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) return false;
  const char* p = text;
  for (int i = 0; i < 4; i++) {
    char* end = nullptr;
    // Base 10 is fixed, so a part written as 010 is read as 10 and not as octal.
    const long value = std::strtol(p, &end, 10);
    if (end == p) return false;
    parts[i] = (int)value;
    p = end;
    // The dot is consumed only after the first three numbers. Whatever follows the fourth makes
    // the final test fail.
    if (i < 3 && *p++ != '.') return false;
  }
  return *p == 0;
}

int SetNonBlocking(SOCKET s, u_long on) { return ioctlsocket(s, FIONBIO, &on); }

}  // namespace

// ---- socket layer and error texts

int TCP::InitWinsock() {
  // Each successful start has to be balanced by one WSACleanup. The constructor keeps the result
  // in winsockReady, so that the destructor makes that call only when it is due.
  WSADATA data;
  std::memset(&data, 0, sizeof(data));
  const int rc = WSAStartup(MAKEWORD(1, 1), &data);
  Logit("TCP::InitWinsock WSAStartup vers= %x, highvers= %x, desc= %s, status= %s, maxsocket %d, "
        "maxuppdgram= %d\n",
        data.wVersion, data.wHighVersion, data.szDescription, data.szSystemStatus,
        static_cast<int>(data.iMaxSockets), static_cast<int>(data.iMaxUdpDg));
  return rc == 0 ? 1 : 0;
}

// Code -9999 stands for the thread's current Winsock error. Codes from 1 up to WSABASEERR (10000)
// are taken as relative, so 61 becomes 10061. Code 0 gives an empty string, which MakeCall uses to
// tell that there is no error text yet.
STRING TCP::GetLastErrorString(int code) {
  if (code == -9999) code = WSAGetLastError();
  if (code > 0 && code < WSABASEERR) code += WSABASEERR;
  char buf[256] = "";
  if (code != 0) {
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(code), 0, buf, sizeof(buf) - 1, nullptr);
    // System messages end in a line break, which would split log lines and the texts built from
    // this one. If nothing is left, the bare number is reported.
    int n = static_cast<int>(std::strlen(buf));
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
    if (n == 0) std::snprintf(buf, sizeof(buf), "Socket error %d", code);
    LogitIf(1, "TCP::GetLastErrorString lasterr=%d, errbuf=%s\n", code, buf);
  }
  return STRING(buf);
}

// Reading SO_ERROR also clears it, so a second call for the same failure can come back with 0 and
// an empty text. Callers therefore keep the first text they get.
STRING TCP::GetLastSocketErrorString(SOCKET socket, int* code) {
  int err = 0;
  int len = sizeof(err);
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
    err = WSAGetLastError();
  if (code) *code = err;
  STRING text = GetLastErrorString(err);
  Logit("TCP::GetLastSocketErrorString lasterr=%d, errbuf=%s\n", err, text.CharPtr());
  return text;
}

// ---- construction

TCPIPIO::TCPIPIO(const char* ourid, const char* calltype, const char* parm)
    : BASEIO(ourid, calltype, parm, BASEIO_CONSTRUCTOR_SIGNALS | BASEIO_NO_DAEMON),
      connectTimeout(-1),
      winsockReady(0),
      resolveOnCall(1),
      callSocket(INVALID_SOCKET),
      InSocket(INVALID_SOCKET),
      acceptedFrom(INVALID_SOCKET),
      semAcceptDone(false),
      writeLock(false),
      resolveOnAccept(0),
      lastActivity(-1) {
  CopyText(callerText, sizeof(callerText), "<unknown>");
  ownHostName[0] = 0;
  // Turns "host:port" into the "port[host]" form that TCP::Bind parses and whose leading number
  // OurId.atoi() reads: "localhost:2300" becomes "2300[localhost]".
  int colon = OurId.Pos(":");
  if (colon >= 0) {
    STRING rewritten;
    rewritten.Format("%s[%s]", OurId.Mid(colon + 1).CharPtr(), OurId.Left(colon).CharPtr());
    OurId = rewritten;
  }
  Logit("TCPIPIO::TCPIPIO this= %08x, this->OurId= %s\n", Hex(this), OurId.CharPtr());
  winsockReady = TCP::InitWinsock();
  if (winsockReady) {
    if (gethostname(ownHostName, sizeof(ownHostName)) != 0) ownHostName[0] = 0;
    // gethostname may leave a name that just fills the buffer without its terminator.
    ownHostName[sizeof(ownHostName) - 1] = 0;
    CopyText(callerText, sizeof(callerText), "<unknown>");
  }
  // No accept is running yet. Without this Set, the destructor of a device that never accepted a
  // call would wait for ever.
  semAcceptDone.Set();
  // BASEIO_CONSTRUCTOR_SIGNALS was passed to the base, which makes this signal the device's own
  // duty. It comes last, when all fields are filled.
  ConstructorDone.Set();
  Logit("TCPIPIO::TCPIPIO done\n");
}

// The order matters. The call and a pending accept are ended first, which makes the threads using
// them return; then the reader thread is stopped and a running AcceptCall is waited for, as both
// use this object's fields. Winsock is released only when no socket work is left.
TCPIPIO::~TCPIPIO() {
  Logit("TCPIPIO::~TCPIPIO this= %08x\n", Hex(this));
  if (callSocket != INVALID_SOCKET) {
    DropCall();
    Logit("TCPIPIO::~TCPIPIO after DropCall()\n");
  }
  // The exchange makes sure that only one of this thread and AcceptCall takes over the handle.
  SOCKET pending = InSocket.exchange(INVALID_SOCKET);
  if (pending != INVALID_SOCKET) {
    FreeAcceptSocket(pending, 1);
    Logit("TCPIPIO::~TCPIPIO after FreeAcceptSocket()\n");
  }
  ASSERTCHECK(!this->DevIsConnected());
  KillDaemon(true);
  semAcceptDone.Wait(-1);
  Logit("TCPIPIO::~TCPIPIO after semAcceptDone.Wait()\n");
  if (winsockReady) WSACleanup();
}

// ---- resolving and calling

TCPHOSTRECORD* TCPIPIO::Resolv(const char* destination, char* host, int hostsize, int* port,
                               uint32_t* firstaddress, char* errortext, int errorsize,
                               int noreverse) {
  Logit("TCPIPIO::Resolv dest= %s, no_iptoname= %d\n", destination ? destination : "<NULL>",
        noreverse);
  STRING dest(destination ? destination : "");
  dest.Strip('L', " :*#");
  int cut = -1;
  // The first blank or colon separates host and port, so "myhost:80" and "myhost 80" mean the
  // same. With no port, or nothing after the separator, port 23 (telnet) is used.
  for (int i = 0; i < dest.Length(); i++)
    if (dest[i] == ' ' || dest[i] == ':') {
      cut = i;
      break;
    }
  STRING hosttext = cut >= 0 ? dest.Left(cut) : dest;
  STRING porttext = cut >= 0 ? dest.Mid(cut + 1) : STRING("23");
  porttext.Strip('B', " ");
  if (porttext.IsEmpty()) porttext = "23";
  int parts[4];
  // Rewrites a numeric address in plain decimal, so that blanks, signs or leading zeros in its
  // parts do not reach getaddrinfo, which may read a leading zero as octal.
  if (LooksNumeric(hosttext.CharPtr(), parts))
    hosttext.Format("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);

  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  // getaddrinfo resolves the port as well, so a service name such as "http" works and its number
  // arrives in sin_port. An empty host is turned away here, because Winsock would answer it with
  // the local machine's own addresses.
  const int rc = hosttext.IsEmpty() ? WSAHOST_NOT_FOUND
                                    : getaddrinfo(hosttext.CharPtr(), porttext.CharPtr(), &hints, &list);
  TCPHOSTRECORD* record = nullptr;
  int portnumber = 0;
  STRING error;
  if (rc != 0 || !list) {
    // The error text below is read from the thread's last error, so one is set if the look-up left
    // none.
    if (WSAGetLastError() == 0) WSASetLastError(rc ? rc : WSAHOST_NOT_FOUND);
    error = TCP::GetLastErrorString(-9999);
    // The port is still worked out for the caller when the host is unknown: first as a service
    // name, then as a number.
    servent* service = getservbyname(porttext.CharPtr(), "tcp");
    portnumber = service ? ntohs(service->s_port) : porttext.atoi();
  } else {
    record = new (std::nothrow) TCPHOSTRECORD;
    if (record) {
      std::memset(record, 0, sizeof(*record));
      record->Family = AF_INET;
      record->Length = 4;
      // Stops after 31 addresses, however many the look-up returns.
      for (addrinfo* ai = list; ai && record->Count < 31; ai = ai->ai_next) {
        sockaddr_in from;
        if (!ASSERTCHECK(sizeof(from)==ai->ai_addrlen)) continue;
        std::memcpy(&from, ai->ai_addr, sizeof(from));
        if (record->Count == 0) portnumber = ntohs(from.sin_port);
        record->Addresses[record->Count++] = from.sin_addr.s_addr;
      }
      char name[NI_MAXHOST] = "";
      if (!noreverse) {
        // NI_NAMEREQD makes the call fail when the address has no name, instead of returning the
        // address as text; the name then becomes "<unknown>".
        if (getnameinfo(list->ai_addr, static_cast<socklen_t>(list->ai_addrlen), name, sizeof(name),
                        nullptr, 0, NI_NAMEREQD) != 0)
          CopyText(name, sizeof(name), "<unknown>");
      } else {
        // Without a reverse look-up the name is what the caller typed, but a numeric address does
        // not count as a name.
        CopyText(name, sizeof(name), LooksNumeric(hosttext.CharPtr(), parts) ? "<unknown>"
                                                                              : hosttext.CharPtr());
      }
      CopyText(record->Name, sizeof(record->Name), name);
    }
    freeaddrinfo(list);
  }
  CopyText(host, hostsize, record ? record->Name : hosttext.CharPtr());
  if (port) *port = portnumber;
  if (firstaddress) *firstaddress = record && record->Count > 0 ? record->Addresses[0] : 0;
  CopyText(errortext, errorsize, error.CharPtr());
  // The caller owns the record and deletes it. Null means failure, and errortext then holds the
  // reason if a look-up error was found.
  return record;
}

// Waits until the socket is ready. wantread and wantwrite say on entry what to wait for and on
// return what is ready; either may be null. Returns a positive count when something is ready, 0 on
// time-out, and -1 on failure with the reason in errortext.
int TCPIPIO::Select(SOCKET socket, int* wantread, int* wantwrite, int connectmode, long timeout,
                    STRING* errortext) {
  fd_set readset, writeset, exceptset;
  FD_ZERO(&readset);
  FD_ZERO(&writeset);
  FD_ZERO(&exceptset);
  // The flag is cleared as soon as the request is noted, so after a time-out or an error it reads
  // as not ready.
  if (wantread && *wantread) {
    FD_SET(socket, &readset);
    *wantread = 0;
  }
  if (wantwrite && *wantwrite) {
    FD_SET(socket, &writeset);
    *wantwrite = 0;
  }
  FD_SET(socket, &exceptset);
  const unsigned long ms = static_cast<unsigned long>(timeout);  // -1: about 49.7 days
  timeval tv;
  // select takes seconds and microseconds: 2500 ms become 2 s and 500000 us.
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  LogitIf(0x203, "TCPIPIO::Select for skt %d before select timout= %d/%d\n", static_cast<int>(socket),
          static_cast<int>(tv.tv_sec), static_cast<int>(tv.tv_usec));
  int count = select(0, &readset, &writeset, &exceptset, &tv);
  // Winsock reports a failed connect through the exception set, so in connect mode this counts as
  // an error. In the other modes an exception is only one more sign of activity and stays in the
  // count.
  if (count > 0 && connectmode && FD_ISSET(socket, &exceptset)) count = -1;
  if (count > 0) {
    if (wantread && FD_ISSET(socket, &readset)) *wantread = 1;
    if (wantwrite && FD_ISSET(socket, &writeset)) *wantwrite = 1;
    return count;
  }
  if (count == 0) return 0;
  STRING text = TCP::GetLastSocketErrorString(socket, nullptr);
  if (errortext) *errortext = text;
  Logit("TCPIPIO::Select for skt %d failed with %s\n", static_cast<int>(socket), text.CharPtr());
  return -1;
}

// Resolves the destination, connects with a time limit and, on success, makes the new socket the
// device's call. Only the first address found is tried. Returns 1 when connected; otherwise 0,
// with LastError and LastErrorString set, unless one of the opening assertions fails.
int TCPIPIO::MakeCall(const char* destination) {
  Logit("TCPIPIO::MakeCall\n");
  if (!ASSERTCHECK(!this->IsDead) || !ASSERTCHECK(!this->DevIsConnected())) return 0;
  // The tests further down take an empty text to mean that no reason has been found yet, so an old
  // one must not survive.
  LastErrorString = "";
  Logit("TCPIPIO::MakeCall(%s)\n", destination ? destination : "<NULL>");
  int port = 0;
  uint32_t address = 0;
  char errortext[256] = "";
  TCPHOSTRECORD* record = Resolv(destination, callerText, sizeof(callerText), &port, &address,
                                 errortext, sizeof(errortext), resolveOnCall ? 0 : 1);
  if (!record) {
    LastError = TCPIPIO_ERR_HOSTNOTFOUND;
    LastErrorString = errortext;
  } else {
    Logit("TCPIPIO::MakeCall after resolv() hnm= %08x host %s/%s, port= %d\n", Hex(record),
          record->Name, Dotted(address).CharPtr(), port);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || port == 0) {
      if (s != INVALID_SOCKET) closesocket(s);
      LastError = TCPIPIO_ERR_NOSOCKET;
      LastErrorString = port == 0 ? STRING("no port") : TCP::GetLastSocketErrorString(INVALID_SOCKET, nullptr);
    } else {
      Logit("TCPIPIO::MakeCall after socket(): sock= %d\n", static_cast<int>(s));
      // A blocking connect would wait as long as the system likes. Non-blocking, it returns at
      // once, and Select applies connectTimeout, or 60000 ms when that is -1.
      SetNonBlocking(s, 1);
      sockaddr_in to;
      std::memset(&to, 0, sizeof(to));
      to.sin_family = AF_INET;
      to.sin_port = htons(static_cast<u_short>(port));
      to.sin_addr.s_addr = address;
      int rc = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to));
      bool connected = rc == 0;
      if (!connected) {
        const int err = WSAGetLastError();
        if (err == WSAEWOULDBLOCK || err == WSAEINPROGRESS) {
          int wantread = 1, wantwrite = 1;
          STRING selecterror;
          const int n = Select(s, &wantread, &wantwrite, 1,
                               connectTimeout == -1 ? kConnectTimeout : connectTimeout, &selecterror);
          // A finished connect shows as writable; being readable alone would not prove it.
          if (n > 0 && wantwrite) {
            Logit("TCPIPIO::MakeCall sock %d in writefds\n", static_cast<int>(s));
            connected = true;
          } else if (!selecterror.IsEmpty()) {
            // Kept now because Select has already read, and so cleared, the socket's error.
            LastErrorString = selecterror;
          }
        }
      }
      if (connected) {
        Logit("TCPIPIO::MakeCall after connect(): rc= %d\n", rc);
        std::snprintf(callerText, sizeof(callerText), "%s (%s)", record->Name,
                      Dotted(address).CharPtr());
        // An outgoing call holds no use of a listening socket, so DropCall must find nothing to
        // give back.
        acceptedFrom = INVALID_SOCKET;
        LastError = 0;
        callSocket = s;
        lastActivity = OSYS::Time();
      } else {
        LastError = TCPIPIO_ERR_NORESPONSE;
        // After a plain time-out Select gives no text and the socket usually has no error either,
        // so the fixed text on the next step is what remains.
        if (LastErrorString.IsEmpty()) LastErrorString = TCP::GetLastSocketErrorString(s, nullptr);
        if (LastErrorString.IsEmpty()) LastErrorString = "no answer in time";
        closesocket(s);
      }
    }
    delete record;
  }
  Logit("TCPIPIO::~MakeCall last error= %d WSABASEERR+%d\n", LastError,
        WSAGetLastError() - WSABASEERR);
  return callSocket != INVALID_SOCKET ? 1 : 0;
}

// Ends a pending accept and the current call, whichever exist, and with neither it changes
// nothing. It returns 1 in either case. AcceptCall notices the cancel through InSocket.
int TCPIPIO::DropCall() {
  Logit("TCPIPIO::DropCall socket= %d\n", static_cast<int>(callSocket));
  SOCKET pending = InSocket.exchange(INVALID_SOCKET);
  if (pending != INVALID_SOCKET) {
    // Closed hard: the accept on this socket is being given up, so the socket goes even if its
    // count is not yet 0.
    FreeAcceptSocket(pending, 1);
    Logit("TCPIPIO::~TCPIPIO after FreeAcceptSocket()\n");
  }
  if (callSocket != INVALID_SOCKET) {
    SOCKET s = callSocket;
    // Cleared before the socket is closed, so reads and writes that start from now on see that
    // there is no call and do not use the old handle.
    callSocket = INVALID_SOCKET;
    int rc = shutdown(s, SD_BOTH);
    Logit("TCPIPIO::DropCall shutdown(%d) done, err= %d\n", static_cast<int>(s),
          rc == 0 ? 0 : WSAGetLastError());
    SetNonBlocking(s, 0);
    Logit("TCPIPIO::DropCall before soclose(%d)\n", static_cast<int>(s));
    rc = closesocket(s);
    Logit("TCPIPIO::DropCall soclose(%d) done, rc= %d\n", static_cast<int>(s), rc);
    if (acceptedFrom != INVALID_SOCKET) {
      // Soft release: the listening socket stays open while other devices still use it.
      FreeAcceptSocket(acceptedFrom, 0);
      acceptedFrom = INVALID_SOCKET;
    }
    // Also wipes the error that led to the drop, so DevRead has to set its code again after
    // calling DropCall.
    LastError = 0;
    CopyText(callerText, sizeof(callerText), "<unknown>");
  }
  Logit("TCPIPIO::~DropCall\n");
  return 1;
}

// ---- reading and writing

int TCPIPIO::SocketRecv(SOCKET socket, char* buffer, int size) { return recv(socket, buffer, size, 0); }

int TCPIPIO::SocketSend(SOCKET socket, const char* bytes, int length) {
  return send(socket, bytes, length, 0);
}

// Asks the system how many bytes can be read without waiting. With no call, or when the query
// fails, the answer is 0; a failure also sets LastError.
int TCPIPIO::DevGetNumAvail() {
  u_long avail = 0;
  if (callSocket != INVALID_SOCKET && ioctlsocket(callSocket, FIONREAD, &avail) != 0) {
    LastError = TCPIPIO_ERR_IOCTL;
    LastErrorString = TCP::GetLastErrorString(-9999);
    avail = 0;
  }
  LogitIf(0x207, "TCPIPIO::DevGetNumAvail avail=%d \n", static_cast<int>(avail));
  return static_cast<int>(avail);
}

// Waits with Select, then takes what has already arrived, at most the *length asked for. Returns 1
// only when bytes were delivered. A time-out returns 0 with *length 0 and leaves the call and
// LastError as they were.
int TCPIPIO::DevRead(void* buffer, int* length, long timeout) {
  LogitIf(0x203, "TCPIPIO::DevRead %d\n", *length);
  const int wanted = *length;
  *length = 0;
  if (callSocket == INVALID_SOCKET) {
    LogitIf(0x203, "TCPIPIO::DevRead done ok=%d rrc= %d, *plen=%d\n", 0, 0, 0);
    return 0;
  }
  int doread = 1;
  STRING selecterror;
  const int rrc = Select(callSocket, &doread, nullptr, 0, timeout, &selecterror);
  if (rrc > 0) {
    ASSERTCHECK(doread);
    const int avail = DevGetNumAvail();
    // A socket that reports ready but has no bytes to give has been closed by the other side. A
    // positive count is needed before recv, and a recv that yields nothing is treated in the same
    // way.
    if (avail > 0) {
      const int n = SocketRecv(callSocket, static_cast<char*>(buffer), wanted < avail ? wanted : avail);
      if (n > 0) {
        *length = n;
        lastActivity = OSYS::Time();
        LogitIf(0x203, "TCPIPIO::DevRead done ok=%d *plen=%d\n", 1, n);
        return 1;
      }
    }
    LastError = TCPIPIO_ERR_DISCONNECTED;
    LastErrorString = TCP::GetLastErrorString(-9999);
    Logit("TCPIPIO::DevRead read disconnect rc=%d, lasterror= %d\n", rrc, LastError);
    DropCall();
    // Set a second time because DropCall has just reset it to 0.
    LastError = TCPIPIO_ERR_DISCONNECTED;
  } else if (rrc < 0) {
    LastError = TCPIPIO_ERR_RECV;
    LastErrorString = selecterror;
    Logit("TCPIPIO::DevRead read error rc=%d, lasterror= %d\n", rrc, WSAGetLastError() - WSABASEERR);
    // With a nonzero number in Parm the call survives a failed wait, and only the error is
    // recorded.
    if (Parm.atoi() == 0) {
      DropCall();
      LastError = TCPIPIO_ERR_RECV;
    }
  }
  LogitIf(0x203, "TCPIPIO::DevRead done ok=%d rrc= %d, *plen=%d\n", 0, rrc, *length);
  return 0;
}

int TCPIPIO::DevWrite(const void* bytes, int length) {
  LogitIf(0x202, "TCPIPIO::DevWrite l=%d on skt= %d \n", length, static_cast<int>(callSocket));
  if (callSocket == INVALID_SOCKET) return 0;
  const char* data = static_cast<const char*>(bytes);
  int sent = 0, last = 1;
  // Held for the whole block, so that the pieces of two writes from different threads cannot mix
  // on the line.
  writeLock.Obtain();
  while (last > 0 && sent < length) {
    int wantwrite = 1;
    const int rrc = Select(callSocket, nullptr, &wantwrite, 0, kWriteTimeout, nullptr);
    if (rrc < 1) {
      Logit("TCPIPIO::DevWrite select for write failed, rrc= %d\n", rrc);
      break;
    }
    LogitIf(0x202, "TCPIPIO::DevWrite pending done ok on skt= %d\n", static_cast<int>(callSocket));
    // send may take only part of the data. With 10000 bytes to send and 4000 taken, the next round
    // starts at offset 4000 with 6000 left.
    last = SocketSend(callSocket, data + sent, length - sent);
    if (last > 0) sent += last;
    if (last > 0 && sent < length)
      Logit("TCPIPIO::DevWrite wrote partial packet. thismany= %d, howmany= %d, l= %d\n", last, sent,
            length);
  }
  writeLock.Release();
  int result;
  if (last < 0) {
    LastErrorString = TCP::GetLastErrorString(-9999);
    Logit("TCPIPIO::DevWrite error rc=%d on skt=%d, error=%s\n", last, static_cast<int>(callSocket),
          LastErrorString.CharPtr());
    // A failed send ends the call, so later reads and writes return 0 at once.
    DropCall();
    result = 0;
  } else {
    if (last == 0) LogitIf(0x202, "TCPIPIO::DevWrite send rc=%d \n", last);
    // HideWrites is set while secrets are sent, and their bytes must then stay out of the log.
    if (!HideWrites) Dump("SEND", bytes, length);
    lastActivity = OSYS::Time();
    result = 1;
  }
  LogitIf(0x202, "TCPIPIO::DevWrite done rc= %d, l=%d\n", result, length);
  return result;
}

void TCPIPIO::Dump(const char* title, const void* bytes, int length) {
  // With a null format LogitIf only tells whether the level is on, which saves building the hex
  // lines for nothing.
  if (!LogitIf(0x207, nullptr)) return;
  LogitIf(0x207, "TCPIPIO::%s : \n", title);
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  // Each log line shows 16 bytes, first in hex with a wider gap after the eighth, then as
  // characters, where a dot replaces anything outside printable ASCII.
  for (int line = 0; line < length; line += 16) {
    STRING hex, chars;
    for (int i = line; i < length && i < line + 16; i++) {
      hex.AppendFormat("%02x ", b[i]);
      if (i - line == 7) hex.Append(" ");
      chars.AppendFormat("%c", b[i] >= 32 && b[i] < 127 ? b[i] : '.');
    }
    LogitIf(0x207, "    %s [%s]\n", hex.CharPtr(), chars.CharPtr());
  }
}

// ---- attributes

STRING TCPIPIO::GetAttribute(const char* name) {
  STRING key(name);
  // The names below are in capitals, so this makes the comparison ignore case.
  key.ToUpper();
  STRING value;
  if (key == "ONLINE") {
    value = STRING::FromInt(DevIsConnected());
  } else if (key == "OWNID") {
    value = ownHostName;
  } else if (key == "CALLERID") {
    value = callerText;
  } else if (key == "DEVICENAME") {
    value = "TCPIP";
  } else if (key == "SOCKET") {
    value = STRING::FromInt(callSocket == INVALID_SOCKET ? -1 : static_cast<int>(callSocket));
  } else if (key == "ACCEPTPORT") {
    int port = -1;
    // The handle is loaded once, so that the test and the query use the same value even if another
    // thread cancels the accept. The port is -1 unless an accept is pending, and getsockname gives
    // the real number even when the device asked for port 0.
    SOCKET s = InSocket.load();
    sockaddr_in bound;
    int len = sizeof(bound);
    if (s != INVALID_SOCKET && getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len) == 0)
      port = ntohs(bound.sin_port);
    value = STRING::FromInt(port);
  } else if (key == "BANDWIDTH") {
    value = "10000000";
  } else if (key == "IDLE_TIME") {
    // lastActivity is -1 until the first call is made or accepted, and "-1" is then the answer.
    // Later the value is the time since the last connect, read or write, in the unit of
    // OSYS::Time.
    if (lastActivity < 0)
      value = "-1";
    else
      value.Format("%llu", static_cast<unsigned long long>(OSYS::Time() - lastActivity));
  } else if (key == "LASTERROR") {
    value = STRING::FromInt(LastError);
  } else if (key == "WSALASTERRORSTRING") {
    value = LastErrorString;
  } else if (key == "LASTERRORSTRING") {
    const ERRORENTRY* e = FindError(LastError);
    if (!e) {
      value = STRING::FromInt(LastError);
    } else {
      value = e->text;
      // For a bind error "Bind failed. *" loses its star and becomes "Bind failed. (reason)", with
      // LastErrorString as the reason. Texts without a star are returned as they are.
      if (value.Length() > 0 && value[value.Length() - 1] == '*') {
        value.CutRight(1);
        value = value || "(" || LastErrorString || ")";
      }
    }
  } else if (key == "LASTERRORCLASS") {
    const ERRORENTRY* e = FindError(LastError);
    // A code missing from the table gets class 599.
    value = STRING::FromInt(e ? e->errclass : 599);
  } else {
    AssertCheckFormat("FALSE", NUVEX_SOURCE_NAME, __LINE__, "*%s*", key.CharPtr());
    value = "";
  }
  return value;
}

// ---- line functions

namespace {

// The n bytes read into buffer without their line feed and carriage returns; their length.
int CleanLine(char* buffer, int n) {
  int length = 0;
  if (n > 0) {
    if (buffer[n - 1] == '\n') n--;
    buffer[n] = 0;
    for (int i = 0; i < n; i++)
      if (buffer[i] != '\r') buffer[length++] = buffer[i];
    buffer[length] = 0;
  }
  return length;
}

}  // namespace

int TCP::ReadLine(BASEIO* device, char* buffer, int size, long timeout) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, size);
  int n = size - 1;
  const int ok = device->Read(buffer, &n, timeout, "\n");
  const int length = CleanLine(buffer, n);
  LogitIf(7, "TCP::ReadLine ok= %d, l= %d, data= %s\n", ok, length, buffer);
  return ok;
}

int TCP::ReadWholeLine(BASEIO* device, char* buffer, int size, long timeout) {
  if (!buffer || size < 1) return 0;
  std::memset(buffer, 0, size);
  int n = size - 1;
  const int ok = device->Read(buffer, &n, timeout, "\n");
  // A full buffer without the line feed: the line goes on; the rest of it is dropped.
  bool ended = n < size - 1 || (n > 0 && buffer[n - 1] == '\n');
  int dropped = 0;
  // The rest must come within the same limit: a line that never ends is not waited for.
  const DWORD start = GetTickCount();
  while (ok && !ended) {
    const long left = timeout - static_cast<long>(GetTickCount() - start);
    if (left <= 0) break;
    char rest[256];
    int m = static_cast<int>(sizeof(rest));
    if (!device->Read(rest, &m, left, "\n") || m <= 0) break;
    dropped += m;
    ended = rest[m - 1] == '\n';
  }
  const int length = CleanLine(buffer, n);
  LogitIf(7, "TCP::ReadWholeLine ok= %d, l= %d, dropped= %d, data= %s\n", ok, length, dropped,
          buffer);
  return ok;
}

namespace {

// Sends command with a line end and, if wanted, reads one reply line. Only logtext goes to the log
// here, so a caller can pass a masked copy in place of a command that holds a password.
int SendCommand(BASEIO* device, const char* command, const char* logtext, char* reply,
                int replysize, long timeout) {
  Logit("TCP::WriteCmd %s\n", logtext);
  STRING line = STRING(command) || "\r\n";
  device->Write(line.CharPtr(), -1);
  // With no reply buffer or a timeout of 0 nothing is read, and the reply stays in the device for
  // a later ReadLine.
  if (reply && timeout != 0) {
    const int rc = TCP::ReadLine(device, reply, replysize, timeout);
    Logit("TCP::WriteCmd returned %s\n", reply);
    return rc;
  }
  return 1;
}

}  // namespace

int TCP::WriteCmd(BASEIO* device, const char* command, char* reply, int replysize, long timeout) {
  STRING masked(command);
  int at = -1;
  const char* keyword = nullptr;
  if (masked.Find("PASS ", &at)) {
    keyword = "PASS ";
  } else if (masked.Find("IMAP") && masked.Find("LOGIN ", &at)) {
    keyword = "LOGIN ";
  }
  // Everything after the keyword is replaced in the log copy, so "PASS abc" is logged as "PASS
  // ******", while the device still gets the real command.
  if (keyword) masked = masked.Left(at + static_cast<int>(std::strlen(keyword))) || "******";
  return SendCommand(device, command, masked.CharPtr(), reply, replysize, timeout);
}

int TCP::WriteSecretCmd(BASEIO* device, const char* command, const char* logtext, char* reply,
                        int replysize, long timeout) {
  // Set before the send, because DevWrite checks it when it is about to dump the bytes. It stays
  // on while the reply is awaited, and is a plain flag, not a counter: the reset below ends the
  // hiding for the whole device.
  device->HideWrites = 1;
  const int rc = SendCommand(device, command, logtext, reply, replysize, timeout);
  device->HideWrites = 0;
  return rc;
}
