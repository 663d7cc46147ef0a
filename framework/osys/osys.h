// osys: the operating-system facts and services the rest of the program needs, as plain
// functions in OSYS (which holds no state): the Windows family, user and computer names, shell
// folders, starting programs and waiting for them, threads, error and resource texts, the
// per-user autostart list, and the time and date as text. osys_win32.cpp implements it; the
// directory lister OSYS::ListFiles is declared with the tree operations (framework/files).
//
// Note: <windows.h> maps GetUserName, GetComputerName and GetModuleFileName to their "A"
// forms; the same mapping applies to the OSYS functions of those names wherever this header is
// included, so calls and definitions always agree.
#ifndef NUVEX_OSYS_OSYS_H
#define NUVEX_OSYS_OSYS_H

#include <windows.h>

#include <cstdint>

#include "framework/strings/strings.h"

// Shell folders known to GetSystemPath (the registry values of "Shell Folders").
enum {
  SYSPATH_PROGRAMS = 0,          // HKCU "Programs"
  SYSPATH_STARTUP = 1,           // HKCU "Startup"
  SYSPATH_PROGRAMFILES = 2,      // HKLM "ProgramFilesDir" of CurrentVersion
  SYSPATH_APPDATA = 5,           // HKCU "AppData"
  SYSPATH_PERSONAL = 6,          // HKCU "Personal" (14 and 18 too)
  SYSPATH_MYPICTURES = 7,        // HKCU "My Pictures"
  SYSPATH_DESKTOP = 8,           // HKCU "Desktop"
  SYSPATH_SENDTO = 9,            // HKCU "SendTo"
  SYSPATH_COMMONPROGRAMS = 10,   // HKLM "Common Programs"
  SYSPATH_COMMONSTARTUP = 11,    // HKLM "Common Startup"
  SYSPATH_COMMONDOCUMENTS = 12,  // HKLM "Common Documents"
  SYSPATH_COMMONAPPDATA = 13,    // HKLM "Common AppData"
  SYSPATH_LOCALAPPDATA = 20      // HKCU "Local AppData"
};

// OSYS::StartProgram flags.
enum {
  STARTPROGRAM_WAIT = 0x01,       // wait for the program to end
  STARTPROGRAM_HIDDEN = 0x02,     // show states, tested in this order
  STARTPROGRAM_MINIMIZED = 0x04,
  STARTPROGRAM_MAXIMIZED = 0x08,
  STARTPROGRAM_PUMP = 0x10        // while waiting, keep this thread's windows alive
};

// OSYS::GetOSType results; callers compare them by size.
enum {
  OSTYPE_WIN9X = 0,   // Windows 95, 98, ME
  OSTYPE_NT4 = 1,     // NT family before version 5
  OSTYPE_WIN2000 = 2, // 5.0
  OSTYPE_WINXP = 3,   // 5.1
  OSTYPE_WIN2003 = 4, // 5.2
  OSTYPE_VISTA = 5    // 6 or later
};

// A thread function for OSYS::CreateThread (the runtime's thread start).
typedef unsigned(__stdcall* THREADFUNCTION)(void* argument);

// GetStringFromResource's module argument meaning "the module for resources" (gResourceInstance).
#define OSYS_RESOURCEMODULE (reinterpret_cast<HMODULE>(static_cast<intptr_t>(-1)))

namespace OSYS {

// System facts.
int GetOSType();
STRING GetUserName();      // null string when it cannot be read
STRING GetComputerName();  // "<N/A>" when it cannot be read
STRING GetModuleFileName();
STRING GetCurrentDir();
// 64-bit high-resolution counter and its ticks per second; either address may be null.
// 1 when either was obtained.
int GetPerformanceCounter(int64_t* counter, int64_t* frequency);

// Texts.
// String resource id of module (OSYS_RESOURCEMODULE: gResourceInstance); "<STR-ERR>" when
// the resource does not exist.
STRING GetStringFromResource(int id, HMODULE module = OSYS_RESOURCEMODULE);
STRING GetDateText();  // user's short date format
STRING GetTimeText();  // user's time format, else "HH:mm:ss"
int64_t Time();        // seconds since 1970-01-01 UTC
STRING TimeString();   // local "hh:mm:ss"
STRING DateString();   // local "yyyy-mm-dd"
// That local time (0 = now) as "yyyy-mm-dd  hh:mm:ss" (two blanks).
STRING DateTimeString(int64_t time = 0);

// Processes and threads.
// program: a leading "*" starts it minimized, "#" hidden (overriding flags). With params it
// is quoted unless it begins with a double quote; without, only a program file whose name
// has blanks is quoted, any other text is the whole command line. flags:
// STARTPROGRAM_*. processinfo: receives both handles (the caller closes them) and the ids.
// exitcode: -8 unless the program was waited for and its exit code read. 1 when the program
// was started (and, when waiting, has ended).
int StartProgram(const char* program, const char* params, const char* workdir, const char* title,
                 int flags, PROCESS_INFORMATION* processinfo, int* exitcode);
// StartProgram(program, params, null, title, wait ? 1 : 0, null, null).
int StartProgram(const char* program, const char* params, const char* title, int wait);
// The shell's "open" of file; 1 when the shell accepted.
int OpenDocument(const char* file, HWND owner);
// Starts function(argument) on a new thread (32768-byte stack); the thread handle, null on
// failure. The thread function calls ThreadInit first.
HANDLE CreateThread(THREADFUNCTION function, void* argument);
// Waits up to timeout ms (-1 forever) for the thread to end. 1 when it ended; its handle is
// then closed. Otherwise 0 and the handle stays open. Timeout 0 polls silently.
int WaitThread(HANDLE hthread, int timeout);
// Names of the file system, each a path text (widepath.h: code page 1252 where that is exact,
// UTF-8 otherwise), asked through the wide calls; a null string when the system has none.
// The folder as the system resolves it ("." and ".." applied, relative names made absolute).
STRING FullPathName(const char* path);
// A shell folder by its CSIDL number (SHGetFolderPath, the current value).
STRING ShellFolderPath(int csidl);
// The folder for temporary files (with a trailing backslash), the Windows folder and the
// system folder.
STRING TempDir();
STRING WindowsDir();
STRING SystemDir();

// Called first in a new thread: runs the function registered with SetThreadStart (the
// application root registers its crash handler's), nothing while none is registered.
void ThreadInit();
// Registers the function that ThreadInit runs (null: none). The framework knows nothing of
// what it does; the layer above hands it down.
typedef void (*THREADSTARTPROC)();
void SetThreadStart(THREADSTARTPROC start);
void Sleep(int milliseconds);

// Enters name into HKCU's Run list with value, or removes it for a null value. The value 1
// (as a pointer), "<ownfile>", "<self>" and the program's own path store the program's own
// path in double quotes. 1 on success.
int SetAutostart(const char* name, const char* value);

}  // namespace OSYS

// Shell folder of type (SYSPATH_*), ending in a backslash; a null string when it is not
// recorded or the type is unknown.
STRING GetSystemPath(int type);

// The system's message for code (-4711: the calling thread's last error); "<no error>" when
// the system has none. Without trailing line ends; at most 255 characters.
STRING GetErrorText(int code);

// Starts the program, waits for it (no message pumping) and returns its exit code; 1 when it
// cannot be started, -8 when the exit code cannot be read.
int StartProgramExitCode(const char* program, const char* params, const char* workdir,
                         const char* title);

#endif
