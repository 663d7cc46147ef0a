// logit (Windows): the system side of the log facility: log files, the standard error handle
// and consoles as targets, debugger output, default names, the assertion question box, and the
// logging hot keys.
#define NUVEX_SOURCE_NAME "logit"
#include "approot/logit.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "approot/approot.h"
#include "approot/crashhandler.h"
#include "approot/logitport.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/strings/strings.h"

namespace {

// The tones of the hot keys: frequency in Hz and duration in ms; frequency 0 is a pause, taken
// instead of the usual 10 ms between two tones.
struct TONE {
  DWORD frequency;
  DWORD ms;
};

// Beep returns only when its tone has ended, so the calling thread is held for the whole sequence.
// A pause entry is slept by the tone before it and then skipped: kHardTones sounds for 500 ms and
// waits 10, 10 and 100 ms, 620 ms in all.
void Play(const TONE* tones, int count) {
  for (int i = 0; i < count; i++) {
    if (tones[i].frequency == 0) continue;
    Beep(tones[i].frequency, tones[i].ms);
    if (i + 1 < count) Sleep(tones[i + 1].frequency == 0 ? tones[i + 1].ms : 10);
  }
}

const TONE kOpenTones[] = {{440, 200}, {660, 100}, {880, 100}};
const TONE kHardTones[] = {{440, 200}, {660, 100}, {880, 100}, {0, 100}, {880, 100}};
const TONE kConsoleTones[] = {{440, 200}, {660, 100}, {880, 100}, {0, 100},
                              {880, 100}, {0, 100},   {880, 100}};
const TONE kCloseTones[] = {{880, 100}, {660, 100}, {440, 100}};
const TONE kCrashTones[] = {{880, 100}, {660, 100}, {440, 100}, {440, 100}, {440, 100}};

}  // namespace

namespace LOGITPORT {

// The processes that log to one file (the uninstaller and its relocated copy, given
// /LOGITKEEP) take turns through a mutex named after the file's full path: a line written
// while another process finds the end of the file would otherwise land over that one's line.
HANDLE FileTurns(const wchar_t* path) {
  wchar_t full[4 * MAX_PATH];
  const DWORD n = GetFullPathNameW(path, 4 * MAX_PATH, full, nullptr);
  if (n == 0 || n >= 4 * MAX_PATH) return nullptr;
  CharLowerBuffW(full, n);
  unsigned hash = 2166136261u;
  for (DWORD i = 0; i < n; i++) hash = (hash ^ full[i]) * 16777619u;
  char name[32];
  std::snprintf(name, sizeof(name), "NuVexLog_%08x", hash);
  return CreateMutexA(nullptr, FALSE, name);
}

int Open(const char* name, bool keep, bool hard, TARGET* target, bool* appended) {
  *target = TARGET();
  *appended = false;
  if (lstrcmpiA(name, "STDERR") == 0) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (h == INVALID_HANDLE_VALUE || !h) return 0;
    target->handle = h;
    return 1;
  }
  if (lstrcmpiA(name, "CONSOLE") == 0) {
    target->console = AllocConsole() != 0;
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == INVALID_HANDLE_VALUE || !h) {
      if (target->console) FreeConsole();
      *target = TARGET();
      return 0;
    }
    target->handle = h;
    return 1;
  }
  DWORD attributes = FILE_ATTRIBUTE_NORMAL | (hard ? FILE_FLAG_WRITE_THROUGH : 0);
  const WIDEPATH path(name);
  if (!keep) {
    HANDLE fresh = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, attributes, nullptr);
    if (fresh == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(fresh);
  }
  // Every line goes to the end of the file, so that another process appending to the same log
  // (the uninstaller's relocated copy, given /LOGITKEEP) neither overwrites nor is overwritten.
  HANDLE h = CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  if (keep && GetLastError() == ERROR_ALREADY_EXISTS) *appended = true;
  target->handle = h;
  target->owned = true;
  target->lock = FileTurns(path);
  return 1;
}

void Write(const TARGET& target, const char* text, int length) {
  // A log file may be shared with another process: each line goes to the end as it is now.
  // A process that ended while holding its turn leaves the mutex abandoned, which is a turn
  // too; one that hangs costs at most a second, after which the line is written anyway.
  HANDLE turns = static_cast<HANDLE>(target.lock);
  const bool held = turns && WaitForSingleObject(turns, 1000) != WAIT_TIMEOUT;
  if (target.owned) SetFilePointer(target.handle, 0, nullptr, FILE_END);
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(target.handle, text, (DWORD)length, &written, nullptr) || written == 0) break;
    text += written;
    length -= (int)written;
  }
  if (held) ReleaseMutex(turns);
}

void Close(TARGET* target) {
  if (target->owned && target->handle) CloseHandle(target->handle);
  if (target->lock) CloseHandle(static_cast<HANDLE>(target->lock));
  if (target->console) FreeConsole();
  *target = TARGET();
}

