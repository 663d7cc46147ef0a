// The solid stream: one decoder thread, one buffer that is dictionary and ring, claims by the
// extractions that read it.
#include "framework/archive/zipsolid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "LzmaDec.h"
#include "approot/logit.h"
#include "framework/archive/zipcrc.h"
#include "framework/archive/zipinput.h"
#include "framework/archive/zipresult.h"
#include "framework/osys/sysport.h"

namespace {

const uint32_t kSmallestDictionary = 1u << 12;
// An LZMA properties byte packs three numbers as (pb * 5 + lp) * 9 + lc, with pb and lp below 5
// and lc below 9, so 224 is the highest byte that can be valid.
const unsigned char kLargestProperties = 9 * 5 * 5 - 1;
// How long a waiting claim sleeps before it looks at its cancel flag again (ms).
const long kCancelPoll = 50;

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc gAllocator = {Allocate, Release};

uint32_t Get32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

}  // namespace

// Owned by the solid stream from Start to Close. The buffer is allocated here and only lent to the
// LZMA state as its dictionary, so the destructor frees the two separately. probs tells whether
// the probability tables were allocated, for a Start that fails halfway.
struct ZIPSOLID::DECODER {
  CLzmaDec lzma;
  bool probs = false;
  unsigned char* buffer = nullptr;
  ZIPINPUT input;
  uint64_t inPos = 0;  // compressed bytes taken, after the header
  uint32_t crc = 0;    // of the bytes decoded
  DECODER() { LzmaDec_Construct(&lzma); }
  ~DECODER() {
    if (probs) LzmaDec_FreeProbs(&lzma, &gAllocator);
    std::free(buffer);
  }
};

ZIPSOLID::ZIPSOLID() {}
ZIPSOLID::~ZIPSOLID() { Close(); }

// Only records the stream and checks its header; the buffer, the file and the thread wait for the
// first Get or Verify (Start). The fields are set without the lock because Close has already
// joined the decoder thread.
int ZIPSOLID::Open(const char* path, uint64_t start, uint64_t length, uint64_t size, uint32_t crc,
                   const unsigned char* header, std::vector<uint64_t> starts) {
  Close();
  // header[0..1]: the encoder's version, header[2..3]: the properties' size (always five).
  if (length < HeaderSize || header[2] != 5 || header[3] != 0 || header[4] > kLargestProperties)
    return ZIP_ERR_DATA;
  std::memcpy(props_, header + 4, sizeof props_);
  // The first properties byte holds lc, lp and pb, the next four the dictionary size, lowest byte
  // first: 00 00 80 00 gives 0x00800000, 8 MB. Sizes below 4096 are raised to 4096.
  dictionary_ = std::max(Get32(props_ + 1), kSmallestDictionary);
  if (dictionary_ > MaxDictionary) return ZIP_ERR_DATA;
  path_ = path;
  start_ = start;
  length_ = length;
  size_ = size;
  crc_ = crc;
  starts_ = std::move(starts);
  done_.assign(starts_.size(), false);
  first_ = 0;
  ordered_ = false;
  decoded_ = 0;
  rewind_ = stop_ = checked_ = false;
  error_ = 0;
  problem_.Free();
  return ZIP_OK;
}

// No Get or Verify may be running on another thread: the buffer they read is freed here without
// the lock.
void ZIPSOLID::Close() {
  {
    CRITSECTLOCK lock(lock_);
    stop_ = true;
    if (decoderWaiting_) decoderWake_.Set();
  }
  // Joined outside the lock, since the decoder must take the lock to see stop_; joining inside
  // would leave both threads waiting for each other.
  if (thread_) SYSPORT::JoinThread(thread_);
  thread_ = nullptr;
  delete decoder_;
  decoder_ = nullptr;
  bufferSize_ = 0;
  for (CLAIM& c : claims_) c.active = c.holding = c.waiting = false;
}

