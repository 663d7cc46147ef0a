// Win32 implementation of the platform-neutral code's system services.
#include "framework/osys/sysport.h"

#include <windows.h>

#include <cerrno>
#include <share.h>
#include <io.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <process.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "framework/osys/widepath.h"

namespace SYSPORT {

namespace {

// How OpenShared opens a mode: writers and updaters deny others reading and writing, plain
// readers deny writing only; "w" with "x" creates a new file only. False for a mode that is
// neither (the system's error then says so).
struct OPENMODE {
  // The letters are searched anywhere in the mode, which must not be null. "rb" gives _SH_DENYWR,
  // "r+b" gives _SH_DENYRW, and "wbx" gives _SH_DENYRW with Exclusive set.
  explicit OPENMODE(const char* mode) {
    const bool w = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    Valid = w || std::strchr(mode, 'r');
    Share = (w || std::strchr(mode, '+')) ? _SH_DENYRW : _SH_DENYWR;
    Exclusive = w && std::strchr(mode, 'x');
    // The leading :: picks the system's function; inside this namespace the plain name would find
    // SYSPORT's own.
    if (!Valid) ::SetLastError(ERROR_INVALID_PARAMETER);
  }
  bool Valid, Exclusive;
  int Share;
};

// A stream over a descriptor opened for exclusive creation (the runtime's stream modes have no
// "x"); null when the descriptor is.
FILE* StreamOf(int fd) {
  FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  // If no stream could be made, nobody else would close the descriptor. On success the stream owns
  // it, and fclose closes both.
  if (fd >= 0 && !f) _close(fd);
  return f;
}

// _O_CREAT together with _O_EXCL makes the existence test and the creation one step, so two
// processes cannot both create the file. _O_BINARY matches the "wb" in StreamOf.
const int kExclusiveFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;

}  // namespace

// A name in code page 1252 or UTF-8 (a path text, widepath.h) goes to the system as itself.
FILE* OpenShared(const char* name, const char* mode) { return OpenSharedUtf8(name, mode); }

long long FileSize(const char* name) { return FileSizeUtf8(name); }

int LastError() { return (int)GetLastError(); }
void SetLastError(int code) { ::SetLastError((DWORD)code); }

void ErrorText(int code, char* buf, int size) {
  if (!buf || size <= 0) return;
  buf[0] = 0;
  if (code == 0) {
    lstrcpynA(buf, "<no error>", size);
    return;
  }
  // Inserts are ignored because some system messages contain placeholders such as %1 and no
  // arguments are passed for them.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           (DWORD)code, 0, buf, (DWORD)size, nullptr);
  // This also happens when the message does not fit into buf; the caller then gets the number
  // instead of a cut text.
  if (n == 0) {
    _snprintf(buf, size, "error %d", code);
    // _snprintf writes no terminating zero when the text is cut.
    buf[size - 1] = 0;
    return;
  }
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) buf[--n] = 0;
}

int SyncFile(FILE* f) {
  if (!f) return 0;
  return _commit(_fileno(f)) == 0;
}

int SeekFile(FILE* f, long long offset) {
  if (!f || offset < 0) return 0;
  // long has 32 bits on Windows, so plain fseek could not reach offsets beyond 2 GiB.
  return _fseeki64(f, offset, SEEK_SET) == 0;
}

long long StreamSize(FILE* f) {
  if (!f || _fseeki64(f, 0, SEEK_END) != 0) return -1;
  return _ftelli64(f);
}

// Several errno values share one system code, so the result cannot be turned back into errno. A
// value not listed becomes a general write fault, which keeps every non-zero errno an error.
int ErrorFromErrno(int error) {
  switch (error) {
    case 0: return 0;
    case ENOSPC:
    case EFBIG: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
  }
  return ERROR_WRITE_FAULT;
}

int MoveReplace(const char* from, const char* to) { return MoveReplaceUtf8(from, to); }

int MakeDir(const char* name, bool* created) { return MakeDirUtf8(name, created); }

namespace {

// A path in the 16-bit form of the system's calls (widepath.h); null for a null path.
struct WIDENAME {
  explicit WIDENAME(const char* name) : Path(name), Text(Path.Text()) {
    if (!Text) ::SetLastError(ERROR_INVALID_NAME);
  }
  const ::WIDEPATH Path;
  const wchar_t* const Text;
};

}  // namespace

