// logit: the program's one log facility and its assertion reports.
//
// Nothing is written until a log switch turns logging on (command line, side file or hot key).
// Callers pass their values unformatted: when logging is off a print costs two flag tests.
// Lines begin with the class name, two colons and the operation, e.g.
//   Logit("REGISTRY::Read key=%s, ok=%d, error=%d\n", ...);
#ifndef NUVEX_APPROOT_LOGIT_H
#define NUVEX_APPROOT_LOGIT_H

#include <cstdint>

// Lowest four bits: verbosity threshold 0 to 15; higher bits: enabled categories.
extern uint32_t LogitLevel;

// Writes one line when file logging or debugger output is on. 1 when it wrote.
int Logit(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// As Logit, only when the level is enabled. A null format writes nothing and answers whether
// the level is enabled.
int LogitIf(uint32_t level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Acts on one log switch ("/LOGIT", "/LOG:3", ...; a leading "-" counts as "/").
// 1 when the text was a log switch, 0 otherwise.
int LogitSetup(const char* argument);

// The logging hot keys (Ctrl+Shift+F5..F9); window procedures pass every message they get.
void LogitHotKeys(unsigned message, uintptr_t wparam, intptr_t lparam);

// The assertion: nothing when the condition holds (returns 1); otherwise a report to the log,
// to "assert.log" and, unless quiet or in an unattended run (gUnattended), to the user as a
// Yes/No box. Returns 1 when the program is to continue.
int AssertCheck(int condition, const char* expression, const char* sourcefile, int line,
                const char* addinfo, int quiet);

// Tests watch failed assertions through an observer; it is called before the report is made.
typedef void (*ASSERTOBSERVER)(const char* expression, const char* sourcefile, int line,
                               const char* addinfo);
ASSERTOBSERVER SetAssertObserver(ASSERTOBSERVER observer);

// Assertion reports name the source file without folder and extension. A file whose reports
// must carry another name (one module split over several files) defines NUVEX_SOURCE_NAME
// before including this header, e.g. #define NUVEX_SOURCE_NAME "strings".
#ifndef NUVEX_SOURCE_NAME
#define NUVEX_SOURCE_NAME __FILE__
#endif

// ASSERTCHECK(expr): reports the expression text, this source file and line.
// ASSERTCHECKINFO(expr, fmt, ...): as above with additional information, formatted only when
// the check fails. Both yield the condition's truth (after a report the caller goes on with a
// neutral result).
#define ASSERTCHECK(expr) \
  ((expr) ? 1 : (AssertCheck(0, #expr, NUVEX_SOURCE_NAME, __LINE__, nullptr, 0), 0))
#define ASSERTCHECKINFO(expr, ...) \
  ((expr) ? 1 : (AssertCheckFormat(#expr, NUVEX_SOURCE_NAME, __LINE__, __VA_ARGS__), 0))
// ASSERTFAIL(text): reports a check that the caller has already found failed, under the
// expression text given (the one the report names), this source file and line.
// ASSERTFAILQUIET(text, info): the same with additional information, recorded without asking
// the user. Both yield what AssertCheck answers.
#define ASSERTFAIL(text) AssertCheck(0, text, NUVEX_SOURCE_NAME, __LINE__, nullptr, 0)
#define ASSERTFAILQUIET(text, info) AssertCheck(0, text, NUVEX_SOURCE_NAME, __LINE__, info, 1)

// Formats the additional information (at most 511 characters) and reports the failure.
int AssertCheckFormat(const char* expression, const char* sourcefile, int line, const char* format,
                      ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

#endif
