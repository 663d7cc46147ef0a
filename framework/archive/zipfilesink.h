// zipfilesink: writes one extracted member to a file so that a failure never leaves a partial
// file in place of the old one: the data goes to a temporary file in the target's folder, and
// only a checked member replaces the target in one step.
#ifndef NUVEX_ARCHIVE_ZIPFILESINK_H
#define NUVEX_ARCHIVE_ZIPFILESINK_H

#include <cstdio>
#include <string>

#include "framework/archive/zipresult.h"
#include "framework/archive/zipsink.h"

class ZIPFILESINK : public ZIPSINK {
 public:
  ZIPFILESINK() {}
  ~ZIPFILESINK() override;
  ZIPFILESINK(const ZIPFILESINK&) = delete;
  ZIPFILESINK& operator=(const ZIPFILESINK&) = delete;

  // Creates the temporary file for target, whose folder must exist. ZIP_OK or ZIP_ERR_WRITE
  // (the system's error then stays in SYSPORT::LastError).
  int Open(const char* target);

  int Write(const void* data, size_t size) override;
  // Closes the temporary file and moves it over the target. 1 on success; on failure the
  // temporary file is removed and the target is untouched.
  int Finish() override;
  void Discard() override;

  // The temporary file's name while one is open, for tests and messages.
  const char* TempName() const { return temp_.c_str(); }

 private:
  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};

#endif
