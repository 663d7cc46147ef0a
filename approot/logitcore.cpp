// logitcore: the platform-neutral part of the log facility and the assertion reports: the
// line format, level tests, log switches and report texts. The system side (targets, names,
// dates, the question box) is logitport, served by logit.cpp or the POSIX port.
#define NUVEX_SOURCE_NAME "logit"
#include "approot/logit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "approot/approot.h"
#include "approot/logitport.h"
#include "framework/osys/semaphores.h"
#include "framework/osys/sysport.h"
#include "framework/strings/strings.h"

uint32_t LogitLevel = 0;

namespace {

// The two flags a disabled print tests.
volatile bool gFileLogging = false;
volatile bool gDebugOutput = false;

LOGITPORT::TARGET gTarget;  // switched under the log lock
bool gQuietAssert = false;
ASSERTOBSERVER gObserver = nullptr;

// The time of the first line; every line shows the seconds since it. Set under the log lock.
bool gStarted = false;
double gStart = 0;

// Lines a thread writes while it is already inside the log (the lock's own trace lines, an
// assertion about the lock) are dropped: writing them would need the lock again, endlessly.
thread_local int tInLog = 0;

// The log lock, made on first use. It stays until the process ends, since worker threads may
// log while the main thread closes the log.
MUTEXSEM& Lock() {
  static MUTEXSEM* lock = new MUTEXSEM(false, nullptr);
  return *lock;
}

// Holds the log lock and the thread's in-log mark for one scope; the mark is set before the
// lock is taken and cleared after it is released.
class LOCKSCOPE {
 public:
  LOCKSCOPE() : hold(Lock()) { ASSERTCHECK(hold.Obtained()); }
  LOCKSCOPE(const LOCKSCOPE&) = delete;
  LOCKSCOPE& operator=(const LOCKSCOPE&) = delete;

 private:
  struct INLOGMARK {
    INLOGMARK() { tInLog++; }
    ~INLOGMARK() { tInLog--; }
  } mark;
  MUTEXLOCK hold;
};

const int kLineSize = 8192;
const int kLineSpace = 8160;

int WriteLine(const char* format, va_list args) {
  if (tInLog) return 0;
  int lasterror = SYSPORT::LastError();
  char logitbuf[kLineSize];
  int howmany;
  {
    LOCKSCOPE scope;  // marks this thread before the lock is made: its own lines are dropped
    // Taken under the lock, so that the seconds never run backwards from line to line.
    double now = SYSPORT::Seconds();
    if (!gStarted) {
      gStart = now;
      gStarted = true;
    }
    howmany = std::snprintf(logitbuf, kLineSpace, "[%07.3lf:%04x] ", now - gStart,
                            (unsigned)(SYSPORT::CurrentThreadId() & 0xFFFF));
    if (howmany < 0 || howmany >= kLineSpace) howmany = 0;
    int space = kLineSpace - howmany;
    int n;
    if (std::strchr(format, '%')) {
      n = std::vsnprintf(logitbuf + howmany, space, format, args);
      if (n < 0) n = 0;
    } else {
      n = (int)std::strlen(format);
      std::memcpy(logitbuf + howmany, format, n < space ? n : space - 1);
    }
    if (n >= space) {
      // Cut to the space left; a cut line still ends its line.
      n = space - 1;
      logitbuf[howmany + n - 1] = '\n';
    }
    howmany += n;
    logitbuf[howmany] = 0;
    if (howmany > 0 && logitbuf[howmany - 1] == '\n') {
      logitbuf[howmany - 1] = '\r';
      logitbuf[howmany++] = '\n';
      logitbuf[howmany] = 0;
    }
    AssertCheck(howmany < (int)sizeof(logitbuf), "howmany < sizeof(logitbuf)", NUVEX_SOURCE_NAME,
                __LINE__, nullptr, 0);
    if (gFileLogging) LOGITPORT::Write(gTarget, logitbuf, howmany);
    if (gDebugOutput) LOGITPORT::DebugOutput(logitbuf);
  }
  SYSPORT::SetLastError(lasterror);
  return 1;
}

bool LevelEnabled(uint32_t level) {
  if (!gFileLogging && !gDebugOutput) return false;
  if ((level & 15) > (LogitLevel & 15)) return false;
  uint32_t categories = level & ~(uint32_t)15;
  return categories == 0 || (categories & LogitLevel) != 0;
}

// Case-blind comparison of the first n characters.
bool SameText(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return false;
    if (!ca) return true;
  }
  return true;
}

