// zipinput: the archive file, opened once and read through one large window at 64-bit offsets,
// so that extracting the members in order reads the archive front to back in big pieces. The
// archive may also be a stretch of a larger file (an archive stored inside another one, or
// appended to a program): offsets are then counted from the stretch's start.
#ifndef NUVEX_ARCHIVE_ZIPINPUT_H
#define NUVEX_ARCHIVE_ZIPINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "framework/archive/zipbuffer.h"

class ZIPINPUT {
 public:
  // window: the size of the window (at most WindowSize).
  explicit ZIPINPUT(size_t window = WindowSize) : windowSize_(window < WindowSize ? window : WindowSize) {}
  ~ZIPINPUT() { Close(); }
  ZIPINPUT(const ZIPINPUT&) = delete;
  ZIPINPUT& operator=(const ZIPINPUT&) = delete;

  // Opens the file for reading (others may read it too). ZIP_OK, ZIP_ERR_OPEN or ZIP_ERR_READ.
  // With start and length, only those bytes of the file are the archive; a file that ends
  // before the stretch does gives ZIP_ERR_TRUNCATED.
  int Open(const char* path, uint64_t start = 0, uint64_t length = WholeFile);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t Size() const { return size_; }

  // At least need bytes at offset (need at most the window's size), and as many more as the window
  // holds: *avail receives their count. Null with *error = ZIP_ERR_TRUNCATED when the file ends
  // first, ZIP_ERR_READ when reading fails, ZIP_ERR_MEMORY when the window cannot be had.
  const unsigned char* Get(uint64_t offset, size_t need, size_t* avail, int* error);

  // Reads n bytes at offset into buf, past the window. ZIP_OK, ZIP_ERR_TRUNCATED or ZIP_ERR_READ.
  int Read(uint64_t offset, void* buf, size_t n);

  static const size_t WindowSize = 1 << 20;
  static const uint64_t WholeFile = ~(uint64_t)0;

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t base_ = 0;  // where the archive starts in the file
  size_t windowSize_;
  ZIPBUFFER window_;
  uint64_t windowStart_ = 0;
  size_t windowLen_ = 0;
};

#endif
