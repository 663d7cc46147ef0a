// testwin: child processes and message boxes for the start-up tests.
#include "tests/support/testwin.h"

#include <psapi.h>

#include <cstdlib>
#include <cwctype>
#include <map>
#include <utility>
#include <fstream>
#include <sstream>
#include <vector>

namespace TESTWIN {

// Wine normally shows the Unix root as drive Z:, so the absolute path "/tmp/a" becomes "Z:\tmp\a".
std::string WindowsPath(const std::string& unixpath) {
  std::string path = "Z:" + unixpath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string BuildDir() {
  const char* dir = getenv("NUVEX_TEST_BINARY");
  return dir ? WindowsPath(dir) : std::string(".");
}

std::string BinDir() { return BuildDir() + "\\bin"; }

std::string OwnDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string dir = path;
  return dir.substr(0, dir.find_last_of('\\'));
}

namespace {

// Carries a search through EnumWindows as its LPARAM. Match only points at the caller's function,
// which must live until EnumWindows returns.
struct FINDWINDOW {
  DWORD Pid;
  const std::function<bool(HWND)>* Match;
  HWND Found;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM param) {
  FINDWINDOW* find = reinterpret_cast<FINDWINDOW*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == find->Pid && IsWindowVisible(window) && (*find->Match)(window)) {
    find->Found = window;
    return FALSE;
  }
  return TRUE;
}

// #32770 is the class of standard dialogs in general; the control with id 0xFFFF, which holds a
// message box's text, sets message boxes apart. MessageBoxText reads that same control.
bool IsMessageBox(HWND window) {
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof(cls));
  return std::string(cls) == "#32770" && GetDlgItem(window, 0xFFFF);
}

// A path of the 8-bit calls in 16-bit form.
std::wstring Wide(const std::string& path) {
  std::wstring wide(path.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], (int)wide.size());
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

// Through the 16-bit calls, so that names outside the code page go too.
void DeleteTreeBelow(const std::wstring& dir) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = dir + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // RemoveDirectoryW takes only an empty folder, so the contents go first. dir itself stays:
      // FreshDir hands it on, and DeleteTree removes it afterwards.
      DeleteTreeBelow(path);
      RemoveDirectoryW(path.c_str());
    } else {
      // A read-only file cannot be deleted until that attribute is cleared.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

// The child writes to a temporary file and not a pipe, so a long output cannot block it while this
// side only waits. If it cannot be started, the text is empty and exitcode keeps its value.
std::string RunCaptured(const std::string& cmdline, DWORD* exitcode) {
  char temp[MAX_PATH], file[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  GetTempFileNameA(temp, "nvx", 0, file);
  // TRUE makes the handle inheritable; only together with the TRUE passed to CreateProcessA can
  // the child write to it.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmdline.begin(), cmdline.end());
  line.push_back(0);
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 30000);
    if (exitcode) GetExitCodeProcess(pi.hProcess, exitcode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Closed before the deletion, which would fail while a handle without delete sharing is open.
  CloseHandle(out);
  std::string text = TESTFILES::ReadFileBytes(file);
  DeleteFileA(file);
  return text;
}

void DeleteTree(const std::string& dir) {
  DeleteTreeBelow(Wide(dir));
  RemoveDirectoryA(dir.c_str());
}

std::string FreshDir(const std::string& name) {
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(cwd), cwd);
  std::string dir = std::string(cwd) + "\\" + name;
  // The result is ignored because the folder may be left from an earlier run; the next call
  // empties it.
  CreateDirectoryA(dir.c_str(), nullptr);
  DeleteTreeBelow(Wide(dir));
  return dir;
}

bool CopyInto(const std::string& file, const std::string& dir, const std::string& newname) {
  // Without a backslash find_last_of gives npos, and npos + 1 is 0, so a bare file name is taken
  // whole.
  std::string name = newname.empty() ? file.substr(file.find_last_of('\\') + 1) : newname;
  return CopyFileA(file.c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
}

std::string LogLines(const std::string& path) {
  std::string text = ReadFileBytes(path);
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  return lines;
}

// A child still running is ended here, so a test that stops midway does not leave it behind.
CHILDPROCESS::~CHILDPROCESS() {
  if (!Info.hProcess) return;
  if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(Info.hProcess, 1);
    WaitForSingleObject(Info.hProcess, 5000);
  }
  CloseHandle(Info.hThread);
  CloseHandle(Info.hProcess);
}

bool CHILDPROCESS::Start(const std::string& commandline, const std::string& workdir) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  std::vector<char> line(commandline.begin(), commandline.end());
  line.push_back(0);
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workdir.c_str(), &startup, &Info) != 0;
}

