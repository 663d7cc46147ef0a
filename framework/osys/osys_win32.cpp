// osys_win32: the Win32 implementation of OSYS and its free helpers GetSystemPath, GetErrorText
// and StartProgramExitCode. OSYS keeps no state; every function may be called from any thread.
#define NUVEX_SOURCE_NAME "osys_win32"
#include "framework/osys/osys.h"

#include <process.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/osys/handleowner.h"
#include "framework/osys/messagepump.h"
#include "framework/osys/registry.h"
#include "framework/osys/widepath.h"

namespace {

// Wraps Win32 calls so that callers get STRING values or plain 1/0 results instead of buffers and
// handles. The fact and text functions read into a fixed local buffer, check the returned length
// or status, and give a null string or fallback text on failure. Process starting runs through the
// seven-argument StartProgram, which the shorter overload and StartProgramExitCode call with fixed
// flags. Threads are made by CreateThread and ended by WaitThread, which closes the handle once
// the thread has finished. GetErrorText turns the calling thread's last error into text for the
// log lines.
const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
const int64_t kEpochDelta = 11644473600LL;

const char* Text(const char* p) { return p ? p : "<NULL>"; }

// Local broken-down time of t (seconds since 1970, UTC), with the daylight rule of that date.
SYSTEMTIME LocalTimeOf(int64_t t) {
  ULARGE_INTEGER u;
  // FILETIME counts 100-nanosecond units since 1601, hence the shift by the epoch difference and
  // the factor of ten million. For t = 0 the result is 116444736000000000, which is 1970-01-01
  // 00:00:00 UTC.
  u.QuadPart = (uint64_t)(t + kEpochDelta) * 10000000ULL;
  FILETIME ft;
  ft.dwLowDateTime = u.LowPart;
  ft.dwHighDateTime = u.HighPart;
  SYSTEMTIME utc, local;
  // The null zone means the one currently set on the machine. If either conversion fails, local
  // has no usable content, so the present local time is returned instead.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    GetLocalTime(&local);
  return local;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// System facts

int OSYS::GetOSType() {
  OSVERSIONINFOA vi;
  // Zeroing first gives a defined result if the version call fails: platform and version are then
  // 0, and the function reports OSTYPE_WIN9X.
  std::memset(&vi, 0, sizeof(vi));
  vi.dwOSVersionInfoSize = sizeof(vi);
  GetVersionExA(&vi);
  LogitIf(1, "OSYS::GetOSType %d.%d\n", (int)vi.dwMajorVersion, (int)vi.dwMinorVersion);
  if (vi.dwPlatformId != VER_PLATFORM_WIN32_NT) return OSTYPE_WIN9X;
  if (vi.dwMajorVersion < 5) return OSTYPE_NT4;
  // The minor version is looked at only for major version 5, so it must stay behind both major
  // tests. 5.1 gives OSTYPE_WINXP, while 6.1 and 10.0 both end here as OSTYPE_VISTA.
  if (vi.dwMajorVersion > 5) return OSTYPE_VISTA;
  if (vi.dwMinorVersion == 0) return OSTYPE_WIN2000;
  if (vi.dwMinorVersion == 1) return OSTYPE_WINXP;
  return OSTYPE_WIN2003;
}

STRING OSYS::GetUserName() {
  char buf[257];
  DWORD size = sizeof(buf);
  if (!::GetUserNameA(buf, &size)) return STRING();
  return STRING(buf);
}

STRING OSYS::GetComputerName() {
  char buf[256];
  DWORD size = sizeof(buf);
  if (!::GetComputerNameA(buf, &size)) return STRING("<N/A>");
  return STRING(buf);
}

// The path may use the whole MAX_PATH: a path cut short would name another file, so a path
// that does not fit gives a null string.
STRING OSYS::GetModuleFileName() {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return STRING();
  return PathTextFromSystem(buf, (int)n);
}

STRING OSYS::GetCurrentDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
  if (n == 0 || n >= MAX_PATH) return STRING();
  return PathTextFromSystem(buf, (int)n);
}

STRING OSYS::FullPathName(const char* path) {
  const WIDEPATH wide(path);
  if (!wide.Text() || !*wide.Text()) return STRING();
  const DWORD size = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (size == 0) return STRING();
  BINARY units;
  units.Make((int)(size * sizeof(wchar_t)));
  wchar_t* full = reinterpret_cast<wchar_t*>(units.Buffer);
  if (!full) return STRING();
  const DWORD n = GetFullPathNameW(wide, size, full, nullptr);
  if (n == 0 || n >= size) return STRING();
  return PathTextFromSystem(full, (int)n);
}

STRING OSYS::ShellFolderPath(int csidl) {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return STRING();
  return PathTextFromSystem(path);
}

STRING OSYS::TempDir() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return STRING();
  return PathTextFromSystem(path, (int)n);
}

