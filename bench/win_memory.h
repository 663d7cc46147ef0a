// win_memory: the Windows benchmark programs' figures of their own process, the peak working
// set and the peak of committed private memory (GetProcessMemoryInfo), printed as KiB fields.
#ifndef NUVEX_BENCH_WIN_MEMORY_H
#define NUVEX_BENCH_WIN_MEMORY_H

#include <windows.h>
#include <psapi.h>

#include <cstdio>

// Prints " <prefix>_ws_kib=<peak working set> <prefix>_commit_kib=<peak pagefile usage>".
inline void PrintPeakMemory(const char* prefix) {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) return;
  std::printf(" %s_ws_kib=%lu %s_commit_kib=%lu", prefix,
              (unsigned long)(pmc.PeakWorkingSetSize / 1024), prefix,
              (unsigned long)(pmc.PeakPagefileUsage / 1024));
}

#endif