void ZIPSOLID::Ordered(bool ordered) {
  CRITSECTLOCK lock(lock_);
  ordered_ = ordered;
}

// The caller holds the lock. first_ is the lowest member not done: with members 0 and 2 done it is
// 1, and marking 1 moves it to 3. That can raise Low, so a sleeping decoder is woken to look
// again.
void ZIPSOLID::MarkDone(size_t index) {
  if (index < done_.size()) done_[index] = true;
  while (first_ < done_.size() && done_[first_]) first_++;
  if (decoderWaiting_) decoderWake_.Set();
}

void ZIPSOLID::Settled(size_t index) {
  CRITSECTLOCK lock(lock_);
  for (size_t i = first_; i <= index && i < done_.size(); i++) done_[i] = true;
  MarkDone(index);
}

void ZIPSOLID::Finished(size_t index) {
  CRITSECTLOCK lock(lock_);
  MarkDone(index);
}

// The lowest stream offset still needed; the decoder may write up to bufferSize_ bytes past it.
// With 1000 bytes decoded, a claim at 600 and the next unclaimed member starting at 400, it is
// 400. Starting from decoded_ means that claims waiting further ahead do not raise it. The caller
// holds the lock.
uint64_t ZIPSOLID::Low() const {
  uint64_t low = decoded_;
  for (const CLAIM& c : claims_)
    if (c.active) low = std::min(low, c.position);
  // The next member to be read in order, unless a claim reads it already.
  for (size_t i = first_; i < done_.size(); i++) {
    if (done_[i]) continue;
    bool claimed = false;
    for (const CLAIM& c : claims_) claimed = claimed || (c.active && c.index == i);
    if (!claimed) {
      low = std::min(low, starts_[i]);
      break;
    }
  }
  return low;
}

// Takes a free claim for one member and returns its number, or -1 when all are in use. End must
// give it back, or its position holds the decoder back.
int ZIPSOLID::Begin(size_t index) {
  CRITSECTLOCK lock(lock_);
  for (int i = 0; i < MaxClaims; i++) {
    CLAIM& c = claims_[i];
    if (c.active) continue;
    c.active = true;
    c.holding = c.waiting = false;
    c.index = index;
    c.position = index < starts_.size() ? starts_[index] : 0;
    // Without ordering, starting a member gives up the unread ones before it, so that they do not
    // hold the decoder back. Reading one of them later may need a rewind.
    if (!ordered_) {
      for (size_t k = first_; k < index && k < done_.size(); k++) done_[k] = true;
      while (first_ < done_.size() && done_[first_]) first_++;
    }
    return i;
  }
  return -1;
}

void ZIPSOLID::End(int claim) {
  if (claim < 0 || claim >= MaxClaims) return;
  CRITSECTLOCK lock(lock_);
  CLAIM& c = claims_[claim];
  if (!c.active) return;
  c.active = c.holding = false;
  MarkDone(c.index);
}

