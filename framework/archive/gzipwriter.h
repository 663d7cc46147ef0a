// gzipwriter: writes a gzip file (one member, RFC 1952) from data handed over in pieces. The
// deflate stream is made by a small greedy LZ77 coder over a 32 KiB window with the fixed
// Huffman codes: a twentieth of zlib's compressor in code and fast, for output about a quarter
// larger than zlib's on program code and text; on what it is used for (crash dumps: long runs
// of zeros and repeated pages) the difference is smaller.
// Platform-neutral; the file is reached through framework/osys.
#ifndef NUVEX_ARCHIVE_GZIPWRITER_H
#define NUVEX_ARCHIVE_GZIPWRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

class GZIPWRITER {
 public:
  GZIPWRITER() {}
  // Closes without finishing: a file still open is removed.
  ~GZIPWRITER();
  GZIPWRITER(const GZIPWRITER&) = delete;
  GZIPWRITER& operator=(const GZIPWRITER&) = delete;

  // Creates (or replaces) the file and writes the gzip header. False when it cannot be created.
  bool Open(const char* path);
  // Compresses n more bytes. False once writing the file failed.
  bool Write(const void* data, size_t n);
  // Ends the deflate stream, writes the trailer and closes the file. True when every byte
  // reached the file; on false the file is removed.
  bool Close();

 private:
  static const int kWindow = 32768;  // the farthest a match may reach back
  static const int kMaxMatch = 258;
  static const int kHashBits = 14;

  uint32_t Hash(int pos) const;
  void Compress(bool final);
  void Slide();
  void PutBits(uint32_t bits, int count);
  void PutCode(uint32_t code, int length);  // a Huffman code, most significant bit first
  void PutLiteral(int byte);
  void PutMatch(int length, int distance);
  void Flush();
  void Abandon();

  FILE* file_ = nullptr;
  char* path_ = nullptr;
  bool failed_ = false;
  uint32_t crc_ = 0;
  uint32_t size_ = 0;  // the input's length modulo 2^32, as the trailer holds it
  // The window: up to kWindow bytes of history, then the input not yet coded. head_ holds,
  // per hash of three bytes, the last window position plus one where they began (0: none).
  unsigned char* window_ = nullptr;
  int have_ = 0;  // bytes in the window
  int done_ = 0;  // bytes of the window already coded
  uint32_t* head_ = nullptr;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  unsigned char out_[16384];
  size_t outLen_ = 0;
};

#endif
