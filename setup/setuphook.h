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
//
// What a hook library may read and write, and when. The wizard, its pages and every call of
// the types marked "main" below run on the main thread; the types marked "worker" are called
// from the copy thread or the removal thread while the main thread waits on the copy or removal
// page, so during them nothing else reads or writes the installer's state. Everything a hook
// receives is valid only during the call: a library keeps no pointer for later or for a thread
// of its own, and never frees or reallocates what it is handed.
//   - NEWHOOK_INSTALLSTEPS (main, before the wizard): datum is the steps table (SETUPSTEP[15],
//     setupstep.h); records may be changed and inserted as setupstep.h says.
//   - NEWHOOK_INSTALLSETTINGS (main, before the wizard, no thread running): datum is the
//     settings table (HASH*), which the built-in hooks change; an external library treats it as
//     opaque (its layout is the installer's own and not part of this interface).
//   - NEWHOOK_GROUPBEFORE (main, the copy thread has ended): datum points to the program-group
//     folder's STRING; a library reads its text, the char* that is the second 32-bit word of
//     the STRING (after its table pointer; NUVEX_HOOK_STRING_TEXT below), and never writes it.
//   - NEWHOOK_REMOVALSTART, NEWHOOK_REMOVEENTRYREAD, NEWHOOK_GROUPAFTER and the SetupHook texts
//     are zero-terminated texts (Windows-1252) to read during the call.
//   - NEWHOOK_COPYSTART, NEWHOOK_COPYENTRYWRITTEN, NEWHOOK_REMOVESTART, NEWHOOK_REMOVEEND and
//     SETUPHOOK_COPYDONE, SETUPHOOK_REMOVEFOLDER, SETUPHOOK_REMOVEEND (worker): frame and page
//     (the progress bar) are windows of the main thread: a hook sends them no message that
//     waits for an answer (SendMessage) other than to read or set a control's text or position,
//     and shows no window of its own; it must not block, since the page waits for it.
//   - The others (main): frame and page may be used as any window of the main thread.
//   - An external library is handed these windows in every run (a very silent run makes them
//     for it, hidden). The built-in product hooks run in-process on the wizard's data: in a
//     very silent run without an external library the wizard has no windows, and they are
//     handed null frame and page (setupdialogbox.h).
// The installer's globals (installstate.h) are not exported; a library reaches them only
// through the data above.
//
// The interface's version: setup.exe exports the function "NuVexSetupHookInterface" (no
// arguments, C calling convention) answering SETUPHOOK_INTERFACE_VERSION, so that a library
// finds it with GetProcAddress(GetModuleHandleW(nullptr), "NuVexSetupHookInterface"); an
// installer without the export is version 0, the same calls and layouts as version 1. The
// version grows when a call, a datum or a layout above changes; the types, the steps table and
// the 32-bit layouts stay as they are within a version.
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

// The version of the hook library interface described above.
#define SETUPHOOK_INTERFACE_VERSION 1
// The byte offset of the text pointer inside the STRING a hook is handed (32-bit build).
#define NUVEX_HOOK_STRING_TEXT 4

extern "C" __declspec(dllexport) int NuVexSetupHookInterface();

extern SETUPHOOKPROC fpSetupHook;   // SETUP::SetupHookDummy until an external library is loaded
extern NEWSETUPHOOKPROC NewSetupHook;  // SETUP::NewSetupHookDummy, an external or a product hook

namespace SETUP {

// The built-in SetupHook: does nothing and returns 1.
int __stdcall SetupHookDummy(int type, const char* text);
// The built-in NewSetupHook: logs type, step and datum and returns 1.
int __stdcall NewSetupHookDummy(int type, int step, HWND frame, HWND page, void* pointer,
                                intptr_t datum);

// Whether the hooks are an external library's (AppMain loaded "SETUPHOOK.dll"). Such a library
// is promised the frame and page windows in every run, so a very silent run makes its wizard's
// windows (hidden) for it; the built-in hooks work on the wizard's data without them.
bool ExternalHooks();
void SetExternalHooks(bool loaded);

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
