// The gzip writer: greedy LZ77 matching over a hash of three bytes, fixed Huffman codes.
#include "framework/archive/gzipwriter.h"

#include <cstdlib>
#include <cstring>

#include "framework/archive/zipcrc.h"
#include "framework/osys/sysport.h"

namespace {

// Length codes 257..285: the shortest length of each and its extra bits.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Length 258 has a code of its own without extra bits. Code 284 could also reach it as 227 + 31,
// but PutMatch searches from the top and finds the shorter form first.
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance codes 0..29.
const uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// The last code has 13 extra bits and reaches 24577 + 8191 = 32768, the farthest distance deflate
// can express.
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The fixed code of a literal/length symbol: (code, bit length).
void FixedCode(int symbol, uint32_t* code, int* length) {
  if (symbol < 144)
    *code = 0x30 + symbol, *length = 8;
  else if (symbol < 256)
    *code = 0x190 + symbol - 144, *length = 9;
  else if (symbol < 280)
    *code = symbol - 256, *length = 7;
  else
    *code = 0xC0 + symbol - 280, *length = 8;
}

}  // namespace

// A file that was never closed with Close is incomplete, so it is deleted here.
GZIPWRITER::~GZIPWRITER() { Abandon(); }

bool GZIPWRITER::Open(const char* path) {
  Abandon();
  if (!path) return false;
  window_ = (unsigned char*)std::malloc(2 * kWindow);
  head_ = (uint32_t*)std::calloc((size_t)1 << kHashBits, sizeof(uint32_t));
  path_ = (char*)std::malloc(std::strlen(path) + 1);
  if (path_) std::strcpy(path_, path);
  // The file is opened only once all three allocations have succeeded. If anything fails, file_ is
  // null and Abandon frees the memory without removing whatever stands at the path.
  file_ = window_ && head_ && path_ ? SYSPORT::OpenShared(path, "wb") : nullptr;
  if (!file_) {
    Abandon();
    return false;
  }
  failed_ = false;
  crc_ = size_ = 0;
  have_ = done_ = 0;
  bitBuffer_ = 0, bitCount_ = 0, outLen_ = 0;
  // Magic, deflate, no flags, no time, no extra flags, NTFS.
  static const unsigned char kHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 11};
  for (unsigned char b : kHeader) PutBits(b, 8);
  // One block with the fixed codes holds the whole stream; the final block is an empty one.
  PutBits(0, 1);
  PutBits(1, 2);
  return true;
}

bool GZIPWRITER::Write(const void* data, size_t n) {
  if (!file_ || failed_) return false;
  const unsigned char* p = (const unsigned char*)data;
  crc_ = ZipCrc32(crc_, p, n);
  // The sum wraps at 2^32, which is what the gzip trailer expects for longer input.
  size_ += (uint32_t)n;
  while (n > 0) {
    size_t room = (size_t)(2 * kWindow - have_);
    size_t k = n < room ? n : room;
    std::memcpy(window_ + have_, p, k);
    have_ += (int)k, p += k, n -= k;
    // A full window is coded and slid at once, so the next pass always finds room.
    if (have_ == 2 * kWindow) {
      Compress(false);
      Slide();
    }
  }
  return !failed_;
}

bool GZIPWRITER::Close() {
  if (!file_) return false;
  Compress(true);
  PutCode(0, 7);  // end of the block
  PutBits(1, 1);  // the final block: empty
  PutBits(1, 2);
  PutCode(0, 7);
  // The trailer starts on a byte boundary: with 3 bits pending, 5 zero bits are added.
  if (bitCount_ > 0) PutBits(0, 8 - bitCount_);
  // The values go out in halves because up to 7 bits may be pending, and 7 + 32 would not fit the
  // 32-bit buffer.
  PutBits(crc_ & 0xFFFF, 16);
  PutBits(crc_ >> 16, 16);
  PutBits(size_ & 0xFFFF, 16);
  PutBits(size_ >> 16, 16);
  Flush();
  bool ok = !failed_;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  // This must precede Abandon, which frees path_ and, with file_ already null, would not remove
  // the file.
  if (!ok) std::remove(path_);
  Abandon();
  return ok;
}

// Reads three bytes from pos, so callers must make sure that they lie within have_.
uint32_t GZIPWRITER::Hash(int pos) const {
  const unsigned char* w = window_ + pos;
  return ((uint32_t)w[0] | (uint32_t)w[1] << 8 | (uint32_t)w[2] << 16) * 2654435761u >>
         (32 - kHashBits);
}

