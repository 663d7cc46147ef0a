// baseio: the device base with its receive path and reader thread (baseio.h).
#include "framework/io/baseio.h"

#include <cstring>

#include "approot/logit.h"
#include "framework/osys/osys.h"

namespace {

// The intact-object marker of magic1 and magic2.
constexpr uint32_t kIntact = 0x42494F21;
// 0x100000 is 1,048,576, which holds 32 blocks of kReadBlock.
constexpr int kRingSize = 0x100000;
// The largest block one device read delivers.
constexpr int kReadBlock = 32768;

// In a 64-bit build only the low 32 bits remain, which fits %08x but makes the result a label for
// the log, not an address to convert back.
unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

BASEIO::BASEIO(const char* ourid, const char* calltype, const char* parm, uint32_t flags)
    : ring(kRingSize),
      semKillThread(false),
      hThread(nullptr),
      magic1(kIntact),
      IsDead(0),
      DeviceFlags(flags),
      OurId(ourid, 1252),
      CallType(calltype, 1252),
      Parm(parm, 1252),
      LastError(0),
      LastErrorString("<unknown>"),
      ConstructorDone((flags & BASEIO_CONSTRUCTOR_SIGNALS) == 0),
      magic2(kIntact),
      pfnAuxCallback(nullptr),
      auxDatum(nullptr),
      pfnDataCallback(nullptr),
      dataDatum(nullptr) {
  Logit("BASEIO::BASEIO this= %08x, ourid= %s, calltype= %s, parm= %s\n", Hex(this),
        OurId.CharPtr(), CallType.CharPtr(), Parm.CharPtr());
  Logit("BASEIO::BASEIO semKillThreadHandle= %08x\n", Hex(&semKillThread));
  Logit("BASEIO::BASEIO ConstructorDoneHandle= %08x\n", Hex(&ConstructorDone));
  // Any one of these flags keeps the thread from starting here. SetDataCallback can still start it
  // later, since it looks only at hThread.
  if ((flags & (BASEIO_NO_DAEMON | BASEIO_DAEMON_ONLY | BASEIO_DEVICE_IS_PACKETBASED)) == 0)
    StartDaemon();
  Logit("BASEIO::BASEIO done\n");
}

BASEIO::~BASEIO() {
  Logit("BASEIO::~BASEIO this= %08x\n", Hex(this));
  // The thread works on this object until it ends, so KillDaemon must have run before. The
  // destructor checks that but does not wait for the thread itself.
  ASSERTCHECK(!this->hThread);
  IsDead = 1;
  Logit("BASEIO::~BASEIO done\n");
}

void BASEIO::StartDaemon() { hThread = OSYS::CreateThread(DaemonEntry, this); }

// The thread function is static, so the object travels through the void pointer that StartDaemon
// passes.
unsigned __stdcall BASEIO::DaemonEntry(void* self) {
  OSYS::ThreadInit();
  static_cast<BASEIO*>(self)->Daemon();
  return 0;
}

void BASEIO::Daemon() {
  ASSERTCHECK(!this->IsDead);
  // This is the gate for a thread started too early: with BASEIO_CONSTRUCTOR_SIGNALS it starts
  // closed, and nothing is read from the device until ConstructorDone is set.
  ConstructorDone.Wait(-1);
  RAISETHREADPRIORITY raise(1);
  Logit("BASEIO::Daemon (this= %08x)\n", Hex(this));
  do {
    // The two markers are compared before every read, so an object whose memory was overwritten is
    // reported close to the time it happened.
    if (magic1 != kIntact || magic2 != kIntact)
      AssertCheckFormat("FALSE", NUVEX_SOURCE_NAME, __LINE__, "magic1= %08x, magic2= %08x", magic1,
                        magic2);
    // The pause keeps a device whose reads fail at once from turning this loop into a busy one.
    if (!ReadDeviceToRingbuffer(-1)) {
      LogitIf(0x102, "BASEIO::Daemon about to Sleep(100)\n");
      OSYS::Sleep(100);
    }
  } while (!semKillThread.Wait(0));
  Logit("BASEIO::~Daemon\n");
}

void BASEIO::KillDaemon(bool setdead) {
  LogitIf(0x100, "BASEIO::KillDaemon\n");
  if (hThread) {
    LogitIf(0x100, "BASEIO::KillDaemon about to post semKillThread\n");
    // The daemon looks at this signal only between two reads, so the wait below lasts at least
    // until the current DevRead returns.
    semKillThread.Set();
    LogitIf(0x100, "BASEIO::KillDaemon after semKillThread posted\n");
    OSYS::WaitThread(hThread, -1);
    LogitIf(0x100, "BASEIO::KillDaemon thread completed\n");
    // Clearing the handle makes a second call do nothing and satisfies the destructor's check.
    hThread = nullptr;
  } else {
    LogitIf(0x100, "BASEIO::KillDaemon nothing to do (deamonless device or already killed)\n");
  }
  if (setdead) IsDead = 1;
  LogitIf(0x100, "BASEIO::KillDaemon done\n");
}

// Bytes still waiting count as activity after the device has disconnected, so Read can go on and
// drain them.
int BASEIO::IsActive() { return GetNumAvail() != 0 || DevIsConnected() ? 1 : 0; }

void BASEIO::SetAuxCallback(BASEIOAUXCALLBACK procedure, void* datum) {
  pfnAuxCallback = procedure;
  auxDatum = datum;
}

void BASEIO::SetDataCallback(BASEIODATACALLBACK procedure, void* datum) {
  pfnDataCallback = procedure;
  dataDatum = datum;
  if (!hThread) {
    // Closing the gate holds the new thread at its wait in Daemon until StartDaemon has stored
    // hThread.
    ConstructorDone.Reset();
    StartDaemon();
    ConstructorDone.Set();
  }
}

void BASEIO::SetCallType(const char* text) {
  LogitIf(0x100, "ISDNIO::SetCallType old=%s, new=%s\n", CallType.CharPtr(), text ? text : "<NULL>");
  CallType = STRING(text);
}

void BASEIO::SetOurId(const char* text) {
  LogitIf(0x100, "ISDNIO::SetOurId old=%s, new=%s\n", OurId.CharPtr(), text ? text : "<NULL>");
  OurId = STRING(text);
}

STRING BASEIO::GetAttribute(const char* name) {
  STRING result;
  if (stricmp(name, "ONLINE", true) == 0) {
    result = "0";
  } else if (stricmp(name, "LASTERROR", true) == 0) {
    result = STRING::FromInt(LastError);
  } else if (stricmp(name, "LASTERRORSTRING", true) == 0) {
    result = LastErrorString;
  } else if (stricmp(name, "OWNID", true) == 0) {
    result = OurId;
  } else if (stricmp(name, "CALLERID", true) == 0) {
    result = "<unknown>";
  } else if (stricmp(name, "DEVICENAME", true) == 0) {
    result = "BASEIO";
  } else {
    result = "BASEIO::BAD-REQUEST";
  }
  return result;
}

void BASEIO::SetAttribute(const char* name, const char* value) { attributes[name] = STRING(value); }

int BASEIO::Write(const void* bytes, int length) {
  LogitIf(0x100, "BASEIO::Write len %d\n", length);
  if (!ASSERTCHECK(!this->IsDead)) return 0;
  // A length of -1 means zero-terminated text, sent without its terminator: "abc" gives 3, a null
  // pointer 0.
  if (length == -1) length = bytes ? static_cast<int>(std::strlen(static_cast<const char*>(bytes))) : 0;
  const int ok = DevWrite(bytes, length);
  LogitIf(0x100, "BASEIO::~Write ok %d\n", length);
  return ok;
}

int BASEIO::GetNumAvail() {
  ASSERTCHECK(!this->IsDead);
  return ring.Available() + DevGetNumAvail();
}

int BASEIO::Feed(const void* bytes, int length) {
  ASSERTCHECK(!this->IsDead);
  LogitIf(0x101, "BASEIO::Feed len %d\n", length);
  // With a null format LogitIf serves only as a test, so the costly hex dump is built just when it
  // will be logged.
  if (LogitIf(0x108, nullptr)) {
    LogitIf(0x108, "BASEIO::Feed data=\n");
    STRING dump("\n     ");
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < length; i++) {
      if (i > 0 && i % 16 == 0) dump.Append("\n     ");
      dump.AppendFormat(" %02x", b[i]);
    }
    LogitIf(0x108, "%s\n", dump.CharPtr());
  }
  int ok;
  if (pfnDataCallback) {
    // The procedure must not keep the pointer: ReadDeviceToRingbuffer frees its block as soon as
    // Feed returns. These bytes bypass the ring, which is why Read refuses to work while a
    // callback is set.
    pfnDataCallback(dataDatum, bytes, length);
    ok = 1;
  } else {
    ok = ring.Write(bytes, length);
  }
  LogitIf(0x102, "BASEIO::~Feed ok %d\n", ok);
  return ok;
}

