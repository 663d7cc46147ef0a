// digest: MD5 (RFC 1321), HMAC-MD5 (RFC 2104) and SHA-256 (FIPS 180-4) from the system's
// cryptography API (CNG, bcrypt.dll, loaded from the system folder on first use). The mail
// sender's CRAM-MD5 login needs the first two, the check of the installer's files against the
// signed list the last; nothing of the algorithms is written here.
#ifndef NUVEX_OSYS_DIGEST_H
#define NUVEX_OSYS_DIGEST_H

#include "framework/strings/strings.h"

namespace DIGEST {

// The 16 digest bytes of data (all its StrLen bytes); a null string when the system's
// cryptography API is not available.
BINARY Md5(const BINARY& data);
// HMAC-MD5 of data keyed with key (a key longer than 64 bytes stands for its digest).
BINARY HmacMd5(const BINARY& key, const BINARY& data);

// SHA-256 of data fed in pieces: Add any number of times, then Finish for the 32 digest
// bytes (a null string when the system's cryptography API is not available or failed).
class SHA256 {
 public:
  SHA256();
  ~SHA256();
  SHA256(const SHA256&) = delete;
  SHA256& operator=(const SHA256&) = delete;
  void Add(const void* data, size_t size);
  BINARY Finish();

 private:
  void* alg_ = nullptr;
  void* hash_ = nullptr;
  bool failed_ = false;
};

}  // namespace DIGEST

#endif
