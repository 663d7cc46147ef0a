// POSIX implementation of the platform-neutral code's system services, for the native build
// in which the foundation's tests run under the sanitizers.
#include "framework/osys/sysport.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace SYSPORT {

// Copies the mode without its "t" and "b" letters and hands the rest to fopen: "wbx" becomes "wx",
// "r+b" becomes "r+".
FILE* OpenShared(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  // POSIX has no share modes; text and binary modes are the same.
  char m[8];
  int j = 0;
  // j stops at 7 so that the terminating zero still fits into the 8 bytes of m.
  for (int i = 0; mode[i] && j < 7; i++)
    if (mode[i] != 't' && mode[i] != 'b') m[j++] = mode[i];
  m[j] = 0;
  return std::fopen(name, m);
}

long long FileSize(const char* name) {
  struct stat st;
  // stat succeeds on a folder too, so folders are sorted out here and give -1 like a missing file.
  if (!name || stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return (long long)st.st_size;
}

int LastError() { return errno; }
void SetLastError(int code) { errno = code; }

void ErrorText(int code, char* buf, int size) {
  if (!buf || size <= 0) return;
  if (code == 0) {
    std::snprintf(buf, size, "%s", "<no error>");
    return;
  }
  std::snprintf(buf, size, "%s", std::strerror(code));
}

int SyncFile(FILE* f) {
  if (!f) return 0;
  return fsync(fileno(f)) == 0;
}

int SeekFile(FILE* f, long long offset) {
  if (!f || offset < 0) return 0;
  return fseeko(f, (off_t)offset, SEEK_SET) == 0;
}

long long StreamSize(FILE* f) {
  if (!f || fseeko(f, 0, SEEK_END) != 0) return -1;
  return (long long)ftello(f);
}

// LastError returns errno itself in this build, so the value needs no mapping.
int ErrorFromErrno(int error) { return error; }

int MoveReplace(const char* from, const char* to) {
  if (!from || !to) return 0;
  // rename works only within one file system; a move to another one fails and leaves the reason in
  // errno.
  return std::rename(from, to) == 0;
}

int MakeDir(const char* name, bool* created) {
  if (created) *created = false;
  if (!name) return 0;
  if (mkdir(name, 0777) == 0) {
    if (created) *created = true;
    return 1;
  }
  // The stat below may overwrite errno, so mkdir's code is kept and put back when the name is not
  // a folder. Looking only after mkdir has failed also lets a folder that another process created
  // meanwhile count as success.
  int err = errno;
  struct stat st;
  if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) return 1;
  errno = err;
  return 0;
}

// The native file system takes UTF-8 names as they are.
FILE* OpenSharedUtf8(const char* name, const char* mode) { return OpenShared(name, mode); }
long long FileSizeUtf8(const char* name) { return FileSize(name); }
int MoveReplaceUtf8(const char* from, const char* to) { return MoveReplace(from, to); }
int MakeDirUtf8(const char* name, bool* created) { return MakeDir(name, created); }
int RemoveFileUtf8(const char* name) { return name && std::remove(name) == 0; }
int IsFolderUtf8(const char* name) {
  struct stat st;
  return name && stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

size_t TextModeLength(char* data, size_t size) { return TextModeOfBytes(data, size); }

size_t ReadText(FILE* f, char* buffer, size_t size) {
  // Loops because a piece can shrink to nothing: with size 1 and the text "\r\n", the first pass
  // drops the "\r" and must go on to the "\n", since returning 0 would tell the caller that the
  // text has ended.
  for (;;) {
    size_t got = std::fread(buffer, 1, size, f);
    if (got == 0) return 0;
    const bool ended = std::memchr(buffer, 0x1A, got) != nullptr;
    // A "\r" that ends the piece goes when the next byte is "\n".
    if (!ended && buffer[got - 1] == '\r') {
      // The byte read ahead is pushed back, so the next piece begins with it and no text is lost.
      const int next = std::getc(f);
      if (next != EOF) std::ungetc(next, f);
      if (next == '\n') got--;
    }
    const size_t kept = TextModeLength(buffer, got);
    if (ended) std::fseek(f, 0, SEEK_END);  // the data ends at the 0x1A byte
    if (kept > 0 || ended) return kept;
  }
}

unsigned long CurrentThreadId() { return (unsigned long)syscall(SYS_gettid); }
unsigned long CurrentProcessId() { return (unsigned long)getpid(); }

double Seconds() {
  struct timespec ts;
  // The monotonic clock does not jump when the system time is set, so the difference of two calls
  // is a usable duration.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

void SleepMs(unsigned long ms) {
  // tv_nsec must stay below one second, hence the split: 1500 ms gives 1 s and 500000000 ns.
  struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

namespace {
struct THREADSTART {
  THREADPROC function;
  void* argument;
  pthread_t thread;
};
void* ThreadEntry(void* start) {
  THREADSTART* s = static_cast<THREADSTART*>(start);
  s->function(s->argument);
  return nullptr;
}
}  // namespace

// The returned pointer is the start block itself. The running thread reads it and JoinThread needs
// its thread field, so it is freed only after the join; each started thread needs exactly one
// JoinThread.
void* StartThread(THREADPROC function, void* argument) {
  THREADSTART* s = new THREADSTART{function, argument, pthread_t()};
  if (pthread_create(&s->thread, nullptr, ThreadEntry, s) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

void JoinThread(void* thread) {
  THREADSTART* s = static_cast<THREADSTART*>(thread);
  if (!s) return;
  pthread_join(s->thread, nullptr);
  delete s;
}

int ProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? (int)n : 1;
}

}  // namespace SYSPORT