STRING OSYS::WindowsDir() {
  wchar_t path[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return STRING();
  return PathTextFromSystem(path, (int)n);
}

STRING OSYS::SystemDir() {
  wchar_t path[MAX_PATH];
  const UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return STRING();
  return PathTextFromSystem(path, (int)n);
}

int OSYS::GetPerformanceCounter(int64_t* counter, int64_t* frequency) {
  int ok = 0;
  LARGE_INTEGER li;
  // Each address is tested before its query, so a caller may ask for one value alone. A value that
  // could not be read leaves the caller's variable unchanged, and ok then depends on the other
  // one.
  if (counter && QueryPerformanceCounter(&li)) {
    *counter = li.QuadPart;
    ok = 1;
  }
  if (frequency && QueryPerformanceFrequency(&li)) {
    *frequency = li.QuadPart;
    ok = 1;
  }
  return ok;
}

STRING GetSystemPath(int type) {
  HKEY root = HKEY_CURRENT_USER;
  const char* key = kShellFolders;
  const char* name = nullptr;
  switch (type) {
    case SYSPATH_PROGRAMS: name = "Programs"; break;
    case SYSPATH_STARTUP: name = "Startup"; break;
    case SYSPATH_PROGRAMFILES:
      root = HKEY_LOCAL_MACHINE;
      key = kCurrentVersion;
      name = "ProgramFilesDir";
      break;
    case SYSPATH_APPDATA: name = "AppData"; break;
    case SYSPATH_PERSONAL:
    case 14:
    case 18: name = "Personal"; break;
    case SYSPATH_MYPICTURES: name = "My Pictures"; break;
    case SYSPATH_DESKTOP: name = "Desktop"; break;
    case SYSPATH_SENDTO: name = "SendTo"; break;
    case SYSPATH_COMMONPROGRAMS: root = HKEY_LOCAL_MACHINE; name = "Common Programs"; break;
    case SYSPATH_COMMONSTARTUP: root = HKEY_LOCAL_MACHINE; name = "Common Startup"; break;
    case SYSPATH_COMMONDOCUMENTS: root = HKEY_LOCAL_MACHINE; name = "Common Documents"; break;
    case SYSPATH_COMMONAPPDATA: root = HKEY_LOCAL_MACHINE; name = "Common AppData"; break;
    case SYSPATH_LOCALAPPDATA: name = "Local AppData"; break;
    default:
      ASSERTCHECK(FALSE);
      return STRING();
  }

  REGISTRY folders(root, key, nullptr, REGISTRY_READ);
  BINARY bytes;
  DWORD vtype = 0;
  LONG rc = folders.IsOpen() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  if (rc == ERROR_SUCCESS && !folders.Read(name, bytes, &vtype)) rc = ERROR_FILE_NOT_FOUND;
  if (rc == ERROR_SUCCESS && vtype != REG_SZ && vtype != REG_EXPAND_SZ) rc = ERROR_INVALID_DATA;
  // The folder's exact name, read and expanded through the wide calls: the 8-bit ones would
  // best-fit map a name outside the code page (a FULLWIDTH REVERSE SOLIDUS becomes "\").
  const STRING value = rc == ERROR_SUCCESS ? folders.ReadTextUtf8(name) : STRING();
  if (rc == ERROR_SUCCESS && value.Buffer == nullptr) rc = ERROR_FILE_NOT_FOUND;
  wchar_t expanded[1024];
  if (rc == ERROR_SUCCESS) {
    const WIDEPATH unexpanded(PATHNAME::FromUtf8(value));
    const DWORD n = ExpandEnvironmentStringsW(unexpanded, expanded, 1024);
    if (n == 0 || n > 1024) rc = ERROR_INSUFFICIENT_BUFFER;
  }
  if (rc != ERROR_SUCCESS) {
    char info[64];
    std::snprintf(info, sizeof(info), "GetSystemPath %d", type);
    ASSERTFAILQUIET("rc==ERROR_SUCCESS", info);
    return STRING();
  }
  STRING path = PathTextFromSystem(expanded);
  if (path.Length() == 0 || path[path.Length() - 1] != '\\') path.Append("\\");
  return path;
}

// ---------------------------------------------------------------------------------------------
// Texts

STRING GetErrorText(int code) {
  // The last error is fetched before any other system call here, since a later call could replace
  // it.
  DWORD error = code == -4711 ? GetLastError() : (DWORD)code;
  char buf[256];
  std::strcpy(buf, "<no error>");
  // IGNORE_INSERTS leaves placeholders such as %1 in the message as text; without it the system
  // would look for arguments, and none are passed.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, sizeof(buf),
                           nullptr);
  if (n == 0 || n >= sizeof(buf)) {
    std::strcpy(buf, "<no error>");
    n = (DWORD)std::strlen(buf);
  }
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
  return STRING(buf);
}

