// setuphook: the holders of the hook entry points and their built-in defaults.
#include "setup/setuphook.h"

#include "approot/logit.h"

// The hook interface is one of the 32-bit program (the offsets in setuphook.h); the test hook
// library reads a STRING's text at NUVEX_HOOK_STRING_TEXT, which test_setup_wizard checks.
static_assert(sizeof(void*) == 4, "the hook interface is a 32-bit interface");

int NuVexSetupHookInterface() { return SETUPHOOK_INTERFACE_VERSION; }

// Both holders start from function addresses, which are constants, so they are set before any
// constructor of a global object runs.
SETUPHOOKPROC fpSetupHook = SETUP::SetupHookDummy;
NEWSETUPHOOKPROC NewSetupHook = SETUP::NewSetupHookDummy;

namespace SETUP {

namespace {
bool gExternalHooks = false;
}  // namespace

bool ExternalHooks() { return gExternalHooks; }
void SetExternalHooks(bool loaded) { gExternalHooks = loaded; }

int __stdcall SetupHookDummy(int type, const char* text) { return 1; }

int __stdcall NewSetupHookDummy(int type, int step, HWND frame, HWND page, void* pointer,
                                intptr_t datum) {
  // The log shows only the low 32 bits of datum: in a 64-bit build 0x100000002 appears as
  // 00000002.
  Logit("SETUP::NewSetupHookDummy %d %d %08x\n", type, step,
        static_cast<unsigned>(static_cast<uintptr_t>(datum)));
  return 1;
}

int CallSetupHook(SETUPHOOKTYPE type, const char* text) {
  if (!fpSetupHook) return 0;
  Logit("SETUP::CallSetupHook type=%d\n", static_cast<int>(type));
  return fpSetupHook(type, text);
}

int CallNewSetupHook(NEWSETUPHOOKPROC hook, NEWSETUPHOOKTYPE type, int step, HWND frame,
                     HWND page, void* pointer, intptr_t datum) {
  // Tests the hook passed in, not the process-wide holder: a frame whose pfnHook is null gets 0
  // here even while NewSetupHook is set.
  if (!hook) return 0;
  Logit("SETUP::CallNewSetupHook type=%d, step=%d\n", static_cast<int>(type), step);
  return hook(type, step, frame, page, pointer, datum);
}

int CallNewSetupHook(NEWSETUPHOOKTYPE type, int step, HWND frame, HWND page, void* pointer,
                     intptr_t datum) {
  // Reads the holder at each call, so a replaced hook takes effect from the next one.
  return CallNewSetupHook(NewSetupHook, type, step, frame, page, pointer, datum);
}

}  // namespace SETUP
