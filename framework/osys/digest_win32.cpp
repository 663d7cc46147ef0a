// digest: MD5, HMAC-MD5 and SHA-256 through CNG (digest.h).
#include "framework/osys/digest.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/osys/dyncalls.h"

namespace {

constexpr ULONG kHmacFlag = 0x00000008;  // BCRYPT_ALG_HANDLE_HMAC_FLAG

struct CNG {
  DYNCALL::BCryptOpenAlgorithmProvider_TYPE Open;
  DYNCALL::BCryptCloseAlgorithmProvider_TYPE Close;
  DYNCALL::BCryptCreateHash_TYPE Create;
  DYNCALL::BCryptHashData_TYPE Data;
  DYNCALL::BCryptFinishHash_TYPE Finish;
  DYNCALL::BCryptDestroyHash_TYPE Destroy;
};

// The library from the system folder (never from the program's or the current folder),
// loaded once and kept until the process ends.
CNG Cng() {
  const CNG c = {DYNCALL::BCryptOpenAlgorithmProvider(), DYNCALL::BCryptCloseAlgorithmProvider(),
                 DYNCALL::BCryptCreateHash(),            DYNCALL::BCryptHashData(),
                 DYNCALL::BCryptFinishHash(),            DYNCALL::BCryptDestroyHash()};
  return c;
}

BINARY Hash(const BINARY* key, const BINARY& data) {
  BINARY result;
  const CNG c = Cng();
  if (!c.Open || !c.Close || !c.Create || !c.Data || !c.Finish || !c.Destroy) return result;
  void* alg = nullptr;
  LONG st = c.Open(&alg, L"MD5", nullptr, key ? kHmacFlag : 0);
  if (st < 0) {
    Logit("DIGEST::Hash BCryptOpenAlgorithmProvider status= %08lx\n", static_cast<unsigned long>(st));
    return result;
  }
  void* hash = nullptr;
  UCHAR empty = 0;
  UCHAR* secret = key && key->Length() > 0 ? reinterpret_cast<UCHAR*>(key->Buffer) : &empty;
  st = c.Create(alg, &hash, nullptr, 0, key ? secret : nullptr,
                key ? static_cast<ULONG>(key->StrLen > 0 ? key->StrLen : 0) : 0, 0);
  UCHAR digest[16];
  if (st >= 0) {
    UCHAR none = 0;
    UCHAR* input = data.Buffer && data.StrLen > 0 ? reinterpret_cast<UCHAR*>(data.Buffer) : &none;
    st = c.Data(hash, input, static_cast<ULONG>(data.StrLen > 0 ? data.StrLen : 0), 0);
    if (st >= 0) st = c.Finish(hash, digest, sizeof(digest), 0);
    c.Destroy(hash);
  }
  c.Close(alg, 0);
  if (st >= 0)
    result.Make(sizeof(digest), digest);
  else
    Logit("DIGEST::Hash failed, status= %08lx\n", static_cast<unsigned long>(st));
  return result;
}

}  // namespace

BINARY DIGEST::Md5(const BINARY& data) { return Hash(nullptr, data); }

BINARY DIGEST::HmacMd5(const BINARY& key, const BINARY& data) { return Hash(&key, data); }

DIGEST::SHA256::SHA256() {
  const CNG& c = Cng();
  if (!c.Open || !c.Close || !c.Create || !c.Data || !c.Finish || !c.Destroy ||
      c.Open(&alg_, L"SHA256", nullptr, 0) < 0) {
    alg_ = nullptr;
    failed_ = true;
    return;
  }
  if (c.Create(alg_, &hash_, nullptr, 0, nullptr, 0, 0) < 0) {
    hash_ = nullptr;
    failed_ = true;
  }
}

DIGEST::SHA256::~SHA256() {
  const CNG& c = Cng();
  if (hash_) c.Destroy(hash_);
  if (alg_) c.Close(alg_, 0);
}

void DIGEST::SHA256::Add(const void* data, size_t size) {
  const CNG& c = Cng();
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (!failed_ && size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    if (c.Data(hash_, bytes, piece, 0) < 0) failed_ = true;
    bytes += piece;
    size -= piece;
  }
}

BINARY DIGEST::SHA256::Finish() {
  BINARY result;
  UCHAR digest[32];
  if (!failed_ && Cng().Finish(hash_, digest, sizeof(digest), 0) >= 0) result.Make(sizeof(digest), digest);
  else Logit("DIGEST::SHA256 failed\n");
  failed_ = true;  // a hash object is finished once
  return result;
}
