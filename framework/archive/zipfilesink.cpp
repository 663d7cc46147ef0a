// The file sink: a new target written in place, an existing one replaced from a temporary file
// beside it on success.
#include "framework/archive/zipfilesink.h"

#include <atomic>
#include <cstdio>

#include "framework/osys/sysport.h"

namespace {
std::atomic<unsigned> gTempCounter{0};

// The next temporary name in folder. A short name of its own: the target's name plus a suffix
// could pass the path length limit.
std::string NextTempName(const std::string& folder) {
  char name[48];
  std::snprintf(name, sizeof name, "~nvx%lx_%x.tmp", SYSPORT::CurrentProcessId(),
                gTempCounter.fetch_add(1));
  return folder + name;
}
}  // namespace

ZIPFILESINK::~ZIPFILESINK() { Discard(); }

std::string ZIPFILESINK::FreeTempName(const std::string& folder) {
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string path = NextTempName(folder);
    if (SYSPORT::FileSize(path.c_str()) < 0) return path;
  }
  return std::string();
}

int ZIPFILESINK::Open(const char* target) {
  Discard();
  replaced_ = false;
  kept_.clear();
  target_ = target ? target : "";
  // No file of that name yet: nothing to protect, write it in place. Any failure here (an
  // existing file above all) takes the way over a temporary file, which reports its own errors.
  file_ = SYSPORT::OpenShared(target_.c_str(), "wbx");
  size_t slash = target_.find_last_of("/\\");
  std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100 && !file_; attempt++) {
    temp_ = NextTempName(folder);
    file_ = SYSPORT::OpenShared(temp_.c_str(), "wbx");
    if (file_) break;
    // A file of that name left by another run: try the next name; any other failure ends
    // with the system's reason.
    int err = SYSPORT::LastError();
    if (SYSPORT::FileSize(temp_.c_str()) >= 0) continue;
    SYSPORT::SetLastError(err);
    break;
  }
  if (!file_) {
    temp_.clear();
    return ZIP_ERR_WRITE;
  }
  // The reader writes in large pieces; a stream buffer would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return ZIP_OK;
}

int ZIPFILESINK::Write(const void* data, size_t size) {
  return file_ && std::fwrite(data, 1, size, file_) == size;
}

int ZIPFILESINK::Finish() {
  if (!file_) return 0;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  if (ok && !temp_.empty())
    ok = keep_ ? ReplaceKeeping() : SYSPORT::MoveReplace(temp_.c_str(), target_.c_str()) != 0;
  replaced_ = ok && !temp_.empty();
  if (!ok) {
    int err = SYSPORT::LastError();
    std::remove(Written().c_str());
    SYSPORT::SetLastError(err);
  }
  temp_.clear();
  return ok;
}

// The target moves aside under a free temporary name, then the new file takes its name; when
// that fails, the target is put back.
int ZIPFILESINK::ReplaceKeeping() {
  size_t slash = target_.find_last_of("/\\");
  std::string kept = FreeTempName(slash == std::string::npos ? std::string() : target_.substr(0, slash + 1));
  if (kept.empty() || !SYSPORT::MoveReplace(target_.c_str(), kept.c_str())) return 0;
  if (!SYSPORT::MoveReplace(temp_.c_str(), target_.c_str())) {
    int err = SYSPORT::LastError();
    SYSPORT::MoveReplace(kept.c_str(), target_.c_str());
    SYSPORT::SetLastError(err);
    return 0;
  }
  kept_ = kept;
  return 1;
}

void ZIPFILESINK::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    std::remove(Written().c_str());
  }
  temp_.clear();
}
