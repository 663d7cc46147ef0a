// digest: MD5 (RFC 1321) and HMAC-MD5 (RFC 2104) from the system's cryptography API (CNG,
// bcrypt.dll, loaded from the system folder on first use). The mail sender's CRAM-MD5 login
// needs them; nothing of the algorithms is written here.
#ifndef NUVEX_OSYS_DIGEST_H
#define NUVEX_OSYS_DIGEST_H

#include "framework/strings/strings.h"

namespace DIGEST {

// The 16 digest bytes of data (all its StrLen bytes); a null string when the system's
// cryptography API is not available.
BINARY Md5(const BINARY& data);
// HMAC-MD5 of data keyed with key (a key longer than 64 bytes stands for its digest).
BINARY HmacMd5(const BINARY& key, const BINARY& data);

}  // namespace DIGEST

#endif
