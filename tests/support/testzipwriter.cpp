// The tests' ZIP writer.
#include "tests/support/testzipwriter.h"

#include "tests/support/testfiles.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Builds a ZIP archive in one string, with numbers written low byte first. For each member the
// local header, the data and the optional descriptor go to the output, while its directory entry
// grows in a second string that is added after the last member. The end records follow, with the
// ZIP64 ones in front of the plain one. The fields that damage a member change only what is
// recorded about it, not its data.
void Put16(std::string& s, uint32_t v) {
  s += (char)(v & 0xFF);
  s += (char)((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, (uint32_t)v);
  Put32(s, (uint32_t)(v >> 32));
}

std::string Deflate(const std::string& in) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits give raw deflate data without the zlib header and trailer, the form that
  // ZIP stores.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is an upper limit for the output, so the single call with Z_FINISH can complete.
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = (Bytef*)in.data();
  z.avail_in = (uInt)in.size();
  z.next_out = (Bytef*)&out[0];
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string TestZipWrite(const std::vector<TESTZIPMEMBER>& members, const std::string& comment,
                         const std::string& prefix) {
  std::string out = prefix, cd;
  bool any64 = false;
  for (const TESTZIPMEMBER& m : members) {
    std::string body = m.deflate ? Deflate(m.data) : m.data;
    // The CRC covers the uncompressed data; crcXor = 1 flips just its lowest bit and 0 leaves it
    // right.
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)m.data.data(), (uInt)m.data.size()) ^ m.crcXor;
    // Added as signed numbers, so 10 bytes with a sizeDelta of -3 are recorded as 7.
    uint64_t size = (uint64_t)((int64_t)m.data.size() + m.sizeDelta);
    uint16_t flags = m.flags | (m.descriptor ? 8 : 0);
    uint16_t method = m.deflate ? 8 : 0;
    // Counted from the end of prefix: behind 100 bytes of prefix the first member still has offset
    // 0.
    uint64_t offset = out.size() - prefix.size();
    any64 |= m.zip64;

    std::string local;
    Put32(local, 0x04034b50);
    Put16(local, m.zip64 ? 45 : 20);
    Put16(local, flags);
    Put16(local, method);
    Put16(local, kTestDosTime);
    Put16(local, kTestDosDate);
    Put32(local, m.descriptor ? 0 : crc);
    Put32(local, m.descriptor ? 0 : m.zip64 ? 0xFFFFFFFF : (uint32_t)body.size());
    Put32(local, m.descriptor ? 0 : m.zip64 ? 0xFFFFFFFF : (uint32_t)size);
    Put16(local, (uint32_t)m.name.size());
    // 20 is 4 bytes of id and length plus two 64-bit sizes.
    Put16(local, m.zip64 ? 20 : 0);
    local += m.name;
    if (m.zip64) {
      Put16(local, 1);
      Put16(local, 16);
      // The uncompressed size comes first in this field, while the descriptor below starts with
      // the compressed one.
      Put64(local, size);
      Put64(local, body.size());
    }
    out += local + body;
    if (m.descriptor) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      if (m.zip64) {
        Put64(out, body.size());
        Put64(out, size);
      } else {
        Put32(out, (uint32_t)body.size());
        Put32(out, (uint32_t)size);
      }
    }

    Put32(cd, 0x02014b50);
    Put16(cd, m.madeBy);
    Put16(cd, m.zip64 ? 45 : 20);
    Put16(cd, flags);
    Put16(cd, method);
    Put16(cd, kTestDosTime);
    Put16(cd, kTestDosDate);
    Put32(cd, crc);
    Put32(cd, m.zip64 ? 0xFFFFFFFF : (uint32_t)body.size());
    Put32(cd, m.zip64 ? 0xFFFFFFFF : (uint32_t)size);
    Put16(cd, (uint32_t)m.name.size());
    // The offset adds 8 bytes to the 20 of the local field.
    Put16(cd, m.zip64 ? 28 : 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0);
    Put32(cd, m.zip64 ? 0xFFFFFFFF : (uint32_t)offset);
    cd += m.name;
    if (m.zip64) {
      Put16(cd, 1);
      Put16(cd, 24);
      Put64(cd, size);
      Put64(cd, body.size());
      Put64(cd, offset);
    }
  }
  uint64_t cdOffset = out.size() - prefix.size();
  out += cd;
  if (any64) {
    // Taken before the record is written, since the locator behind it must point at its start.
    uint64_t end64 = out.size() - prefix.size();
    Put32(out, 0x06064b50);
    // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, members.size());
    Put64(out, members.size());
    Put64(out, cd.size());
    Put64(out, cdOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, end64);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // All ones send the reader to the ZIP64 record, even when the real count would fit in 16 bits.
  Put16(out, any64 ? 0xFFFF : (uint32_t)members.size());
  Put16(out, any64 ? 0xFFFF : (uint32_t)members.size());
  Put32(out, any64 ? 0xFFFFFFFF : (uint32_t)cd.size());
  Put32(out, any64 ? 0xFFFFFFFF : (uint32_t)cdOffset);
  // The length has only 16 bits, so comment must stay within 65535 bytes.
  Put16(out, (uint32_t)comment.size());
  out += comment;
  return out;
}

bool TestWriteFile(const std::string& path, const std::string& bytes) {
  return TESTFILES::WriteFileBytes(path, bytes);
}

std::string TestReadFile(const std::string& path) { return TESTFILES::ReadFileBytes(path, "<missing>"); }
