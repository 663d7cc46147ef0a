// framehook: FRAMEHOOK.dll for the tests of the wizard frame, a hook library that records every
// NewSetupHook call as one line of "FRAMEHOOK.log" in the current folder:
//   <type> <step> <frame window> <page> <pointer> <datum>
// with the frame window and the pointer in hexadecimal and the page as 0 (none given), 1 (a
// child window of the given frame) or 2 (any other window).
//
// For type 0 (the datum is the install steps table), when "FRAMEHOOK.insert" exists in the
// current folder, it inserts two records in front of the last advertisement step, as a product
// hook does: step STEPSUBSYSTEMS, then STEPDATAFOLDER, each with the advertisement step's
// texts, page and handler and with the hook data 1600 and 1500. A table without room for them
// is left unchanged and the line "insert refused" is recorded.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "setup/setupstep.h"

namespace {

void Record(const char* line) {
  FILE* file = std::fopen("FRAMEHOOK.log", "a");
  if (!file) return;
  std::fputs(line, file);
  std::fclose(file);
}

bool InsertWanted() { return GetFileAttributesA("FRAMEHOOK.insert") != INVALID_FILE_ATTRIBUTES; }

void InsertSteps(SETUPSTEP* steps) {
  int end = 0;
  int adv = -1;
  for (; end < SETUPSTEP_TABLESIZE && steps[end].idstep != 0; end++)
    if (steps[end].idstep == STEPADV) adv = end;
  // The moved terminator and one more zero record must stay in front of the guard record.
  if (adv < 0 || end + 2 > SETUPSTEP_TABLESIZE - 2) {
    Record("insert refused\n");
    return;
  }
  std::memmove(&steps[adv + 2], &steps[adv], (end - adv + 1) * sizeof(SETUPSTEP));
  steps[adv] = steps[adv + 2];
  steps[adv].idstep = STEPSUBSYSTEMS;
  steps[adv].hookdata = 1600;
  steps[adv + 1] = steps[adv + 2];
  steps[adv + 1].idstep = STEPDATAFOLDER;
  steps[adv + 1].hookdata = 1500;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall NewSetupHook(int type, int step, HWND frame,
                                                            HWND page, void* pointer,
                                                            intptr_t datum) {
  int pageKind = !page ? 0 : (frame && GetParent(page) == frame ? 1 : 2);
  char line[160];
  std::snprintf(line, sizeof(line), "%d %d %08lx %d %08lx %ld\n", type, step,
                (unsigned long)(uintptr_t)frame, pageKind, (unsigned long)(uintptr_t)pointer,
                (long)datum);
  Record(line);
  if (type == 0 && datum && InsertWanted()) InsertSteps(reinterpret_cast<SETUPSTEP*>(datum));
  return 1;
}
