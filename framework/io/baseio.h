// baseio: BASEIO, the abstract byte-stream device: a connection-oriented channel seen as a
// call that is made, accepted and dropped, with a byte stream in each direction. The base owns
// the receive path: received bytes go into a RINGBUFFER, pulled either by a reader thread (the
// daemon) or by the reading caller itself, and Read delivers them with a time-out and optional
// read-until characters; or, with a data procedure set, the reader thread hands them to it.
// The concrete device supplies the raw operations (DevRead, DevWrite, ...).
#ifndef NUVEX_IO_BASEIO_H
#define NUVEX_IO_BASEIO_H

#include <windows.h>

#include <cstdint>

#include "framework/containers/hash.h"
#include "framework/io/ringbuffer.h"
#include "framework/osys/semaphores.h"
#include "framework/strings/strings.h"

// Device kind bits of BASEIO::DeviceFlags.
constexpr uint32_t BASEIO_CONSTRUCTOR_SIGNALS = 0x01;   // the device sets ConstructorDone itself
constexpr uint32_t BASEIO_NO_DAEMON = 0x02;             // no reader thread at construction
constexpr uint32_t BASEIO_DAEMON_ONLY = 0x04;           // Read never pulls from the device
constexpr uint32_t BASEIO_DEVICE_IS_PACKETBASED = 0x08; // packets: Read must not be used

// The data procedure: (datum, bytes, length), called on the reader thread.
typedef void (*BASEIODATACALLBACK)(void* datum, const void* bytes, int length);
typedef void (*BASEIOAUXCALLBACK)(void* datum);

class BASEIO {
 public:
  BASEIO(const char* ourid, const char* calltype, const char* parm, uint32_t flags);
  BASEIO(const BASEIO&) = delete;
  BASEIO& operator=(const BASEIO&) = delete;

  // The device's raw operations. DevRead: at most *length bytes within timeout ms (-1: no
  // limit); *length receives the count; 1 when the read worked.
  virtual int DevRead(void* buffer, int* length, long timeout) = 0;
  virtual int DevWrite(const void* bytes, int length) = 0;
  virtual int DevGetNumAvail() = 0;
  virtual int DevIsConnected() = 0;
  virtual ~BASEIO();
  virtual int DevIsReady() = 0;
  virtual int MakeCall(const char* address) = 0;
  virtual int AcceptCall() = 0;
  virtual int DropCall() = 0;
  // 1 while bytes wait or the device is connected.
  virtual int IsActive();
  // Stored only.
  virtual void SetAuxCallback(BASEIOAUXCALLBACK procedure, void* datum);
  // From now on received bytes go to the procedure on the reader thread (started when none
  // runs); Read must not be used then.
  virtual void SetDataCallback(BASEIODATACALLBACK procedure, void* datum);
  virtual void SetCallType(const char* text);
  virtual void SetOurId(const char* text);
  // Named values, compared ignoring case: "ONLINE", "LASTERROR", "LASTERRORSTRING", "OWNID",
  // "CALLERID", "DEVICENAME"; any other name gives "BASEIO::BAD-REQUEST".
  virtual STRING GetAttribute(const char* name);
  virtual void SetAttribute(const char* name, const char* value);

  // Sends length bytes (-1: the zero-terminated text) through DevWrite.
  int Write(const void* bytes, int length);
  // Delivers at most *length bytes within timeout ms, ending early after a read-until
  // character (a zero byte counts as one too) or once the device is disconnected and nothing
  // waits. *length receives the count; 1 when it is not 0.
  int Read(void* buffer, int* length, long timeout, const char* readuntil);
  // Bytes in the ring buffer plus those the device holds.
  int GetNumAvail();
  // The receive path's single entry: to the data procedure when set, else into the ring.
  int Feed(const void* bytes, int length);
  // One DevRead of at most 32768 bytes, fed on.
  int ReadDeviceToRingbuffer(long timeout);
  // Stops the reader thread and waits for it; with setdead the device is dead from then on.
  void KillDaemon(bool setdead);
  void StartDaemon();

  // While set, the device logs no bytes it writes (secrets are being sent).
  int32_t HideWrites = 0;

 protected:
  RINGBUFFER ring;
  EVENTSEM semKillThread;
  HANDLE hThread;
  uint32_t magic1;
  int32_t IsDead;
  uint32_t DeviceFlags;
  STRING OurId;
  STRING CallType;
  STRING Parm;
  HASH attributes;
  int32_t LastError;
  STRING LastErrorString;
  EVENTSEM ConstructorDone;
  uint32_t magic2;
  BASEIOAUXCALLBACK pfnAuxCallback;
  void* auxDatum;
  BASEIODATACALLBACK pfnDataCallback;
  void* dataDatum;

 private:
  static unsigned __stdcall DaemonEntry(void* self);
  void Daemon();
};

#endif
