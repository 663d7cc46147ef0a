// The parallel extraction: a pool of workers fed in archive order, results taken in that order.
#include "framework/archive/zipparallel.h"

#include <new>

#include "approot/logit.h"
#include "framework/osys/sysport.h"

namespace {

// Each worker's archive window and output buffer: large enough for few reads, small enough
// that eight workers add little memory.
const size_t kWorkerWindow = 128 * 1024;
const size_t kWorkerOutput = 128 * 1024;
// Members handed out ahead of the results taken, per worker.
const size_t kAheadPerWorker = 4;

}  // namespace

struct ZIPPARALLEL::SLOT {
  bool done = false;  // under lock_
  int result = ZIP_OK;
  STRING errorText;   // only for a failure
};

struct ZIPPARALLEL::WORKER {
  ZIPPARALLEL* pool = nullptr;
  void* thread = nullptr;
  ZIPEXTRACTOR* extractor = nullptr;
  EVENTSEM wake;          // set by the caller when it takes a result or stops
  bool waiting = false;   // under lock_: waits for room in the window
  uint64_t counted = 0;   // bytes of the current member added to bytes_
};

ZIPPARALLEL::ZIPPARALLEL(const ZIPREADER& reader, int workers) : reader_(reader) {
  if (workers <= 0) workers = SYSPORT::ProcessorCount();
  workers_ = workers < 1 ? 1 : workers > MaxWorkers ? MaxWorkers : workers;
  if (workers_ > 1 && HasDuplicateNames()) workers_ = 1;
}

ZIPPARALLEL::~ZIPPARALLEL() {}

bool ZIPPARALLEL::HasDuplicateNames() const {
  for (size_t i = 0; i < reader_.Count(); i++)
    if (reader_.Find(reader_.Member(i).name.CharPtr()) != (long)i) return true;
  return false;
}

void ZIPPARALLEL::WorkerEntry(void* worker) {
  WORKER& w = *static_cast<WORKER*>(worker);
  w.pool->Work(w);
}

void ZIPPARALLEL::OnProgress(void* worker, uint64_t done, uint64_t size) {
  WORKER& w = *static_cast<WORKER*>(worker);
  w.pool->bytes_.fetch_add(done - w.counted, std::memory_order_relaxed);
  w.counted = done;
}

void ZIPPARALLEL::Work(WORKER& w) {
  const size_t count = reader_.Count();
  for (;;) {
    lock_.Enter();
    while (!stop_ && next_ < count && next_ >= taken_ + window_) {
      w.waiting = true;
      w.wake.Reset();
      lock_.Leave();
      w.wake.Wait();
      lock_.Enter();
    }
    w.waiting = false;
    if (stop_ || next_ >= count) {
      lock_.Leave();
      return;
    }
    const size_t index = next_++;
    lock_.Leave();

    w.counted = 0;
    const int rc = reader_.ExtractTo(*w.extractor, index, folder_, OnProgress, &w);
    // The slot is free: the result of member index - window_ was taken before index was
    // handed out.
    SLOT& slot = slots_[index % window_];
    slot.result = rc;
    if (rc != ZIP_OK) {
      slot.errorText = w.extractor->ErrorText();
      bytes_.fetch_sub(w.counted, std::memory_order_relaxed);
    }
    lock_.Enter();
    slot.done = true;
    resultReady_.Set();
    lock_.Leave();
  }
}

int ZIPPARALLEL::ExtractAll(const char* folder, ZIPRESULTPROC result, void* context) {
  const size_t count = reader_.Count();
  folder_ = folder;
  window_ = kAheadPerWorker * (size_t)workers_;
  next_ = taken_ = 0;
  stop_ = false;
  bytes_ = 0;
  slots_ = new (std::nothrow) SLOT[window_];
  pool_ = new (std::nothrow) WORKER[workers_];
  WORKER self;  // the caller's own extractions (retries, or all of them without workers)
  self.pool = this;
  ZIPEXTRACTOR own(kWorkerWindow, kWorkerOutput);
  self.extractor = &own;
  int started = 0;
  for (int i = 0; slots_ && pool_ && i < workers_ && count > 1; i++) {
    WORKER& w = pool_[i];
    w.pool = this;
    w.extractor = new (std::nothrow) ZIPEXTRACTOR(kWorkerWindow, kWorkerOutput);
    w.thread = w.extractor ? SYSPORT::StartThread(WorkerEntry, &w) : nullptr;
    if (w.thread) started++;
  }
  Logit("ZIPPARALLEL::ExtractAll members=%lu, folder=%s, workers=%d\n", (unsigned long)count,
        folder ? folder : "<NULL>", started);

  int first = ZIP_OK;
  bool stopped = false;
  for (size_t k = 0; k < count; k++) {
    int rc;
    STRING text;
    if (started > 0) {
      SLOT& slot = slots_[k % window_];
      lock_.Enter();
      // After a stop only the members already handed out are waited for.
      if (stopped && k >= next_) {
        lock_.Leave();
        break;
      }
      while (!slot.done) {
        resultReady_.Reset();
        lock_.Leave();
        resultReady_.Wait();
        lock_.Enter();
      }
      lock_.Leave();
      rc = slot.result;
      if (rc != ZIP_OK) text = slot.errorText;
      slot.errorText.Free();
    } else {
      if (stopped) break;
      self.counted = 0;
      rc = reader_.ExtractTo(own, k, folder, OnProgress, &self);
      if (rc != ZIP_OK) {
        text = own.ErrorText();
        bytes_ -= self.counted;
      }
    }
    // Members finished after a stop are reported, but their answers are not asked for.
    ZIPNEXT next = result(context, k, rc, text.Buffer ? text.Buffer : "");
    while (!stopped && next == ZIPNEXT_RETRY) {
      self.counted = 0;
      rc = reader_.ExtractTo(own, k, folder, OnProgress, &self);
      if (rc != ZIP_OK) bytes_ -= self.counted;
      next = result(context, k, rc, rc != ZIP_OK ? own.ErrorText() : "");
    }
    if (rc != ZIP_OK && first == ZIP_OK) first = rc;
    if (started > 0) {
      lock_.Enter();
      slots_[k % window_].done = false;
      taken_ = k + 1;
      if (!stopped && next == ZIPNEXT_STOP) stop_ = true;
      for (int i = 0; i < workers_; i++)
        if (pool_[i].waiting || stop_) pool_[i].wake.Set();
      lock_.Leave();
    }
    if (next == ZIPNEXT_STOP) stopped = true;
  }

  if (pool_) {
    lock_.Enter();
    stop_ = true;
    for (int i = 0; i < workers_; i++) pool_[i].wake.Set();
    lock_.Leave();
    for (int i = 0; i < workers_; i++) {
      SYSPORT::JoinThread(pool_[i].thread);
      delete pool_[i].extractor;
    }
  }
  delete[] pool_;
  delete[] slots_;
  pool_ = nullptr;
  slots_ = nullptr;
  if (stopped && first == ZIP_OK) first = ZIP_ERR_CANCELLED;
  Logit("ZIPPARALLEL::ExtractAll done, error=%d\n", first);
  return first;
}
