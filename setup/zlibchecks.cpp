// zlibchecks: zlib's two check sums, in setup.exe. Inflating names them for the zlib and gzip
// wrappers, which the program's archives (raw deflate streams) never have; served by the
// reader's ZipCrc32 and a short Adler-32, they keep zlib's 9 KB of CRC tables and its
// unrolled Adler-32 out of the program. Both give zlib's results.
#include <zlib.h>

#include "framework/archive/zipcrc.h"

extern "C" {

uLong ZEXPORT crc32(uLong crc, const Bytef* buf, uInt len) {
  return buf ? ZipCrc32((uint32_t)crc, buf, len) : 0;
}

uLong ZEXPORT adler32(uLong adler, const Bytef* buf, uInt len) {
  if (!buf) return 1;
  uint32_t a = adler & 0xFFFF, b = (adler >> 16) & 0xFFFF;
  while (len > 0) {
    // 5552 bytes is the most that cannot overflow 32 bits before the reduction.
    uInt n = len < 5552 ? len : 5552;
    len -= n;
    while (n--) {
      a += *buf++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return (uLong)(b << 16 | a);
}

}  // extern "C"
