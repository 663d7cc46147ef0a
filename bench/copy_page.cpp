// copy_page: the copy page as the wizard runs it, for bench/run_copy_wine.sh. The copy thread
// SETUP::ActualCopy works against real windows (a frame with Back, Next and Cancel, the page's
// status text and progress bar) while this thread dispatches their messages, as the wizard's
// thread does; the time runs from the thread's start until Next is enabled, without the
// thread's pause of 500 ms before it. The archive is the installer's "setup.fil" in
// INSTALLER_FOLDER; the uninstall entry is written under a key of its own ("UninstallFiles"
// with every member) and removed afterwards. WORKERS is handed to SETUP::SetCopyWorkers (1:
// the members in order on the copy thread; 0, the default: as shipped, one worker per
// processor). Prints the same figures as copy_extract.
//
//   copy_page INSTALLER_FOLDER FOLDER LANGUAGE_LIBRARY [WORKERS]
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "approot/approot.h"
#include "approot/logit.h"
#include "bench/win_memory.h"
#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "lang/ids.h"
#include "setup/install/copystep.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setupsettings.h"

namespace {

const char* const kIniKey = "NuvexCopyPageBench";
const double kPause = 0.5;  // the copy thread's pause before it enables Next

// The wizard's windows as the copy page hands them to the thread.
struct WINDOWS {
  HWND Frame, Page, Progress;
  WINDOWS() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "NuvexCopyPageBench";
    RegisterClassA(&wc);
    Frame = CreateWindowA(wc.lpszClassName, "copy_page", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                          500, 360, nullptr, nullptr, wc.hInstance, nullptr);
    const int buttons[] = {IDC_FRAME_BACK, IDC_FRAME_NEXT, IDCANCEL};
    for (int i = 0; i < 3; i++)
      CreateWindowA("BUTTON", "button", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON,
                    100 + 100 * i, 290, 90, 25, Frame, (HMENU)(INT_PTR)buttons[i], nullptr,
                    nullptr);
    Page = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 500, 280, Frame, nullptr,
                         nullptr, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 480, 40, Page,
                  (HMENU)IDC_PAGE_TEXT, nullptr, nullptr);
    Progress = CreateWindowA(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 60, 480, 20, Page,
                             (HMENU)IDC_PAGE_PROGRESS, nullptr, nullptr);
    SendMessageA(Progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  }
  ~WINDOWS() { DestroyWindow(Frame); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: copy_page INSTALLER_FOLDER FOLDER LANGUAGE_LIBRARY [WORKERS]\n");
    return 2;
  }
  SETUP::SetCopyWorkers(argc == 5 ? std::atoi(argv[4]) : 0);
  // NUVEX_BENCH_LOG=<file>: the program's log, to see where a run went wrong.
  if (const char* log = std::getenv("NUVEX_BENCH_LOG")) {
    STRING argument("/LOGIT:");
    LogitSetup(argument.Append(log).CharPtr());
  }
  INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  gResourceInstance = LoadLibraryExA(argv[3], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!gResourceInstance || !SetCurrentDirectoryA(argv[1])) {
    std::fprintf(stderr, "copy_page: cannot load %s or enter %s\n", argv[3], argv[1]);
    return 1;
  }
  gSettings["AppName"] = "Benchmark";
  gSettings["IniKey"] = kIniKey;
  gSettings["NoCopyComplete"] = "";
  gDestDir = argv[2];
  gInstallMode = INSTALLMODE_NEW;

  std::printf("copy_page");
  PrintPeakMemory("start");
  WINDOWS windows;
  if (!windows.Frame) {
    std::fprintf(stderr, "\ncopy_page: cannot create the windows (is there a display?)\n");
    return 1;
  }
  COPYTHREAD record = {windows.Frame, windows.Progress, windows.Page};
  HWND next = GetDlgItem(windows.Frame, IDC_FRAME_NEXT);
  double t0 = SYSPORT::Seconds(), t1 = 0;
  HANDLE thread = OSYS::CreateThread(SETUP::ActualCopy, &record);
  if (!thread) return 1;
  // The wizard's thread: dispatches whatever arrives until the copy thread has ended.
  for (;;) {
    DWORD wait = MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!t1 && IsWindowEnabled(next)) t1 = SYSPORT::Seconds();
    if (wait == WAIT_OBJECT_0 || wait == WAIT_TIMEOUT) break;
  }
  CloseHandle(thread);
  const STRING files = UninstallEntry(STRING(kIniKey)).Read("UninstallFiles");
  UninstallEntry::Delete(STRING(kIniKey));
  if (!t1) {
    std::fprintf(stderr, "\ncopy_page: Next was never enabled (see the log)\n");
    return 1;
  }
  int members = files.IsEmpty() ? 0 : 1;
  for (int i = 0; i < files.Length(); i++) members += files[i] == '|';
  std::printf(" members=%d seconds=%.4f", members, t1 - t0 - kPause);
  PrintPeakMemory("peak");
  std::printf("\n");
  return 0;
}
