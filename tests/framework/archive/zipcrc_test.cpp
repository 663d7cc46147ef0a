// Tests of ZipCrc32 against zlib's crc32: every length around the folding block sizes, odd
// alignments, and a CRC continued over pieces.
#include "framework/archive/zipcrc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

TEST(ZipCrc32, EqualsZlibForEveryLengthAndAlignment) {
  std::vector<unsigned char> data(70000);
  uint32_t x = 7;
  for (unsigned char& c : data) c = (unsigned char)((x = x * 1103515245u + 12345u) >> 23);
  for (size_t offset = 0; offset < 4; offset++)
    for (size_t n = 0; n <= 300; n++)
      ASSERT_EQ(ZipCrc32(0, data.data() + offset, n), crc32(0, data.data() + offset, (uInt)n))
          << "offset " << offset << ", length " << n;
  uint32_t whole = (uint32_t)crc32(0, data.data(), (uInt)data.size());
  EXPECT_EQ(ZipCrc32(0, data.data(), data.size()), whole);
  uint32_t pieces = 0;
  for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
    pieces = ZipCrc32(pieces, data.data() + at, std::min(step, data.size() - at));
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(ZipCrc32(0, "123456789", 9), 0xCBF43926u);  // the check value of CRC-32
}

}  // namespace
