// demowalk: walks the install wizard of setup.exe for tools/demo when nobody is there to click.
// It starts setup.exe with its arguments (demowalk.exe setup.exe [arguments ...]) and, for every
// page of the wizard and every message box, prints one line with the window's place on the
// screen and waits for a line on its standard input (the demo script takes a picture meanwhile)
// before it moves on like a user would: the licence accepted, copying waited for, Next, and
// Finish on the last page; message boxes are answered with OK or Yes. Before it goes on from a
// page before the copy it presses Cancel once there and answers the question No, so that the
// box each page owns is pictured too (after the copy Cancel would end the wizard); on the keep-data page it first asks for the data to go and answers
// that question No. With "--hold FILE" it keeps FILE open without sharing until a box names
// it (the question whether to try again), then lets it go and answers Yes. With "--plain" it
// only goes on from each page, as a user who asks nothing.
// With "--remove KEY [arguments ...]" it starts the uninstall entry's "UninstallString" (with the
// arguments) instead, as the system's program list does, and follows the removal to the copy that the uninstaller starts from the
// temporary folder: its pages are walked the same way, the removal page once it is done.
//   PAGE <x> <y> <width> <height> <heading>
//   BOX <x> <y> <width> <height> <text>
//   END <exit code of setup.exe, or of the removing copy>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr int kBack = 148, kNext = 149, kAccept = 301, kText = 201, kPrint = 101;
constexpr int kRadio1 = 401, kRadio2 = 402, kHeading = 666, kBoxText = 0xFFFF;
constexpr DWORD kPatience = 60000;  // ms for a page, a box or the copying to come

DWORD gPid = 0;
DWORD gFirstPid = 0;  // a removal: the uninstaller started first, which hands over to a copy
bool gRemoval = false;
bool gPlain = false;  // --plain: no Cancel pressed, no keep-data question asked
HANDLE gHeld = INVALID_HANDLE_VALUE;  // the file kept open with --hold
std::string gHeldName;                 // its name without the folder
std::set<std::string> gAsked;          // headings of the pages whose Cancel was pressed
bool gCopied = false;  // the copy page was passed: Cancel no longer asks, it ends the wizard

std::string Text(HWND window) {
  char text[1024] = "";
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  return line;
}

struct FOUND {
  HWND Frame = nullptr;
  HWND Box = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM param) {
  FOUND* found = reinterpret_cast<FOUND*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // A removal's wizard runs in the copy the first uninstaller started.
  if (gRemoval && found->Frame == nullptr && pid != gFirstPid && gPid == gFirstPid &&
      IsWindowVisible(window) && GetDlgItem(window, kNext) && GetDlgItem(window, kBack) &&
      GetDlgItem(window, kHeading))
    gPid = pid;
  if (pid != gPid || !IsWindowVisible(window)) return TRUE;
  if (GetDlgItem(window, kBoxText)) found->Box = window;
  if (GetDlgItem(window, kNext) && GetDlgItem(window, kBack)) found->Frame = window;
  return TRUE;
}

HWND PageOf(HWND frame) {
  HWND page = FindWindowExA(frame, nullptr, "#32770", nullptr);
  return page && IsWindowVisible(page) ? page : nullptr;
}

// Prints the line and waits for the go-ahead.
void Report(const char* kind, HWND window, const std::string& text) {
  RECT r;
  GetWindowRect(window, &r);
  std::printf("%s %ld %ld %ld %ld %s\n", kind, r.left, r.top, r.right - r.left, r.bottom - r.top,
              text.c_str());
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof(line), stdin)) ExitProcess(3);
}

bool WaitFor(bool (*condition)(HWND), HWND window) {
  const DWORD start = GetTickCount();
  while (!condition(window)) {
    if (GetTickCount() - start > kPatience) return false;
    Sleep(50);
  }
  return true;
}

bool NextEnabled(HWND frame) { return IsWindowEnabled(GetDlgItem(frame, kNext)) != 0; }
bool CancelEnabled(HWND frame) { return IsWindowEnabled(GetDlgItem(frame, IDCANCEL)) != 0; }

// The "UninstallString" of the uninstall entry key (32-bit view): the machine-wide entry, else
// the per-user one; empty when there is none.
std::string UninstallString(const char* key) {
  const std::string path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + key;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    char value[2048] = "";
    DWORD size = sizeof(value);
    if (RegGetValueA(root, path.c_str(), "UninstallString", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY,
                     nullptr, value, &size) == ERROR_SUCCESS)
      return value;
  }
  return "";
}

void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// The next box of setup.exe other than last, null when none comes in time.
HWND WaitForBox(HWND last) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < kPatience; Sleep(50)) {
    FOUND found;
    EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
    if (found.Box && found.Box != last) return found.Box;
  }
  return nullptr;
}

// Pictures box and answers it with answer; waits until it has gone.
void AnswerBox(HWND box, int answer) {
  Sleep(300);  // let it paint before the picture
  const std::string text = Text(GetDlgItem(box, kBoxText));
  Report("BOX", box, text);
  if (gHeld != INVALID_HANDLE_VALUE && text.find(gHeldName) != std::string::npos) {
    CloseHandle(gHeld);
    gHeld = INVALID_HANDLE_VALUE;
  }
  if (!GetDlgItem(box, answer)) answer = GetDlgItem(box, IDOK) ? IDOK : IDYES;
  Click(box, answer);
  for (const DWORD start = GetTickCount(); IsWindow(box) && GetTickCount() - start < kPatience;)
    Sleep(50);
}

