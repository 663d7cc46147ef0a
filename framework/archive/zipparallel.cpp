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
// How long the caller waits for the rest of a run of results once the first is there: a
// member that takes longer (a large file) does not hold back the results before it.
const long kRunWaitMs = 2;

}  // namespace

// One member's result. A worker fills it; the caller reads it once done is set, and frees it
// for the member window_ places later.
struct ZIPPARALLEL::SLOT {
  bool done = false;  // under lock_
  bool left = false;
  int result = ZIP_OK;
  int systemError = 0;
  STRING errorText;  // only for a failure
  ZIPEXTRACTED record;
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
  if (HasDuplicateNames()) {
    workers_ = 1;
    serial_ = true;
  }
}

ZIPPARALLEL::~ZIPPARALLEL() { End(); }

// Names that Windows takes for one file (case, trailing dots and blanks) count as the same.
bool ZIPPARALLEL::HasDuplicateNames() const { return reader_.FindCollision(nullptr, nullptr); }

void ZIPPARALLEL::WorkerEntry(void* worker) {
  WORKER& w = *static_cast<WORKER*>(worker);
  w.pool->Work(w);
}

void ZIPPARALLEL::OnProgress(void* worker, uint64_t done, uint64_t size) {
  WORKER& w = *static_cast<WORKER*>(worker);
  ZIPPARALLEL& pool = *w.pool;
  const uint64_t added = done - w.counted;
  const uint64_t now = pool.bytes_.fetch_add(added, std::memory_order_relaxed) + added;
  w.counted = done;
  if (pool.progress_ && now >= pool.nextStep_.load(std::memory_order_relaxed)) pool.TellProgress();
}

void ZIPPARALLEL::TellProgress() {
  CRITSECTLOCK lock(progressLock_);
  const uint64_t now = BytesDone();
  // Another thread may have told this step meanwhile.
  if (step_ && now < nextStep_.load(std::memory_order_relaxed)) return;
  nextStep_.store(now + step_, std::memory_order_relaxed);
  progress_(progressContext_, now, reader_.TotalSize());
}

void ZIPPARALLEL::Extract(WORKER& w, size_t index, SLOT& slot, bool leave) {
  slot.left = leave && IsLeft(index);
  slot.result = ZIP_OK;
  slot.systemError = 0;
  slot.errorText.Free();
  slot.record = ZIPEXTRACTED();
  slot.record.Keep = keep_;
  slot.record.NewOnly = leave && newOnly_;
  if (slot.left) return;
  w.counted = 0;
  slot.result = reader_.ExtractTo(*w.extractor, index, folder_, OnProgress, &w, &slot.record);
  slot.left = slot.record.Declined;
  if (slot.result != ZIP_OK) {
    slot.systemError = w.extractor->SystemError();
    slot.errorText = w.extractor->ErrorText();
    bytes_.fetch_sub(w.counted, std::memory_order_relaxed);
  }
}

void ZIPPARALLEL::Work(WORKER& w) {
  const size_t count = reader_.Count();
  for (;;) {
    size_t index = 0;
    {
      CRITSECTLOCK lock(lock_);
      while (!stop_ && next_ < count && (paused_ || next_ >= taken_ + window_)) {
        w.waiting = true;
        w.wake.Reset();
        CRITSECTUNLOCK outside(lock_);
        w.wake.Wait();
      }
      w.waiting = false;
      if (stop_ || next_ >= count) return;
      index = next_++;
      busy_++;
    }

    // The slot is free: the result of member index - window_ was taken before index was
    // handed out.
    SLOT& slot = slots_[index % window_];
    Extract(w, index, slot, true);
    CRITSECTLOCK lock(lock_);
    slot.done = true;
    busy_--;
    if ((awaited_ != kNone && AwaitedDone()) || (pausing_ && busy_ == 0)) resultReady_.Set();
  }
}

bool ZIPPARALLEL::AwaitedDone() const {
  for (size_t i = taken_; i <= awaited_; i++)
    if (!slots_[i % window_].done) return false;
  return true;
}

void ZIPPARALLEL::Pause() {
  CRITSECTLOCK lock(lock_);
  paused_ = true;
  pausing_ = true;
  while (busy_ > 0) {
    resultReady_.Reset();
    CRITSECTUNLOCK outside(lock_);
    resultReady_.Wait();
  }
  pausing_ = false;
}

ZIPMEMBERRESULT ZIPPARALLEL::Report(size_t index, SLOT& slot, bool stopped) {
  ZIPMEMBERRESULT r;
  r.index = index;
  r.result = slot.result;
  r.systemError = slot.systemError;
  r.errorText = slot.errorText.Buffer ? slot.errorText.Buffer : "";
  r.done = &slot.record;
  r.left = slot.left;
  r.stopped = stopped;
  return r;
}

ZIPPARALLEL::SLOT& ZIPPARALLEL::SlotOf(size_t index) const {
  return started_ > 0 ? slots_[index % window_] : *here_;
}

