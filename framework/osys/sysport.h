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

unsigned long CurrentThreadId();
unsigned long CurrentProcessId();

// High-resolution clock in seconds since an arbitrary start.
double Seconds();

// Sleeps the calling thread.
void SleepMs(unsigned long ms);

}  // namespace SYSPORT

#endif