STRING OSYS::GetStringFromResource(int id, HMODULE module) {
  if (module == OSYS_RESOURCEMODULE) module = gResourceInstance;
  // As the library stores it (16-bit): the 8-bit call would map a Hungarian "\u0151" to "o".
  wchar_t buf[256];
  STRING text("<STR-ERR>");
  const int n = LoadStringW(module, (UINT)id, buf, sizeof buf / sizeof buf[0]);
  if (n > 0) text = TextFromSystem(buf, n);
  LogitIf(12, "OSYS::GetStringFromResource %d returns %s\n", id, text.CharPtr(0));
  return text;
}

STRING OSYS::GetDateText() {
  char buf[64];
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, sizeof(buf)))
    buf[0] = 0;
  return STRING(buf);
}

STRING OSYS::GetTimeText() {
  char format[64] = "HH:mm:ss";
  char user[64];
  // The count includes the terminating zero, so a result of 1 is an empty format and keeps the
  // default. Both arrays have 64 bytes, so the copy always fits.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, user, sizeof(user)) > 1)
    std::strcpy(format, user);
  char buf[64];
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, format, buf, sizeof(buf))) buf[0] = 0;
  return STRING(buf);
}

int64_t OSYS::Time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // The division drops fractions of a second before the shift to 1970; this is the reverse of the
  // calculation in LocalTimeOf.
  return (int64_t)(u.QuadPart / 10000000ULL) - kEpochDelta;
}

STRING OSYS::TimeString() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  STRING s;
  s.Format("%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
  return s;
}

STRING OSYS::DateString() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  STRING s;
  s.Format("%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
  return s;
}

