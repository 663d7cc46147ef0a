// zipsink: where the reader puts a member's data. The reader hands over the checked data in
// pieces, then either Finish (size and CRC-32 matched) or Discard (anything failed). ZIPMEMORYSINK
// keeps the data in memory; the file sink is ZIPFILESINK (zipfilesink.h).
#ifndef NUVEX_ARCHIVE_ZIPSINK_H
#define NUVEX_ARCHIVE_ZIPSINK_H

#include <cstddef>
#include <string>

class ZIPSINK {
 public:
  virtual ~ZIPSINK() {}
  // Takes the next piece of the member's data. 1 when it was taken.
  virtual int Write(const void* data, size_t size) = 0;
  // The member is complete and checked. 1 when the data is kept.
  virtual int Finish() = 0;
  // The member failed: drops what was written.
  virtual void Discard() = 0;
};

// Collects a member in memory; data holds it after Finish and is empty after Discard.
class ZIPMEMORYSINK : public ZIPSINK {
 public:
  std::string data;
  bool finished = false;

  int Write(const void* bytes, size_t size) override {
    data.append((const char*)bytes, size);
    return 1;
  }
  int Finish() override {
    finished = true;
    return 1;
  }
  void Discard() override {
    data.clear();
    finished = false;
  }
};

#endif
