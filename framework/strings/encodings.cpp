// encodings: hexadecimal digits, Base64 and backslash escapes over STRING's bytes. Decoders
// collect their output in a small work buffer and append it in pieces, so a conversion makes
// only a few allocations.
#define NUVEX_SOURCE_NAME "strings"
#include "framework/strings/encodings.h"

#include <cctype>
#include <cstdint>

#include "approot/logit.h"

namespace {

constexpr int kWorkSize = 128;

// Output collected in a work buffer and appended to the target in pieces; the caller flushes
// before it returns the target.
class PIECEWRITER {
 public:
  explicit PIECEWRITER(BINARY& target) : Target(target), Used(0) {}
  PIECEWRITER(const PIECEWRITER&) = delete;
  PIECEWRITER& operator=(const PIECEWRITER&) = delete;

  void Put(unsigned char byte) {
    if (Used == kWorkSize) Flush();
    Work[Used++] = byte;
  }
  void Flush() {
    if (Used > 0) Target.AppendBytes(Work, Used);
    Used = 0;
  }

 private:
  BINARY& Target;
  unsigned char Work[kWorkSize];
  int Used;
};

// The value of a hexadecimal digit, -1 for any other byte.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding table: a digit's value 0 to 63, kPad for "=", kSkip for every other byte.
constexpr int8_t kPad = 64;
constexpr int8_t kSkip = -1;
constexpr int8_t kEmpty = -2;

struct BASE64TABLE {
  int8_t Value[256];
  BASE64TABLE() {
    static const char alphabet[] =
        "=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int8_t& v : Value) v = kSkip;
    for (int pos = 0; alphabet[pos]; pos++)
      Value[static_cast<unsigned char>(alphabet[pos])] = pos == 0 ? kPad : static_cast<int8_t>(pos - 1);
  }
};

const BASE64TABLE& DecodingTable() {
  static const BASE64TABLE table;  // built once, on first use
  return table;
}

}  // namespace

STRING STRING::ToHex() const {
  STRING result;
  if (!Buffer || StrLen <= 0 || StrLen > (INT32_MAX - 2) / 2) return result;
  static const char digits[] = "0123456789abcdef";
  result.Make(StrLen * 2);
  if (result.StrLen != StrLen * 2) return STRING();
  for (int i = 0; i < StrLen; i++) {
    const unsigned char byte = static_cast<unsigned char>(Buffer[i]);
    result.Buffer[2 * i] = digits[byte >> 4];
    result.Buffer[2 * i + 1] = digits[byte & 0x0F];
  }
  result.Buffer[result.StrLen] = 0;
  return result;
}

BINARY STRING::FromHex() const {
  BINARY result(nullptr, 0, STRING_DEFAULT_BLOCKSIZE);
  result.NonNull();
  PIECEWRITER out(result);
  // Each pair is read like scanf "%2x": its leading hexadecimal digits make the value (a pair
  // that starts with another byte gives 0).
  for (int i = 0; i < Length() / 2; i++) {
    int value = 0;
    for (int k = 0; k < 2; k++) {
      const int digit = HexValue(static_cast<unsigned char>(Buffer[2 * i + k]));
      if (digit < 0) break;
      value = value * 16 + digit;
    }
    out.Put(static_cast<unsigned char>(value));
  }
  out.Flush();
  return result;
}