int BASEIO::ReadDeviceToRingbuffer(long timeout) {
  const int avail = DevGetNumAvail();
  int n = avail;
  // With nothing reported, a timeout of -1 asks for 1 byte and any other for 128. A report of
  // 100000 is cut to 32768 below, the size of block.
  if (n < 1) n = timeout == -1 ? 1 : 128;
  if (n > kReadBlock) n = kReadBlock;
  LogitIf(0x102, "BASEIO::ReadDeviceToRingbuffer numavail %d\n", avail);
  static_assert(kReadBlock <= kRingSize, "a device read fits the ring buffer");
  char* block = new char[kReadBlock];
  const int ok = DevRead(block, &n, timeout);
  if (ok) {
    LogitIf(0x102, "BASEIO::ReadDeviceToRingbuffer got %d bytes\n", n);
    if (n > 0) Feed(block, n);
  }
  delete[] block;
  return ok;
}

int BASEIO::Read(void* buffer, int* length, long timeout, const char* readuntil) {
  const int wanted = *length;
  LogitIf(0x100, "BASEIO::Read %d %d\n", wanted, static_cast<int>(timeout));
  *length = 0;
  if (!ASSERTCHECK(!this->IsDead) ||
      !ASSERTCHECK((this->DeviceFlags & BASEIO_DEVICE_IS_PACKETBASED)==0) ||
      !ASSERTCHECK(this->pfnDataCallback==NULL))
    return 0;
  int64_t counter = 0, frequency = 1;
  OSYS::GetPerformanceCounter(&counter, &frequency);
  const int64_t startcount = counter;
  // Ticks become milliseconds: 5,000,000 ticks at a frequency of 10,000,000 give 500.
  auto elapsed = [&]() -> long {
    int64_t now = 0;
    OSYS::GetPerformanceCounter(&now, nullptr);
    return static_cast<long>((now - startcount) * 1000 / (frequency > 0 ? frequency : 1));
  };
  // A timeout of 1000 gives slices of 100, so the loop can check the clock and IsActive between
  // waits.
  const long slice = timeout / 10;
  char* out = static_cast<char*>(buffer);
  int fill = 0;
  long dura = 0;
  while (fill < wanted) {
    int n = wanted - fill;
    // Without a daemon nobody else fills the ring, so Read fetches from the device itself and then
    // takes what arrived without waiting. Otherwise it waits on the ring for one slice.
    if (ring.Available() == 0 && !hThread && (DeviceFlags & BASEIO_DAEMON_ONLY) == 0) {
      ReadDeviceToRingbuffer(slice);
      ring.Read(out + fill, &n, 0, readuntil);
    } else {
      ring.Read(out + fill, &n, slice, readuntil);
    }
    if (n > 0) LogitIf(0x101, "BASEIO::Read got %d byte packet\n", n);
    fill += n;
    dura = elapsed();
    LogitIf(0x101, "BASEIO::Read loop fill= %d, dura= %d\n", fill, static_cast<int>(dura));
    if (fill > 0 && readuntil) {
      const char last = out[fill - 1];
      // Only the newest byte is tested, and a zero byte ends the read whatever readuntil contains.
      if (last == 0 || std::strchr(readuntil, last)) {
        LogitIf(0x100, "BASEIO::Read got readuntil byte ... break;\n");
        break;
      }
    }
    if (dura >= timeout || !IsActive()) break;
  }
  *length = fill;
  LogitIf(0x100, "BASEIO::~Read done ldone=%d, *plen= %d, dura= %d\n", fill, fill,
          static_cast<int>(dura));
  // A partial read is a success: with 100 wanted and 40 received by the timeout, *length is 40 and
  // the result 1.
  return fill > 0 ? 1 : 0;
}
