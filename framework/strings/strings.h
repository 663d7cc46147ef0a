// strings: BINARY, the growable byte buffer with a terminating zero that also loads and saves
// whole files, and STRING, the one text type of the program (a BINARY with a code-page tag).
//
// A null string (no buffer) differs from an empty one (a buffer, length 0). The content may
// hold zero bytes: text operations (search, case change, comparison, tokens) see it only up to
// the first zero byte, length operations (Make, AppendBytes, Mid, Save) see all of it.
// Small buffers (96 bytes) are recycled through a process-wide pool guarded by one CRITSECT.
// A null text argument reads as "<NULL>" (see NullTextGuard). Platform-neutral: the system is
// reached only through framework/osys.
#ifndef NUVEX_STRINGS_STRINGS_H
#define NUVEX_STRINGS_STRINGS_H

#include <cstdint>

// Flags of BINARY::Flags.
constexpr uint32_t STRINGFLAG_DYNABLOCK = 0x02;  // the block size follows the buffer size
constexpr uint32_t STRINGFLAG_WIDE = 0x10;       // the terminator is two zero bytes (16-bit text)

// Flags of STRING::Token and STRING::GetLine.
constexpr int TOKEN_REST = 0x0001;     // any of the low 16 bits: the field runs to the end
constexpr int TOKEN_NONULL = 0x10000;  // a missing field gives an empty string, not a null one

// The default allocation unit and the size of the buffers the pool recycles.
constexpr int STRING_DEFAULT_BLOCKSIZE = 96;

class BINARY {
 public:
  // Block size 0 or less means 96. With data, the content is the first length bytes of data;
  // without, the buffer stays null.
  explicit BINARY(const void* data = nullptr, int length = 0,
                  int blocksize = STRING_DEFAULT_BLOCKSIZE);
  // Copies BlockSize, Flags and the content (a null source gives a null copy).
  BINARY(const BINARY& source);
  // Nothing for self-assignment; BlockSize from the source, content by Make (a null source
  // frees the buffer), then Flags from the source.
  BINARY& operator=(const BINARY& source);
  virtual ~BINARY();

  // The central primitive: sets the length to length, allocating whole blocks as needed, and
  // with data copies length bytes from it followed by the terminator. Without data nothing is
  // written (the caller writes the bytes and the terminator). A negative length only settles
  // the block size.
  void Make(int length, const void* data = nullptr);
  // Returns the buffer (to the pool when it is a pooled size); the string becomes null.
  void Free();
  // A null buffer becomes an empty one; otherwise nothing.
  BINARY& NonNull();
  // Appends n raw bytes (zero bytes included) and writes one terminating zero.
  BINARY& AppendBytes(const void* data, int n);

  // StrLen, 0 for a null string.
  int Length() const;
  // True for a null string and for length 0.
  bool IsEmpty() const;

  // Replaces the content with the whole file (mode "r" or "rb" style). True when the file could
  // be opened; otherwise the content stays and the system's error text is logged.
  bool Load(const char* filename, const char* mode = "r");
  // Writes all StrLen bytes; the file is created or replaced according to mode. True when the
  // file could be opened.
  bool Save(const char* filename, const char* mode = "w") const;

  char* Buffer;        // content and terminator; null for a null string
  int32_t StrLen;      // content bytes, the terminator not counted
  int32_t BufLen;      // bytes allocated for Buffer; 0 when Buffer is null
  int32_t BlockSize;   // allocation unit; 0 or less becomes 96 at the next Make
  uint32_t Flags;      // STRINGFLAG_*
};

class STRING : public BINARY {
 public:
  // Null string, BlockSize 96, Flags 0, CodePage 1252.
  STRING();
  // A null text gives a null string; otherwise the content is the text.
  STRING(const char* text, int codepage = 1252);
  // Null string with the given block size (0 or less means 96).
  explicit STRING(int blocksize);
  // Copies BlockSize, Flags, content and CodePage.
  STRING(const STRING& source);
  // Copies BlockSize, Flags and content; CodePage 1252.
  STRING(const BINARY& source);
  // As BINARY's assignment, and CodePage from the source.
  STRING& operator=(const STRING& source);
  ~STRING() override;

  // The decimal text of n, block size 16.
  static STRING FromInt(int n);

  // A null string becomes empty; otherwise nothing.
  STRING& NonNull();
  // A null string takes the content of fallback; otherwise nothing.
  STRING& Default(const STRING& fallback);

  // The byte at i for 0 <= i < StrLen; outside, an assertion report and a scratch byte holding
  // 0 (writes to it are lost).
  char& operator[](int i);
  char operator[](int i) const;
  // Pointer to the byte at i for 0 <= i <= StrLen (the terminator may be addressed); outside,
  // an assertion report and a pointer to a scratch byte holding 0. A null string answers the
  // scratch byte for 0 as well, so the result is always a readable text.
  char* CharPtr(int i = 0);
  const char* CharPtr(int i = 0) const;

  // Standard decimal conversions of the text; a null string reads as "<NULL>" and gives 0.
  int atoi() const;
  double atof() const;

