// licencepack: inflates the built-in licence agreements that the build deflated into
// licencepack.inc (tools/packtexts over licencetexts.cpp), with the program's own zlib; the
// plain texts would cost setup.exe about 11 KB more.
#include "setup/licencepack.h"

#include <zlib.h>

#include "approot/logit.h"

namespace LICENCETEXT {
namespace {

#include "licencepack.inc"

STRING Inflate(const unsigned char* packed, unsigned size, int length) {
  STRING text;
  z_stream z = {};
  int result = inflateInit2(&z, -MAX_WBITS);
  if (result == Z_OK) {
    z.next_in = const_cast<Bytef*>(packed);
    z.avail_in = size;
    char piece[2048];
    while (result == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(piece);
      z.avail_out = sizeof piece;
      result = inflate(&z, Z_NO_FLUSH);
      text.AppendBytes(piece, static_cast<int>(sizeof piece - z.avail_out));
    }
    inflateEnd(&z);
  }
  if (result != Z_STREAM_END || text.Length() != length) {
    Logit("LICENCETEXT::Unpacked inflate failed (%d), %d of %d bytes\n", result, text.Length(),
          length);
    return STRING("");
  }
  return text;
}

}  // namespace

STRING Unpacked(bool german) {
  return german ? Inflate(kGermanPacked, sizeof kGermanPacked, kGermanLength)
                : Inflate(kEnglishPacked, sizeof kEnglishPacked, kEnglishLength);
}

}  // namespace LICENCETEXT
