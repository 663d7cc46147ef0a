// dyncalls: every system function the program looks up at run time instead of importing it,
// declared once here with its library, name and type. A function is looked up where a system
// may lack it (kernel32's newer calls) or where importing its library would load that library
// before the search for libraries is restricted (comctl32, comdlg32, dbghelp, bcrypt; see
// systemlibrary.h). DYNCALL::Name() is the function, null when the system has none; it is
// looked up once through SYSTEMLIBRARY::Function (the common controls by name for the
// side-by-side version, every other library from the system folder) and kept.
#ifndef NUVEX_OSYS_DYNCALLS_H
#define NUVEX_OSYS_DYNCALLS_H

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dbghelp.h>

// X(library, function, result type, parameter list)
#define NUVEX_DYNCALLS(X)                                                                    \
  X(kernel32, HeapSetInformation, BOOL, (HANDLE, HEAP_INFORMATION_CLASS, void*, SIZE_T))     \
  X(kernel32, IsDebuggerPresent, BOOL, ())                                                   \
  X(kernel32, SetDefaultDllDirectories, BOOL, (DWORD))                                       \
  X(kernel32, SetDllDirectoryW, BOOL, (LPCWSTR))                                             \
  X(comctl32, InitCommonControlsEx, BOOL, (const INITCOMMONCONTROLSEX*))                     \
  X(comctl32, CreateMappedBitmap, HBITMAP, (HINSTANCE, INT_PTR, UINT, COLORMAP*, int))       \
  X(comdlg32, PrintDlgA, BOOL, (PRINTDLGA*))                                                 \
  X(comdlg32, CommDlgExtendedError, DWORD, ())                                               \
  X(dbghelp, MiniDumpWriteDump, BOOL,                                                        \
    (HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,                  \
     PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION))                     \
  X(bcrypt, BCryptOpenAlgorithmProvider, LONG, (void**, LPCWSTR, LPCWSTR, ULONG))            \
  X(bcrypt, BCryptCloseAlgorithmProvider, LONG, (void*, ULONG))                              \
  X(bcrypt, BCryptCreateHash, LONG, (void*, void**, UCHAR*, ULONG, UCHAR*, ULONG, ULONG))    \
  X(bcrypt, BCryptHashData, LONG, (void*, UCHAR*, ULONG, ULONG))                             \
  X(bcrypt, BCryptFinishHash, LONG, (void*, UCHAR*, ULONG, ULONG))                           \
  X(bcrypt, BCryptDestroyHash, LONG, (void*))

namespace DYNCALL {

#define NUVEX_DYNCALL_DECLARE(library, function, result, parameters) \
  typedef result(WINAPI* function##_TYPE) parameters;                 \
  function##_TYPE function();
NUVEX_DYNCALLS(NUVEX_DYNCALL_DECLARE)
#undef NUVEX_DYNCALL_DECLARE

}  // namespace DYNCALL

#endif
