// demowalk: walks the install wizard of setup.exe for tools/demo when nobody is there to click.
// It starts setup.exe with its arguments (demowalk.exe setup.exe [arguments ...]) and, for every
// page of the wizard and every message box, prints one line with the window's place on the
// screen and waits for a line on its standard input (the demo script takes a picture meanwhile)
// before it moves on like a user would: the licence accepted, copying waited for, Next, and
// Finish on the last page; message boxes are answered with OK or Yes.
//   PAGE <x> <y> <width> <height> <heading>
//   BOX <x> <y> <width> <height> <text>
//   END <exit code of setup.exe>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBack = 148, kNext = 149, kAccept = 301, kText = 201, kPrint = 101;
constexpr DWORD kPatience = 60000;  // ms for a page, a box or the copying to come

DWORD gPid = 0;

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
  if (pid != gPid || !IsWindowVisible(window)) return TRUE;
  if (GetDlgItem(window, 0xFFFF)) found->Box = window;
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

void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demowalk setup.exe [arguments ...]\n");
    return 2;
  }
  std::string command;
  for (int i = 1; i < argc; i++) command += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "demowalk: cannot start %s\n", command.c_str());
    return 2;
  }
  gPid = process.dwProcessId;

  HWND lastpage = nullptr, lastbox = nullptr;
  DWORD idle = GetTickCount();
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    FOUND found;
    EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
    if (found.Box && found.Box != lastbox) {
      Sleep(300);  // let it paint before the picture
      Report("BOX", found.Box, Text(GetDlgItem(found.Box, 0xFFFF)));
      lastbox = found.Box;
      Click(found.Box, GetDlgItem(found.Box, IDOK) ? IDOK : IDYES);
      idle = GetTickCount();
      continue;
    }
    HWND page = found.Frame ? PageOf(found.Frame) : nullptr;
    if (!found.Box && page && page != lastpage) {
      HWND frame = found.Frame;
      lastpage = page;
      const bool licence = GetDlgItem(page, kAccept) && GetDlgItem(page, kText) &&
                           GetDlgItem(page, kPrint);
      const bool copying = FindWindowExA(page, nullptr, "msctls_progress32", nullptr) != nullptr;
      if (copying) WaitFor(NextEnabled, frame);
      Sleep(300);
      Report("PAGE", frame, Text(GetDlgItem(frame, 666)));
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
      TerminateProcess(process.hProcess, 1);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::printf("END %lu\n", code);
  std::fflush(stdout);
  return static_cast<int>(code);
}
