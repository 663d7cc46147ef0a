// zipsolid: ZIPSOLID, the decoded stream of a solid archive (docs/solid-archive.md): one LZMA
// stream that holds a whole stored ZIP archive, decoded once from its start to its end by a
// thread of its own into one buffer that is at once the LZMA dictionary and the ring the
// extractions read from. An extraction claims the stream at its member's local header and
// reads on from there through pointers into the buffer; the decoder overwrites nothing that a
// claim may still read, nor the start of the next member that will be read in order, so that
// memory stays at the buffer's size (the dictionary chosen when packing, at least MinBuffer)
// whatever the members' sizes. Reading an offset the buffer no longer holds (a member read
// again) decodes the stream again from its start. Platform-neutral: threads and locks come
// from framework/osys.
#ifndef NUVEX_ARCHIVE_ZIPSOLID_H
#define NUVEX_ARCHIVE_ZIPSOLID_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/osys/semaphores.h"
#include "framework/strings/strings.h"

class ZIPSOLID {
 public:
  // The archive comment that marks a solid archive, followed by its format's version, and
  // the names of its two members.
  static constexpr const char* Mark = "nuvex-solid ";
  static constexpr const char* Version = "1";
  static constexpr const char* StreamName = "solid.zip";
  static constexpr const char* IndexName = "solid.dir";
  // The bytes before the LZMA stream in the stream member (ZIP's LZMA header, ziplzma.h).
  static constexpr size_t HeaderSize = 9;
  // The smallest buffer, whatever the dictionary: pieces of a quarter of it are decoded at once.
  static constexpr size_t MinBuffer = 1 << 20;
  // The largest dictionary taken (a larger one is refused as damaged, not allocated).
  static constexpr uint32_t MaxDictionary = 1u << 28;
  // Claims at once (extractions reading the stream at the same time).
  static constexpr int MaxClaims = 32;
  // The most bytes a Get may need at once (a local header is 30).
  static constexpr size_t ScratchSize = 64;

  ZIPSOLID();
  ~ZIPSOLID();
  ZIPSOLID(const ZIPSOLID&) = delete;
  ZIPSOLID& operator=(const ZIPSOLID&) = delete;

  // Takes the stream member: its compressed bytes (header included) lie at start..start+length
  // of the file path (UTF-8 or code page 1252 as ZIPINPUT takes it), size bytes decoded; header
  // is its first HeaderSize bytes; starts are the members' local header offsets in archive
  // order (ascending). Nothing is decoded or allocated yet. ZIP_OK or ZIP_ERR_DATA for a
  // header the decoder does not take.
  int Open(const char* path, uint64_t start, uint64_t length, uint64_t size, uint32_t crc,
           const unsigned char* header, std::vector<uint64_t> starts);
  // Ends the decoder and frees the buffer (also done by the destructor).
  void Close();

  // The dictionary the stream was packed with, and the buffer's size once decoding started.
  uint32_t Dictionary() const { return dictionary_; }
  size_t BufferSize() const { return bufferSize_; }
  // How often decoding began at the stream's start (1 after the first claim: more when a
  // member was read again after its bytes had left the buffer).
  int Passes() const { return passes_.load(std::memory_order_relaxed); }

  // While ordered (a parallel extraction hands the members out in archive order and takes
  // their results in that order), a member not read yet holds its bytes until it is read or
  // Settled. Otherwise a claim at a member settles every member before it (a caller reading
  // in order skips those).
  void Ordered(bool ordered);
  // Members up to and including index are done with: their bytes need not be held.
  void Settled(size_t index);
  // Member index is done with (extracted without reading the stream, or failed).
  void Finished(size_t index);

  // Claims the stream for reading member index from its local header on; -1 when no claim is
  // free (the result ZIP_ERR_STATE). The claim ends with End.
  int Begin(size_t index);
  // At least need bytes (at most ScratchSize) at offset of the decoded stream, and
  // as many more as lie together in the buffer: *avail receives their count. The pointer stays
  // valid until the claim's next Get or End. Waits for the decoder; null with *error set when
  // the stream is damaged (ZIP_ERR_DATA), cut short (ZIP_ERR_TRUNCATED), unreadable
  // (ZIP_ERR_READ), memory is missing (ZIP_ERR_MEMORY) or *cancel became true
  // (ZIP_ERR_CANCELLED).
  const unsigned char* Get(int claim, uint64_t offset, size_t need, size_t* avail, int* error,
                           const std::atomic<bool>* cancel);
  // Ends a claim: the member has been read (or failed) and its bytes need not be held. (A
  // failed member's bytes are not held for its retry: the retry waits until no worker reads,
  // and a worker may be waiting for the buffer to move on.)
  void End(int claim);
  // Waits until the whole stream is decoded and checked: its end, and its CRC-32 against the
  // stream member's. ZIP_OK, or the decoder's error (ZIP_ERR_CRC for a CRC-32 that differs:
  // damage in bytes no member holds), or ZIP_ERR_CANCELLED once *cancel became true. claim
  // (-1: none) is the caller's, which then holds nothing back any more.
  int Verify(int claim, const std::atomic<bool>* cancel);

  // The text for the decoder's failure ("" when none).
  const char* Problem() const { return problem_.Buffer ? problem_.Buffer : ""; }

 private:
  struct DECODER;
  struct CLAIM {
    bool active = false;
    bool holding = false;  // a pointer handed out is in use
    bool waiting = false;  // waits for the decoder
    size_t index = 0;
    uint64_t position = 0;  // lowest offset it may still read
    EVENTSEM wake;
    unsigned char scratch[ScratchSize];  // a record header that wraps around the buffer's end
  };

  static void DecoderEntry(void* self);
  void Decode();
  // Under lock_: the lowest offset that must stay in the buffer.
  uint64_t Low() const;
  // Under lock_: starts the decoder thread (at the first claim).
  bool Start();
  void WakeClaims();
  // Under lock_: marks member index done and moves first_ on.
  void MarkDone(size_t index);
  void Fail(int code, const char* text);

  STRING path_;
  uint64_t start_ = 0, length_ = 0, size_ = 0;
  uint32_t crc_ = 0;  // the stream's CRC-32, as its member declares it
  unsigned char props_[5] = {};
  uint32_t dictionary_ = 0;
  size_t bufferSize_ = 0;
  std::vector<uint64_t> starts_;
  DECODER* decoder_ = nullptr;
  void* thread_ = nullptr;

  // Under lock_.
  CRITSECT lock_;
  CLAIM claims_[MaxClaims];
  std::vector<bool> done_;  // per member: read, or settled
  size_t first_ = 0;        // the lowest member not done
  bool ordered_ = false;
  uint64_t decoded_ = 0;     // bytes decoded; the buffer holds the last bufferSize_ of them
  uint64_t generation_ = 0;  // decodings of the stream from its start
  bool rewind_ = false;      // a claim needs bytes the buffer no longer holds
  uint64_t rewindTo_ = 0;
  bool stop_ = false;
  bool checked_ = false;  // decoded to the end, which was sound
  int error_ = 0;
  STRING problem_;
  bool decoderWaiting_ = false;
  std::atomic<int> passes_{0};
  EVENTSEM decoderWake_;
};

#endif
