// installlog: the /LOG file of an installation.
#include "setup/install/installlog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/osys/semaphores.h"
#include "framework/strings/strings.h"
#include "framework/osys/widepath.h"
#include "approot/unattended.h"

namespace {

// Appends lines to the /LOG file, which the first line opens; the text is formatted before the
// lock is taken, and gLock guards the handle and the failure flag that all calling threads share.
CRITSECT gLock;
HANDLE gFile = INVALID_HANDLE_VALUE;
bool gFailed = false;

}  // namespace

int INSTALLLOG::Line(const char* format, ...) {
  const STRING& path = UNATTENDED::Run().LogFile;
  if (path.IsEmpty()) return 0;
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  STRING line = OSYS::DateTimeString() || " " || STRING(text) || "\r\n";
  CRITSECTLOCK lock(gLock);
  if (gFailed) return 0;
  if (gFile == INVALID_HANDLE_VALUE) {
    // Shared for writing: the uninstaller's first instance and its relocated copy append to
    // one record.
    gFile = CreateFileW(WIDEPATH(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (gFile == INVALID_HANDLE_VALUE) {
      gFailed = true;
      Logit("INSTALLLOG::Line cannot open %s, error=%lu\n", path.CharPtr(), GetLastError());
      return 0;
    }
  }
  DWORD written = 0;
  SetFilePointer(gFile, 0, nullptr, FILE_END);  // shared with the other instance
  const BOOL ok = WriteFile(gFile, line.CharPtr(), (DWORD)line.Length(), &written, nullptr);
  return ok && written == (DWORD)line.Length() ? 1 : 0;
}