// -1 stands for no child or a wait that failed or timed out. After a timeout the child runs on
// until Kill or the destructor ends it.
int CHILDPROCESS::Wait(int timeout) {
  if (!Info.hProcess || WaitForSingleObject(Info.hProcess, timeout) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(Info.hProcess, &code);
  return static_cast<int>(code);
}

bool CHILDPROCESS::Kill() {
  // TerminateProcess returns before the process is gone, so the wait confirms the end.
  return Info.hProcess && TerminateProcess(Info.hProcess, 1) &&
         WaitForSingleObject(Info.hProcess, 5000) == WAIT_OBJECT_0;
}

// -2 means that the program could not start, -1 that it did not end in time; the destructor of
// child then ends it on return.
int RunProgram(const std::string& commandline, const std::string& workdir, int timeout) {
  CHILDPROCESS child;
  if (!child.Start(commandline, workdir)) return -2;
  return child.Wait(timeout);
}

namespace {

// The file name, in lower case, of a library the debugger was told of.
std::string LibraryName(HANDLE process, const LOAD_DLL_DEBUG_INFO& load) {
  wchar_t path[MAX_PATH] = L"";
  DWORD length = load.hFile ? GetFinalPathNameByHandleW(load.hFile, path, MAX_PATH, 0) : 0;
  // A length of MAX_PATH or more is the size that would have been needed, not a path. The name of
  // the mapped image then serves, as it does without a file handle.
  if (length == 0 || length >= MAX_PATH)
    length = GetMappedFileNameW(process, load.lpBaseOfDll, path, MAX_PATH);
  std::string name;
  for (DWORD i = 0; i < length && path[i]; i++) name += static_cast<char>(towlower(path[i]));
  // Both sources give a full path: "\\?\C:\Windows\System32\KERNEL32.dll" ends as "kernel32.dll".
  return name.substr(name.find_last_of("\\/") + 1);
}

}  // namespace

int RunWatchingLibraries(const std::string& commandline, const std::string& workdir,
                         std::set<std::string>& libraries, int timeout) {
  STARTUPINFOA startup = {sizeof(startup)};
  PROCESS_INFORMATION info = {};
  std::vector<char> line(commandline.begin(), commandline.end());
  line.push_back('\0');
  // DEBUG_PROCESS also covers the processes the child starts, so their libraries are recorded too.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DEBUG_PROCESS, nullptr,
                      workdir.c_str(), &startup, &info))
    return -2;
  CloseHandle(info.hThread);
  // A debuggee still attached when this thread ends would be ended with it; among them may be
  // the session's desktop process, which a debuggee's first window starts and which every
  // other Wine program on the display uses (the GUI tests running beside this one then die of
  // an X error on the desktop's windows). What is left goes on undebugged instead.
  DebugSetProcessKillOnExit(FALSE);
  // The running debuggees by id, and whether each is the system's own (a program of the system
  // folder, such as the desktop's process that the first window of a session starts), which
  // the run does not wait for.
  std::map<DWORD, std::pair<HANDLE, bool>> processes;
  const auto ours = [&processes] {
    for (const auto& process : processes)
      if (!process.second.second) return true;
    return false;
  };
  int code = -1;
  const DWORD start = GetTickCount();
  bool started = false;
  // started keeps the loop going while the map is still empty, before the first process event. The
  // unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is 32
  // ms.
  while ((!started || ours()) && GetTickCount() - start <= static_cast<DWORD>(timeout)) {
    DEBUG_EVENT event = {};
    // Waits in slices of 200 ms so that the timeout is checked even when no events come.
    if (!WaitForDebugEvent(&event, 200)) continue;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: {
        started = true;
        wchar_t image[MAX_PATH] = L"";
        GetProcessImageFileNameW(event.u.CreateProcessInfo.hProcess, image, MAX_PATH);
        std::wstring path(image);
        for (wchar_t& c : path) c = towlower(c);
        processes[event.dwProcessId] = {event.u.CreateProcessInfo.hProcess,
                                        path.find(L"\\windows\\system32\\") != std::wstring::npos};
        // The event's file handle is the debugger's to close. The process handle is not: the
        // system closes it once the exit event has been continued, which is why that case only
        // erases the entry.
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT:
        libraries.insert(LibraryName(processes[event.dwProcessId].first, event.u.LoadDll));
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        // The result comes from the process started here; exit codes of its children are ignored.
        if (event.dwProcessId == info.dwProcessId)
          code = static_cast<int>(event.u.ExitProcess.dwExitCode);
        processes.erase(event.dwProcessId);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is the debugger's; every other exception is the program's.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      default:
        break;
    }
    // The debuggee stays stopped until its event is answered, so the event's handles and addresses
    // are used before this call.
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  // The system's processes go on undebugged; what of the run did not end in time is ended.
  // Events still waiting are answered first, so that no debuggee stays stopped at one, and a
  // process that started meanwhile is let go as well.
  const bool ended = !ours();
  DEBUG_EVENT pending = {};
  // A wait of 0 takes only events that are already there.
  while (WaitForDebugEvent(&pending, 0)) {
    if (pending.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      // Marked as the system's, so the loop below detaches it without ending it.
      processes[pending.dwProcessId] = {pending.u.CreateProcessInfo.hProcess, true};
      if (pending.u.CreateProcessInfo.hFile) CloseHandle(pending.u.CreateProcessInfo.hFile);
    } else if (pending.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && pending.u.LoadDll.hFile) {
      CloseHandle(pending.u.LoadDll.hFile);
    } else if (pending.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      processes.erase(pending.dwProcessId);
    }
    ContinueDebugEvent(pending.dwProcessId, pending.dwThreadId, DBG_CONTINUE);
  }
  for (const auto& process : processes) {
    // Detaching comes first: a process ended while still debugged would raise an exit event that
    // nobody answers any more.
    DebugActiveProcessStop(process.first);
    if (!process.second.second) TerminateProcess(process.second.first, 1);
  }
  CloseHandle(info.hProcess);
  // The result is -1 even if the first process ended in time but one of its children did not.
  return ended ? code : -1;
}

