// zipbuffer: a block of memory for the reader's large pieces (the central directory, the
// output window), allocated without throwing, so that an archive too large for memory is
// reported as ZIP_ERR_MEMORY instead of ending the program.
#ifndef NUVEX_ARCHIVE_ZIPBUFFER_H
#define NUVEX_ARCHIVE_ZIPBUFFER_H

#include <cstddef>
#include <cstdlib>

class ZIPBUFFER {
 public:
  ZIPBUFFER() {}
  // size bytes; data() is null when they could not be had (or size is 0).
  explicit ZIPBUFFER(size_t size) : data_(size ? (unsigned char*)std::malloc(size) : nullptr) {
    size_ = data_ ? size : 0;
  }
  ~ZIPBUFFER() { std::free(data_); }
  ZIPBUFFER(ZIPBUFFER&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr, other.size_ = 0;
  }
  ZIPBUFFER& operator=(ZIPBUFFER&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_, size_ = other.size_;
      other.data_ = nullptr, other.size_ = 0;
    }
    return *this;
  }
  ZIPBUFFER(const ZIPBUFFER&) = delete;
  ZIPBUFFER& operator=(const ZIPBUFFER&) = delete;

  unsigned char* data() const { return data_; }
  size_t size() const { return size_; }
  unsigned char& operator[](size_t i) const { return data_[i]; }

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

#endif
