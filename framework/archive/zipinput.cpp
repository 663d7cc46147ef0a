// Windowed 64-bit reads of the archive file.
#include "framework/archive/zipinput.h"

#include "framework/archive/zipresult.h"
#include "framework/osys/sysport.h"

// Closes first, so one object can serve several archives in turn; the window's buffer outlives
// Close and is reused.
int ZIPINPUT::Open(const char* path, uint64_t start, uint64_t length) {
  Close();
  file_ = SYSPORT::OpenShared(path, "rb");
  if (!file_) return ZIP_ERR_OPEN;
  // All reads are large and go through the window; a stream buffer would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  long long size = SYSPORT::StreamSize(file_);
  if (size < 0) {
    Close();
    return ZIP_ERR_READ;
  }
  const uint64_t filesize = (uint64_t)size;
  // Subtracting after the start check avoids a sum that could wrap: with 100 bytes, start 90 and
  // length 20, 10 < 20 gives ZIP_ERR_TRUNCATED.
  if (start > filesize || (length != WholeFile && filesize - start < length)) {
    Close();
    return ZIP_ERR_TRUNCATED;
  }
  base_ = start;
  size_ = length == WholeFile ? filesize - start : length;
  return ZIP_OK;
}

void ZIPINPUT::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  base_ = 0;
  windowStart_ = 0;
  windowLen_ = 0;
}

const unsigned char* ZIPINPUT::Get(uint64_t offset, size_t need, size_t* avail, int* error) {
  // A hit needs the whole range inside the window; otherwise the refill below overwrites the
  // buffer, ending the use of pointers returned earlier.
  if (offset >= windowStart_ && offset - windowStart_ + need <= windowLen_) {
    *avail = windowLen_ - (size_t)(offset - windowStart_);
    return window_.data() + (offset - windowStart_);
  }
  if (!file_ || need > windowSize_ || offset > size_ || size_ - offset < need) {
    *error = ZIP_ERR_TRUNCATED;
    return nullptr;
  }
  if (!window_.data()) window_ = ZIPBUFFER(windowSize_);
  if (!window_.data()) {
    *error = ZIP_ERR_MEMORY;
    return nullptr;
  }
  // The new window begins at offset itself and is cut at the archive's end: size_ 1500000 and
  // offset 1048576 leave 451424 bytes.
  size_t n = size_ - offset < windowSize_ ? (size_t)(size_ - offset) : windowSize_;
  // Emptied before reading, so that a failed read cannot leave half-overwritten bytes to be served
  // as a hit.
  windowLen_ = 0;
  if (!SYSPORT::SeekFile(file_, (long long)(base_ + offset)) || std::fread(window_.data(), 1, n, file_) != n) {
    *error = ZIP_ERR_READ;
    return nullptr;
  }
  windowStart_ = offset;
  windowLen_ = n;
  *avail = n;
  return window_.data();
}

// Moves the file position but leaves the window valid, as Get seeks before every refill.
int ZIPINPUT::Read(uint64_t offset, void* buf, size_t n) {
  if (!file_ || offset > size_ || size_ - offset < n) return ZIP_ERR_TRUNCATED;
  if (n == 0) return ZIP_OK;
  if (!SYSPORT::SeekFile(file_, (long long)(base_ + offset)) || std::fread(buf, 1, n, file_) != n)
    return ZIP_ERR_READ;
  return ZIP_OK;
}
