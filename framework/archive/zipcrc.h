// zipcrc: the CRC-32 of ZIP members. On x86 processors with carry-less multiplication it
// folds 64 bytes per step, several times faster than the table method; elsewhere, and for
// short pieces, it uses a table of 256 entries. Results equal zlib's crc32 in every case.
#ifndef NUVEX_ARCHIVE_ZIPCRC_H
#define NUVEX_ARCHIVE_ZIPCRC_H

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over n bytes.
uint32_t ZipCrc32(uint32_t crc, const void* data, size_t n);

#endif
