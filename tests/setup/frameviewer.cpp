// frameviewer: shows the wizard frame of a language library with real pages and saves a
// picture of every step, to look at the layout in each language and screen resolution.
//   frame_viewer <language library> <picture prefix> <dialog>:<heading>:<description> ...
// Each step is given by its page template and the string ids of its texts; the last step is the
// final one. The viewer presses Next on every step and Finish on the last; the pictures are
// <prefix>-<n>.bmp. Like setup.exe it is aware of the screen resolution.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "approot/approot.h"
#include "setup/setupdialogbox.h"
#include "tests/framework/windows/screenshot.h"

namespace {

SETUPDIALOGBOX* gFrame = nullptr;
std::string gPrefix;
int gShown = 0;
int gFinalIndex = 0;

void CALLBACK ShootAndGoOn(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  std::string path = gPrefix + "-" + std::to_string(gShown) + ".bmp";
  if (!SCREENSHOT::Save(gFrame->hWnd, path)) fprintf(stderr, "cannot write %s\n", path.c_str());
  int button = gShown == gFinalIndex ? IDCANCEL : IDC_FRAME_NEXT;
  gShown++;
  PostMessageA(GetDlgItem(gFrame->hWnd, button), BM_CLICK, 0, 0);
}

int __stdcall ShowStep(SETUPDIALOGBOX* frame, DATADIALOG*) {
  // The picture is taken once the page has settled on the screen, as the user sees it.
  SetTimer(nullptr, 0, 300, ShootAndGoOn);
  return frame->RunPage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr,
            "usage: frame_viewer <library> <prefix> <dialog>:<heading>:<description> ...\n");
    return 2;
  }
  SetProcessDPIAware();
  gResourceInstance = LoadLibraryA(argv[1]);
  if (!gResourceInstance) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  gPrefix = argv[2];
  std::vector<SETUPSTEP> steps(SETUPSTEP_TABLESIZE);
  int count = 0;
  for (int i = 3; i < argc && count < SETUPSTEP_TABLESIZE - 2; i++, count++) {
    int dialog = 0, heading = 0, description = 0;
    if (sscanf(argv[i], "%d:%d:%d", &dialog, &heading, &description) != 3) {
      fprintf(stderr, "bad step %s\n", argv[i]);
      return 2;
    }
    steps[count] = {count + 1, heading, description, dialog, nullptr, ShowStep, 0};
  }
  steps[SETUPSTEP_TABLESIZE - 1].idstep = STEPGUARD;
  gFinalIndex = count - 1;
  SETUPDIALOGBOX frame("NuVex Setup", "Cancel?", -1);
  gFrame = &frame;
  int result = frame.RunSteps(steps.data(), count);
  gFrame = nullptr;
  return result == 1 ? 0 : 1;
}
