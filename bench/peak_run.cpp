// peak_run: runs a command line as a child process and prints its wall time and its peak
// working set and commit (GetProcessMemoryInfo on the child), for bench/run_copy_wine.sh to
// measure peer installers the way the benchmark programs measure themselves.
//
//   peak_run COMMAND LINE...
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/osys/sysport.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_run COMMAND LINE...\n");
    return 2;
  }
  std::string command;
  for (int i = 1; i < argc; i++) command += std::string(i > 1 ? " " : "") + argv[i];
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  double t0 = SYSPORT::Seconds();
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "peak_run: cannot start %s (%lu)\n", command.c_str(), GetLastError());
    return 1;
  }
  // The counters of a process that has ended are gone under Wine: they are read while the
  // child runs, every few milliseconds, and the highest peaks kept.
  SIZE_T peakWs = 0, peakCommit = 0;
  while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) continue;
    if (pmc.PeakWorkingSetSize > peakWs) peakWs = pmc.PeakWorkingSetSize;
    if (pmc.PeakPagefileUsage > peakCommit) peakCommit = pmc.PeakPagefileUsage;
  }
  double seconds = SYSPORT::Seconds() - t0;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("peak_run exit=%lu seconds=%.4f peak_ws_kib=%lu peak_commit_kib=%lu\n", code, seconds,
              (unsigned long)(peakWs / 1024), (unsigned long)(peakCommit / 1024));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0 ? 0 : 1;
}
