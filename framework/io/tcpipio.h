// tcpipio: TCPIPIO, the BASEIO device for one TCP connection over Winsock (version 1.1
// requested), with non-blocking sockets and select time-outs. It makes outgoing calls
// (MakeCall: host, optionally ":" or a blank and a port number or service name, port 23 by
// default) or accepts incoming ones on its own port (AcceptCall, tcpaccept.cpp, through the
// process-wide table of shared listening sockets). Beside it stand the line functions of the
// text protocols, TCP::ReadLine and TCP::WriteCmd. The device runs no reader thread: Read
// pulls from the socket on the calling thread.
#ifndef NUVEX_IO_TCPIPIO_H
#define NUVEX_IO_TCPIPIO_H

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdint>

#include "framework/io/baseio.h"

// Device error codes (LastError); "LASTERRORSTRING" and "LASTERRORCLASS" give their texts.
enum {
  TCPIPIO_ERR_NORESPONSE = 4096,
  TCPIPIO_ERR_NOSOCKET = 4097,
  TCPIPIO_ERR_HOSTNOTFOUND = 4098,
  TCPIPIO_ERR_DISCONNECTED = 4099,
  TCPIPIO_ERR_RECV = 4100,
  TCPIPIO_ERR_IOCTL = 4101,
  TCPIPIO_ERR_LISTEN = 4102,
  TCPIPIO_ERR_ACCEPT = 4103,
  TCPIPIO_ERR_BIND = 4104
};

// A resolved host: its name and up to 31 IPv4 addresses (network byte order) in the order the
// name service gave them.
struct TCPHOSTRECORD {
  char Name[256];
  int16_t Family;  // 2 (AF_INET)
  int16_t Length;  // 4
  int32_t Count;
  uint32_t Addresses[31];
};

class TCPIPIO : public BASEIO {
 public:
  TCPIPIO(const char* ourid, const char* calltype, const char* parm);
  ~TCPIPIO() override;

  int DevRead(void* buffer, int* length, long timeout) override;
  int DevWrite(const void* bytes, int length) override;
  int DevGetNumAvail() override;
  int DevIsConnected() override { return callSocket != INVALID_SOCKET ? 1 : 0; }
  int DevIsReady() override { return winsockReady; }
  int MakeCall(const char* destination) override;
  int AcceptCall() override;
  int DropCall() override;
  STRING GetAttribute(const char* name) override;
  virtual int SocketRecv(SOCKET socket, char* buffer, int size);
  virtual int SocketSend(SOCKET socket, const char* bytes, int length);

  // Resolves destination (host, optionally ":" or a blank and a port) for IPv4 TCP. The host
  // text, port, first address and error text go to the outputs that are given. The record
  // (the caller deletes it), or null when the host does not resolve.
  static TCPHOSTRECORD* Resolv(const char* destination, char* host, int hostsize, int* port,
                               uint32_t* firstaddress, char* errortext, int errorsize,
                               int noreverse);
  // select on one socket: want-read and want-write in/out; in connect mode an exception means
  // refused (-1). The count, 0 on time-out (timeout ms, -1: no limit), -1 on failure.
  static int Select(SOCKET socket, int* wantread, int* wantwrite, int connectmode, long timeout,
                    STRING* errortext);
  // The shared listening socket for this device's own port (made, bound and listening when
  // no device has one yet); INVALID_SOCKET on failure (LastError 4104 or 4102).
  SOCKET MakeAcceptSocket(int* port);
  // Gives up one use of a listening socket; closes it when it was the last use, or at once
  // when hard.
  void FreeAcceptSocket(SOCKET socket, int hard);

  int32_t connectTimeout;  // ms; -1 means 60000

 protected:
  int32_t winsockReady;
  int32_t resolveOnCall;
  SOCKET callSocket;
  char callerText[256];
  char ownHostName[256];
  std::atomic<SOCKET> InSocket;
  SOCKET acceptedFrom;
  EVENTSEM semAcceptDone;
  MUTEXSEM writeLock;
  int32_t resolveOnAccept;
  int64_t lastActivity;  // seconds of the calendar clock; -1 before any activity

 private:
  void Dump(const char* title, const void* bytes, int length);
};

namespace TCP {

// Starts the socket layer (version 1.1). 1 on success.
int InitWinsock();
// The system's text for a socket error code (-9999: the last socket error; codes below
// 10000 count from 10000), without trailing line ends.
STRING GetLastErrorString(int code);
// The text of the socket's pending error, which is also stored in *code when given.
STRING GetLastSocketErrorString(SOCKET socket, int* code);
// Binds socket to the port of ownid ("port" or "port[address]"); *port receives the bound
// port (the system's choice for port 0). 0 on success.
int Bind(SOCKET socket, const char* ownid, int* port);
// One line without its line feed and with every carriage return removed, at most size - 1
// bytes, zero-terminated. 1 when anything arrived within timeout ms.
int ReadLine(BASEIO* device, char* buffer, int size, long timeout);
// As ReadLine, but a line longer than the buffer is read to its end: the first size - 1 bytes
// are kept and the rest is dropped, so that the next read begins with the next line (a
// protocol whose replies answer commands one by one never gets out of step).
int ReadWholeLine(BASEIO* device, char* buffer, int size, long timeout);
// Sends command followed by CR LF (passwords masked in the log); with a reply buffer and a
// non-zero timeout, the result of ReadLine on the reply, else 1.
int WriteCmd(BASEIO* device, const char* command, char* reply, int replysize, long timeout);
// As WriteCmd for a command that carries a secret: the log shows logtext instead, and the
// device dumps none of the bytes it sends.
int WriteSecretCmd(BASEIO* device, const char* command, const char* logtext, char* reply,
                   int replysize, long timeout);

}  // namespace TCP

#endif
