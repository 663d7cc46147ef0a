// fileholder: HOLDER, the helper program nuvex_holdfile (tests/setup/holdfile) that holds a
// file open, sharing nothing, as a running program holds its own files, until it is told to
// let go. A test program that uses it defines NUVEX_HOLDFILE as the helper's path.
#ifndef NUVEX_TESTS_SETUP_FILEHOLDER_H
#define NUVEX_TESTS_SETUP_FILEHOLDER_H

#include <windows.h>

#include <string>

#include "tests/support/regtest.h"
#include "tests/support/testwin.h"

class HOLDER {
 public:
  static constexpr int kHoldTimeout = 20000;

  bool Hold(const std::string& file) {
    Name = REGTEST::UniqueName("NuVexHold");
    Held = CreateEventA(nullptr, TRUE, FALSE, (Name + ".held").c_str());
    Release = CreateEventA(nullptr, TRUE, FALSE, (Name + ".release").c_str());
    const std::string program = TESTWIN::WindowsPath(NUVEX_HOLDFILE);
    if (!Held || !Release || !Child.Start("\"" + program + "\" \"" + file + "\" " + Name, "C:\\"))
      return false;
    return WaitForSingleObject(Held, kHoldTimeout) == WAIT_OBJECT_0;
  }
  // Lets the file go and waits for the helper's end; its exit code.
  int LetGo() {
    SetEvent(Release);
    return Child.Wait(kHoldTimeout);
  }
  ~HOLDER() {
    if (Release) SetEvent(Release);
    Child.Wait(kHoldTimeout);
    if (Held) CloseHandle(Held);
    if (Release) CloseHandle(Release);
  }

 private:
  std::string Name;
  HANDLE Held = nullptr, Release = nullptr;
  TESTWIN::CHILDPROCESS Child;
};

#endif
