// Tests of DIGEST (MD5 and HMAC-MD5 through the system's cryptography API) against the test
// vectors of RFC 1321 and RFC 2202.
#include "framework/osys/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/strings/encodings.h"

namespace {

// Runs each input through the same path: the text becomes a BINARY, DIGEST computes 16 bytes from
// it, and these are compared as 32 lower-case hexadecimal digits, so that a mismatch is printed in
// readable form.
std::string Hex(const BINARY& b) { return STRING(b).ToHex().CharPtr(); }
// The length is passed along, so zero bytes inside the text count as data.
BINARY Bytes(const std::string& s) { return BINARY(s.data(), static_cast<int>(s.size())); }

TEST(DigestTest, Md5MatchesTheReferenceVectors) {
  struct CASE {
    std::string input;
    const char* digest;
  };
  // The 62 and 80 character inputs need two blocks of 64 bytes, the former because padding and
  // length add at least 9 bytes. The last one starts with a zero byte; cut off there, it would
  // give the digest of the empty input.
  const CASE cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("\0\x01\x02", 3), "b95f67f61ebb03619622d798f45fc2d3"},
  };
  for (const CASE& c : cases) EXPECT_EQ(Hex(DIGEST::Md5(Bytes(c.input))), c.digest) << c.input;
}

TEST(DigestTest, HmacMd5MatchesTheReferenceVectors) {
  struct CASE {
    std::string key;
    std::string data;
    const char* digest;
  };
  // HMAC pads keys shorter than 64 bytes with zeros and hashes longer ones first, so the 80-byte
  // keys take another route than the rest. The final case also has data of 73 bytes, more than one
  // block.
  const CASE cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
       "\x17\x18\x19",
       std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(Hex(DIGEST::HmacMd5(Bytes(c.key), Bytes(c.data))), c.digest) << c.data;
}

}  // namespace
