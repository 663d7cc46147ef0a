// approot: the life of the process and the state every part of the program shares.
//
// AppRootMain receives control from WinMain, turns the command line and the "commandline.ini"
// side files into gArgs, applies the log switches, settles gLocale, calls the program's main
// routine and, when that returns, logs the exit and releases what the process holds.
// LoadLanguageLibrary (called by the main routine first thing) replaces gResourceInstance by
// the language library that holds every text and dialog template.
//
// This header includes no system header: module handles are the system's opaque handle types,
// declared here the way the Windows headers declare them.
#ifndef NUVEX_APPROOT_APPROOT_H
#define NUVEX_APPROOT_APPROOT_H

#include <cstdint>

class STRING;
class STRINGARRAY;

// Declared exactly as the Windows headers declare them, so either may come first.
struct HINSTANCE__;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

// The user-interface languages, as Windows primary language ids.
enum {
  NUVEX_LANG_GERMAN = 7,
  NUVEX_LANG_ENGLISH = 9,
  NUVEX_LANG_FRENCH = 12,
  NUVEX_LANG_HUNGARIAN = 14
};

// Process-wide state: created before the main routine runs, living until the process ends.
extern STRINGARRAY gArgs;           // split command line (element 0: program path), then side-file lines
extern int gLocale;                 // user-interface language (primary language id), initially 9
extern uint32_t gMainThreadId;      // thread that runs the application root
extern STRING gProgramName;         // "Application" until start-up sets it ("Setup")
extern STRING gProgramVersion;      // "0.00" until LoadLanguageLibrary sets it
extern STRING gVendorName;          // "NuVex"
extern HINSTANCE gInstance;         // the program file's module (icons)
extern HINSTANCE gResourceInstance; // strings, dialog templates, menus: the language library once loaded
extern int gUnattended;             // 1 when nobody answers (UNATTENDED::Silent(), read once); no
                                    // message box or assertion question waits then, each is logged

// The program's main routine: argument count, argument texts (gArgs, then a null pointer),
// environment texts. Its result is the process exit code.
typedef int (*APPMAINPROC)(int argc, char** argv, char** envp);
extern APPMAINPROC pfnAppMain;

// The installer's main routine (setup/appmain.cpp); WinMain hands it to AppRootMain.
int AppMain(int argc, char** argv, char** envp);

// The whole life of the process; returns the exit code.
int AppRootMain(HINSTANCE instance, APPMAINPROC appmain);

// Ends the process with exit code 1 when the program's appended files are cut short or damaged
// (an incomplete download), or a file its signed list names differs: a built-in message naming
// the program file and the file refused (the language library may be what is damaged), only
// logged in an unattended run.
[[noreturn]] void StopDamagedInstaller();

// Argument queries over gArgs; each logs its arguments and result. Names compare ignoring case;
// only elements beginning with "/" or "-" can match.
//   TestArg:      "-name" or "/name" exactly.                                        -> 1/0
//   TestArgValue: "-name" exactly, or "/name:..."; 1 when at least index+1 elements match.
//   GetArgValue:  elements beginning with "-name" or "/name"; for the (index+1)-th match the
//                 rest after the name without one ":" ("/"), or the next element ("-", empty
//                 at the end). A null STRING when there is no such match.
int TestArg(const char* name);
int TestArgValue(const char* name, int index);
STRING GetArgValue(const char* name, int index);

// 1 when gLocale is German (7).
int IsGermanLocale();

// Loads "<program dir>\<prefix><language>.dll" for gLocale, falling back to English; sets
// gProgramName (programname, or the prefix with an upper-case first letter) and
// gProgramVersion. Returns 1; when even the English library is missing it shows
// "DLL not found" and ends the process with exit code 99.
int LoadLanguageLibrary(const STRING& programpath, const STRING& prefix, const STRING& version,
                        const char* programname = nullptr);

// The system kernel library, loaded on first use and freed at exit.
HMODULE& GetKernel32();

// Joins the hard-wrapped lines of a message so that the system can wrap them; keeps paragraph
// breaks, breaks before indented lines and the breaks around a line holding a tab (a table row).
// All line ends become "\r". When force is set (or on systems older than Vista with width other
// than -1) blanks past width columns become breaks.
STRING ReflowMessageText(const STRING& text, int width, int force);

#endif