  // Editing in place; each returns the string itself.
  // Appends length bytes of text, the whole text for -1; a null text appends "<NULL>". text must
  // not point into this string's own buffer.
  STRING& Append(const char* text, int length = -1);
  // Appends all StrLen bytes of s; a null s appends nothing.
  STRING& Append(const STRING& s);
  STRING& AppendBytes(const void* data, int n);
  // Never lengthens; newlength must be >= 0.
  STRING& Truncate(int newlength);
  // Remove the first / last howmany bytes; howmany >= StrLen empties the string.
  STRING& CutLeft(int howmany);
  STRING& CutRight(int howmany);
  // Removes howmany bytes at pos; reaching past the end cuts the string at pos.
  STRING& Delete(int howmany, int pos);
  // Inserts howmany copies of ch before pos (pos < StrLen; nothing at the very end).
  STRING& Insert(int howmany, int pos, char ch);
  // Inserts text before pos; pos == StrLen appends; pos > StrLen does nothing.
  STRING& Insert(const char* text, int pos);
  // Every occurrence of from becomes to; a replacement is never searched again. A string
  // tagged CODEPAGE_UTF8 (utf8.h) takes a to in code page 1252 in its UTF-8 form.
  STRING& Replace(const char* from, const char* to, bool casesensitive = true);
  // how 'L', 'R' or 'B' (either case): removes leading / trailing / both bytes found in chars.
  STRING& Strip(char how, const char* chars = " \t");
  // ASCII letters only, up to the first zero byte.
  STRING& ToLower();
  STRING& ToUpper();
  // printf-style into an 8192-byte work buffer (at most 8190 characters); the string then takes
  // the result as if a fresh STRING holding it were assigned. Returns the formatter's count.
  int Format(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // As Format, but the result is appended; CodePage stays.
  int AppendFormat(const char* fmt, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  // Search: index of the first occurrence at or after start, or -1 (at once when
  // start >= StrLen). iPos compares with a to z mapped onto A to Z. Find / iFind store the
  // index (or -1) when index is given and answer whether it was found.
  int Pos(const char* text, int start = 0) const;
  int iPos(const char* text, int start = 0) const;
  bool Find(const char* text, int* index = nullptr, int start = 0) const;
  bool iFind(const char* text, int* index = nullptr, int start = 0) const;

  // Cut-outs, always non-null: count -1 takes the rest; pos >= StrLen gives "".
  STRING Mid(int pos, int count = -1) const;
  STRING Left(int n) const;
  STRING Right(int n) const;
  // The index-th field (from 0) between separator bytes; a missing field gives a null string
  // (an empty one with TOKEN_NONULL). Callers walk a list until the result is null.
  STRING Token(int index, const char* separators, int flags = 0) const;
  // Token with the separator "\n".
  STRING GetLine(int index, int flags = 0) const;

  // Encodings (encodings.h); each leaves the source unchanged.
  // Two lower-case hexadecimal digits per byte; a null or empty source gives a null string.
  STRING ToHex() const;
  // One byte per pair of hexadecimal digits; a trailing odd character is ignored. Never null.
  BINARY FromHex() const;
  // Base64 in lines of at most 76 characters; with crlf every line ends with "\r\n". Never null.
  STRING Base64Encode(bool crlf) const;
  // The bytes of the Base64 characters; other bytes are skipped; a "=" ends the decoding.
  STRING Base64Decode() const;
  // Resolves \0 \\ \n \r \t \z \xHH; another escape keeps both bytes with allowunknown, and is
  // reported (keeping the second byte) without. With unknown given nothing is reported: such
  // escapes, and "\x" before a byte that is no hexadecimal digit, are counted there.
  BINARY Unescape(bool allowunknown, int* unknown = nullptr) const;

  int32_t CodePage;  // code page of the bytes, 1252 unless set otherwise
};

// Case-insensitive comparison of two texts (ASCII letters folded). With nullsafe: 0 when both
// are null, 1 when exactly one is; without, a null text reads as "<NULL>". Always give nullsafe:
// the two-argument form belongs to the C library on some platforms.
int stricmp(const char* a, const char* b, bool nullsafe);

// Equality ignores the case of ASCII letters; two null strings are equal; a null string differs
// from every text including "".
bool operator==(const STRING& a, const STRING& b);
bool operator==(const STRING& a, const char* b);
bool operator==(const char* a, const STRING& b);
bool operator!=(const STRING& a, const STRING& b);
bool operator!=(const STRING& a, const char* b);
bool operator!=(const char* a, const STRING& b);
// Case-insensitive ordering; null strings read as "<NULL>".
bool operator<(const STRING& a, const STRING& b);
bool operator>(const STRING& a, const STRING& b);

// Concatenation into a new non-null STRING: a STRING on the left contributes all its StrLen
// bytes (nothing when null), a text on the left its text; the right operand contributes its text
// up to the first zero byte. A null text (or null right STRING) reads as "<NULL>". When a STRING
// part is tagged CODEPAGE_UTF8 the parts meet in UTF-8 instead (JoinedText, utf8.h).
STRING operator||(const STRING& a, const char* b);
STRING operator||(const char* a, const STRING& b);
STRING operator||(const STRING& a, const STRING& b);

// The null-text guard every operation applies to its text arguments: a text that is not null
// passes unchanged. For a null text the environment variable NUVEXFAILONNULL, when it exists,
// replaces the null-text mode with its decimal value. Mode bit 0 clear: the guard yields
// "<NULL>". Bit 0 set: it yields null (the operation then does nothing or gives a neutral
// result); with bit 1 set as well the null is reported ("p!=NULL", additional information the
// label, or "<none>" for a null label).
const char* NullTextGuard(const char* text, const char* label);
// The current null-text mode (0 at start).
int NullTextMode();

// Frees the pooled buffers and closes the pool; afterwards every buffer is allocated and freed
// directly. Called once by the application root when the process ends.
void StringPoolShutdown();

#endif
