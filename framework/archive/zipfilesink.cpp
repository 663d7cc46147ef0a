// The file sink: a new target written in place, an existing one replaced from a temporary file
// beside it on success.
#include "framework/archive/zipfilesink.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "framework/osys/sysport.h"

namespace {
std::atomic<unsigned> gTempCounter{0};
}

ZIPFILESINK::~ZIPFILESINK() { Discard(); }

// A short name of its own: the target's name plus a suffix could pass the path length limit.
STRING ZIPFILESINK::NextTempName(int folder) const {
  char name[48];
  std::snprintf(name, sizeof name, "~nvx%lx_%x.tmp", SYSPORT::CurrentProcessId(),
                gTempCounter.fetch_add(1));
  STRING path;
  path.Make(folder, target_.Buffer);
  path.Append(name);
  return path;
}

int ZIPFILESINK::Open(const char* target) {
  Discard();
  replaced_ = false;
  kept_.Free();
  target_ = target ? target : "";
  // No file of that name yet: nothing to protect, write it in place. Any failure here (an
  // existing file above all) takes the way over a temporary file, which reports its own errors.
  file_ = SYSPORT::OpenSharedUtf8(target_.CharPtr(), "wbx");
  if (!file_ && newOnly_) return ZIP_ERR_WRITE;
  // The target's folder with its separator ("" for a name without one).
  int folder = target_.Length();
  while (folder > 0 && target_.Buffer[folder - 1] != '/' && target_.Buffer[folder - 1] != '\\') folder--;
  for (int attempt = 0; attempt < 100 && !file_; attempt++) {
    temp_ = NextTempName(folder);
    file_ = SYSPORT::OpenSharedUtf8(temp_.CharPtr(), "wbx");
    if (file_) break;
    // A file of that name left by another run: try the next name; any other failure ends
    // with the system's reason.
    int err = SYSPORT::LastError();
    if (SYSPORT::FileSizeUtf8(temp_.CharPtr()) >= 0) continue;
    SYSPORT::SetLastError(err);
    break;
  }
  if (!file_) {
    temp_.Free();
    return ZIP_ERR_WRITE;
  }
  // The reader writes in large pieces; a stream buffer would only add a copy.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return ZIP_OK;
}

int ZIPFILESINK::Write(const void* data, size_t size) {
  if (!file_) return 0;
  // A short write (the disk filled up midway) reports nothing; the rest written once more fails
  // with the system's reason.
  const char* bytes = static_cast<const char*>(data);
  for (int attempt = 0; size > 0 && attempt < 2; attempt++) {
    errno = 0;
    SYSPORT::SetLastError(0);
    std::clearerr(file_);
    const size_t written = std::fwrite(bytes, 1, size, file_);
    bytes += written;
    size -= written;
  }
  if (size == 0) return 1;
  KeepError();
  return 0;
}

// A short write or a failed close leaves the system's last error at 0: errno tells the cause.
void ZIPFILESINK::KeepError() {
  if (SYSPORT::LastError() == 0) SYSPORT::SetLastError(SYSPORT::ErrorFromErrno(errno));
}

int ZIPFILESINK::Finish() {
  if (!file_) return 0;
  errno = 0;
  SYSPORT::SetLastError(0);
  bool ok = std::fclose(file_) == 0;
  if (!ok) KeepError();
  file_ = nullptr;
  if (ok && !temp_.IsEmpty())
    ok = keep_ ? ReplaceKeeping() : SYSPORT::MoveReplaceUtf8(temp_.Buffer, target_.Buffer) != 0;
  replaced_ = ok && !temp_.IsEmpty();
  if (!ok) {
    int err = SYSPORT::LastError();
    SYSPORT::RemoveFileUtf8(Written());
    SYSPORT::SetLastError(err);
  }
  temp_.Free();
  return ok;
}

// The target moves aside under a free temporary name, then the new file takes its name; when
// that fails, the target is put back.
int ZIPFILESINK::ReplaceKeeping() {
  int folder = target_.Length();
  while (folder > 0 && target_.Buffer[folder - 1] != '/' && target_.Buffer[folder - 1] != '\\') folder--;
  STRING kept(keepAs_);
  for (int attempt = 0; attempt < 100 && kept.IsEmpty(); attempt++) {
    kept = NextTempName(folder);
    if (SYSPORT::FileSizeUtf8(kept.CharPtr()) >= 0) kept.Free();
  }
  if (kept.IsEmpty() || !SYSPORT::MoveReplaceUtf8(target_.Buffer, kept.Buffer)) return 0;
  if (!SYSPORT::MoveReplaceUtf8(temp_.Buffer, target_.Buffer)) {
    int err = SYSPORT::LastError();
    SYSPORT::MoveReplaceUtf8(kept.Buffer, target_.Buffer);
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
    SYSPORT::RemoveFileUtf8(Written());
  }
  temp_.Free();
}