STRING OSYS::DateTimeString(int64_t time) {
  SYSTEMTIME st;
  // Because 0 stands for now, the moment 1970-01-01 00:00:00 UTC itself cannot be formatted here.
  if (time == 0)
    GetLocalTime(&st);
  else
    st = LocalTimeOf(time);
  STRING s;
  s.Format("%04d-%02d-%02d  %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
           st.wSecond);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Processes and threads

int OSYS::StartProgram(const char* program, const char* params, const char* workdir,
                       const char* title, int flags, PROCESS_INFORMATION* processinfo,
                       int* exitcode) {
  if (exitcode) *exitcode = -8;
  if (!program) program = "";
  int show = SW_SHOWNORMAL;
  if (flags & STARTPROGRAM_HIDDEN)
    show = SW_HIDE;
  else if (flags & STARTPROGRAM_MINIMIZED)
    show = SW_SHOWMINIMIZED;
  else if (flags & STARTPROGRAM_MAXIMIZED)
    show = SW_SHOWMAXIMIZED;
  if (program[0] == '*') {
    show = SW_SHOWMINIMIZED;
    program++;
  } else if (program[0] == '#') {
    show = SW_HIDE;
    program++;
  }
  int wait = flags & STARTPROGRAM_WAIT;
  Logit("OSYS::StartProgram %s %s (sync= %d)\n", program, Text(params), wait);

  // A command line or working directory cut to its limit would start something else than was
  // asked for; such a request is refused. A long title is merely shortened.
  // A program file named with blanks is quoted even without params: unquoted, the system would
  // try "C:\Program.exe" before "C:\Program Files\...". Any other text without params is the
  // whole command line and stays as it is.
  DWORD attributes = GetFileAttributesW(WIDEPATH(program));
  bool blankfile = program[0] != '"' && std::strchr(program, ' ') &&
                   attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  char cmdline[1024];
  int len;
  if (params && params[0])
    len = std::snprintf(cmdline, sizeof(cmdline), program[0] == '"' ? "%s %s" : "\"%s\" %s",
                        program, params);
  else
    len = std::snprintf(cmdline, sizeof(cmdline), blankfile ? "\"%s\"" : "%s", program);
  if (len < 0 || len >= (int)sizeof(cmdline) || (workdir && std::strlen(workdir) > 1023)) {
    Logit("OSYS::StartProgram command line or working directory too long (%d)\n", len);
    Logit("StartProgram done ok= %d\n", 0);
    return 0;
  }
  char titlebuf[256];
  if (title) std::snprintf(titlebuf, sizeof(titlebuf), "%s", title);

  // Each part reaches the system as the name it is: a program, parameters or a folder in UTF-8
  // beside text in code page 1252 are converted one by one.
  const WIDEPATH wideprogram(program);
  BINARY widecmd;  // 16-bit units, writable as CreateProcessW wants its command line
  widecmd.Flags |= STRINGFLAG_WIDE;
  const auto add = [&widecmd](const wchar_t* text) {
    widecmd.AppendBytes(text, 2 * lstrlenW(text));
  };
  if (params && params[0]) {
    const bool quoted = program[0] == '"';
    add(quoted ? L"" : L"\"");
    add(wideprogram.Text());
    add(quoted ? L" " : L"\" ");
    add(WIDEPATH(params).Text());
  } else {
    add(blankfile ? L"\"" : L"");
    add(wideprogram.Text());
    add(blankfile ? L"\"" : L"");
  }
  const WIDEPATH widedir(workdir);
  const WIDEPATH widetitle(title ? titlebuf : nullptr);
  STARTUPINFOW si;
  std::memset(&si, 0, sizeof(si));
  si.cb = sizeof(si);
  if (title) si.lpTitle = const_cast<wchar_t*>(widetitle.Text());
  if (show != SW_SHOWNORMAL) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = (WORD)show;
  }
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof(pi));
  BOOL created = CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(widecmd.Buffer), nullptr,
                                nullptr, FALSE, 0, nullptr,
                                widedir.Text(), &si, &pi);
  Logit("OSYS::StartProgram rc= %d\n", created ? 1 : 0);
  if (!created) {
    Logit("OSYS::StartProgram getlasterrorstring returned %s\n", GetErrorText(-4711).CharPtr(0));
    Logit("StartProgram done ok= %d\n", 0);
    return 0;
  }

  if (wait) {
    if (flags & STARTPROGRAM_PUMP) {
      while (WaitForSingleObject(pi.hProcess, 10) == WAIT_TIMEOUT) MESSAGEPUMP::ProcessMessages(42);
    } else {
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
    if (exitcode) {
      DWORD code = 0;
      if (GetExitCodeProcess(pi.hProcess, &code))
        *exitcode = (int)code;
      else
        Logit("OSYS::StartProgram GetExitCodeProcess returned %d/%s\n", 0,
              GetErrorText(-4711).CharPtr(0));
    }
  }
  KERNELHANDLE process(pi.hProcess), thread(pi.hThread);
  if (processinfo) {
    *processinfo = pi;  // the caller closes them
    process.Release();
    thread.Release();
  }
  Logit("StartProgram done ok= %d\n", 1);
  return 1;
}

int OSYS::StartProgram(const char* program, const char* params, const char* title, int wait) {
  // Any non-zero wait is reduced to STARTPROGRAM_WAIT. Passed on unchanged, a value such as 2
  // would be read as STARTPROGRAM_HIDDEN and would not wait.
  return StartProgram(program, params, nullptr, title, wait ? STARTPROGRAM_WAIT : 0, nullptr,
                      nullptr);
}

