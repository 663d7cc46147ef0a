// testwin: what the start-up tests need to run a program of this build in a folder of their
// own and to drive the message boxes it shows: fresh folders, file copies, a child process
// owner, and finding, reading and answering a message box (a top-level "#32770" dialog).
// Used by the approot and setup test programs.
#ifndef NUVEX_TESTS_SUPPORT_TESTWIN_H
#define NUVEX_TESTS_SUPPORT_TESTWIN_H

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/testfiles.h"

namespace TESTWIN {

// A Unix path of the build environment as this process sees it (drive Z: is the root).
std::string WindowsPath(const std::string& unixpath);
// The build folder (NUVEX_TEST_BINARY) and the folder of setup.exe and its libraries.
std::string BuildDir();
std::string BinDir();
// The folder of this test program.
std::string OwnDir();
// An empty folder name inside the test's scratch folder (emptied when it exists).
std::string FreshDir(const std::string& name);
// Runs a command line without a window, its standard output and error caught in a file, waits
// up to 30 s for it and returns the output ("" when it could not be started); the exit code
// goes to *exitcode when given.
std::string RunCaptured(const std::string& cmdline, DWORD* exitcode = nullptr);
// Deletes a folder with everything below it (read-only files too); nothing when it is missing.
void DeleteTree(const std::string& dir);

bool CopyInto(const std::string& file, const std::string& dir, const std::string& newname = "");
using TESTFILES::ReadFileBytes;
using TESTFILES::WriteFileBytes;

// A started program; ended (killed) when the owner goes while it still runs.
class CHILDPROCESS {
 public:
  CHILDPROCESS() = default;
  CHILDPROCESS(const CHILDPROCESS&) = delete;
  CHILDPROCESS& operator=(const CHILDPROCESS&) = delete;
  ~CHILDPROCESS();
  // Starts the command line in workdir. true when the program started.
  bool Start(const std::string& commandline, const std::string& workdir);
  // Waits up to timeout ms; the exit code, or -1 when the program still runs.
  int Wait(int timeout);
  // Ends the program at once, as a crash or the task manager would. true when it has ended.
  bool Kill();
  DWORD Id() const { return Info.dwProcessId; }

 private:
  PROCESS_INFORMATION Info = {};
};

// Runs the command line in workdir and returns its exit code (-1: did not end within timeout,
// -2: could not be started).
int RunProgram(const std::string& commandline, const std::string& workdir, int timeout = 20000);

// Runs the command line in workdir as its debugger, so that every library that the program
// and every process it starts load is seen, however briefly; libraries receives their file
// names (without folders, in lower case). The exit code of the program, -1 when it did not
// end within timeout, -2 when it could not be started.
int RunWatchingLibraries(const std::string& commandline, const std::string& workdir,
                         std::set<std::string>& libraries, int timeout = 60000);

// The first visible top-level window of process pid for which match is true; null when none.
HWND FindTopWindow(DWORD pid, const std::function<bool(HWND)>& match);
// Waits up to timeout ms for a visible message box of process pid; null when none came.
HWND WaitForMessageBox(DWORD pid, int timeout = 10000);
std::string WindowText(HWND window);

// The visible top-level windows of other processes than this one with that caption (a folder
// window that an installation opened, say).
std::vector<HWND> OtherProcessWindows(const std::string& caption);

// Closes a window of another process and waits up to timeout for that process to end (ending
// it when it does not); false when the process could not be watched or did not end by itself.
bool CloseWindowProcess(HWND window, int timeout);
// The text of a message box (its static control 0xFFFF).
std::string MessageBoxText(HWND box);
// Presses a button of a dialog (IDOK, IDYES, IDNO ...). false when it has no such button.
bool PressButton(HWND dialog, int id);
// Waits up to timeout ms until window is gone.
bool WaitGone(HWND window, int timeout = 10000);

// The lines of a text file ("\r\n" or "\n" line ends).
std::string LogLines(const std::string& path);

}  // namespace TESTWIN

#endif