// Called with the lock held, by each Get and Verify; the work is done once. A failure stays in
// error_ and is answered again until the next Open, and what was allocated is left for Close to
// free.
bool ZIPSOLID::Start() {
  if (thread_ || error_) return error_ == 0;
  // The buffer is the dictionary (at least MinBuffer), or the whole stream when that is less.
  uint64_t buffer = std::max<uint64_t>(dictionary_, MinBuffer);
  // A buffer as long as the stream never wraps, so it may be smaller than the dictionary: a
  // 1000-byte stream gets 4096 bytes whatever its dictionary size.
  if (size_ < buffer) buffer = std::max<uint64_t>(size_, kSmallestDictionary);
  decoder_ = new (std::nothrow) DECODER;
  if (decoder_) decoder_->buffer = (unsigned char*)std::malloc((size_t)buffer);
  if (!decoder_ || !decoder_->buffer ||
      LzmaDec_AllocateProbs(&decoder_->lzma, props_, sizeof props_, &gAllocator) != SZ_OK) {
    Fail(ZIP_ERR_MEMORY, "no memory for the solid stream's buffer");
    return false;
  }
  decoder_->probs = true;
  decoder_->lzma.dic = decoder_->buffer;
  decoder_->lzma.dicBufSize = (SizeT)buffer;
  bufferSize_ = (size_t)buffer;
  const int rc = decoder_->input.Open(path_.CharPtr(), start_ + HeaderSize, length_ - HeaderSize);
  if (rc != ZIP_OK) {
    Fail(rc, "the solid stream cannot be read");
    return false;
  }
  // Decode reads the decoder, bufferSize_ and length_ before it first takes the lock, so they must
  // be set by now.
  thread_ = SYSPORT::StartThread(DecoderEntry, this);
  if (!thread_) {
    Fail(ZIP_ERR_MEMORY, "the solid stream's decoder cannot be started");
    return false;
  }
  Logit("ZIPSOLID::Start size=%llu, dictionary=%lu, buffer=%lu\n", (unsigned long long)size_,
        (unsigned long)dictionary_, (unsigned long)bufferSize_);
  return true;
}

void ZIPSOLID::WakeClaims() {
  for (CLAIM& c : claims_)
    if (c.waiting) c.wake.Set();
}

// Keeps only the first error, the cause of later ones, and wakes the waiting claims so that they
// return it. The caller holds the lock.
void ZIPSOLID::Fail(int code, const char* text) {
  if (!error_) {
    error_ = code;
    problem_ = text;
    Logit("ZIPSOLID::Decode error=%d, %s, at %llu of %llu bytes\n", code, text,
          (unsigned long long)decoded_, (unsigned long long)size_);
  }
  WakeClaims();
}

// Waits until need bytes at offset are decoded, then answers a pointer into the ring, or into the
// claim's scratch, with avail bytes behind it. The claim's next Get or its End gives these bytes
// up, so the caller must be done with them by then.
const unsigned char* ZIPSOLID::Get(int claim, uint64_t offset, size_t need, size_t* avail,
                                   int* error, const std::atomic<bool>* cancel) {
  *avail = 0;
  if (claim < 0 || claim >= MaxClaims) {
    *error = ZIP_ERR_STATE;
    return nullptr;
  }
  CRITSECTLOCK lock(lock_);
  CLAIM& c = claims_[claim];
  c.holding = false;
  c.position = offset;
  if (decoderWaiting_) decoderWake_.Set();
  if (!Start()) {
    *error = error_;
    return nullptr;
  }
  if (need == 0) need = 1;
  if (need > ScratchSize) {
    *error = ZIP_ERR_STATE;
    return nullptr;
  }
  for (;;) {
    const bool gone = decoded_ > bufferSize_ && offset < decoded_ - bufferSize_;
    if (offset + need > size_) {
      // A record that runs past the decoded stream's end: the archive is damaged.
      *error = ZIP_ERR_TRUNCATED;
      return nullptr;
    }
    if (!gone && offset + need <= decoded_) {
      // Decoding begins at ring position 0 in every pass, so a stream offset always lies at its
      // remainder: with a 4096-byte buffer, offset 5000 lies at 904 and at most 3192 bytes follow
      // without a break.
      const size_t at = (size_t)(offset % bufferSize_);
      const size_t together = (size_t)std::min<uint64_t>(decoded_ - offset, bufferSize_ - at);
      // Holding delays a rewind, which would overwrite the ring from its start while the caller
      // still reads.
      c.holding = true;
      if (together < need) {
        // A record header that wraps around the buffer's end, put together.
        std::memcpy(c.scratch, decoder_->buffer + at, together);
        // With a 4096-byte buffer, 30 bytes at offset 4090 are 6 from the ring's end and 24 from
        // its start.
        std::memcpy(c.scratch + together, decoder_->buffer, need - together);
        *avail = need;
        return c.scratch;
      }
      *avail = together;
      return decoder_->buffer + at;
    }
    // Tested after the decoded bytes, so a claim already waiting still gets what was decoded
    // before the failure.
    if (error_) {
      *error = error_;
      return nullptr;
    }
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      *error = ZIP_ERR_CANCELLED;
      return nullptr;
    }
    if (gone && !rewind_) {
      rewind_ = true;
      if (decoderWaiting_) decoderWake_.Set();
    }
    c.waiting = true;
    // Reset under the lock, which the decoder also holds when it calls WakeClaims: a wake cannot
    // fall between the tests above and the reset and be lost.
    c.wake.Reset();
    {
      CRITSECTUNLOCK outside(lock_);
      c.wake.Wait(kCancelPoll);
    }
    c.waiting = false;
  }
}

