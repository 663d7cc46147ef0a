// Tests of setup.exe's zlib check sums (setup/zlibchecks.cpp), linked into this program as
// into setup.exe: the standard check values, a long input against a plain Adler-32, and sums
// continued over pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// Adler-32 by its definition, reduced at every byte.
uLong PlainAdler(const std::string& s) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : s) a = (a + c) % 65521, b = (b + a) % 65521;
  return b << 16 | a;
}

}  // namespace

TEST(ZlibChecks, GiveTheStandardCheckValues) {
  static const struct {
    const char* text;
    uLong crc, adler;
  } cases[] = {
      {"", 0, 1},
      {"a", 0xE8B7BE43, 0x00620062},
      {"123456789", 0xCBF43926, 0x091E01DE},
      {"Wikipedia", 0xADAAC02E, 0x11E60398},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const uInt n = (uInt)std::string(c.text).size();
    EXPECT_EQ(crc32(0, (const Bytef*)c.text, n), c.crc);
    EXPECT_EQ(adler32(1, (const Bytef*)c.text, n), c.adler);
  }
  // A null buffer gives the starting value.
  EXPECT_EQ(crc32(12345, nullptr, 0), 0u);
  EXPECT_EQ(adler32(12345, nullptr, 0), 1u);
}

TEST(ZlibChecks, LongInputsAndPiecesGiveTheSumOfTheWhole) {
  // 0xFF bytes make the Adler-32 sums grow fastest between reductions.
  for (const std::string& data : {std::string(1 << 20, '\xFF'), std::string(70001, 'q')}) {
    const uLong adler = adler32(1, (const Bytef*)data.data(), (uInt)data.size());
    EXPECT_EQ(adler, PlainAdler(data));
    const uLong crc = crc32(0, (const Bytef*)data.data(), (uInt)data.size());
    uLong a = 1, c = 0;
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 5 + 3) {
      const uInt n = (uInt)std::min(step, data.size() - at);
      a = adler32(a, (const Bytef*)data.data() + at, n);
      c = crc32(c, (const Bytef*)data.data() + at, n);
    }
    EXPECT_EQ(a, adler);
    EXPECT_EQ(c, crc);
  }
}