FILE* OpenSharedUtf8(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  const OPENMODE how(mode);
  if (!how.Valid) return nullptr;
  const WIDENAME path(name);
  if (!path.Text) return nullptr;
  if (how.Exclusive)
    return StreamOf(_wsopen(path.Text, kExclusiveFlags, _SH_DENYRW, _S_IREAD | _S_IWRITE));
  wchar_t wmode[8];
  int i = 0;
  for (; mode[i] && i < 7; i++) wmode[i] = (wchar_t)(unsigned char)mode[i];
  wmode[i] = 0;
  return _wfsopen(path.Text, wmode, how.Share);
}

long long FileSizeUtf8(const char* name) {
  const WIDENAME path(name);
  WIN32_FILE_ATTRIBUTE_DATA fad;
  if (!path.Text || !GetFileAttributesExW(path.Text, GetFileExInfoStandard, &fad)) return -1;
  if (fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return ((long long)fad.nFileSizeHigh << 32) | fad.nFileSizeLow;
}

int MoveReplaceUtf8(const char* from, const char* to) {
  const WIDENAME source(from), target(to);
  if (!source.Text || !target.Text) return 0;
  return MoveFileExW(source.Text, target.Text, MOVEFILE_REPLACE_EXISTING) != 0;
}

int MakeDirUtf8(const char* name, bool* created) {
  if (created) *created = false;
  const WIDENAME path(name);
  if (!path.Text) return 0;
  if (CreateDirectoryW(path.Text, nullptr)) {
    if (created) *created = true;
    return 1;
  }
  DWORD err = GetLastError();
  DWORD attr = GetFileAttributesW(path.Text);
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  ::SetLastError(err);
  return 0;
}

int RemoveFileUtf8(const char* name) {
  const WIDENAME path(name);
  return path.Text && DeleteFileW(path.Text) != 0;
}

int IsFolderUtf8(const char* name) {
  const WIDENAME path(name);
  const DWORD attr = path.Text ? GetFileAttributesW(path.Text) : INVALID_FILE_ATTRIBUTES;
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The runtime's text mode has applied the rules already.
size_t TextModeLength(char* data, size_t size) { return size; }

size_t ReadText(FILE* f, char* buffer, size_t size) { return std::fread(buffer, 1, size, f); }

unsigned long CurrentThreadId() { return GetCurrentThreadId(); }
unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

double Seconds() {
  static LARGE_INTEGER freq;
  // The counter's frequency does not change while the system runs, so it is asked for once and
  // kept. At 10000000 counts per second, a counter of 25000000 gives 2.5.
  if (freq.QuadPart == 0) QueryPerformanceFrequency(&freq);
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)freq.QuadPart;
}

void SleepMs(unsigned long ms) { Sleep(ms); }

namespace {
struct THREADSTART {
  THREADPROC function;
  void* argument;
};
unsigned __stdcall ThreadEntry(void* start) {
  // Takes its own copy and frees the block before running the function, so the thread owns the
  // block from its start and StartThread must not touch it after a successful start.
  THREADSTART s = *static_cast<THREADSTART*>(start);
  delete static_cast<THREADSTART*>(start);
  s.function(s.argument);
  return 0;
}
}  // namespace

void* StartThread(THREADPROC function, void* argument) {
  THREADSTART* s = new (std::nothrow) THREADSTART{function, argument};
  if (!s) return nullptr;
  uintptr_t h = _beginthreadex(nullptr, kThreadStackReserve, ThreadEntry, s,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!h) delete s;
  return (void*)h;
}

// _beginthreadex leaves its handle open for the caller, so this wait and close must happen exactly
// once for each started thread; the handle is invalid afterwards.
void JoinThread(void* thread) {
  if (!thread) return;
  WaitForSingleObject((HANDLE)thread, INFINITE);
  CloseHandle((HANDLE)thread);
}

int ProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  int n = 0;
  // Each round clears the lowest set bit of the affinity mask, so n counts the set bits: binary
  // 1011 goes to 1010, 1000 and 0, which gives 3.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process; process &= process - 1) n++;
  return n > 0 ? n : 1;
}

}  // namespace SYSPORT