// text is word exactly, or word followed by ":"; value then points after the ":" (or to "").
bool IsSwitch(const char* text, const char* word, const char** value) {
  size_t n = std::strlen(word);
  if (!SameText(text, word, n)) return false;
  if (text[n] == 0) {
    *value = text + n;
    return true;
  }
  if (text[n] != ':') return false;
  *value = text + n + 1;
  return true;
}

uint32_t Number(const char* text) { return (uint32_t)std::strtoul(text, nullptr, 10); }

void CloseLog() {
  LOCKSCOPE scope;
  gFileLogging = false;
  LOGITPORT::Close(&gTarget);
}

// Opens the log target of a "/LOGIT" style switch and logs the two start lines.
void StartLog(const char* name, bool keep, bool hard) {
  char file[256];
  if (!*name) {
    LOGITPORT::DefaultName(file, sizeof(file));
  } else if (std::strlen(name) >= sizeof(file)) {
    file[0] = 0;  // too long for the log's name: nothing is opened
  } else {
    std::snprintf(file, sizeof(file), "%s", name);
  }
  if (gTarget.handle) CloseLog();
  if (!file[0]) return;
  if (SameText(file, "UNIQUE", 7)) {
    double ms = SYSPORT::Seconds() * 1000.0;
    std::snprintf(file, sizeof(file), "LOGIT_%lu_%d_%X.log", (unsigned long)std::time(nullptr),
                  (int)((long long)ms % 1000), (unsigned)SYSPORT::CurrentProcessId());
  }
  bool appended = false;
  {
    LOCKSCOPE scope;
    gFileLogging = LOGITPORT::Open(file, keep, hard, &gTarget, &appended) != 0;
  }
  if (!gFileLogging) return;
  if (appended) Logit("\n");
  char date[32], time[32], path[1024], mtime[64];
  unsigned long bytes = 0;
  LOGITPORT::DateText(date, sizeof(date));
  LOGITPORT::TimeText(time, sizeof(time));
  Logit("Logging starts at %s %s\n", date, time);
  LOGITPORT::ProgramFile(path, sizeof(path), &bytes, mtime, sizeof(mtime));
  Logit("Running as %s (%lu bytes, %s)\n", path, bytes, mtime);
}

// A hard switch raises the crash handler whether or not its log could be opened.
void OpenLog(const char* name, bool keep, bool hard) {
  StartLog(name, keep, hard);
  if (hard) LOGITPORT::RaiseCrashLevel(2);
}

// The source file's name without folder and extension.
void ReduceSourceName(const char* sourcefile, char* name, int size) {
  const char* base = sourcefile ? sourcefile : "<null>";
  for (const char* p = base; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  std::snprintf(name, size, "%s", base);
  char* dot = std::strrchr(name, '.');
  if (dot && dot != name) *dot = 0;
}

}  // namespace

int Logit(const char* format, ...) {
  if (!gFileLogging && !gDebugOutput) return 0;
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int rc = WriteLine(format, args);
  va_end(args);
  return rc;
}

int LogitIf(uint32_t level, const char* format, ...) {
  if (!LevelEnabled(level)) return 0;
  if (!format) return 1;
  va_list args;
  va_start(args, format);
  int rc = WriteLine(format, args);
  va_end(args);
  return rc;
}

