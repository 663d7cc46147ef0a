// zip_extract: times the ZIP reader, extracting in order and in parallel (ZIPPARALLEL, one
// worker per processor), against Info-ZIP unzip, 7-Zip and bsdtar on two archives written by
// Info-ZIP zip: 20,000 files of 1 to 16 KiB, and eight files of 64 MiB (half text, half
// incompressible). The programs run interleaved, five rounds; prints the best time of each
// and the ratios ours/peer (below 1.0: ours is faster), and our peak memory.
//
//   zip_extract [work folder]     (default: zipbench in the current folder)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/archive/zipparallel.h"
#include "framework/archive/zipreader.h"
#include "framework/osys/sysport.h"

namespace fs = std::filesystem;

namespace {

// Shared state of the generator, starting from a fixed seed, so the same sequence of calls gives
// the same bytes in each run. It must not be zero: the shifts and xors below would then yield zero
// forever. When small.zip already exists, the large tree starts from this seed instead of from
// where the small tree left off.
uint32_t gRandom = 2463534242u;
uint32_t Next() {
  gRandom ^= gRandom << 13;
  gRandom ^= gRandom >> 17;
  gRandom ^= gRandom << 5;
  return gRandom;
}

// Text-like bytes (words from a small vocabulary) or incompressible bytes.
void Fill(std::string& buf, size_t n, bool text) {
  static const char* const kWords[] = {"setup ", "install ", "file ", "the ", "product ",
                                       "folder ", "value=", "1\r\n", "archive ", "member ",
                                       "data ", "windows ", "registry ", "key ", "copy\r\n"};
  buf.clear();
  if (text) {
    while (buf.size() < n) buf += kWords[Next() % 15];
    // The last word may run past n, so the text is cut to exactly n bytes.
    buf.resize(n);
  } else {
    buf.resize(n);
    // Whole 4-byte steps only: with n = 1027 the last copy starts at 1020, and bytes 1024 to 1026
    // keep the zeros from resize.
    for (size_t i = 0; i + 4 <= n; i += 4) {
      uint32_t r = Next();
      std::memcpy(&buf[i], &r, 4);
    }
  }
}

bool WriteFile(const fs::path& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first in the condition so that the file is closed even after a short write; its
  // result counts because buffered bytes may reach the disk only here.
  return std::fclose(f) == 0 && ok;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

bool MakeSmallTree(const fs::path& root) {
  std::string buf;
  for (int i = 0; i < 20000; i++) {
    fs::path dir = root / ("dir" + std::to_string(i / 200));
    // The first of each 200 files makes the folder, giving dir0 to dir99: file 399 goes to dir1,
    // file 400 opens dir2.
    if (i % 200 == 0) fs::create_directories(dir);
    // The remainder runs from 0 to 15360, so sizes run from 1024 to 16384 bytes. Every fourth file
    // is incompressible, the other three are text.
    Fill(buf, 1024 + Next() % (15 * 1024 + 1), i % 4 != 0);
    if (!WriteFile(dir / ("file" + std::to_string(i) + ".dat"), buf)) return false;
  }
  return true;
}

bool MakeLargeTree(const fs::path& root) {
  fs::create_directories(root);
  std::string buf;
  for (int i = 0; i < 8; i++) {
    FILE* f = std::fopen((root / ("big" + std::to_string(i) + (i < 4 ? ".txt" : ".bin"))).c_str(), "wb");
    if (!f) return false;
    for (int mb = 0; mb < 64; mb++) {
      // One MiB at a time, so the buffer stays small beside the 64 MiB file.
      Fill(buf, 1 << 20, i < 4);
      std::fwrite(buf.data(), 1, buf.size(), f);
    }
    if (std::fclose(f) != 0) return false;
  }
  return true;
}

double Ours(const std::string& archive, const std::string& out) {
  double t0 = SYSPORT::Seconds();
  ZIPREADER reader;
  if (reader.Open(archive.c_str()) != ZIP_OK) {
    std::fprintf(stderr, "%s\n", reader.ErrorText());
    std::exit(1);
  }
  for (size_t i = 0; i < reader.Count(); i++) {
    if (reader.ExtractTo(i, out.c_str(), nullptr, nullptr) != ZIP_OK) {
      std::fprintf(stderr, "%s\n", reader.ErrorText());
      std::exit(1);
    }
  }
  // The time is taken before the reader is destroyed, so it covers opening and extraction but not
  // the cleanup.
  return SYSPORT::Seconds() - t0;
}

double Parallel(const std::string& archive, const std::string& out, int* workers) {
  double t0 = SYSPORT::Seconds();
  ZIPREADER reader;
  if (reader.Open(archive.c_str()) != ZIP_OK) {
    std::fprintf(stderr, "%s\n", reader.ErrorText());
    std::exit(1);
  }
  // Declared after the reader and therefore destroyed before it.
  ZIPPARALLEL pool(reader);
  *workers = pool.Workers();
  pool.Start(out.c_str());
  // Drains the results until Next returns false; one failed member ends the benchmark, so no time
  // is reported for a partial extraction.
  for (ZIPMEMBERRESULT result; pool.Next(result);) {
    if (result.result == ZIP_OK) continue;
    std::fprintf(stderr, "%s\n", result.errorText);
    std::exit(1);
  }
  return SYSPORT::Seconds() - t0;
}

// The time includes starting the shell and the program, which the two in-process runs do not pay.
double Peer(const std::string& command) {
  double t0 = SYSPORT::Seconds();
  if (Shell(command) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return SYSPORT::Seconds() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  // Made absolute because the zip command below changes folder first, where a relative archive
  // path would point elsewhere.
  fs::path work = fs::absolute(argc > 1 ? argv[1] : "zipbench");
  fs::create_directories(work);
  struct ARCHIVE {
    const char* name;
    bool (*make)(const fs::path&);
  } archives[] = {{"small", MakeSmallTree}, {"large", MakeLargeTree}};
  std::printf("%-6s %9s %9s %9s %9s %9s   %s\n", "", "ours s", "par. s", "unzip s", "7z s",
              "bsdtar s", "ours/unzip ours/7z ours/bsdtar par./bsdtar (goal <= 0.5)");
  int workers = 0;
  for (const ARCHIVE& a : archives) {
    std::string zip = (work / (std::string(a.name) + ".zip")).string();
    // An archive from an earlier run is reused; delete it to have it built again after changing
    // the tree functions.
    if (!fs::exists(zip)) {
      fs::path src = work / (std::string(a.name) + "-src");
      fs::remove_all(src);
      if (!a.make(src)) return 1;
      if (Shell("cd '" + src.string() + "' && zip -q -r '" + zip + "' .") != 0) return 1;
      fs::remove_all(src);
    }
    std::string out = (work / "out").string();
    double best[5] = {1e9, 1e9, 1e9, 1e9, 1e9};
    for (int run = 0; run < 5; run++) {
      // Taking turns within a round spreads a slow spell of the machine over all five instead of
      // one. The index k is also the column in best.
      for (int k = 0; k < 5; k++) {
        // Emptied outside the timed part, so each run creates its files anew and none has to
        // overwrite.
        fs::remove_all(out);
        fs::create_directories(out);
        double t;
        if (k == 0) t = Ours(zip, out);
        else if (k == 1) t = Parallel(zip, out, &workers);
        else if (k == 2) t = Peer("unzip -qq -o '" + zip + "' -d '" + out + "'");
        else if (k == 3) t = Peer("7z x -y -bd -o'" + out + "' '" + zip + "' >/dev/null");
        else t = Peer("bsdtar -xf '" + zip + "' -C '" + out + "'");
        if (t < best[k]) best[k] = t;
      }
    }
    fs::remove_all(out);
    std::printf("%-6s %9.3f %9.3f %9.3f %9.3f %9.3f   %10.2f %7.2f %11.2f %11.2f\n", a.name,
                best[0], best[1], best[2], best[3], best[4], best[0] / best[2], best[0] / best[3],
                best[0] / best[4], best[1] / best[4]);
  }
  std::printf("parallel: %d workers\n", workers);
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in KiB, hence the division. It is the highest value of the whole run,
  // tree building included, and RUSAGE_SELF leaves out the peer programs.
  std::printf("peak memory of this process: %.1f MiB\n", ru.ru_maxrss / 1024.0);
  return 0;
}