// Waits until the decoder has checked the whole stream's end and CRC-32. The decoder still stops a
// buffer's length past Low, so members not yet done or claims standing far back keep this waiting.
// checked_ survives a rewind, so a later call returns at once.
int ZIPSOLID::Verify(int claim, const std::atomic<bool>* cancel) {
  CRITSECTLOCK lock(lock_);
  if (!Start()) return error_;
  // The caller's claim, or one of its own, moved past every member's data, so that it holds
  // nothing back, to wait on.
  const bool own = claim < 0 || claim >= MaxClaims || !claims_[claim].active;
  int id = own ? -1 : claim;
  for (int i = 0; i < MaxClaims && id < 0; i++)
    if (!claims_[i].active) id = i;
  if (id < 0) return ZIP_ERR_STATE;
  CLAIM& c = claims_[id];
  if (own) {
    c.active = true;
    // An index that matches no member, so Low does not take any member for claimed.
    c.index = (size_t)-1;
  }
  c.holding = c.waiting = false;
  c.position = size_;
  if (decoderWaiting_) decoderWake_.Set();
  int result = ZIP_OK;
  for (;;) {
    if (checked_) break;
    if (error_) {
      result = error_;
      break;
    }
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      result = ZIP_ERR_CANCELLED;
      break;
    }
    c.waiting = true;
    c.wake.Reset();
    {
      CRITSECTUNLOCK outside(lock_);
      c.wake.Wait(kCancelPoll);
    }
    c.waiting = false;
  }
  if (own) c.active = false;
  return result;
}

void ZIPSOLID::DecoderEntry(void* self) { static_cast<ZIPSOLID*>(self)->Decode(); }

