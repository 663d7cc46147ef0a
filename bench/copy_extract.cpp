// copy_extract: the copy step's extraction without the wizard, for bench/run_copy_wine.sh. It
// opens the archive through UNZIPPER and extracts every member into the folder, as
// SETUP::ActualCopy does (no protection or overwrite lists): in order with UNZIPPER::First,
// Next and Extract, or with WORKERS other than 1 on UNZIPPER::StartAll's pool (0: one
// worker per processor). Prints one line of figures: members, bytes, seconds (opening
// included) and the process's peak memory before and after the extraction.
//
//   copy_extract ARCHIVE FOLDER [WORKERS]     (default 1)
#include <cstdio>
#include <cstdlib>

#include "bench/win_memory.h"
#include "framework/osys/sysport.h"
#include "setup/install/unzipper.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: copy_extract ARCHIVE FOLDER [WORKERS]\n");
    return 2;
  }
  const int workers = argc == 4 ? std::atoi(argv[3]) : 1;
  std::printf("copy_extract");
  PrintPeakMemory("start");
  double t0 = SYSPORT::Seconds();
  UNZIPPER unzipper(argv[1], STRING(), STRING());
  if (unzipper.Count() == 0) {
    std::fprintf(stderr, "\ncopy_extract: %s lists no members\n", argv[1]);
    return 1;
  }
  STRING member;
  int64_t bytes = 0;
  if (workers != 1) {
    unzipper.StartAll(argv[2], workers, nullptr, nullptr);
    for (ZIPMEMBERRESULT result; unzipper.NextResult(result);) {
      if (result.result == ZIP_OK) continue;
      std::fprintf(stderr, "\ncopy_extract: %s\n", unzipper.ErrorText());
      return 1;
    }
    bytes = unzipper.Total();
  }
  int64_t size = unzipper.First(member);
  for (size_t i = 0; workers == 1 && i < unzipper.Count(); i++, size = unzipper.Next(member)) {
    if (!unzipper.Extract(member.CharPtr(), argv[2])) {
      std::fprintf(stderr, "\ncopy_extract: %s\n", unzipper.ErrorText());
      return 1;
    }
    bytes += size;
  }
  double seconds = SYSPORT::Seconds() - t0;
  std::printf(" members=%lu bytes=%lld seconds=%.4f", (unsigned long)unzipper.Count(),
              (long long)bytes, seconds);
  PrintPeakMemory("peak");
  std::printf("\n");
  return 0;
}
