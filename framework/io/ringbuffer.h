// ringbuffer: RINGBUFFER, the byte queue between the receiving side of a device (its reader
// thread, or the reading caller itself) and the side that consumes the bytes. One producer
// appends blocks, one consumer takes bytes out, optionally stopping just after a delimiter;
// the consumer may wait with a time-out until data arrives, the producer waits while the queue
// is full. Every access to the counters and the storage happens under the queue's lock; the
// consumer waits on the data event outside it. Platform-neutral: the system is reached only
// through framework/osys.
#ifndef NUVEX_IO_RINGBUFFER_H
#define NUVEX_IO_RINGBUFFER_H

#include <cstdint>

#include "framework/osys/semaphores.h"

class RINGBUFFER {
 public:
  // A queue of initsize bytes; the size never changes.
  explicit RINGBUFFER(int initsize);
  ~RINGBUFFER();
  RINGBUFFER(const RINGBUFFER&) = delete;
  RINGBUFFER& operator=(const RINGBUFFER&) = delete;

  // Takes at most *length waiting bytes into destination. With nothing waiting it waits up to
  // timeout ms for data (0 or less: no wait). With stopchars (a zero-terminated set) the read
  // ends just after the first waiting byte that is in the set or is a zero byte. *length
  // receives the number of bytes delivered; 1 when it is not 0.
  int Read(void* destination, int* length, long timeout, const char* stopchars);
  // Queues the block, waiting in steps of 100 ms while there is no room for all of it. 0 when
  // the queue has no storage or the block could never fit (larger than the whole queue).
  int Write(const void* source, int length);
  // Bytes waiting.
  int Available();

 private:
  // Copies count bytes between the storage at logical position pos and outside.
  void CopyOut(int32_t pos, unsigned char* to, int count) const;
  void CopyIn(int32_t pos, const unsigned char* from, int count);

  MUTEXSEM lock;
  EVENTSEM dataAvailable;  // set by every write, reset when a read empties the queue
  unsigned char* Data;
  int32_t written;  // bytes written since the queue was last empty
  int32_t read;     // bytes read since the queue was last empty
  int32_t size;
};

#endif
