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

// SetupHook type of the "ADMIN" command verb: the text is the administrative request.
constexpr int SETUPHOOK_ADMIN = 256;

extern SETUPHOOKPROC fpSetupHook;   // SETUP::SetupHookDummy until an external library is loaded
extern NEWSETUPHOOKPROC NewSetupHook;  // SETUP::NewSetupHookDummy, an external or a product hook

namespace SETUP {

// The built-in SetupHook: does nothing and returns 1.
int __stdcall SetupHookDummy(int type, const char* text);
// The built-in NewSetupHook: logs type, step and datum and returns 1.
int __stdcall NewSetupHookDummy(int type, int step, HWND frame, HWND page, void* pointer,
                                intptr_t datum);

}  // namespace SETUP

#endif