void DebugOutput(const char* text) { OutputDebugStringA(text); }

// From Vista on, "C:\Apps\setup.exe" gives "NuVex_SETUP_logit.log" in the personal folder. The
// format adds no separator after the folder.
void DefaultName(char* name, int size) {
  if (OSYS::GetOSType() < OSTYPE_VISTA) {
    std::snprintf(name, size, "logit.log");
    return;
  }
  STRING path = OSYS::GetModuleFileName();
  const char* file = std::strrchr(path.CharPtr(), '\\');
  STRING stem(file ? file + 1 : path.CharPtr());
  stem.Replace(".exe", "_").Replace(".app", "_");
  CharUpperBuffA(stem.CharPtr(), (DWORD)stem.StrLen);
  STRING folder = GetSystemPath(SYSPATH_PERSONAL);
  int len = std::snprintf(name, size, "%sNuVex_%slogit.log", folder.CharPtr(), stem.CharPtr());
  // snprintf returns the length it needed, so a cut name is detected here; StartLog opens nothing
  // for an empty one.
  if (len < 0 || len >= size) name[0] = 0;  // too long: no default log
}

void DateText(char* date, int size) { std::snprintf(date, size, "%s", OSYS::DateString().CharPtr()); }

void TimeText(char* time, int size) { std::snprintf(time, size, "%s", OSYS::TimeString().CharPtr()); }

void ProgramFile(char* path, int pathsize, unsigned long* bytes, char* mtime, int mtimesize) {
  std::snprintf(path, pathsize, "%s", OSYS::GetModuleFileName().CharPtr());
  *bytes = 0;
  std::snprintf(mtime, mtimesize, "<N/A>");
  WIN32_FILE_ATTRIBUTE_DATA fad;
  if (!GetFileAttributesExW(WIDEPATH(path), GetFileExInfoStandard, &fad)) return;
  *bytes = fad.nFileSizeLow;
  // File times count 100 ns steps from 1601; OSYS times seconds from 1970.
  ULARGE_INTEGER t;
  t.LowPart = fad.ftLastWriteTime.dwLowDateTime;
  t.HighPart = fad.ftLastWriteTime.dwHighDateTime;
  int64_t seconds = (int64_t)(t.QuadPart / 10000000ULL) - 11644473600LL;
  std::snprintf(mtime, mtimesize, "%s", OSYS::DateTimeString(seconds).CharPtr());
}

void ErrorText(int code, char* text, int size) {
  std::snprintf(text, size, "%s", GetErrorText(code).CharPtr());
}

int AskContinue(const char* heading, const char* message) {
  // Nobody answers an unattended run: the report is in the log and in assert.log; go on.
  if (gUnattended) {
    Logit("NUVEXAPP assertion not asked, unattended run: the program goes on\n");
    return 1;
  }
  char now[64] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, now, sizeof(now));
  char title[512];
  std::snprintf(title, sizeof(title), "%s / %s", heading, now);
  return MessageBoxW(nullptr, WIDETEXT(message), WIDETEXT(title), MB_YESNO | MB_ICONERROR) == IDYES;
}

void EndAfterAssertion() { CrashHandlerEndProcess(); }

void RaiseCrashLevel(int level) { SetCrashLevel(level); }

}  // namespace LOGITPORT

void LogitHotKeys(unsigned message, uintptr_t wparam, intptr_t lparam) {
  unsigned key;
  if (message == WM_KEYDOWN) {
    key = (unsigned)wparam;
  } else if (message == WM_NOTIFY && lparam &&
             ((const NMHDR*)lparam)->code == (UINT)LVN_KEYDOWN) {
    // A list view with the focus receives the key itself; its parent learns of it only through
    // this notification. The cast is valid only once the code has been checked.
    key = ((const NMLVKEYDOWN*)lparam)->wVKey;
  } else {
    return;
  }
  if (key < VK_F5 || key > VK_F9) return;
  // GetKeyState is negative while a key is down: Ctrl and Shift must be held and Alt must be up.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) >= 0 || GetKeyState(VK_MENU) < 0)
    return;
  switch (key) {
    case VK_F5:
      LogitSetup("/LOGIT");
      Play(kOpenTones, 3);
      break;
    case VK_F6:
      // Also raises the crash level to 2, which closing the log does not lower.
      LogitSetup("/LOGITHARD");
      Play(kHardTones, 5);
      break;
    case VK_F7:
      LogitSetup("/LOGIT:CONSOLE");
      Play(kConsoleTones, 7);
      break;
    case VK_F8:
      LogitSetup("/LOGITCLOSE");
      Play(kCloseTones, 3);
      break;
    case VK_F9:
      // Played first, because the next call ends the process.
      Play(kCrashTones, 5);
      CrashHandlerEndProcess();
  }
}
