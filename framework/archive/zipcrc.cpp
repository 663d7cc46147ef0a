// CRC-32 (the reflected polynomial 0xEDB88320) by carry-less multiplication folding, after
// Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ": four 128-bit lanes
// are folded forward 512 bits at a time, then into one lane, then to 64 bits, and a Barrett
// reduction gives the 32-bit remainder.
#include "framework/archive/zipcrc.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define NUVEX_ZIPCRC_CLMUL 1
#endif

#ifdef NUVEX_ZIPCRC_CLMUL
namespace {

// The folding constants: x^(4*128+32) and x^(4*128-32) mod P, x^(128+32) and x^(128-32)
// mod P, x^64 mod P; then P and the Barrett constant floor(x^64 / P), all bit-reflected.
alignas(16) const uint64_t kFold512[2] = {0x0154442bd4ull, 0x01c6e41596ull};
alignas(16) const uint64_t kFold128[2] = {0x01751997d0ull, 0x00ccaa009eull};
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124ull, 0};
alignas(16) const uint64_t kBarrett[2] = {0x01db710641ull, 0x01f7011641ull};

// The raw (not inverted) CRC register over len bytes, len a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldCrc(uint32_t crc, const unsigned char* buf,
                                                           size_t len) {
  __m128i x1 = _mm_loadu_si128((const __m128i*)(buf + 0x00));
  __m128i x2 = _mm_loadu_si128((const __m128i*)(buf + 0x10));
  __m128i x3 = _mm_loadu_si128((const __m128i*)(buf + 0x20));
  __m128i x4 = _mm_loadu_si128((const __m128i*)(buf + 0x30));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128((int)crc));
  __m128i k = _mm_load_si128((const __m128i*)kFold512);
  buf += 64, len -= 64;
  while (len >= 64) {
    __m128i l1 = _mm_clmulepi64_si128(x1, k, 0x00), h1 = _mm_clmulepi64_si128(x1, k, 0x11);
    __m128i l2 = _mm_clmulepi64_si128(x2, k, 0x00), h2 = _mm_clmulepi64_si128(x2, k, 0x11);
    __m128i l3 = _mm_clmulepi64_si128(x3, k, 0x00), h3 = _mm_clmulepi64_si128(x3, k, 0x11);
    __m128i l4 = _mm_clmulepi64_si128(x4, k, 0x00), h4 = _mm_clmulepi64_si128(x4, k, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(l1, h1), _mm_loadu_si128((const __m128i*)(buf + 0x00)));
    x2 = _mm_xor_si128(_mm_xor_si128(l2, h2), _mm_loadu_si128((const __m128i*)(buf + 0x10)));
    x3 = _mm_xor_si128(_mm_xor_si128(l3, h3), _mm_loadu_si128((const __m128i*)(buf + 0x20)));
    x4 = _mm_xor_si128(_mm_xor_si128(l4, h4), _mm_loadu_si128((const __m128i*)(buf + 0x30)));
    buf += 64, len -= 64;
  }
  // Four lanes into one, then the remaining 16-byte blocks.
  k = _mm_load_si128((const __m128i*)kFold128);
  __m128i next[3] = {x2, x3, x4};
  for (const __m128i& n : next)
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11)), n);
  for (; len >= 16; buf += 16, len -= 16)
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), _mm_clmulepi64_si128(x1, k, 0x11)),
                       _mm_loadu_si128((const __m128i*)buf));
  // 128 bits to 64.
  __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64((const __m128i*)kFold64);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2);
  // Barrett reduction to 32 bits.
  k = _mm_load_si128((const __m128i*)kBarrett);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), k, 0x00);
  return (uint32_t)_mm_extract_epi32(_mm_xor_si128(x1, x2), 1);
}

// Asked of the processor directly (leaf 1: ECX bit 1 PCLMULQDQ, bit 19 SSE4.1); the compiler's
// own feature query links a table of every processor model.
bool HaveClmul() {
  static const bool have = [] {
    unsigned a, b, c, d;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 1)) && (c & (1u << 19));
  }();
  return have;
}

}  // namespace
#endif

namespace {

// Byte at a time for what the folding leaves (and on processors without it), by a table made
// on first use.
uint32_t ByteCrc(uint32_t crc, const unsigned char* p, size_t n) {
  static uint32_t table[256];
  static const bool made = [] {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)made;
  crc = ~crc;
  while (n--) crc = table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace

uint32_t ZipCrc32(uint32_t crc, const void* data, size_t n) {
  const unsigned char* p = (const unsigned char*)data;
#ifdef NUVEX_ZIPCRC_CLMUL
  if (n >= 64 && HaveClmul()) {
    size_t blocks = n & ~(size_t)15;
    crc = ~FoldCrc(~crc, p, blocks);
    p += blocks, n -= blocks;
  }
#endif
  return ByteCrc(crc, p, n);
}
