// logit (Windows): the system side of the log facility: log files, the standard error handle
// and consoles as targets, debugger output, default names, the assertion question box, and the
// logging hot keys.
#define NUVEX_SOURCE_NAME "logit"
#include "approot/logit.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "approot/crashhandler.h"
#include "approot/logitport.h"

namespace {

void LocalTimeText(const SYSTEMTIME& t, char* text, int size) {
  std::snprintf(text, size, "%04d-%02d-%02d  %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
}

int OSType() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExA(&v)) return 5;
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
  if (v.dwMajorVersion < 5) return 1;
  if (v.dwMajorVersion > 5) return 5;
  return v.dwMinorVersion == 0 ? 2 : v.dwMinorVersion == 1 ? 3 : 4;
}

// The user's documents folder ("Personal" shell folder) with a trailing backslash, or "".
void DocumentsFolder(char* folder, int size) {
  folder[0] = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return;
  char raw[1024];
  DWORD bytes = sizeof(raw) - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, "Personal", nullptr, &type, (BYTE*)raw, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    raw[bytes] = 0;
    DWORD n = ExpandEnvironmentStringsA(raw, folder, (DWORD)size - 1);
    if (n == 0 || (int)n > size - 1) folder[0] = 0;
    size_t len = std::strlen(folder);
    if (len > 0 && folder[len - 1] != '\\') std::snprintf(folder + len, size - len, "\\");
  }
  RegCloseKey(key);
}

void ProgramPath(char* path, int size) {
  DWORD n = GetModuleFileNameA(nullptr, path, (DWORD)size);
  if (n == 0 || (int)n >= size) path[0] = 0;
}

// The tones of the hot keys: frequency in Hz and duration in ms; frequency 0 is a pause, taken
// instead of the usual 10 ms between two tones.
struct TONE {
  DWORD frequency;
  DWORD ms;
};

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
  HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         keep ? OPEN_ALWAYS : CREATE_ALWAYS, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  if (keep && GetLastError() == ERROR_ALREADY_EXISTS) {
    SetFilePointer(h, 0, nullptr, FILE_END);
    *appended = true;
  }
  target->handle = h;
  target->owned = true;
  return 1;
}

void Write(const TARGET& target, const char* text, int length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(target.handle, text, (DWORD)length, &written, nullptr) || written == 0) return;
    text += written;
    length -= (int)written;
  }
}

void Close(TARGET* target) {
  if (target->owned && target->handle) CloseHandle(target->handle);
  if (target->console) FreeConsole();
  *target = TARGET();
}

void DebugOutput(const char* text) { OutputDebugStringA(text); }

void DefaultName(char* name, int size) {
  if (OSType() < 5) {
    std::snprintf(name, size, "logit.log");
    return;
  }
  char path[MAX_PATH + 1], folder[1024];
  ProgramPath(path, sizeof(path));
  const char* file = std::strrchr(path, '\\');
  file = file ? file + 1 : path;
  // Every ".exe" and ".app" becomes "_".
  char stem[MAX_PATH + 1];
  int n = 0;
  for (const char* p = file; *p && n < MAX_PATH; p++) {
    if (std::strncmp(p, ".exe", 4) == 0 || std::strncmp(p, ".app", 4) == 0) {
      stem[n++] = '_';
      p += 3;
    } else {
      stem[n++] = *p;
    }
  }
  stem[n] = 0;
  CharUpperBuffA(stem, (DWORD)n);
  DocumentsFolder(folder, sizeof(folder));
  int len = std::snprintf(name, size, "%sNuVex_%slogit.log", folder, stem);
  if (len < 0 || len >= size) name[0] = 0;  // too long: no default log
}

void DateText(char* date, int size) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::snprintf(date, size, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
}

void TimeText(char* time, int size) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::snprintf(time, size, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
}

void ProgramFile(char* path, int pathsize, unsigned long* bytes, char* mtime, int mtimesize) {
  ProgramPath(path, pathsize);
  *bytes = 0;
  std::snprintf(mtime, mtimesize, "<N/A>");
  WIN32_FILE_ATTRIBUTE_DATA fad;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &fad)) return;
  *bytes = fad.nFileSizeLow;
  FILETIME local;
  SYSTEMTIME t;
  if (FileTimeToLocalFileTime(&fad.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t))
    LocalTimeText(t, mtime, mtimesize);
}

bool German() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

void Heading(char* heading, int size) { std::snprintf(heading, size, "NuVex Application (0.00)"); }

int AskContinue(const char* heading, const char* message) {
  char now[64] = "";
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, now, sizeof(now));
  char title[512];
  std::snprintf(title, sizeof(title), "%s / %s", heading, now);
  return MessageBoxA(nullptr, message, title, MB_YESNO | MB_ICONERROR) == IDYES;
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
    key = ((const NMLVKEYDOWN*)lparam)->wVKey;
  } else {
    return;
  }
  if (key < VK_F5 || key > VK_F9) return;
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) >= 0 || GetKeyState(VK_MENU) < 0)
    return;
  switch (key) {
    case VK_F5:
      LogitSetup("/LOGIT");
      Play(kOpenTones, 3);
      break;
    case VK_F6:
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
      Play(kCrashTones, 5);
      CrashHandlerEndProcess();
  }
}
