// testhook: SETUPHOOK.dll for the tests of setup.exe, an external hook library that records what
// the installer hands it. Every call appends one line to "SETUPHOOK.log" beside the library:
//   SetupHook <type> <text, or <null>>
//   NewSetupHook <type> <step> <datum>
// and, for type 0, "Interface <version>" (the program's export), for type 9 "Group <text>" (the
// program-group folder's text read at the interface's documented offset).
// SetupHook answers with the decimal number that "SETUPHOOK.answer" beside the library holds
// (1 when there is no such file), so that a test chooses how an "ADMIN" request ends.
// NewSetupHook answers 1; when "SETUPHOOK.cancel" beside the library holds a hook type (and,
// optionally, a step id), it closes the wizard's frame at that call (a hook that ends the
// wizard): the next page cannot be shown, which cancels the wizard. Built with TESTHOOK_WITHOUT_SETUPHOOK it lacks the export
// "SetupHook", as a faulty hook library would.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HMODULE gSelf = nullptr;

// A file in the folder of this library.
std::string Beside(const char* name) {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(gSelf, path, sizeof(path));
  std::string dir = path;
  return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

void Record(const std::string& line) {
  HANDLE file = CreateFileA(Beside("SETUPHOOK.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// The hook call that closes the frame: its type and step (0: any step). false when none.
bool CancelAt(int& type, int& step) {
  FILE* file = std::fopen(Beside("SETUPHOOK.cancel").c_str(), "r");
  if (!file) return false;
  const int read = std::fscanf(file, "%d %d", &type, &step);
  std::fclose(file);
  if (read < 2) step = 0;
  return read >= 1;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gSelf = instance;
  return TRUE;
}

#ifndef TESTHOOK_WITHOUT_SETUPHOOK
namespace {

int Answer() {
  FILE* file = std::fopen(Beside("SETUPHOOK.answer").c_str(), "r");
  if (!file) return 1;
  int answer = 1;
  if (std::fscanf(file, "%d", &answer) != 1) answer = 1;
  std::fclose(file);
  return answer;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall SetupHook(int type, const char* text) {
  Record("SetupHook " + std::to_string(type) + " " + (text ? text : "<null>") + "\n");
  return Answer();
}
#endif

extern "C" __declspec(dllexport) int __stdcall NewSetupHook(int type, int step, HWND frame,
                                                            HWND page, void* pointer,
                                                            intptr_t datum) {
  // What the interface lets a library see: its version from the program, and the text of the
  // program-group folder's STRING at the documented offset.
  if (type == 0) {
    typedef int (*VERSIONPROC)();
    const VERSIONPROC version = reinterpret_cast<VERSIONPROC>(
        GetProcAddress(GetModuleHandleW(nullptr), "NuVexSetupHookInterface"));
    Record("Interface " + std::to_string(version ? version() : 0) + "\n");
  }
  if (type == 9 && datum) {
    const char* text = *reinterpret_cast<const char* const*>(datum + 4);
    Record(std::string("Group ") + (text ? text : "<null>") + "\n");
  }
  Record("NewSetupHook " + std::to_string(type) + " " + std::to_string(step) + " " +
         std::to_string(datum) + "\n");
  int canceltype = 0, cancelstep = 0;
  if (frame && CancelAt(canceltype, cancelstep) && type == canceltype &&
      (cancelstep == 0 || cancelstep == step))
    DestroyWindow(frame);
  return 1;
}
