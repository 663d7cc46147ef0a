// crashhandler: the process's handler of faults that nothing else handles. Off until a level
// above 0 is requested ("/CRASHDUMP", "/LOGITHARD" or a call); from then on installed as the
// unhandled-exception filter for the rest of the process. The level only rises.
#ifndef NUVEX_APPROOT_CRASHHANDLER_H
#define NUVEX_APPROOT_CRASHHANDLER_H

struct _EXCEPTION_POINTERS;

// Raises the crash level to level when that is higher; when the level is then above 0,
// installs the handler. SetCrashLevel(0) installs it only when a level was requested before.
void SetCrashLevel(int level);
int GetCrashLevel();
// What every new thread runs first (OSYS::SetThreadStart): SetCrashLevel(0).
void CrashHandlerThreadStart();

// Gives back the 64 KiB reserve that the handler keeps for running out of memory; the
// application root calls it at exit.
void ReleaseCrashReserve();

// The unhandled-exception filter; exception may be null.
long __stdcall WriteDumpToFileHandler(_EXCEPTION_POINTERS* exception);

// The write through which the compressed copy of a dump reaches its file, with WriteFile's
// parameters (file handle, bytes, count, count written, null); null: WriteFile itself. The
// crash-handler tests set one that fails part-way, as on a drive that runs full.
typedef int(__stdcall* CRASHARCHIVEWRITE)(void* file, const void* bytes, unsigned long size,
                                          unsigned long* written, void* overlapped);
void SetCrashArchiveWrite(CRASHARCHIVEWRITE write);

// Ends the process as an access violation at the caller's point would: through the handler
// when it is installed. Used by the crash-test hot key and a No to an assertion report.
[[noreturn]] void CrashHandlerEndProcess();

#endif
