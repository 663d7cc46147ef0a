// ziplzma: the LZMA member decoder over the LZMA SDK's LzmaDec (public domain).
#include "framework/archive/ziplzma.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "LzmaDec.h"
#include "framework/archive/zipresult.h"

namespace {

// The smallest dictionary the decoder takes, and the property byte's largest value
// ((pb * 5 + lp) * 9 + lc with pb, lp < 5 and lc < 9).
const uint32_t kSmallestDictionary = 1u << 12;
const unsigned char kLargestProperties = 9 * 5 * 5 - 1;

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* address) { std::free(address); }
ISzAlloc gAllocator = {Allocate, Release};

uint32_t Get32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The power of two at or above n, at least the smallest dictionary: members of similar size
// then keep one allocation.
uint32_t Rounded(uint64_t n) {
  uint32_t size = kSmallestDictionary;
  while (size < n && size < (1u << 31)) size <<= 1;
  return size;
}

}  // namespace

struct ZIPLZMA::STATE {
  CLzmaDec decoder;
  bool allocated = false;
  STATE() { LzmaDec_Construct(&decoder); }
  ~STATE() {
    if (allocated) LzmaDec_Free(&decoder, &gAllocator);
  }
};

ZIPLZMA::ZIPLZMA() : state_(new (std::nothrow) STATE) {}
ZIPLZMA::~ZIPLZMA() { delete state_; }

int ZIPLZMA::Start(const unsigned char* header, uint64_t size) {
  if (!state_) return ZIP_ERR_MEMORY;
  // header[0..1]: the encoder's version, header[2..3]: the properties' size (always five).
  if (header[2] != LZMA_PROPS_SIZE || header[3] != 0) return ZIP_ERR_DATA;
  unsigned char props[LZMA_PROPS_SIZE];
  std::memcpy(props, header + 4, sizeof props);
  if (props[0] > kLargestProperties) return ZIP_ERR_DATA;
  const uint32_t dictionary = Get32(props + 1);
  const uint32_t needed = Rounded(size);
  if (dictionary > needed) {
    // Never more than the member: the decoder then keeps (and reuses) the smaller buffer.
    const uint32_t held = state_->allocated ? (uint32_t)state_->decoder.dicBufSize : 0;
    const uint32_t kept = needed > held ? needed : held;
    const uint32_t use = kept < dictionary ? kept : dictionary;
    props[1] = (unsigned char)use, props[2] = (unsigned char)(use >> 8);
    props[3] = (unsigned char)(use >> 16), props[4] = (unsigned char)(use >> 24);
  }
  const SRes rc = LzmaDec_Allocate(&state_->decoder, props, LZMA_PROPS_SIZE, &gAllocator);
  if (rc == SZ_ERROR_MEM) return ZIP_ERR_MEMORY;
  if (rc != SZ_OK) return ZIP_ERR_DATA;
  state_->allocated = true;
  LzmaDec_Init(&state_->decoder);
  return ZIP_OK;
}

int ZIPLZMA::Decode(const unsigned char* in, size_t inSize, size_t* used, unsigned char* out,
                    size_t outSize, bool last, size_t* made, bool* ended) {
  SizeT inLen = inSize, outLen = outSize;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes rc = LzmaDec_DecodeToBuf(&state_->decoder, out, &outLen, in, &inLen,
                                      last ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
  *used = inLen;
  *made = outLen;
  *ended = status == LZMA_STATUS_FINISHED_WITH_MARK;
  return rc == SZ_OK ? ZIP_OK : ZIP_ERR_DATA;
}

size_t ZIPLZMA::DictionarySize() const {
  return state_ && state_->allocated ? state_->decoder.dicBufSize : 0;
}
