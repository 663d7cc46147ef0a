// systemlibrary: where the program takes code from. An installer runs from the user's download
// folder, where a web page can leave a library named like a system one beside it; the search
// for libraries loaded by name is therefore restricted to the system folder at the very start,
// and the system libraries the program loads itself are named by their full path in the system
// folder. Libraries of the installer's own (language libraries, the external hook library) are
// loaded by their full path and are not touched by this.
#ifndef NUVEX_OSYS_SYSTEMLIBRARY_H
#define NUVEX_OSYS_SYSTEMLIBRARY_H

#include <windows.h>

namespace SYSTEMLIBRARY {

// How far RestrictSearch got.
enum {
  SEARCH_UNCHANGED = 0,     // the system offers neither way
  SEARCH_NO_CURRENT = 1,    // SetDllDirectory(""): the current folder is left out
  SEARCH_SYSTEM_ONLY = 2    // SetDefaultDllDirectories: the system folder only
};

// Restricts the search for libraries loaded by name (by the program and by the system
// libraries it uses) to the system folder where the system can do that, and otherwise takes
// the current folder out of it. Called first thing at start, before any other library is
// loaded. Returns one of the SEARCH_ values.
int RestrictSearch();

// Loads the system library name ("dbghelp.dll") by its full path in the system folder; never
// a library of that name elsewhere. Null when it is not there or does not load.
HMODULE Load(const char* name);

// A function of a system library that the program must not import: the library stays loaded
// for the rest of the process. The common controls ("comctl32.dll") are loaded by name, so
// that the manifest's version 6 from the side-by-side store is taken (the system folder holds
// the old version 5); every other library from the system folder. The loader maps a program's
// imports, and their own imports (uxtheme.dll and imm32.dll of the common controls,
// winspool.drv of the common dialogs), before the program can restrict the search, from the
// program's folder first: libraries that are not always mapped from the system folder are
// therefore reached through this, after RestrictSearch. Null when missing.
void* Function(const char* library, const char* name);

// True when name has no folder part: a library the program means to take from the system.
bool IsBareName(const char* name);

}  // namespace SYSTEMLIBRARY

#endif