// The decoder thread. Each turn settles under the lock how much may be written, decodes that
// without the lock, then publishes it under the lock. After an error it only sleeps until Close
// stops it.
void ZIPSOLID::Decode() {
  DECODER& d = *decoder_;
  // A quarter of the buffer at most per turn, so that waiting claims get data before the whole
  // buffer is filled.
  const size_t piece = std::max<size_t>(bufferSize_ / 4, 1);
  const uint64_t inLength = length_ - HeaderSize;
  const unsigned char* in = nullptr;
  size_t inSize = 0;
  LzmaDec_Init(&d.lzma);
  passes_ = 1;
  for (;;) {
    size_t want = 0;
    {
      CRITSECTLOCK lock(lock_);
      for (;;) {
        if (stop_) return;
        bool holding = false;
        for (const CLAIM& c : claims_) holding = holding || (c.active && c.holding);
        if (rewind_ && !holding && !error_) {
          // Bytes no longer held are wanted again: decode once more from the start.
          Logit("ZIPSOLID::Decode from the start again for offset %llu (at %llu)\n",
                (unsigned long long)Low(), (unsigned long long)decoded_);
          rewind_ = false;
          passes_++;
          decoded_ = 0;
          d.crc = 0;
          d.inPos = 0;
          inSize = 0;
          LzmaDec_Init(&d.lzma);
        }
        // With a 100-byte buffer and Low at 150, decoding may go up to offset 250: byte 250 would
        // land on byte 150.
        const uint64_t limit = Low() + bufferSize_;
        if (!error_ && decoded_ < size_ && limit > decoded_) {
          want = (size_t)std::min<uint64_t>({limit - decoded_, piece, size_ - decoded_});
          break;
        }
        decoderWaiting_ = true;
        // This wait has no time limit, so whatever changes Low, rewind_ or stop_ in the decoder's
        // favour has to set the event while decoderWaiting_ is true.
        decoderWake_.Reset();
        {
          CRITSECTUNLOCK outside(lock_);
          decoderWake_.Wait();
        }
        decoderWaiting_ = false;
      }
    }

    // Outside the lock: the bytes written now lie where no claim reads.
    if (d.lzma.dicPos == d.lzma.dicBufSize) d.lzma.dicPos = 0;
    const SizeT from = d.lzma.dicPos;
    // A turn ends at the ring's end: from 90 with 25 wanted in a 100-byte buffer, 10 bytes are
    // decoded now and the rest after the wrap. The CRC-32 below relies on this unbroken run.
    const SizeT to = std::min<SizeT>(from + want, d.lzma.dicBufSize);
    int failure = 0;
    const char* why = "";
    while (d.lzma.dicPos < to) {
      if (inSize == 0 && d.inPos < inLength) {
        int rc = ZIP_OK;
        in = d.input.Get(d.inPos, 1, &inSize, &rc);
        if (!in) {
          failure = rc, why = "the solid stream cannot be read";
          break;
        }
        // The file may go on after the stream, so the view is cut to the stream's own length.
        inSize = (size_t)std::min<uint64_t>(inSize, inLength - d.inPos);
      }
      SizeT used = inSize;
      const SizeT before = d.lzma.dicPos;
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      const SRes res = LzmaDec_DecodeToDic(&d.lzma, to, in, &used, LZMA_FINISH_ANY, &status);
      in += used, inSize -= used, d.inPos += used;
      if (res != SZ_OK) {
        failure = ZIP_ERR_DATA, why = "the solid stream is damaged";
        break;
      }
      if (status == LZMA_STATUS_FINISHED_WITH_MARK && d.lzma.dicPos < to) {
        failure = ZIP_ERR_DATA, why = "the solid stream ends before its declared size";
        break;
      }
      // Neither input taken nor output made: the input has run out, and without this test the loop
      // would not end.
      if (used == 0 && d.lzma.dicPos == before) {
        failure = ZIP_ERR_TRUNCATED, why = "the solid stream is cut short";
        break;
      }
    }
    d.crc = ZipCrc32(d.crc, d.lzma.dic + from, d.lzma.dicPos - from);
    // decoded_ changes only here and at a rewind, both on this thread.
    const bool end = !failure && decoded_ + (d.lzma.dicPos - from) == size_;
    if (end) {
      // The whole stream: it must end here (with or without its end mark), with its CRC-32.
      SizeT used = inSize;
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      const SRes res =
          LzmaDec_DecodeToDic(&d.lzma, d.lzma.dicPos, in, &used, LZMA_FINISH_END, &status);
      in += used, inSize -= used, d.inPos += used;
      if (res != SZ_OK || (status != LZMA_STATUS_FINISHED_WITH_MARK &&
                           status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK))
        failure = ZIP_ERR_DATA, why = "the solid stream does not end where its size says";
      else if (d.crc != crc_)
        failure = ZIP_ERR_CRC, why = "the solid stream's CRC-32 differs";
    }
    CRITSECTLOCK lock(lock_);
    // Counted even when the turn failed, so that claims waiting for bytes before the damage get
    // them.
    decoded_ += d.lzma.dicPos - from;
    if (failure) Fail(failure, why);
    if (end && !failure) checked_ = true;
    WakeClaims();
  }
}
