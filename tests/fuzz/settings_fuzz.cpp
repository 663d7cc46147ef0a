// settings_fuzz: feeds arbitrary bytes to the setting-file parser (HASH), to LocalizeSettings
// and to STRING's decoders. Checks that hold for every input: every key the table lists is
// found again by its own name; a Base64 round trip gives back the bytes; decoding never yields
// more bytes than it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "approot/logit.h"
#include "framework/containers/hash.h"
#include "framework/containers/localizesettings.h"
#include "framework/strings/strings.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

STRING Bytes(const uint8_t* data, size_t size) {
  STRING s("");
  s.AppendBytes(data, static_cast<int>(size));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = LogitSetup("/NOASSERT") != 0;
  (void)quiet;
  if (size > 1 << 20) return 0;
  const STRING text = Bytes(data, size);

  HASH table(text);
  const STRINGARRAY keys = table.Keys();
  for (int i = 0; i < keys.NumItems(); i++)
    if (table.IndexOf(*keys[i]) == -1) Fail("a listed key is not found by its name");
  LocalizeSettings(table, STRING(".eng"));
  LocalizeSettings(table, STRING(".ger"));

  const STRING encoded = text.Base64Encode(size % 2 == 0);
  const STRING decoded = encoded.Base64Decode();
  if (decoded.StrLen != text.StrLen || std::memcmp(decoded.Buffer, text.Buffer, size) != 0)
    Fail("Base64 round trip changed the bytes");
  if (text.Base64Decode().StrLen > text.StrLen) Fail("Base64 decoding grew");
  for (bool allowunknown : {false, true})
    if (text.Unescape(allowunknown).StrLen > text.StrLen) Fail("unescaping grew");
  return 0;
}
