// sysport: the few system services that the platform-neutral code (strings, containers, archive)
// needs. It is the only door from those folders to the system: sysport_win32.cpp serves the
// Windows build, posix/sysport_posix.cpp the native one. Nothing here includes a system header.
#ifndef NUVEX_OSYS_SYSPORT_H
#define NUVEX_OSYS_SYSPORT_H

#include <cstdio>

namespace SYSPORT {

// Opens a stream with the framework's default sharing: a mode with "w" or "a", or "r" with "+",
// denies other openers reading and writing; "r" alone denies them writing; any other mode fails.
// "wbx" creates a new file only: it fails when a file of that name exists.
// Null on failure; LastError() then tells why.
FILE* OpenShared(const char* name, const char* mode);

// Size of a file in bytes, or -1 when it cannot be determined.
long long FileSize(const char* name);

// The calling thread's last system error (GetLastError / errno) and its system message text,
// without a trailing line end; "<no error>" for 0.
int LastError();
void SetLastError(int code);
void ErrorText(int code, char* buf, int size);

// The system's error code nearest to a C library errno value (a short write, for one, leaves
// LastError at 0 and tells its cause only in errno: ENOSPC is the full disk).
int ErrorFromErrno(int error);

// Flushes a stream's data to the disk. 1 on success.
int SyncFile(FILE* f);

// Moves a stream to a byte offset from its start, beyond 2 GiB as well. 1 on success.
int SeekFile(FILE* f, long long offset);

// Size of an open stream in bytes (the stream's position moves to its end), or -1.
long long StreamSize(FILE* f);

// Renames a file, replacing an existing file of the new name in one step (not named
// ReplaceFile: windows.h makes that a macro). 1 on success.
int MoveReplace(const char* from, const char* to);

// Creates one folder (its parent must exist). 1 when it was created or is already a folder;
// created (may be null) tells which.
int MakeDir(const char* name, bool* created = nullptr);

// The same for a path in UTF-8 (utf8.h), which may name files outside the code page: the
// Windows build goes through the system's 16-bit calls, the native one takes the bytes as
// they are. (In the Windows build every name above goes the same way: a text that is not
// UTF-8 is read as code page 1252, Utf8FromPathText.) RemoveFileUtf8 deletes a file (1 on success); IsFolderUtf8 is 1 when the name is
// an existing folder.
FILE* OpenSharedUtf8(const char* name, const char* mode);
long long FileSizeUtf8(const char* name);
int MoveReplaceUtf8(const char* from, const char* to);
int MakeDirUtf8(const char* name, bool* created = nullptr);
int RemoveFileUtf8(const char* name);
int IsFolderUtf8(const char* name);

// Text mode of files opened with "r": the Windows runtime turns "\r\n" into "\n" and ends the
// data at a 0x1A byte; the native build applies the same rules here, so both read a file alike.
// TextModeLength applies them to data (size bytes read from such a file with BINARY::Load or
// fread) in place and answers the bytes that remain; ReadText reads up to size bytes of text
// from a stream opened with "r", 0 at its end.
size_t TextModeLength(char* data, size_t size);
size_t ReadText(FILE* f, char* buffer, size_t size);
// The same rules applied in place to data read in binary (a file's bytes as they are, on
// either system); the bytes that remain.
inline size_t TextModeOfBytes(char* data, size_t size) {
  size_t out = 0;
  for (size_t i = 0; i < size; i++) {
    const char c = data[i];
    if (c == 0x1A) break;
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    data[out++] = c;
  }
  return out;
}

unsigned long CurrentThreadId();
unsigned long CurrentProcessId();

// High-resolution clock in seconds since an arbitrary start.
double Seconds();

// Sleeps the calling thread.
void SleepMs(unsigned long ms);

// A thread that runs function(argument), through the C runtime's thread start. Null when it
// could not be started. JoinThread waits for it to end and releases it. Its stack is a
// reservation of kThreadStackReserve bytes, not the program's default megabyte: these threads
// (the archive's extraction workers) run flat code with their buffers on the heap.
constexpr unsigned kThreadStackReserve = 256 * 1024;
typedef void (*THREADPROC)(void* argument);
void* StartThread(THREADPROC function, void* argument);
void JoinThread(void* thread);

// The processors the process may run on (at least 1).
int ProcessorCount();

}  // namespace SYSPORT

#endif
