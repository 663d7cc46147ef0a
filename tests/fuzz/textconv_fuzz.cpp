// textconv_fuzz: feeds arbitrary bytes to the text conversions between code page 1252, UTF-8,
// the shown form of names and the 16-bit form, and to the hexadecimal and Base64 encodings.
// Checks that hold for every input:
//   - 1252 -> UTF-8 -> 1252 gives the bytes back, without loss, and the UTF-8 form is valid
//     (the five bytes 1252 leaves undefined stand for controls that have no way back);
//   - UTF-8 -> 1252 never grows past the input, and is lossless exactly for 1252's characters
//     (its UTF-8 form then reads back as the input);
//   - a path text's UTF-8 form is valid UTF-8 and keeps a valid UTF-8 text as it is;
//   - the shown form of any text is plain 1252 with no control character it did not have,
//     and two different valid UTF-8 texts never show alike;
//   - 16-bit units -> UTF-8 is valid UTF-8;
//   - hexadecimal and Base64 round trips give the bytes back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "approot/logit.h"
#include "framework/strings/encodings.h"
#include "framework/strings/strings.h"
#include "framework/strings/utf8.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The input up to its first zero byte: the conversions take zero-terminated texts.
std::string Text(const uint8_t* data, size_t size) {
  const void* zero = std::memchr(data, 0, size);
  const size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
  return std::string(reinterpret_cast<const char*>(data), n);
}

bool Same(const STRING& s, const std::string& bytes) {
  return s.Buffer && static_cast<size_t>(s.StrLen) == bytes.size() &&
         std::memcmp(s.Buffer, bytes.data(), bytes.size()) == 0;
}

bool ValidUtf8(const STRING& s) { return s.Buffer && Utf8IsValid(s.Buffer, s.StrLen); }

// Whether the text holds a byte that code page 1252 leaves undefined.
bool HoldsUndefined(const std::string& text) {
  for (const unsigned char c : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    if (text.find(static_cast<char>(c)) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = LogitSetup("/NOASSERT") != 0;
  (void)quiet;
  if (size > 1 << 16) return 0;
  const std::string text = Text(data, size);

  // Code page 1252 and back.
  const STRING utf8 = Utf8FromCp1252(text.c_str());
  if (!ValidUtf8(utf8)) Fail("the UTF-8 form of a 1252 text is not valid UTF-8");
  bool lossy = true;
  const STRING back = Cp1252FromUtf8(utf8.CharPtr(), &lossy);
  if (!HoldsUndefined(text) && (!Same(back, text) || lossy))
    Fail("1252 -> UTF-8 -> 1252 changed the text");

  // UTF-8 (or anything) to 1252.
  const STRING narrow = Cp1252FromUtf8(text.c_str(), &lossy);
  if (!narrow.Buffer || static_cast<size_t>(narrow.StrLen) > text.size())
    Fail("the 1252 form grew past its UTF-8 text");
  if (!lossy && Utf8IsValid(text.data(), text.size()) &&
      !Same(Utf8FromCp1252(narrow.CharPtr()), text))
    Fail("a lossless 1252 form does not read back as its UTF-8 text");

  // Path texts.
  const STRING path = Utf8FromPathText(text.c_str());
  if (!ValidUtf8(path)) Fail("a path text's UTF-8 form is not valid UTF-8");
  if (Utf8IsValid(text.data(), text.size()) && !Same(path, text))
    Fail("a UTF-8 path text was changed");

  // The shown form: no control characters that the text did not have, and apart.
  const STRING shown = ShownFromUtf8(text.c_str());
  if (!shown.Buffer) Fail("no shown form");
  for (int i = 0; i < shown.StrLen; i++) {
    const unsigned char c = static_cast<unsigned char>(shown.Buffer[i]);
    if (c < 0x20 && text.find(static_cast<char>(c)) == std::string::npos)
      Fail("the shown form holds a control character of its own");
  }
  if (!text.empty() && Utf8IsValid(text.data(), text.size())) {
    // The same text with its last character replaced: shown alike only when equal.
    std::string other = text;
    other.back() = other.back() == 'a' ? 'b' : 'a';
    if (other != text && Utf8IsValid(other.data(), other.size()) &&
        Same(ShownFromUtf8(other.c_str()), std::string(shown.Buffer, shown.StrLen)))
      Fail("two different names show alike");
  }

  // 16-bit units.
  std::vector<uint16_t> units(size / 2 + 1, 0);
  std::memcpy(units.data(), data, size / 2 * 2);
  const STRING wide = Utf8FromWide(units.data(), static_cast<int>(size / 2));
  if (!wide.Buffer || !Utf8IsValid(wide.Buffer, wide.StrLen))
    Fail("the UTF-8 form of 16-bit units is not valid UTF-8");

  // Hexadecimal and Base64 over all the bytes.
  STRING bytes("");
  bytes.AppendBytes(data, static_cast<int>(size));
  if (size > 0) {
    const BINARY back = bytes.ToHex().FromHex();
    if (back.StrLen != bytes.StrLen || std::memcmp(back.Buffer, bytes.Buffer, size) != 0)
      Fail("hexadecimal round trip changed the bytes");
  }
  const STRING decoded = bytes.Base64Encode(size % 3 == 0).Base64Decode();
  if (decoded.StrLen != bytes.StrLen || (size && std::memcmp(decoded.Buffer, bytes.Buffer, size)))
    Fail("Base64 round trip changed the bytes");
  return 0;
}