// Presses Cancel on the frame's page, pictures the question and answers No. The page that the
// frame shows afterwards (the same step again), or null.
HWND AskCancel(HWND frame, HWND page) {
  Click(frame, IDCANCEL);
  HWND box = WaitForBox(nullptr);
  if (!box) return nullptr;
  AnswerBox(box, IDNO);
  for (const DWORD start = GetTickCount(); GetTickCount() - start < kPatience; Sleep(50)) {
    HWND shown = PageOf(frame);
    if (shown && (shown != page || IsWindowEnabled(frame))) return shown;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demowalk [--plain] [--hold FILE] setup.exe [arguments ...]\n");
    return 2;
  }
  if (argc > 2 && std::string(argv[1]) == "--plain") {
    gPlain = true;
    argv++;
    argc--;
  }
  if (argc > 3 && std::string(argv[1]) == "--hold") {
    gHeldName = argv[2];
    gHeldName = gHeldName.substr(gHeldName.find_last_of("\\/") + 1);
    gHeld = CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (gHeld == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "demowalk: cannot hold %s\n", argv[2]);
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  std::string command;
  gRemoval = std::string(argv[1]) == "--remove";
  if (gRemoval) {
    command = argc > 2 ? UninstallString(argv[2]) : "";
    if (command.empty()) {
      std::fprintf(stderr, "demowalk: no uninstall entry %s\n", argc > 2 ? argv[2] : "");
      return 2;
    }
    // Further arguments go to the uninstaller as well (its language, say).
    for (int i = 3; i < argc; i++) command += std::string(" \"") + argv[i] + "\"";
  }
  for (int i = 1; i < argc && !gRemoval; i++)
    command += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "demowalk: cannot start %s\n", command.c_str());
    return 2;
  }
  gPid = gFirstPid = process.dwProcessId;
  HANDLE watched = process.hProcess;

  HWND lastpage = nullptr, lastbox = nullptr;
  DWORD idle = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(watched, 50) != WAIT_TIMEOUT) {
      // The first uninstaller ends once its copy runs: from then on the copy is watched.
      if (!gRemoval || watched != process.hProcess) break;
      FOUND look;
      for (DWORD start = GetTickCount(); gPid == gFirstPid && GetTickCount() - start < kPatience;
           Sleep(50))
        EnumWindows(Look, reinterpret_cast<LPARAM>(&look));
      HANDLE copy = gPid != gFirstPid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION |
                                                        PROCESS_TERMINATE, FALSE, gPid)
                                      : nullptr;
      if (!copy) break;
      watched = copy;
      idle = GetTickCount();
      continue;
    }
    FOUND found;
    EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
    if (found.Box && found.Box != lastbox) {
      lastbox = found.Box;
      AnswerBox(found.Box, IDYES);
      idle = GetTickCount();
      continue;
    }
    HWND page = found.Frame ? PageOf(found.Frame) : nullptr;
    if (!found.Box && page && page != lastpage) {
      HWND frame = found.Frame;
      const bool licence = GetDlgItem(page, kAccept) && GetDlgItem(page, kText) &&
                           GetDlgItem(page, kPrint);
      HWND bar = FindWindowExA(page, nullptr, "msctls_progress32", nullptr);
      const bool copying = bar != nullptr;
      // The removal's progress page is the last one: it is done when Finish comes on.
      const bool last = !IsWindowVisible(GetDlgItem(frame, kNext));
      // While the copy (or removal) runs, the loop answers the boxes it shows; the page is
      // pictured once it is done.
      // (Next is on for a moment before the step takes the buttons: the bar's end counts too.)
      if (copying && (SendMessageA(bar, PBM_GETPOS, 0, 0) < 100 ||
                      !(last ? CancelEnabled(frame) : NextEnabled(frame))))
        continue;
      lastpage = page;
      Sleep(300);
      const std::string heading = Text(GetDlgItem(frame, kHeading));
      Report("PAGE", frame, heading);
      // The box the page owns: the question that Cancel asks, answered No (not on the progress
      // pages, whose Cancel stops the step, nor on the last page, where it is Finish).
      if (copying) gCopied = true;
      if (!gPlain && !gCopied && !last && gAsked.insert(heading).second && CancelEnabled(frame)) {
        page = AskCancel(frame, page);
        if (!page) continue;
        lastpage = page;
      }
      // The keep-data page: first the data shall go too, and its question is answered No.
      if (!gPlain && gRemoval && GetDlgItem(page, kRadio1) && GetDlgItem(page, kRadio2)) {
        Click(page, kRadio2);
        Sleep(100);
        Click(frame, kNext);
        if (HWND box = WaitForBox(nullptr)) {
          AnswerBox(box, IDNO);
          lastbox = box;
        }
        Click(page, kRadio1);
        Sleep(100);
      }
      if (licence) {
        Click(page, kAccept);
        WaitFor(NextEnabled, frame);
      }
      Click(frame, IsWindowVisible(GetDlgItem(frame, kNext)) ? kNext : IDCANCEL);
      idle = GetTickCount();
      continue;
    }
    if (GetTickCount() - idle > kPatience) {
      std::fprintf(stderr, "demowalk: setup.exe shows nothing new, ending it\n");
      TerminateProcess(watched, 1);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(watched, &code);
  std::printf("END %lu\n", code);
  std::fflush(stdout);
  return static_cast<int>(code);
}
