// ziplzma: ZIPLZMA, the decoder of ZIP members compressed with LZMA (method 14), over the LZMA
// SDK's decoder (LzmaDec.c, built in as the library nuvex_lzma). A member's data begins with a
// four-byte header (the encoder's version, the size of the properties) and the five property
// bytes (literal and position bits, dictionary size); the LZMA stream follows. One decoder
// serves one extractor, member after member: its dictionary is kept and only grows.
#ifndef NUVEX_ARCHIVE_ZIPLZMA_H
#define NUVEX_ARCHIVE_ZIPLZMA_H

#include <cstddef>
#include <cstdint>

class ZIPLZMA {
 public:
  // The method's number in a ZIP header.
  static constexpr uint16_t Method = 14;
  // The bytes before the LZMA stream: the header and the properties.
  static constexpr size_t HeaderSize = 9;

  ZIPLZMA();
  ~ZIPLZMA();
  ZIPLZMA(const ZIPLZMA&) = delete;
  ZIPLZMA& operator=(const ZIPLZMA&) = delete;

  // Starts a member from its first HeaderSize bytes; size is its declared size, and the
  // dictionary is never made larger than that (a stream refers back only to bytes it made).
  // ZIP_OK, ZIP_ERR_DATA for properties the decoder does not take, ZIP_ERR_MEMORY.
  int Start(const unsigned char* header, uint64_t size);
  // Decodes from in (inSize bytes, *used receives how many were taken) into out (at most
  // outSize bytes, *made receives how many were written); last: out reaches the member's end.
  // *ended is set when the stream ended with its end mark. ZIP_OK or ZIP_ERR_DATA.
  int Decode(const unsigned char* in, size_t inSize, size_t* used, unsigned char* out,
             size_t outSize, bool last, size_t* made, bool* ended);

  // The dictionary's size now (for the memory figures).
  size_t DictionarySize() const;

 private:
  struct STATE;
  STATE* state_;
};

#endif
