// zipparallel: extracts an open archive's members below a folder on a small pool of worker
// threads, since creating and writing files, not inflating, is what extraction waits for, and
// it overlaps well across threads. The members are handed out in archive order; each worker
// extracts with an extractor of its own (zipreader.h); the caller takes the results on its own
// thread in archive order, one at a time (Next), and owns the loop that decides about each, so
// that everything a user sees (names recorded, questions, the first error) stays in that order. Members the caller must decide about itself
// (a question, a rule that looks at the disk) are left to it: no worker touches them. Workers
// run at most a few members ahead of the results taken, and no member is held in memory
// whole, so memory stays bounded. Platform-neutral: threads and locks come from framework/osys.
#ifndef NUVEX_ARCHIVE_ZIPPARALLEL_H
#define NUVEX_ARCHIVE_ZIPPARALLEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/archive/zipreader.h"
#include "framework/osys/semaphores.h"

// A member's result, handed to the caller in archive order (ZIPPARALLEL::Next).
struct ZIPMEMBERRESULT {
  size_t index = 0;
  int result = ZIP_OK;         // ZIP_OK or the error (ZIP_ERR_CANCELLED: ended by a stop)
  int systemError = 0;         // the system's error behind a ZIP_ERR_WRITE
  const char* errorText = "";  // the reader's text for the error
  ZIPEXTRACTED* done = nullptr;  // what extracting it changed on disk (see ZIPEXTRACTED)
  bool left = false;     // left to the caller (LeaveToCaller, NewFilesOnly): not written
  bool stopped = false;  // handed out after a stop: finished or ended early; not to be retried
};

class ZIPPARALLEL {
 public:
  // The most workers a pool has.
  static constexpr int MaxWorkers = 8;

  // A pool over an open reader; workers 0 means one per processor, at most MaxWorkers. An
  // archive with two file members that land on one file (ZIPREADER::FindCollision) is
  // extracted on the caller's thread in order, so that the later one wins as it does when
  // extracting in order, retries included.
  explicit ZIPPARALLEL(const ZIPREADER& reader, int workers = 0);
  ~ZIPPARALLEL();
  ZIPPARALLEL(const ZIPPARALLEL&) = delete;
  ZIPPARALLEL& operator=(const ZIPPARALLEL&) = delete;

  int Workers() const { return workers_; }

  // Set before Start. Keeps replaced files as ZIPEXTRACTED::Keep asks (see ZIPFILESINK).
  void KeepReplaced(bool keep) { keep_ = keep; }
  // Members (true by index) that no worker extracts: their results come with left set, in
  // order, and the caller deals with them itself while the workers go on with others.
  void LeaveToCaller(std::vector<bool> members) { left_ = std::move(members); }
  // Workers write only files they can create new: a member whose file exists (or cannot be
  // created) is left to the caller as well, its folders made (ZIPMEMBERRESULT::done), so that
  // nothing of an earlier file is touched before the results reach it.
  void NewFilesOnly(bool only) { newOnly_ = only; }
  // Called with BytesDone and the archive's total size whenever the bytes written have grown
  // by step (0: at every piece written), on the thread that wrote them (a worker or the
  // caller), one call at a time. Null: never.
  void SetProgress(ZIPPROGRESS progress, void* context, uint64_t step = 0) {
    progress_ = progress;
    progressContext_ = context;
    step_ = step;
  }

  // Begins extracting every member below folder as ZIPREADER::ExtractTo does. The caller
  // then takes the results with Next, one after the other in archive order, on this thread,
  // and decides about each before it takes the next: Retry, Stop, or go on. A run left before
  // its end is ended by the next Start or by the destructor as if stopped: the members being
  // written end early, and what finished unreported is on disk without a result.
  void Start(const char* folder);
  // The next member's result in archive order, waiting for it. false after the last (after a
  // stop: after the last member that had been started), when all workers have ended. Every
  // result is to be taken, also after a stop: it tells what was written. result, and what it
  // points to, stays valid until the next call of Next or Retry.
  bool Next(ZIPMEMBERRESULT& result);
  // Extracts the member of the last result again on this thread while no worker writes (they
  // wait until the next Next), so that it competes with none for the drive; result receives
  // its new result. Nothing after a stop.
  void Retry(ZIPMEMBERRESULT& result);
  // No further member is started; members being written end at their next piece of data, and
  // Next still hands out their results (stopped set).
  void Stop();
  // After Next returned false: ZIP_OK when every member was extracted; else the first error a
  // member ended with, retries done (ZIP_ERR_CANCELLED when stopped after successes only).
  int Outcome() const { return first_; }