void ZIPPARALLEL::Start(const char* folder) {
  End();
  const size_t count = reader_.Count();
  // The caller's text need not outlive this call.
  folderText_ = folder;
  folder_ = folder ? folderText_.CharPtr() : nullptr;
  window_ = kAheadPerWorker * (size_t)workers_;
  next_ = taken_ = 0;
  busy_ = 0;
  paused_ = stop_ = pausing_ = false;
  awaited_ = kNone;
  cancel_ = false;
  bytes_ = 0;
  nextStep_ = step_;
  running_ = true;
  current_ = 0;
  holding_ = stopped_ = false;
  first_ = ZIP_OK;
  self_ = new WORKER;
  self_->pool = this;
  self_->extractor = new ZIPEXTRACTOR(kWorkerWindow, kWorkerOutput);
  here_ = new SLOT;
  const bool threaded = !serial_ && count > 1;
  slots_ = threaded ? new (std::nothrow) SLOT[window_] : nullptr;
  pool_ = threaded ? new (std::nothrow) WORKER[workers_] : nullptr;
  started_ = 0;
  // A solid archive's stream keeps each member's data until its result is taken (Release).
  reader_.SolidOrdered(true);
  for (int i = 0; slots_ && pool_ && i < workers_; i++) {
    WORKER& w = pool_[i];
    w.pool = this;
    w.extractor = new (std::nothrow) ZIPEXTRACTOR(kWorkerWindow, kWorkerOutput);
    if (w.extractor) w.extractor->CancelWhen(&cancel_);
    w.thread = w.extractor ? SYSPORT::StartThread(WorkerEntry, &w) : nullptr;
    if (w.thread) started_++;
  }
  Logit("ZIPPARALLEL::Start members=%lu, folder=%s, workers=%d\n", (unsigned long)count,
        folder ? folder : "<NULL>", started_);
}

bool ZIPPARALLEL::Next(ZIPMEMBERRESULT& result) {
  if (!running_) return false;
  if (holding_) Release();
  bool more = current_ < reader_.Count();
  SLOT& slot = SlotOf(current_);
  if (more && started_ > 0) {
    CRITSECTLOCK lock(lock_);
    // After a stop only the members already handed out are waited for.
    if (stopped_ && current_ >= next_) more = false;
    if (more && !slot.done) {
      // A run of results, a quarter of the window (handed out without more room), or up to
      // the last member handed out after a stop; once this member's result is there, the
      // rest of the run is waited for kRunWaitMs at most.
      const size_t count = reader_.Count();
      const size_t run = window_ / 4 > 1 ? window_ / 4 : 1;
      awaited_ = current_ + run - 1 < count ? current_ + run - 1 : count - 1;
      if (stopped_ && awaited_ >= next_) awaited_ = next_ - 1;
      bool late = false;
      while (!AwaitedDone() && !(slot.done && late)) {
        resultReady_.Reset();
        CRITSECTUNLOCK outside(lock_);
        late = !resultReady_.Wait(kRunWaitMs);
      }
      awaited_ = kNone;
    }
  } else if (more) {
    more = !stopped_;
    if (more) Extract(*self_, current_, slot, true);
  }
  if (!more) {
    End();
    return false;
  }
  holding_ = true;
  result = Report(current_, slot, stopped_);
  return true;
}

void ZIPPARALLEL::Retry(ZIPMEMBERRESULT& result) {
  if (!holding_ || stopped_) return;
  // A retry competes with no worker: they wait until this member is done with.
  if (started_ > 0) Pause();
  SLOT& slot = SlotOf(current_);
  Extract(*self_, current_, slot, false);
  result = Report(current_, slot, false);
}

void ZIPPARALLEL::Stop() {
  if (!running_ || stopped_) return;
  stopped_ = true;
  if (started_ == 0) return;
  CRITSECTLOCK lock(lock_);
  stop_ = true;
  cancel_ = true;
  for (int i = 0; i < workers_; i++) pool_[i].wake.Set();
}

void ZIPPARALLEL::Release() {
  SLOT& slot = SlotOf(current_);
  if (slot.result != ZIP_OK && first_ == ZIP_OK) first_ = slot.result;
  holding_ = false;
  reader_.Settled(current_);
  current_++;
  if (started_ == 0) return;
  CRITSECTLOCK lock(lock_);
  slot.done = false;
  taken_ = current_;
  const bool resumed = paused_;
  paused_ = false;
  // Workers waiting for room are woken when half the window is free again, not at every
  // result: fewer calls into the system, and they take several members in a row.
  const bool room = next_ + window_ / 2 <= taken_ + window_;
  for (int i = 0; i < workers_; i++)
    if ((pool_[i].waiting && (room || resumed)) || stop_) pool_[i].wake.Set();
}

void ZIPPARALLEL::End() {
  if (!running_) return;
  if (holding_) Release();
  // Left before its end: the members being written end early.
  if (current_ < reader_.Count()) Stop();
  if (pool_) {
    {
      CRITSECTLOCK lock(lock_);
      stop_ = true;
      for (int i = 0; i < workers_; i++) pool_[i].wake.Set();
    }
    for (int i = 0; i < workers_; i++) {
      SYSPORT::JoinThread(pool_[i].thread);
      delete pool_[i].extractor;
    }
  }
  reader_.SolidOrdered(false);
  delete[] pool_;
  delete[] slots_;
  pool_ = nullptr;
  slots_ = nullptr;
  started_ = 0;
  delete self_->extractor;
  delete self_;
  delete here_;
  self_ = nullptr;
  here_ = nullptr;
  running_ = false;
  if (stopped_ && first_ == ZIP_OK) first_ = ZIP_ERR_CANCELLED;
  Logit("ZIPPARALLEL::End error=%d\n", first_);
}
