// testzipwriter: a tiny ZIP writer for the tests, so that archives of any shape can be built
// in memory in both builds (Wine runs no Linux tools).
#ifndef NUVEX_TESTS_SUPPORT_TESTZIPWRITER_H
#define NUVEX_TESTS_SUPPORT_TESTZIPWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "framework/strings/strings.h"

struct TESTZIPMEMBER {
  std::string name;          // stored bytes of the name
  std::string data;
  bool deflate = false;
  bool descriptor = false;   // sizes and CRC after the data (flag bit 3), zeros in the local header
  bool zip64 = false;        // sizes and offset in a ZIP64 field
  uint16_t flags = 0;        // further general-purpose flags (bit 11: UTF-8 name)
  uint16_t madeBy = 0x0014;  // MS-DOS host; 0x031E is Unix
  uint32_t crcXor = 0;       // damages the recorded CRC-32
  int64_t sizeDelta = 0;     // damages the recorded uncompressed size
};

const uint16_t kTestDosDate = (44 << 9) | (5 << 5) | 17;  // 2024-05-17
const uint16_t kTestDosTime = (12 << 11) | (34 << 5) | 28;  // 12:34:56

// The archive's bytes; prefix goes in front (as a self-extractor's program would), and a
// ZIP64 end record is written when any member uses ZIP64.
std::string TestZipWrite(const std::vector<TESTZIPMEMBER>& members, const std::string& comment = "",
                         const std::string& prefix = "");

// A text of the reader as std::string, for exact comparisons ("" for a null text).
inline std::string Str(const STRING& s) { return s.Buffer ? std::string(s.Buffer, s.StrLen) : ""; }

// Writes bytes to a file; true on success.
bool TestWriteFile(const std::string& path, const std::string& bytes);
// A file's bytes, or "<missing>" when it cannot be read.
std::string TestReadFile(const std::string& path);

#endif
