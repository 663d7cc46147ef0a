// zipreader_fuzz: feeds arbitrary bytes to ZIPREADER as an archive file. Every member is
// extracted into memory, and every member whose name passes the name check is extracted below
// a scratch folder; afterwards nothing may exist beside that folder (a member written outside
// its destination aborts the run), and every reported error must carry a text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "approot/logit.h"
#include "framework/archive/zipnamecheck.h"
#include "framework/archive/zipreader.h"
#include "framework/archive/zipresult.h"
#include "framework/archive/zipsink.h"

namespace fs = std::filesystem;

namespace {

struct PLACES {
  fs::path top;      // only "archive.zip" and "dest" may live here
  fs::path archive;
  fs::path dest;
};

const PLACES& Places() {
  static const PLACES places = [] {
    PLACES p;
    char pattern[] = "/tmp/nuvex_zipfuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    p.top = made;
    p.archive = p.top / "archive.zip";
    p.dest = p.top / "dest";
    // Assertion reports go to the log only; no log file is open, so they cost nothing.
    LogitSetup("/NOASSERT");
    return p;
  }();
  return places;
}

void CheckNothingOutside(const PLACES& p) {
  for (const fs::directory_entry& e : fs::directory_iterator(p.top)) {
    if (e.path() != p.archive && e.path() != p.dest) {
      std::fprintf(stderr, "written outside the destination: %s\n", e.path().c_str());
      std::abort();
    }
  }
}

void CheckError(const ZIPREADER& reader, int rc) {
  if (rc != ZIP_OK && reader.ErrorText()[0] == '\0') {
    std::fprintf(stderr, "error %d without a text\n", rc);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PLACES& p = Places();
  {
    FILE* f = std::fopen(p.archive.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  ZIPREADER reader;
  int rc = reader.Open(p.archive.c_str());
  CheckError(reader, rc);
  if (rc == ZIP_OK) {
    for (size_t i = 0; i < reader.Count() && i < 64; i++) {
      ZIPMEMORYSINK sink;
      rc = reader.Extract(i, sink, nullptr, nullptr);
      CheckError(reader, rc);
      if (rc == ZIP_OK && sink.data.size() != reader.Member(i).size) {
        std::fprintf(stderr, "member %zu: %zu bytes, %llu declared\n", i, sink.data.size(),
                     (unsigned long long)reader.Member(i).size);
        std::abort();
      }
      if (ZipNameCheck(reader.Member(i).name.CharPtr(), nullptr) == ZIP_OK) {
        rc = reader.ExtractTo(i, p.dest.c_str(), nullptr, nullptr);
        CheckError(reader, rc);
      }
    }
  }
  reader.Close();
  CheckNothingOutside(p);
  std::error_code ignored;
  fs::remove_all(p.dest, ignored);
  return 0;
}
