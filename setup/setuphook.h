// setuphook: the two hook entry points through which product-specific code watches and changes
// installation and removal: SetupHook (a type and a text) and NewSetupHook (a type, a step, the
// wizard frame and page, a pointer and a pointer-sized datum). Both use the standard Windows
// calling convention, so that an external hook library ("SETUPHOOK.dll") can provide them
// under the export names "SetupHook" and "NewSetupHook".
//
// The holders are process-wide. They start with the built-in defaults; AppMain replaces them by
// the exports of the external library while it is loaded, and the install and uninstall drivers
// may replace the default NewSetupHook by a built-in product hook. Every call point calls only
// through a holder that is not null.
#ifndef NUVEX_SETUP_SETUPHOOK_H
#define NUVEX_SETUP_SETUPHOOK_H

#include <cstdint>

// Declared exactly as the Windows headers declare it, so either may come first.
struct HWND__;
typedef struct HWND__* HWND;

typedef int(__stdcall* SETUPHOOKPROC)(int type, const char* text);
typedef int(__stdcall* NEWSETUPHOOKPROC)(int type, int step, HWND frame, HWND page,
                                         void* pointer, intptr_t datum);

// NewSetupHook types: who calls and when. The numbers are a binary interface with hook
// libraries. "frame" and "page" are window handles; in the types called from a worker thread
// (copy and removal) the page argument is the page's progress bar.
enum NEWSETUPHOOKTYPE : int {
  NEWHOOK_INSTALLSTEPS = 0,     // install driver, before the wizard; datum: the steps table
  NEWHOOK_INSTALLSETTINGS = 1,  // install driver, right after; step: gLocale, datum: &gSettings
  NEWHOOK_INSTALLWIZARDDONE = 2,  // install driver, after the wizard; step: its result
  NEWHOOK_REMOVALSTART = 3,     // uninstall driver, before its wizard; datum: the removal key
  NEWHOOK_REMOVALWIZARDDONE = 4,  // uninstall driver, after its wizard
  NEWHOOK_BEFORESTEP = 5,       // frame, before a step's handler; datum: the step's hookdata
  NEWHOOK_AFTERSTEP = 6,        // frame, after a step's handler; datum: its navigation code
  NEWHOOK_COPYSTART = 7,        // copy thread, when copying starts; datum: installation mode
  NEWHOOK_COPYENTRYWRITTEN = 8,  // copy thread, after the uninstall entry is written
  NEWHOOK_GROUPBEFORE = 9,      // program group, before the shortcuts; datum: &gProgramGroupDir
  NEWHOOK_GROUPAFTER = 10,      // program group, after the shortcut values; datum: IniKey text
  NEWHOOK_REMOVESTART = 11,     // removal thread, when removal starts; datum: remove-user-data
  NEWHOOK_REMOVEEND = 12,       // removal thread, at the end of removal
  NEWHOOK_INSTALLFINISHED = 13,  // install driver, at the very end of a finished wizard
  NEWHOOK_REMOVEENTRYREAD = 14,  // removal thread, after the entry was read; datum: the folder
};

// SetupHook types, with what the text is.
enum SETUPHOOKTYPE : int {
  SETUPHOOK_INSTALLSTART = 1,   // install driver, before NewSetupHook type 0; null
  SETUPHOOK_INSTALLDONE = 2,    // install driver, after a finished wizard; destination folder
  SETUPHOOK_REMOVEFOLDER = 3,   // removal thread, before NewSetupHook type 14; installed folder
  SETUPHOOK_REMOVEEND = 4,      // removal thread, before NewSetupHook type 12; null
  SETUPHOOK_COPYDONE = 8,       // copy thread, before NewSetupHook type 8; destination folder
  SETUPHOOK_ADMIN = 256,        // command verb "ADMIN"; the administrative request
};

extern SETUPHOOKPROC fpSetupHook;   // SETUP::SetupHookDummy until an external library is loaded
extern NEWSETUPHOOKPROC NewSetupHook;  // SETUP::NewSetupHookDummy, an external or a product hook

namespace SETUP {

// The built-in SetupHook: does nothing and returns 1.
int __stdcall SetupHookDummy(int type, const char* text);
// The built-in NewSetupHook: logs type, step and datum and returns 1.
int __stdcall NewSetupHookDummy(int type, int step, HWND frame, HWND page, void* pointer,
                                intptr_t datum);

// Call points: each calls the hook when the holder is not null, logging the call, and answers
// the hook's result, or 0 when there is none. The frame passes the hook its driver gave it.
int CallSetupHook(SETUPHOOKTYPE type, const char* text);
int CallNewSetupHook(NEWSETUPHOOKPROC hook, NEWSETUPHOOKTYPE type, int step, HWND frame,
                     HWND page, void* pointer, intptr_t datum);
// Through the process-wide NewSetupHook.
int CallNewSetupHook(NEWSETUPHOOKTYPE type, int step, HWND frame, HWND page, void* pointer,
                     intptr_t datum);

}  // namespace SETUP

#endif
