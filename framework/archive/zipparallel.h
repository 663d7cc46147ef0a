// zipparallel: extracts an open archive's members below a folder on a small pool of worker
// threads, since creating and writing files, not inflating, is what extraction waits for, and
// it overlaps well across threads. The members are handed out in archive order; each worker
// extracts with an extractor of its own (zipreader.h); the results come back to the caller's
// thread in archive order, one at a time, so that everything a user sees (names recorded,
// questions, the first error) stays in that order. Workers run at most a few members ahead of
// the results taken, and no member is held in memory whole, so memory stays bounded.
// Platform-neutral: threads and locks come from framework/osys.
#ifndef NUVEX_ARCHIVE_ZIPPARALLEL_H
#define NUVEX_ARCHIVE_ZIPPARALLEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/archive/zipreader.h"
#include "framework/osys/semaphores.h"

// What the caller does after a member's result.
enum ZIPNEXT {
  ZIPNEXT_CONTINUE,  // take the next member's result
  ZIPNEXT_RETRY,     // extract this member again (on the caller's thread), then report again
  ZIPNEXT_STOP       // stop: no further member is started, the workers end
};

// A member's result, on the caller's thread in archive order: its index, ZIP_OK or the
// error with the reader's text for it. The answer says how to go on.
typedef ZIPNEXT (*ZIPRESULTPROC)(void* context, size_t index, int result, const char* errorText);

class ZIPPARALLEL {
 public:
  // The most workers a pool has.
  static constexpr int MaxWorkers = 8;

  // A pool over an open reader; workers 0 means one per processor, at most MaxWorkers. An
  // archive with two members of the same name is extracted by one worker, so that the later
  // one wins as it does when extracting in order.
  explicit ZIPPARALLEL(const ZIPREADER& reader, int workers = 0);
  ~ZIPPARALLEL();
  ZIPPARALLEL(const ZIPPARALLEL&) = delete;
  ZIPPARALLEL& operator=(const ZIPPARALLEL&) = delete;

  int Workers() const { return workers_; }

  // Extracts every member below folder as ZIPREADER::ExtractTo does, calling result for each
  // in archive order on this thread. ZIP_OK when every member was extracted; else the first
  // error a member ended with (ZIP_ERR_CANCELLED when the caller stopped after successes
  // only). All workers have ended when it returns.
  int ExtractAll(const char* folder, ZIPRESULTPROC result, void* context);

  // Bytes of member data written so far by this ExtractAll, from any thread.
  uint64_t BytesDone() const { return bytes_.load(std::memory_order_relaxed); }

 private:
  struct SLOT;
  struct WORKER;

  static void WorkerEntry(void* worker);
  static void OnProgress(void* worker, uint64_t done, uint64_t size);
  void Work(WORKER& w);
  bool HasDuplicateNames() const;

  const ZIPREADER& reader_;
  int workers_;
  const char* folder_ = nullptr;
  size_t window_ = 0;      // members handed out ahead of the results taken, at most
  SLOT* slots_ = nullptr;  // results, member i in slot i % window_
  WORKER* pool_ = nullptr;
  // Under lock_: the next member to hand out, the results taken, stopping.
  CRITSECT lock_;
  size_t next_ = 0;
  size_t taken_ = 0;
  bool stop_ = false;
  EVENTSEM resultReady_;  // set by a worker when it posts a result; reset by the caller
  std::atomic<uint64_t> bytes_{0};
};

#endif