int StartProgramExitCode(const char* program, const char* params, const char* workdir,
                         const char* title) {
  int code = -8;
  // A failed start gives 1, which a caller cannot tell from a program that itself ended with 1.
  int rc = OSYS::StartProgram(program, params, workdir, title, STARTPROGRAM_WAIT, nullptr, &code)
               ? code
               : 1;
  Logit("StartProgramExitCode returns %d\n", rc);
  return rc;
}

int OSYS::OpenDocument(const char* file, HWND owner) {
  STRING dir = GetCurrentDir();
  const WIDEPATH widefile(file), widedir(dir.IsEmpty() ? nullptr : dir.CharPtr(0));
  HINSTANCE rc = widefile.Text() ? ShellExecuteW(owner, L"open", widefile, nullptr, widedir.Text(),
                                                 SW_SHOWNORMAL)
                                 : nullptr;
  int ok = (INT_PTR)rc > 32;
  Logit("OSYS::OpenDocument %s returns %d\n", Text(file), ok);
  return ok;
}

HANDLE OSYS::CreateThread(THREADFUNCTION function, void* argument) {
  unsigned tid = 0;
  // _beginthreadex also sets up the C runtime's data for the thread and returns 0 on failure,
  // which becomes the null handle. A non-null handle stays open until WaitThread sees the thread
  // end or the caller closes it.
  HANDLE hthread = (HANDLE)_beginthreadex(nullptr, 32768, function, argument, 0, &tid);
  Logit("OSYS::CreateThread returned hthread= %08x, tid= %04x\n", (unsigned)(uintptr_t)hthread,
        tid);
  return hthread;
}

int OSYS::WaitThread(HANDLE hthread, int timeout) {
  if (timeout != 0)
    Logit("OSYS::WaitThread hthread=%08x, timeout= %d\n", (unsigned)(uintptr_t)hthread, timeout);
  if (!ASSERTCHECK(hthread!=NULL)) return 0;
  // Every negative timeout waits forever, not just -1. After a result of 1 the handle is closed
  // and must not be used again; after 0 the caller may wait once more.
  DWORD rc = WaitForSingleObject(hthread, timeout < 0 ? INFINITE : (DWORD)timeout);
  if (rc == WAIT_OBJECT_0) {
    CloseHandle(hthread);
    return 1;
  }
  if (timeout != 0)
    Logit("OSYS::WaitThread hthread=%08x timeout= %d failed %s\n", (unsigned)(uintptr_t)hthread,
          timeout, GetErrorText(-4711).CharPtr(0));
  return 0;
}

namespace {
// What every new thread runs first; set once at start-up, read by every thread.
OSYS::THREADSTARTPROC volatile gThreadStart = nullptr;
}  // namespace

void OSYS::SetThreadStart(THREADSTARTPROC start) {
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&gThreadStart),
                             reinterpret_cast<void*>(start));
}

void OSYS::ThreadInit() {
  const THREADSTARTPROC start = gThreadStart;
  if (start) start();
}

// A negative time becomes INFINITE, so the calling thread does not wake up again.
void OSYS::Sleep(int milliseconds) { ::Sleep(milliseconds < 0 ? INFINITE : (DWORD)milliseconds); }

int OSYS::SetAutostart(const char* name, const char* value) {
  REGISTRY run(HKEY_CURRENT_USER, kRunKey, nullptr, REGISTRY_CREATE);
  if (!value) return run.DeleteValue(name);
  STRING self = GetModuleFileName();
  // The pointer value 1 is compared first because it is no readable address; the short-circuit
  // keeps it away from the string comparisons.
  if (value == reinterpret_cast<const char*>(1) || stricmp(value, "<ownfile>", true) == 0 ||
      stricmp(value, "<self>", true) == 0 || stricmp(value, self.CharPtr(0), true) == 0) {
    STRING quoted;
    // The quotes keep a path with blanks together as one program name when the Run entry is
    // executed.
    quoted.Format("\"%s\"", self.CharPtr(0));
    return run.Write(name, quoted.CharPtr(0));
  }
  return run.Write(name, value);
}
