// testfiles: see the header.
#include "tests/support/testfiles.h"

#include <cstdio>

namespace TESTFILES {

// Reads and writes whole files with stdio in binary mode, so line ends and NUL bytes pass
// unchanged.
std::string ReadFileBytes(const std::string& path, const char* missing) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return missing;
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a failed write may show only here; it runs first
  // to close the file in either case.
  return std::fclose(f) == 0 && written;
}

}  // namespace TESTFILES