  // Bytes of member data written so far by this run, from any thread.
  uint64_t BytesDone() const { return bytes_.load(std::memory_order_relaxed); }

 private:
  struct SLOT;
  struct WORKER;

  static void WorkerEntry(void* worker);
  static void OnProgress(void* worker, uint64_t done, uint64_t size);
  void Work(WORKER& w);
  bool HasDuplicateNames() const;
  bool IsLeft(size_t index) const { return index < left_.size() && left_[index]; }
  // Extracts member index with w's extractor into slot (a member left to the caller only
  // when leave is set: then nothing is done).
  void Extract(WORKER& w, size_t index, SLOT& slot, bool leave);
  // Holds the hand-out and waits until no worker extracts a member.
  void Pause();
  // Under lock_: whether the results from taken_ to awaited_ are all done.
  bool AwaitedDone() const;
  static ZIPMEMBERRESULT Report(size_t index, SLOT& slot, bool stopped);
  void TellProgress();
  // The slot of member index: in the window with workers, else the caller's own.
  SLOT& SlotOf(size_t index) const;
  // The caller is done with the member held: its slot goes back to the workers.
  void Release();
  // Ends the run: stops and joins the workers (a run left before its end is stopped first).
  void End();

  const ZIPREADER& reader_;
  int workers_;
  bool serial_ = false;  // members of the same name: everything on the caller's thread
  bool keep_ = false;
  bool newOnly_ = false;
  std::vector<bool> left_;
  ZIPPROGRESS progress_ = nullptr;
  void* progressContext_ = nullptr;
  uint64_t step_ = 0;
  std::atomic<uint64_t> nextStep_{0};  // BytesDone at which progress is told next
  CRITSECT progressLock_;              // one progress call at a time
  STRING folderText_;
  const char* folder_ = nullptr;  // folderText_'s text, or null
  size_t window_ = 0;      // members handed out ahead of the results taken, at most
  SLOT* slots_ = nullptr;  // results, member i in slot i % window_
  WORKER* pool_ = nullptr;
  int started_ = 0;        // workers running; 0: every member on the caller's thread
  // The caller's own extractions (retries, or all of them without workers) and its slot.
  WORKER* self_ = nullptr;
  SLOT* here_ = nullptr;
  // On the caller's thread: a run is going, the member whose result it holds (or takes
  // next), whether it holds it, whether it stopped, the first error.
  bool running_ = false;
  size_t current_ = 0;
  bool holding_ = false;
  bool stopped_ = false;
  int first_ = ZIP_OK;
  // Under lock_: the next member to hand out, the results taken, members being extracted,
  // whether the hand-out waits for a retry, stopping.
  CRITSECT lock_;
  size_t next_ = 0;
  size_t taken_ = 0;
  int busy_ = 0;
  bool paused_ = false;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};  // set with stop_: ends the members being written
  // Under lock_: the last member of the run of results the caller waits for, from taken_ on
  // (kNone: none), and whether it waits until no worker extracts (Pause). Every signal is a
  // call into the system, which costs about as much as writing a small file: a worker signals
  // only what is waited for, and the caller waits for several results at a time.
  static constexpr size_t kNone = ~(size_t)0;
  size_t awaited_ = kNone;
  bool pausing_ = false;
  EVENTSEM resultReady_;  // set by a worker when it posts the awaited result; reset by the caller
  std::atomic<uint64_t> bytes_{0};
};

#endif