int LogitSetup(const char* argument) {
  if (!argument || (argument[0] != '/' && argument[0] != '-')) return 0;
  char text[1024];
  std::snprintf(text, sizeof(text), "/%s", argument + 1);
  const char* value = nullptr;
  if (IsSwitch(text, "/LOGIT", &value)) {
    OpenLog(value, false, false);
  } else if (IsSwitch(text, "/LOGITKEEP", &value)) {
    OpenLog(value, true, false);
  } else if (IsSwitch(text, "/LOGITHARD", &value)) {
    OpenLog(value, false, true);
  } else if (SameText(text, "/LOGDEBUG", 10) || SameText(text, "/LOGDBG", 8)) {
    gDebugOutput = true;
  } else if (SameText(text, "/LOG:", 5)) {
    LogitLevel |= Number(text + 5);
    if (!gFileLogging) OpenLog("", false, false);
    Logit("LogitLevel %08x\n", (unsigned)LogitLevel);
  } else if (SameText(text, "/D:", 3)) {
    LogitLevel |= Number(text + 3);
    Logit("LogitLevel %08x\n", (unsigned)LogitLevel);
  } else if (SameText(text, "/LOGITCLOSE", 12)) {
    CloseLog();
  } else if (SameText(text, "/NOASSERT", 10)) {
    gQuietAssert = !gQuietAssert;
  } else if (IsSwitch(text, "/CRASHDUMP", &value)) {
    LOGITPORT::RaiseCrashLevel(*value ? (int)Number(value) : 2);
  } else {
    return 0;
  }
  return 1;
}

ASSERTOBSERVER SetAssertObserver(ASSERTOBSERVER observer) {
  ASSERTOBSERVER previous = gObserver;
  gObserver = observer;
  return previous;
}

int AssertCheck(int condition, const char* expression, const char* sourcefile, int line,
                const char* addinfo, int quiet) {
  if (condition) return 1;
  int error = SYSPORT::LastError();
  char errortext[512] = "";
  if (error != 0) LOGITPORT::ErrorText(error, errortext, sizeof(errortext));
  char file[256];
  ReduceSourceName(sourcefile, file, sizeof(file));
  if (!expression) expression = "<null>";
  if (!addinfo) addinfo = "<null>";
  if (gObserver) gObserver(expression, file, line, addinfo);

  bool german = IsGermanLocale() != 0;
  char detail[512];
  std::snprintf(detail, sizeof(detail),
                german ? "    Bedingung: %s\n    Datei: %s Zeile %d\n    Code : %dL (%s)\n"
                         "    Info : %s\n"
                       : "    Condition: %s\n    Location : %s line %d\n    Last Err.: %dL (%s)\n"
                         "    Add. Info: %s\n",
                expression, file, line, error, errortext, addinfo);
  Logit("*** ASSERTION FAILED: \n%s\n", detail);

  char heading[256], date[32], time[32];
  std::snprintf(heading, sizeof(heading), "%s %s (%s)", gVendorName.CharPtr(),
                gProgramName.CharPtr(), gProgramVersion.CharPtr());
  LOGITPORT::DateText(date, sizeof(date));
  LOGITPORT::TimeText(time, sizeof(time));
  if (FILE* f = SYSPORT::OpenShared("assert.log", "a")) {
    std::fprintf(f, "--- %s --- %s %s ---\n\n", heading, date, time);
    std::fprintf(f, "%s\n\n", detail);
    std::fclose(f);
  }
  if (gQuietAssert || quiet) return 1;

  char message[1024];
  std::snprintf(message, sizeof(message),
                german ? "Es ist eine unerwartete Situation aufgetreten!\n\nBitte melden Sie die "
                         "Umstaende des Fehlers und die folgenden\nInformationen an uns (siehe "
                         "auch Datei assert.log im Ordner,\nin dem das Programm installiert "
                         "wurde):\n\n%s\nWollen Sie jetzt versuchen mit dem Programm "
                         "fortzufahren?"
                       : "Unexpected condition encountered!\n\nPlease contact us via our web site "
                         "and \nprovide the following information (logged \nin assert.log file "
                         "in the program's \ninstallation folder):\n\n%s\nDo you want to try to "
                         "continue with the program?",
                detail);
  if (LOGITPORT::AskContinue(heading, message)) return 1;
  LOGITPORT::EndAfterAssertion();
}

int AssertCheckFormat(const char* expression, const char* sourcefile, int line, const char* format,
                      ...) {
  char info[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(info, sizeof(info), format, args);
  va_end(args);
  return AssertCheck(0, expression, sourcefile, line, info, 0);
}