STRING STRING::Base64Encode(bool crlf) const {
  STRING result;
  const int n = Length();
  const int64_t chars = (static_cast<int64_t>(n) + 2) / 3 * 4;
  const int64_t lines = (chars + 75) / 76;
  const int64_t total = chars + (crlf ? 2 * lines : 0);
  if (total > INT32_MAX - 2) return result.NonNull();
  result.Make(static_cast<int>(total));
  if (result.StrLen != total) return result.NonNull();
  const unsigned char* src = reinterpret_cast<const unsigned char*>(Buffer);
  char* out = result.Buffer;
  int linelen = 0;
  for (int i = 0; i < n; i += 3) {
    if (linelen + 4 > 76) {
      if (crlf) {
        *out++ = '\r';
        *out++ = '\n';
      }
      linelen = 0;
    }
    const int left = n - i;
    const unsigned b0 = src[i];
    const unsigned b1 = left > 1 ? src[i + 1] : 0;
    const unsigned b2 = left > 2 ? src[i + 2] : 0;
    *out++ = kBase64Digits[b0 >> 2];
    *out++ = kBase64Digits[((b0 & 0x03) << 4) | (b1 >> 4)];
    *out++ = left > 1 ? kBase64Digits[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
    *out++ = left > 2 ? kBase64Digits[b2 & 0x3F] : '=';
    linelen += 4;
  }
  if (linelen > 0 && crlf) {
    *out++ = '\r';
    *out++ = '\n';
  }
  *out = 0;
  return result;
}

STRING STRING::Base64Decode() const {
  STRING result;
  result.NonNull();
  const BASE64TABLE& table = DecodingTable();
  PIECEWRITER out(result);
  int8_t slot[4] = {kEmpty, kEmpty, kEmpty, kEmpty};
  int filled = 0;
  for (int i = 0; i < Length(); i++) {
    const int8_t value = table.Value[static_cast<unsigned char>(Buffer[i])];
    if (value == kSkip) continue;
    slot[filled++] = value;
    if (filled < 4) slot[filled] = kEmpty;
    if (filled < 4 && value != kPad) continue;
    // A group needs two digits for its first byte; a "=" in the first or second place gives
    // nothing.
    const bool digit0 = slot[0] >= 0 && slot[0] < kPad;
    const bool digit1 = slot[1] >= 0 && slot[1] < kPad;
    const bool digit2 = filled > 2 && slot[2] >= 0 && slot[2] < kPad;
    const bool digit3 = filled > 3 && slot[3] >= 0 && slot[3] < kPad;
    if (digit0 && digit1) {
      out.Put(static_cast<unsigned char>((slot[0] << 2) | (slot[1] >> 4)));
      if (digit2) out.Put(static_cast<unsigned char>(((slot[1] & 0x0F) << 4) | (slot[2] >> 2)));
      if (digit2 && digit3) out.Put(static_cast<unsigned char>(((slot[2] & 0x03) << 6) | slot[3]));
    }
    if (value == kPad) break;
    filled = 0;
    slot[0] = kEmpty;
  }
  out.Flush();
  return result;
}

BINARY STRING::Unescape(bool allowunknown, int* unknown) const {
  BINARY result(nullptr, 0, StrLen);
  if (!Buffer) return result;
  result.NonNull();
  PIECEWRITER out(result);
  const unsigned char* src = reinterpret_cast<const unsigned char*>(Buffer);
  for (int i = 0; i < StrLen; i++) {
    // A backslash as the very last byte stays as it is.
    if (src[i] != '\\' || i + 1 >= StrLen) {
      out.Put(src[i]);
      continue;
    }
    const unsigned char next = src[++i];
    switch (next) {
      case '0': out.Put(0x00); break;
      case '\\': out.Put('\\'); break;
      case 'n': out.Put(0x0A); break;
      case 'r': out.Put(0x0D); break;
      case 't': out.Put(0x09); break;
      case 'z': out.Put(0x1A); break;
      case 'x': {
        if (i + 2 >= StrLen) {
          // Fewer than two bytes behind "\x": the bytes stay as they are.
          out.Put('\\');
          out.Put('x');
          break;
        }
        const unsigned char* xdigit = src + i + 1;
        if (unknown) {
          if (!isxdigit(xdigit[0]) || !isxdigit(xdigit[1])) ++*unknown;
        } else {
          ASSERTCHECK(isxdigit(xdigit[0]));
          ASSERTCHECK(isxdigit(xdigit[1]));
        }
        // A byte that is not a hexadecimal digit counts as 0.
        const int high = HexValue(xdigit[0]);
        const int low = HexValue(xdigit[1]);
        out.Put(static_cast<unsigned char>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low)));
        i += 2;
        break;
      }
      default:
        if (allowunknown) {
          out.Put('\\');
        } else if (unknown) {
          ++*unknown;
        } else {
          AssertCheckFormat("FALSE", NUVEX_SOURCE_NAME, __LINE__, "%s", Buffer);
        }
        out.Put(next);
        break;
    }
  }
  out.Flush();
  return result;
}
