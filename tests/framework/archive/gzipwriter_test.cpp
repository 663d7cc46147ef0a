// Tests of GZIPWRITER: what it writes must read back through zlib as the same bytes, over the
// window's slides and whatever the pieces, and compress what repeats.
#include "framework/archive/gzipwriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

// The data of a gzip file as zlib reads it; "<damaged>" when zlib refuses it.
std::string Gunzip(const std::string& gz) {
  z_stream z = {};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "<no zlib>";
  std::string out;
  char buf[65536];
  z.next_in = (Bytef*)gz.data();
  z.avail_in = (uInt)gz.size();
  int rc;
  do {
    z.next_out = (Bytef*)buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? out : "<damaged>";
}

std::string Noise(size_t n, uint32_t x) {
  std::string s(n, '\0');
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = (char)(x >> 24);
  }
  return s;
}

// A dump-like mixture: zeros, repeated pages with small changes, text, noise.
std::string Mixture(size_t n) {
  std::string s;
  for (unsigned k = 0; s.size() < n; k++) {
    s += std::string(5000 + k % 7 * 3000, '\0');
    std::string page = "page " + std::to_string(k % 5) + std::string(300, 'x');
    for (int i = 0; i < 20; i++) s += page;
    s += Noise(700, k);
  }
  s.resize(n);
  return s;
}

class GzipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_); }
  fs::path dir_ = fs::current_path() / "gzipwriter";
};

}  // namespace

TEST_F(GzipWriterTest, WritesWhatZlibReadsBackWhateverThePieces) {
  static const struct {
    const char* what;
    size_t size;
    int kind;  // 0 zeros, 1 noise, 2 mixture
    size_t piece;
    double most;  // the largest compressed size allowed, as a share of the input
  } cases[] = {
      {"nothing", 0, 0, 1, 1e9},
      {"one byte", 1, 1, 1, 1e9},
      {"short text", 300, 2, 7, 1e9},
      {"zeros over many slides", 3 << 20, 0, 4096, 0.01},
      {"noise", 300000, 1, 100000, 1.14},
      {"a dump-like mixture", 1 << 20, 2, 4096, 0.12},
      {"a mixture in odd pieces", 200000, 2, 65537, 0.12},
      {"a mixture byte by byte", 70000, 2, 1, 0.12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = c.kind == 0 ? std::string(c.size, '\0')
                             : c.kind == 1 ? Noise(c.size, 7)
                                           : Mixture(c.size);
    const std::string path = (dir_ / "out.gz").string();
    GZIPWRITER gz;
    ASSERT_TRUE(gz.Open(path.c_str()));
    for (size_t at = 0; at < data.size(); at += c.piece)
      ASSERT_TRUE(gz.Write(data.data() + at, std::min(c.piece, data.size() - at)));
    ASSERT_TRUE(gz.Close());
    const std::string written = TestReadFile(path);
    EXPECT_TRUE(Gunzip(written) == data) << "the file does not read back as the data";
    EXPECT_LE((double)written.size(), c.most * (double)data.size() + 40);
  }
}

TEST_F(GzipWriterTest, RefusesWhatItCannotDoAndLeavesNoPartialFile) {
  GZIPWRITER gz;
  EXPECT_FALSE(gz.Write("x", 1)) << "not open";
  EXPECT_FALSE(gz.Close());
  EXPECT_FALSE(gz.Open((dir_ / "missing" / "out.gz").string().c_str()));
  EXPECT_FALSE(gz.Open(nullptr));

  // A writer dropped before Close removes its file.
  const fs::path path = dir_ / "dropped.gz";
  {
    GZIPWRITER dropped;
    ASSERT_TRUE(dropped.Open(path.string().c_str()));
    ASSERT_TRUE(dropped.Write("some data", 9));
  }
  EXPECT_FALSE(fs::exists(path));
}