// Codes the window's input up to where a longest match still has all its bytes in the window
// (to the end when final).
void GZIPWRITER::Compress(bool final) {
  const int limit = final ? have_ : have_ - kMaxMatch;
  while (done_ < limit) {
    const int pos = done_;
    int best = 0, distance = 0;
    if (have_ - pos >= 3) {
      const uint32_t h = Hash(pos);
      // Entries hold the position plus one, so zero means empty and gives -1 here. Only the latest
      // position per hash is kept, so one candidate is tried.
      const int candidate = (int)head_[h] - 1;
      head_[h] = (uint32_t)pos + 1;
      if (candidate >= 0 && pos - candidate <= kWindow) {
        const int most = have_ - pos < kMaxMatch ? have_ - pos : kMaxMatch;
        // The two ranges may overlap. In "aaaaaa" the first byte is a literal, and the rest
        // becomes a match of length 5 at distance 1.
        const unsigned char* a = window_ + candidate;
        const unsigned char* b = window_ + pos;
        int length = 0;
        while (length < most && a[length] == b[length]) length++;
        // Different bytes can share a hash, so a candidate counts only after three equal bytes.
        if (length >= 3) best = length, distance = pos - candidate;
      }
    }
    if (best) {
      PutMatch(best, distance);
      // The positions inside the match are entered too, so that later input can match from them.
      for (int i = 1; i < best && pos + i + 3 <= have_; i++) head_[Hash(pos + i)] = (uint32_t)(pos + i) + 1;
      done_ += best;
    } else {
      PutLiteral(window_[pos]);
      done_++;
    }
  }
}

// Drops the oldest half of the window; positions before it are forgotten.
void GZIPWRITER::Slide() {
  std::memmove(window_, window_ + kWindow, (size_t)(have_ - kWindow));
  have_ -= kWindow;
  done_ -= kWindow;
  // Stored values move with the bytes: kWindow + 1 becomes 1, which is position 0. Values up to
  // kWindow belong to the dropped half and become empty.
  for (size_t i = 0; i < ((size_t)1 << kHashBits); i++)
    head_[i] = head_[i] > (uint32_t)kWindow ? head_[i] - kWindow : 0;
}

// Fills bytes from the lowest bit up and leaves at most 7 bits pending. The value must have no
// bits set above count, or they would corrupt what follows.
void GZIPWRITER::PutBits(uint32_t bits, int count) {
  bitBuffer_ |= bits << bitCount_;
  bitCount_ += count;
  while (bitCount_ >= 8) {
    out_[outLen_++] = (unsigned char)bitBuffer_;
    bitBuffer_ >>= 8;
    bitCount_ -= 8;
    if (outLen_ == sizeof out_) Flush();
  }
}

// Deflate sends Huffman codes from their highest bit, while PutBits starts at the lowest, so the
// code is reversed: 0000001 goes in as 1000000. Extra bits are not reversed and go straight to
// PutBits.
void GZIPWRITER::PutCode(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; i++) reversed |= ((code >> i) & 1) << (length - 1 - i);
  PutBits(reversed, length);
}

void GZIPWRITER::PutLiteral(int byte) {
  uint32_t code;
  int length;
  FixedCode(byte, &code, &length);
  PutCode(code, length);
}

// Both searches take the largest base that fits. Length 20 gives base 19, symbol 269 and the value
// 1 in 2 extra bits; distance 300 gives base 257, code 16 and the value 43 in 7 extra bits.
void GZIPWRITER::PutMatch(int length, int distance) {
  int i = 28;
  while (kLengthBase[i] > length) i--;
  uint32_t code;
  int bits;
  FixedCode(257 + i, &code, &bits);
  PutCode(code, bits);
  PutBits((uint32_t)(length - kLengthBase[i]), kLengthExtra[i]);
  int j = 29;
  while (kDistanceBase[j] > distance) j--;
  PutCode((uint32_t)j, 5);
  PutBits((uint32_t)(distance - kDistanceBase[j]), kDistanceExtra[j]);
}

void GZIPWRITER::Flush() {
  // After one failed write nothing more is written, and Close reports the failure. The buffer is
  // emptied even then, so PutBits cannot run past its end.
  if (outLen_ > 0 && !failed_ && std::fwrite(out_, 1, outLen_, file_) != outLen_) failed_ = true;
  outLen_ = 0;
}

// A file still open here is unfinished and is removed. Close clears file_ beforehand, so a
// completed file stays.
void GZIPWRITER::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    if (path_) std::remove(path_);
  }
  std::free(window_);
  std::free(head_);
  std::free(path_);
  window_ = nullptr;
  head_ = nullptr;
  path_ = nullptr;
}
