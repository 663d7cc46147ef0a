// ringbuffer: the byte queue of the devices (ringbuffer.h).
#include "framework/io/ringbuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "approot/logit.h"
#include "framework/osys/sysport.h"

namespace {

// Log level of the queue's traffic lines (category 0x100).
constexpr uint32_t kTraffic = 0x103;
// Rounds of 100 ms a full queue lets the writer wait before a development build complains.
constexpr int kPatientRounds = 21;

// Keeps only the low 32 bits of the pointer, because the log formats print it with %08x.
unsigned Hex(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// A failed allocation, or an initsize of 0 or less, leaves size at 0. Write then refuses blocks,
// and Read finds nothing waiting, so the modulo by size is not reached.
RINGBUFFER::RINGBUFFER(int initsize)
    : lock(false), dataAvailable(false), Data(nullptr), written(0), read(0), size(0) {
  Logit("RINGBUFFER::RINGBUFFER this= %08x\n", Hex(this));
  if (initsize > 0) Data = new (std::nothrow) unsigned char[initsize];
  if (Data) size = initsize;
  Logit("RINGBUFFER::RINGBUFFER done initsize=%d\n", initsize);
  ASSERTCHECK(this->Data);
}

RINGBUFFER::~RINGBUFFER() {
  Logit("RINGBUFFER::~RINGBUFFER\n");
  lock.Obtain();
  delete[] Data;
  Data = nullptr;
  size = 0;
  lock.Release();
  Logit("RINGBUFFER::~RINGBUFFER done\n");
}

// The caller holds the lock and has made sure that count bytes are stored. A range that crosses
// the end is copied in two parts: with size 8, pos 6 and count 5, two bytes come from offset 6 and
// three from offset 0.
void RINGBUFFER::CopyOut(int32_t pos, unsigned char* to, int count) const {
  const int32_t at = pos % size;
  const int first = count < size - at ? count : size - at;
  std::memcpy(to, Data + at, first);
  if (first < count) std::memcpy(to + first, Data, count - first);
}

void RINGBUFFER::CopyIn(int32_t pos, const unsigned char* from, int count) {
  const int32_t at = pos % size;
  const int first = count < size - at ? count : size - at;
  std::memcpy(Data + at, from, first);
  if (first < count) std::memcpy(Data, from + first, count - first);
}

int RINGBUFFER::Available() {
  lock.Obtain();
  const int n = written - read;
  lock.Release();
  return n;
}

int RINGBUFFER::Read(void* destination, int* length, long timeout, const char* stopchars) {
  const int wanted = *length > 0 ? *length : 0;
  lock.Obtain();
  int waiting = written - read;
  lock.Release();
  LogitIf(kTraffic, "RINGBUFFER::Read %d (avail=%d)\n", wanted, waiting);
  // The wait happens without the lock, since Write needs it to deliver. What is waiting must
  // therefore be counted again afterwards.
  if (waiting == 0 && timeout > 0) dataAvailable.Wait(timeout);

  lock.Obtain();
  waiting = written - read;
  int count = wanted < waiting ? wanted : waiting;
  if (count > 0 && stopchars) {
    for (int i = 0; i < count; i++) {
      const unsigned char b = Data[(read + i) % size];
      if (b == 0 || std::strchr(stopchars, b)) {
        count = i + 1;
        break;
      }
    }
  }
  if (count > 0) {
    CopyOut(read, static_cast<unsigned char*>(destination), count);
    read += count;
  }
  if (read == written) {
    read = written = 0;
    dataAvailable.Reset();
  } else if (read >= size) {
    // A queue that never runs empty keeps both counters within one turn of the storage.
    read -= size;
    // Taking size off both counters changes neither their difference nor their positions modulo
    // size: with size 8, read 9 and written 12 become 1 and 4.
    written -= size;
  }
  lock.Release();
  *length = count;
  LogitIf(kTraffic, "RINGBUFFER::~Read %d\n", count);
  return count != 0;
}

int RINGBUFFER::Write(const void* source, int length) {
  LogitIf(kTraffic, "RINGBUFFER::Write %d\n", length);
  int result = 0;
  lock.Obtain();
  // A block larger than the whole queue would wait for ever: it is refused.
  const bool fits = Data && length >= 0 && length <= size;
  int32_t r = read, w = written;
  lock.Release();
  if (fits) {
    for (int round = 0;; round++) {
      lock.Obtain();
      // Leaves the loop with the lock still held, so the room just found cannot change before the
      // copy. With size 8, read 3 and written 9, the room is 2 bytes.
      if (read + size - written >= length) break;
      Logit("RINGBUFFER::Write Buffer full -- waiting ...\n");
      if (round >= kPatientRounds && SYSPORT::FileSize("main.cpp") >= 0)
        AssertCheckFormat("!FILENAME(\"main.cpp\").Exists()", NUVEX_SOURCE_NAME, __LINE__,
                          "Ringbuffer Write waits more than 2 Sec");
      // The consumer needs the lock to make room, so it is given up before the sleep.
      lock.Release();
      SYSPORT::SleepMs(100);
    }
    if (length > 0) CopyIn(written, static_cast<const unsigned char*>(source), length);
    written += length;
    // Set under the same lock as the counters, so a Read that empties the queue cannot reset the
    // signal of bytes it has not seen.
    dataAvailable.Set();
    r = read;
    w = written;
    lock.Release();
    result = 1;
  }
  LogitIf(kTraffic, "RINGBUFFER::~Write %d (%d, %d)\n", result, r, w);
  return result;
}