HWND FindTopWindow(DWORD pid, const std::function<bool(HWND)>& match) {
  FINDWINDOW find = {pid, &match, nullptr};
  EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&find));
  return find.Found;
}

HWND WaitForMessageBox(DWORD pid, int timeout) {
  DWORD start = GetTickCount();
  for (;;) {
    // Looks before it checks the time, so a timeout of 0 still makes one attempt.
    if (HWND box = FindTopWindow(pid, IsMessageBox)) return box;
    if (static_cast<int>(GetTickCount() - start) > timeout) return nullptr;
    Sleep(20);
  }
}

std::string WindowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

namespace {

// The visible windows of other processes with one caption.
struct FINDCAPTION {
  const std::string* Caption;
  std::vector<HWND> Found;
};
// Returns TRUE throughout to collect all matches, where FindWindowOf stops at the first. The
// process id is tested first, so WindowText is not called on this program's own windows.
BOOL CALLBACK FindCaptionOf(HWND window, LPARAM param) {
  FINDCAPTION* find = reinterpret_cast<FINDCAPTION*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != GetCurrentProcessId() && IsWindowVisible(window) &&
      WindowText(window) == *find->Caption)
    find->Found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> OtherProcessWindows(const std::string& caption) {
  FINDCAPTION find = {&caption, {}};
  EnumWindows(FindCaptionOf, reinterpret_cast<LPARAM>(&find));
  return find.Found;
}

bool CloseWindowProcess(HWND window, int timeout) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Opened before WM_CLOSE is posted, because afterwards the process may be gone and its id no
  // longer usable.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  PostMessageA(window, WM_CLOSE, 0, 0);
  if (!process) return false;
  const bool ended = WaitForSingleObject(process, timeout) == WAIT_OBJECT_0;
  // A process that does not close in time is ended, but false still tells the caller that it did
  // not go by itself.
  if (!ended) TerminateProcess(process, 1);
  CloseHandle(process);
  return ended;
}

std::string MessageBoxText(HWND box) {
  char text[2048] = "";
  GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
  return text;
}

bool PressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return false;
  // Posted, not sent, so the call does not wait for the dialog to react. true says only that the
  // button exists; WaitGone tells when the window has closed.
  PostMessageA(button, BM_CLICK, 0, 0);
  return true;
}

bool WaitGone(HWND window, int timeout) {
  DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (static_cast<int>(GetTickCount() - start) > timeout) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace TESTWIN
