// logit (POSIX): the system side of the log facility for the native build. Targets are files
// (shared for reading, replaced or kept as on Windows), "STDERR", and "CONSOLE" as standard
// output; debugger output goes to standard error. The default log lies in the home folder.
// Assertion reports are written as on Windows; the question box is answered Yes without being
// shown, and there are no hot keys.
#include "approot/logit.h"

#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "approot/logitport.h"
#include "framework/osys/sysport.h"

namespace {

// Supplies the log facility with its output targets, date and time texts, program details and
// default file name through POSIX calls. A TARGET carries its file descriptor plus one in the
// handle field, so descriptor 0 stays distinct from a null handle; Handle and Fd convert between
// the two forms. Open fills a target, Write sends text to it and Close resets it, closing the
// descriptor only if Open created it. The text functions write into buffers of the caller with a
// given size.
int Fd(const LOGITPORT::TARGET& target) { return (int)(intptr_t)target.handle - 1; }
void* Handle(int fd) { return (void*)(intptr_t)(fd + 1); }

void LocalTime(std::tm* t) {
  std::time_t now = std::time(nullptr);
  localtime_r(&now, t);
}

void ProgramPath(char* path, int size) {
  ssize_t n = readlink("/proc/self/exe", path, size - 1);
  // readlink adds no terminating zero, so one byte was kept back for it. On failure n is -1 and
  // the path becomes empty.
  path[n > 0 ? n : 0] = 0;
}

}  // namespace

namespace LOGITPORT {

int Open(const char* name, bool keep, bool hard, TARGET* target, bool* appended) {
  *target = TARGET();
  *appended = false;
  if (strcasecmp(name, "STDERR") == 0) {
    target->handle = Handle(2);
    return 1;
  }
  if (strcasecmp(name, "CONSOLE") == 0) {
    target->handle = Handle(1);
    return 1;
  }
  struct stat st;
  // Must be asked before open, which creates a missing file; afterwards the two cases would look
  // alike.
  bool existed = stat(name, &st) == 0;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (keep ? 0 : O_TRUNC) | (hard ? O_SYNC : 0);
  int fd = open(name, flags, 0644);
  if (fd < 0) return 0;
  if (keep && existed) {
    // A kept file opens at offset 0, so without this step new lines would overwrite its beginning.
    lseek(fd, 0, SEEK_END);
    *appended = true;
  }
  target->handle = Handle(fd);
  // Only files are marked as owned. The standard streams leave it unset, so closing the log does
  // not close them for the rest of the program.
  target->owned = true;
  return 1;
}

void Write(const TARGET& target, const char* text, int length) {
  while (length > 0) {
    // write may accept only part of the text, so the loop continues behind it. An error or a zero
    // result drops the remainder silently.
    ssize_t n = write(Fd(target), text, (size_t)length);
    if (n <= 0) return;
    text += n;
    length -= (int)n;
  }
}

void Close(TARGET* target) {
  if (target->owned && target->handle) close(Fd(*target));
  *target = TARGET();
}

void DebugOutput(const char* text) { std::fputs(text, stderr); }

void DefaultName(char* name, int size) {
  char path[PATH_MAX];
  ProgramPath(path, sizeof(path));
  const char* file = std::strrchr(path, '/');
  file = file ? file + 1 : path;
  char stem[PATH_MAX];
  int n = 0;
  for (const char* p = file; *p && n < PATH_MAX - 1; p++) {
    // The suffix becomes "_" and the rest upper case: "/opt/demo.exe" gives the stem "DEMO_" and
    // the log "NuVex_DEMO_logit.log" in the home folder. The match is case-sensitive and applies
    // anywhere in the file name.
    if (std::strncmp(p, ".exe", 4) == 0 || std::strncmp(p, ".app", 4) == 0) {
      stem[n++] = '_';
      // Together with the loop's own step this skips all four characters of the suffix.
      p += 3;
    } else {
      stem[n++] = (char)std::toupper((unsigned char)*p);
    }
  }
  stem[n] = 0;
  const char* home = std::getenv("HOME");
  int len = home && *home ? std::snprintf(name, size, "%s/NuVex_%slogit.log", home, stem)
                          : std::snprintf(name, size, "logit.log");
  // A name that did not fit is emptied, since a cut one would point to a different file.
  if (len < 0 || len >= size) name[0] = 0;
}

void DateText(char* date, int size) {
  std::tm t;
  LocalTime(&t);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  std::snprintf(date, size, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

void TimeText(char* time, int size) {
  std::tm t;
  LocalTime(&t);
  std::snprintf(time, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

void ProgramFile(char* path, int pathsize, unsigned long* bytes, char* mtime, int mtimesize) {
  ProgramPath(path, pathsize);
  *bytes = 0;
  // The fallback values are in place before stat, so a program file that cannot be examined
  // reports 0 bytes and "<N/A>".
  std::snprintf(mtime, mtimesize, "<N/A>");
  struct stat st;
  if (stat(path, &st) != 0) return;
  *bytes = (unsigned long)st.st_size;
  std::tm t;
  localtime_r(&st.st_mtime, &t);
  std::snprintf(mtime, mtimesize, "%04d-%02d-%02d  %02d:%02d:%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void ErrorText(int code, char* text, int size) { SYSPORT::ErrorText(code, text, size); }

int AskContinue(const char* heading, const char* message) { return 1; }

// _Exit ends the process at once, without running exit handlers or static destructors.
void EndAfterAssertion() { std::_Exit(134); }

void RaiseCrashLevel(int level) {}

}  // namespace LOGITPORT

void LogitHotKeys(unsigned message, uintptr_t wparam, intptr_t lparam) {}
