// holdfile: a program that keeps one file open as a running program keeps its own files, for
// the fault tests: "holdfile FILE NAME" opens FILE for reading, sharing nothing, sets the named
// event NAME + ".held" and, once the event NAME + ".release" is set (or after a minute), closes
// the file and ends. The test creates both events before it starts the program. Exit code 0
// when the file was held and let go, 1 when it could not be opened.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string name = argv[2];
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, (name + ".held").c_str());
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (name + ".release").c_str());
  if (!held || !release) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  SetEvent(held);
  WaitForSingleObject(release, 60000);
  CloseHandle(file);
  return 0;
}
