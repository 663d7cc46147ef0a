// logitport: what the log facility (logitcore.cpp) asks of the system. logit.cpp serves the
// Windows build, framework/osys/posix/logit_posix.cpp the native one. Internal to the log.
#ifndef NUVEX_APPROOT_LOGITPORT_H
#define NUVEX_APPROOT_LOGITPORT_H

namespace LOGITPORT {

// Where lines go. Only a target the log opened itself is closed by it; a console it created is
// released with it.
struct TARGET {
  void* handle = nullptr;
  bool owned = false;    // a file the log opened
  bool console = false;  // a console the log created
  void* lock = nullptr;  // a file's turn-taking among the processes that write it (Windows)
};

// Opens the log target of name: "STDERR", "CONSOLE" (case ignored) or a file, shared for
// reading, replaced unless keep, written through when hard. appended: an existing file was
// kept and writing continues at its end. 1 when a target is open.
int Open(const char* name, bool keep, bool hard, TARGET* target, bool* appended);
void Write(const TARGET& target, const char* text, int length);
void Close(TARGET* target);
// Passes a line to the debugger.
void DebugOutput(const char* text);

// The default log file name (at most size-1 characters).
void DefaultName(char* name, int size);
// Local date "yyyy-mm-dd" and time "hh:mm:ss".
void DateText(char* date, int size);
void TimeText(char* time, int size);
// The program file's path, size in bytes and modification time as text.
void ProgramFile(char* path, int pathsize, unsigned long* bytes, char* mtime, int mtimesize);

// Assertion reports: the system's text for an error code, the question to the user (1:
// continue) and the end of the process when the user does not continue.
void ErrorText(int code, char* text, int size);
int AskContinue(const char* heading, const char* message);
[[noreturn]] void EndAfterAssertion();

// Raises the crash handler's level.
void RaiseCrashLevel(int level);

}  // namespace LOGITPORT

#endif
