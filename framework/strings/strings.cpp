// strings: BINARY and STRING, the block pool that recycles their small buffers, and the
// null-text guard. The pool is the only shared state that changes at run time; it is guarded by
// one CRITSECT, so strings may be created and dropped in any thread. A single string object is
// not synchronised.
#define NUVEX_SOURCE_NAME "strings"
#include "framework/strings/strings.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "approot/logit.h"
#include "framework/osys/semaphores.h"
#include "framework/osys/sysport.h"
#include "framework/strings/utf8.h"

namespace {

// ---- block pool --------------------------------------------------------------------------

constexpr int kPoolSlots = 128;
constexpr int kPoolHeld = 127;  // at most this many released blocks are kept

// Used as a stack: entries below gPoolUsed hold released blocks, entries from gPoolUsed upwards
// are null. Both variables are touched only while the lock is held.
char* gPool[kPoolSlots];
int gPoolUsed = 0;
// Goes from false to true once, in StringPoolShutdown, and is never reset. It is atomic because
// PoolTake and PoolGive test it before they take the lock.
std::atomic<bool> gPoolClosed{false};

// Created on the first allocation; destroyed by StringPoolShutdown.
CRITSECT* PoolLock() {
  // A local static is initialised once even when several threads arrive together. The pointer
  // keeps its value after StringPoolShutdown has deleted the object, so callers test gPoolClosed
  // before asking for it.
  static CRITSECT* const lock = new CRITSECT();
  return lock;
}

// Returns n bytes with unspecified content, since a recycled block still holds its old text, or
// null when malloc fails. Make clears the block before use.
char* PoolTake(int n) {
  if (gPoolClosed) return static_cast<char*>(std::malloc(static_cast<size_t>(n)));
  CRITSECT* lock = PoolLock();
  char* ptr = nullptr;
  bool pooled = false;
  {
    CRITSECTLOCK hold(*lock);
    if (n == STRING_DEFAULT_BLOCKSIZE && gPoolUsed > 0) {
      ptr = gPool[--gPoolUsed];
      gPool[gPoolUsed] = nullptr;
      pooled = true;
    }
  }
  if (pooled) ASSERTCHECK(ptr);  // reported outside the lock
  // Reached with a null ptr when the pool was empty or n is not the pooled size; both cases fall
  // back to malloc, outside the lock.
  if (!ptr) ptr = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
  return ptr;
}

// n must be the size the block was allocated with (BufLen), because it alone decides whether the
// block may be handed out again as a 96-byte one.
void PoolGive(char* buffer, int n) {
  if (gPoolClosed) {
    std::free(buffer);
    return;
  }
  if (!buffer) return;
  CRITSECT* lock = PoolLock();
  {
    CRITSECTLOCK hold(*lock);
    if (n == STRING_DEFAULT_BLOCKSIZE && gPoolUsed < kPoolHeld) {
      gPool[gPoolUsed++] = buffer;
      // Ownership has passed to the pool; the null makes the free below do nothing. A block of
      // another size, or one that finds 127 already held, keeps its pointer and is freed there.
      buffer = nullptr;
    }
  }
  std::free(buffer);
}

// ---- helpers -------------------------------------------------------------------------------

std::atomic<int> gNullTextMode{0};

// Targets of out-of-range indexing: always read as 0, writes to them are lost.
char gScratchIndex = 0;
char gScratchCharPtr = 0;

int TerminatorSize(uint32_t flags) { return (flags & STRINGFLAG_WIDE) ? 2 : 1; }

// Bytes above 127 pass unchanged, so accented letters of a code page are never folded. The
// unsigned parameter keeps such bytes from being compared as negative numbers.
unsigned char UpperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// True when p points into the bytes [buffer, buffer + length).
bool PointsInto(const void* p, const char* buffer, int length) {
  if (!p || !buffer) return false;
  // std::less gives a defined order even for pointers into unrelated objects, where the plain <
  // operator does not.
  std::less_equal<const void*> le;
  std::less<const void*> lt;
  return le(buffer, p) && lt(p, buffer + length);
}

}  // namespace

// The formatter shared by Format and AppendFormat: at most 8190 characters are accepted, a
// longer result is reported and cut to 8191.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
namespace {
int FormatInto(char (&buf)[8192], const char* fmt, va_list ap) {
  // vsnprintf returns the length the full result would have had: for a 9000-character result buf
  // holds the first 8191 characters and rc is 9000. Callers must therefore not use rc as the
  // length of buf.
  int rc = std::vsnprintf(buf, sizeof(buf), fmt, ap);
  buf[sizeof(buf) - 1] = 0;
  if (rc < 0) buf[0] = 0;
  // sizeof makes the second comparison unsigned, so the test rc>=0 is what names a formatter
  // error. A result of exactly 8191 characters still fits but is reported as well.
  ASSERTCHECK(rc>=0 && rc<sizeof(buf)-1);
  return rc;
}
}  // namespace
#pragma GCC diagnostic pop

// ---- null-text guard -----------------------------------------------------------------------

const char* NullTextGuard(const char* p, const char* label) {
  if (p) return p;
  // The environment is read only when a null text turns up, so ordinary calls cost one comparison.
  // When the variable is absent the last mode stays in force.
  if (const char* env = std::getenv("NUVEXFAILONNULL")) gNullTextMode = std::atoi(env);
  int mode = gNullTextMode;
  // Modes 0 and 2 both end here, because bit 1 has an effect only together with bit 0. Mode 1
  // yields null silently, mode 3 reports it first.
  if (!(mode & 1)) return "<NULL>";
  if ((mode & 3) == 3) ASSERTCHECKINFO(p!=NULL, "%s", label ? label : "<none>");
  return nullptr;
}

int NullTextMode() { return gNullTextMode; }

void StringPoolShutdown() {
  if (gPoolClosed) return;
  CRITSECT* lock = PoolLock();
  {
    CRITSECTLOCK hold(*lock);
    for (int i = 0; i < gPoolUsed; i++) {
      std::free(gPool[i]);
      gPool[i] = nullptr;
    }
    gPoolUsed = 0;
    // Blocks still owned by living strings are not touched here; from now on PoolGive frees them
    // directly when those strings release them.
    gPoolClosed = true;
  }
  // The inner braces have ended the hold on the lock by now; it has to be released before the
  // CRITSECT is destroyed.
  delete lock;
}

// ---- BINARY --------------------------------------------------------------------------------

BINARY::BINARY(const void* data, int length, int blocksize)
    : Buffer(nullptr), StrLen(0), BufLen(0), BlockSize(blocksize), Flags(0) {
  // A negative length allocates nothing and just replaces an unusable block size by the default.
  // The buffer therefore stays null when data is null, whatever length says.
  Make(-1);
  if (data) Make(length, data);
}

BINARY::BINARY(const BINARY& source)
    : Buffer(nullptr), StrLen(0), BufLen(0), BlockSize(source.BlockSize), Flags(source.Flags) {
  // Flags is already copied, so Make reserves the right terminator for wide text. BufLen is not
  // copied: the copy gets a buffer sized for its content, which may be smaller than the source's.
  Make(-1);
  if (source.Buffer) Make(source.StrLen, source.Buffer);
}

BINARY& BINARY::operator=(const BINARY& source) {
  if (this == &source) return *this;
  BlockSize = source.BlockSize;
  if (!source.Buffer) {
    Free();
  } else {
    // The terminator size must be the source's while its content is copied.
    Flags = (Flags & ~STRINGFLAG_WIDE) | (source.Flags & STRINGFLAG_WIDE);
    // An existing buffer that is large enough is kept, so BufLen may stay larger than the source's
    // BlockSize suggests.
    Make(source.StrLen, source.Buffer);
  }
  Flags = source.Flags;
  return *this;
}

BINARY::~BINARY() { Free(); }

// Never shrinks the buffer. StrLen is set last, so when the allocation fails the old content and
// length remain; callers that need the room compare StrLen with the length they asked for.
void BINARY::Make(int l, const void* data) {
  if (BlockSize <= 0) BlockSize = STRING_DEFAULT_BLOCKSIZE;
  if (l < 0) return;
  const int extra = TerminatorSize(Flags);
  const int64_t need = static_cast<int64_t>(l) + extra;
  char* old = Buffer;
  const int oldlen = BufLen;
  if (BufLen < need) {
    // Rounds up to whole blocks with at least one byte to spare. With block size 96 and a one-byte
    // terminator, length 5 needs 6 bytes and gets 96; length 95 needs 96 bytes and gets 192.
    const int64_t size64 = (need / BlockSize + 1) * BlockSize;
    // The sum is formed in 64 bits so it cannot overflow; a size beyond the int range becomes 0,
    // which takes the same failure path as a refused allocation.
    const int size = size64 > INT32_MAX ? 0 : static_cast<int>(size64);
    char* buffer = size > 0 ? PoolTake(size) : nullptr;
    if (!ASSERTCHECK(buffer)) return;
    // A new block is cleared completely, so bytes after the old content start as zero. A buffer
    // that is kept gets no such clearing, which is why callers passing no data write the
    // terminator themselves.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (Buffer) std::memcpy(buffer, Buffer, static_cast<size_t>(StrLen < size ? StrLen : size));
    Buffer = buffer;
    BufLen = size;
    // The block size chosen here applies from the next growth on, so long texts grow in larger
    // steps and are copied less often. A text growing byte by byte from 96 reaches 1056 bytes,
    // then steps by 1024 up to 4096, by 2048 up to 8192 and by 4096 up to 36864, where
    // STRINGFLAG_DYNABLOCK takes over with 32768.
    if (Flags & STRINGFLAG_DYNABLOCK) {
      const int previous = BlockSize;
      // Half the buffer becomes the next step: with block size 32768, a need of 100000 bytes
      // allocates 131072 and raises the block size to 65536. The cap below keeps a step at 2 MB.
      if (BlockSize < size / 2) BlockSize = size / 2;
      if (BlockSize >= 2097152)
        BlockSize = 2097152;
      else if (BlockSize >= 4096)
        BlockSize = (BlockSize + 1023) / 1024 * 1024;
      if (BlockSize != previous)
        Logit("STRING::Make STRINGFLAG_DYNABLOCK new blocksize %d\n", BlockSize);
    } else if (size > 32768) {
      Flags |= STRINGFLAG_DYNABLOCK;
      if (BlockSize < 32768) {
        BlockSize = 32768;
        Logit("STRING::Make Upgrade String to STRINGFLAG_DYNABLOCK\n");
      }
    } else if (size >= 8192) {
      if (BlockSize < 4096) BlockSize = 4096;
    } else if (size >= 4096) {
      if (BlockSize < 2048) BlockSize = 2048;
    } else if (size >= 1024) {
      if (BlockSize < 1024) BlockSize = 1024;
    }
  } else {
    old = nullptr;  // the buffer stays
  }
  // data may point into the old buffer, which is released only after the copy.
  if (data && ASSERTCHECK(this->BufLen>=(l+extra))) {
    // memmove, because data may lie inside the kept buffer and overlap the target.
    std::memmove(Buffer, data, static_cast<size_t>(l));
    // When the text gets shorter, the rest of the old content is wiped too: going from length 10
    // to 3 clears bytes 3 to 9, not just the terminator at 3.
    const int clear = StrLen > l + extra ? StrLen : l + extra;
    std::memset(Buffer + l, 0, static_cast<size_t>(clear - l));
  }
  if (old) PoolGive(old, oldlen);
  StrLen = l;
}

void BINARY::Free() {
  // A null buffer is accepted, so Free may be called repeatedly. BlockSize and Flags survive and
  // shape the next allocation.
  PoolGive(Buffer, BufLen);
  Buffer = nullptr;
  StrLen = 0;
  BufLen = 0;
}

BINARY& BINARY::NonNull() {
  // The empty text is passed as data so that Make writes the terminator; without data it would
  // write nothing. After a failed allocation the buffer is still null.
  if (!Buffer) Make(0, "");
  return *this;
}

BINARY& BINARY::AppendBytes(const void* data, int n) {
  const int old = StrLen;
  const int extra = TerminatorSize(Flags);
  // Written as a subtraction so the check itself cannot overflow. Rejected input leaves the string
  // unchanged without a report; n == 0 is accepted even with null data and turns a null string
  // into an empty one.
  if (n < 0 || (!data && n > 0) || n > INT32_MAX - extra - old) return *this;
  // The bytes may come from this buffer; they keep their offset when Make moves it.
  const bool own = PointsInto(data, Buffer, BufLen);
  const ptrdiff_t offset = own ? static_cast<const char*>(data) - Buffer : 0;
  Make(old + n);
  // Make leaves the length alone when it fails, so nothing is written past the old buffer.
  if (!Buffer || StrLen != old + n) return *this;
  const char* src = own ? Buffer + offset : static_cast<const char*>(data);
  if (n > 0) std::memmove(Buffer + old, src, static_cast<size_t>(n));
  // Make was called without data and wrote no terminator; for wide text this writes two zero
  // bytes.
  std::memset(Buffer + old + n, 0, static_cast<size_t>(extra));
  return *this;
}

int BINARY::Length() const { return Buffer ? StrLen : 0; }

bool BINARY::IsEmpty() const { return !Buffer || StrLen <= 0; }

// True only when the file was opened and read to its end without error and every byte was stored.
// Otherwise content, BlockSize and Flags stay as they were.
bool BINARY::Load(const char* filename, const char* mode) {
  filename = NullTextGuard(filename, "BINARY::Load");
  mode = NullTextGuard(mode, "BINARY::Load");
  if (!filename || !mode) return false;
  const long long filesize = SYSPORT::FileSize(filename);
  // The size only guides the allocation and the log; -1 stands for unknown or too large. How much
  // is read depends on fread alone.
  const int size = (filesize < 0 || filesize > INT32_MAX) ? -1 : static_cast<int>(filesize);
  Logit("BINARY::Load %s (%d bytes)\n", filename, size);
  FILE* f = SYSPORT::OpenShared(filename, mode);
  char error[256];
  const char* result = "OK";
  bool ok = false;
  if (f) {
    // The file is read into a new buffer that replaces the content only when the whole file
    // was read, so a read error leaves the content as it was.
    BINARY data(nullptr, 0, BlockSize);
    data.Flags = Flags;
    // Rounds up to a multiple of 65536, so Make(0, "") below already allocates room for the file:
    // 100000 bytes give a block of 131072. A file of exactly 65536 bytes needs one more allocation
    // for the terminator. Size -1 gives 0, which Make turns into 96.
    if (size != 0) data.BlockSize = (size + 65535) / 65536 * 65536;
    data.Make(0, "");
    static const int kPiece = 32768;
    char* piece = static_cast<char*>(std::malloc(kPiece));
    size_t got = 0;
    long long total = 0;
    if (piece) {
      do {
        got = std::fread(piece, 1, kPiece, f);
        if (got > 0) data.AppendBytes(piece, static_cast<int>(got));
        // A short read means end of file or an error, told apart by ferror below. A file of
        // exactly 32768 bytes takes a second read that returns 0.
        total += static_cast<long long>(got);
      } while (got == static_cast<size_t>(kPiece));
      std::free(piece);
    }
    // A failed read or a content that could not hold every byte read is a failure.
    ok = piece && data.Buffer && !std::ferror(f) && total == data.StrLen;
    if (ok) {
      // The previous content moves into data, whose destructor releases it at the end of this
      // block. The members are swapped singly, so a derived STRING keeps its CodePage.
      std::swap(Buffer, data.Buffer);
      std::swap(StrLen, data.StrLen);
      std::swap(BufLen, data.BufLen);
      std::swap(BlockSize, data.BlockSize);
      std::swap(Flags, data.Flags);
    } else {
      // Fetched before fclose, which could change the system's last error.
      SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
      result = error;
    }
    std::fclose(f);
  } else {
    SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
    result = error;
  }
  Logit("BINARY::Load returns %8x, %d bytes, %s\n",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(f)), StrLen, result);
  return ok;
}

bool BINARY::Save(const char* filename, const char* mode) const {
  filename = NullTextGuard(filename, "STRING::Save");
  mode = NullTextGuard(mode, "STRING::Save");
  if (!filename || !mode) return false;
  Logit("BINARY::Save %s\n", filename);
  FILE* f = SYSPORT::OpenShared(filename, mode);
  char error[256];
  const char* result = "OK";
  int count = -1;
  bool ok = false;
  if (f) {
    // A null or empty string writes no bytes but has still opened the file, so with mode "w" it
    // leaves an empty file and counts as success.
    const size_t want = (Buffer && StrLen > 0) ? static_cast<size_t>(StrLen) : 0;
    const size_t wrote = want ? std::fwrite(Buffer, 1, want, f) : 0;
    count = static_cast<int>(wrote);
    // The C library's own buffer must reach the system before SyncFile can have an effect on it.
    const bool flushed = std::fflush(f) == 0;
    if (flushed) SYSPORT::SyncFile(f);
    ok = wrote == want && flushed;
    if (!ok) SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
    // fclose stands first in the condition so that it runs in either case. It can report a late
    // write error, which turns success into failure; an error text noted earlier is kept.
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
    }
    if (!ok) result = error;
  } else {
    SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
    result = error;
  }
  Logit("BINARY::Save returns %08x, %d bytes, %s\n",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(f)), count, result);
  return ok;
}

// ---- STRING: construction ------------------------------------------------------------------

STRING::STRING() : BINARY(), CodePage(1252) {}

STRING::STRING(const char* text, int codepage) : BINARY(), CodePage(codepage) {
  // The content ends at the first zero byte of text; bytes that include zeros have to come in
  // through AppendBytes or a BINARY.
  if (text) Make(static_cast<int>(std::strlen(text)), text);
}

STRING::STRING(int blocksize) : BINARY(nullptr, 0, blocksize), CodePage(1252) {}

STRING::STRING(const STRING& source) : BINARY(source), CodePage(source.CodePage) {}

STRING::STRING(const BINARY& source) : BINARY(source), CodePage(1252) {}

STRING& STRING::operator=(const STRING& source) {
  if (this == &source) return *this;
  BINARY::operator=(source);
  CodePage = source.CodePage;
  return *this;
}

STRING::~STRING() = default;

STRING STRING::FromInt(int n) {
  char text[16];
  // The longest result, "-2147483648", has 11 characters, so text is large enough and with the
  // terminator one block of 16 bytes holds it.
  const int len = std::snprintf(text, sizeof(text), "%d", n);
  STRING result(16);
  result.Make(len, text);
  return result;
}

// Hides the base version in order to return STRING&. Returning a BINARY& from a function such as
// Mid would build the result through STRING(const BINARY&) and reset CodePage to 1252.
STRING& STRING::NonNull() {
  BINARY::NonNull();
  return *this;
}

STRING& STRING::Default(const STRING& fallback) {
  // Only the content is taken over; CodePage, Flags and BlockSize of the fallback are not.
  if (!Buffer && fallback.Buffer) Make(fallback.StrLen, fallback.Buffer);
  return *this;
}

// ---- STRING: access ------------------------------------------------------------------------

char& STRING::operator[](int i) {
  if (!ASSERTCHECKINFO(i>=0 && i<this->StrLen, "i= %d, len= %d, buf= %s", i, StrLen,
                       Buffer ? Buffer : "<NULL>")) {
    // Reset on each use, so a value written through an earlier out-of-range reference is not read
    // back.
    gScratchIndex = 0;
    return gScratchIndex;
  }
  return Buffer[i];
}

char STRING::operator[](int i) const {
  if (!ASSERTCHECKINFO(i>=0 && i<this->StrLen, "i= %d, len= %d, buf= %s", i, StrLen,
                       Buffer ? Buffer : "<NULL>"))
    return 0;
  return Buffer[i];
}

char* STRING::CharPtr(int i) {
  // A null string with i == 0 passes the check, since StrLen is 0, and gets the scratch byte
  // without a report.
  if (!ASSERTCHECKINFO(i>=0 && i<=this->StrLen, "i= %d, len= %d, buf= %s", i, StrLen,
                       Buffer ? Buffer : "<NULL>") ||
      !Buffer) {
    gScratchCharPtr = 0;
    return &gScratchCharPtr;
  }
  return Buffer + i;
}

// The cast is sound because the other version never changes the object, it merely returns a
// writable pointer.
const char* STRING::CharPtr(int i) const { return const_cast<STRING*>(this)->CharPtr(i); }

int STRING::atoi() const {
  const char* text = NullTextGuard(Buffer, "atoi");
  return text ? std::atoi(text) : 0;
}

double STRING::atof() const {
  const char* text = NullTextGuard(Buffer, "atof");
  return text ? std::atof(text) : 0.0;
}

// ---- STRING: editing -----------------------------------------------------------------------

STRING& STRING::Append(const char* text, int length) {
  const char* p = NullTextGuard(text, "STRING::Append op1");
  if (!p) return *this;
  // For a null text the length given by the caller does not describe the substitute "<NULL>", so
  // it is measured instead. For a real text length is trusted and must not exceed the readable
  // bytes.
  const int n = (!text || length < 0) ? static_cast<int>(std::strlen(p)) : length;
  BINARY::AppendBytes(p, n);
  return *this;
}

STRING& STRING::Append(const STRING& s) {
  // s may be this string: its length is passed by value before Make changes it, and AppendBytes
  // finds the bytes again after a move.
  if (s.Buffer) BINARY::AppendBytes(s.Buffer, s.StrLen);
  return *this;
}

STRING& STRING::AppendBytes(const void* data, int n) {
  BINARY::AppendBytes(data, n);
  return *this;
}

STRING& STRING::Truncate(int newlength) {
  if (!ASSERTCHECK(newlength>=0)) return *this;
  while (StrLen > newlength) Buffer[--StrLen] = 0;
  return *this;
}

STRING& STRING::CutLeft(int howmany) {
  if (!ASSERTCHECK(howmany>=0) || howmany == 0 || !Buffer) return *this;
  if (howmany >= StrLen) return Truncate(0);
  std::memmove(Buffer, Buffer + howmany, static_cast<size_t>(StrLen - howmany));
  // Clears the leftover copy of the tail: cutting 2 from "abcdef" first gives "cdefef", then bytes
  // 4 and 5 become zero and terminate "cdef".
  std::memset(Buffer + StrLen - howmany, 0, static_cast<size_t>(howmany));
  StrLen -= howmany;
  return *this;
}

STRING& STRING::CutRight(int howmany) {
  if (!ASSERTCHECK(howmany>=0) || howmany == 0 || !Buffer) return *this;
  return Truncate(howmany >= StrLen ? 0 : StrLen - howmany);
}

STRING& STRING::Delete(int howmany, int pos) {
  if (!ASSERTCHECK(howmany>=0) || howmany == 0 || pos < 0 || pos >= StrLen) return *this;
  // Compared with the bytes left after pos, so pos + howmany is never formed and cannot overflow.
  // Delete(2, 1) on "abcdef" moves the 3 bytes "def" to index 1 and clears 2, giving "adef".
  if (howmany < StrLen - pos) {
    const int tail = StrLen - pos - howmany;
    std::memmove(Buffer + pos, Buffer + pos + howmany, static_cast<size_t>(tail));
    std::memset(Buffer + pos + tail, 0, static_cast<size_t>(howmany));
    StrLen -= howmany;
    return *this;
  }
  return Truncate(pos);
}

STRING& STRING::Insert(int howmany, int pos, char ch) {
  if (!ASSERTCHECK(howmany>=0) || howmany == 0 || pos < 0 || pos >= StrLen) return *this;
  const int old = StrLen;
  Make(old + howmany);
  if (StrLen != old + howmany) return *this;
  // The tail moves before the gap is filled, or it would be overwritten. Insert(2, 1, 'x') on
  // "abcd" moves "bcd" to index 3 and fills 1 and 2, giving "axxbcd".
  std::memmove(Buffer + pos + howmany, Buffer + pos, static_cast<size_t>(old - pos));
  std::memset(Buffer + pos, static_cast<unsigned char>(ch), static_cast<size_t>(howmany));
  Buffer[StrLen] = 0;
  return *this;
}

STRING& STRING::Insert(const char* text, int pos) {
  // The string's own start is refused with a report, while a pointer further into the buffer is
  // handled below. A null text on a null string also compares equal and ends here.
  if (!ASSERTCHECK(text!=this->Buffer)) return *this;
  const char* p = NullTextGuard(text, "STRING::Insert");
  if (!p || pos < 0 || pos > StrLen) return *this;
  if (PointsInto(p, Buffer, BufLen)) {
    const STRING copy(p);  // a piece of this string: copied before the content moves
    return Insert(copy.Buffer, pos);
  }
  // Also the path for a null string with pos 0, where there is no tail to move.
  if (pos == StrLen) return Append(p);
  const int n = static_cast<int>(std::strlen(p));
  const int old = StrLen;
  Make(old + n);
  if (StrLen != old + n) return *this;
  std::memmove(Buffer + pos + n, Buffer + pos, static_cast<size_t>(old - pos));
  std::memcpy(Buffer + pos, p, static_cast<size_t>(n));
  Buffer[StrLen] = 0;
  return *this;
}

STRING& STRING::Replace(const char* from, const char* to, bool casesensitive) {
  from = NullTextGuard(from, "STRING::Replace");
  to = NullTextGuard(to, "STRING::Replace");
  if (!from || !to || std::strcmp(from, to) == 0 || !*from) return *this;
  if (PointsInto(from, Buffer, BufLen) || PointsInto(to, Buffer, BufLen)) {
    const STRING f(from), t(to);  // pieces of this string: copied before the content moves
    return Replace(f.Buffer, t.Buffer, casesensitive);
  }
  if (!Buffer) return *this;
  if (CodePage == CODEPAGE_UTF8 && !Utf8IsValid(to, std::strlen(to))) {
    // A text in UTF-8 takes a replacement in code page 1252 in its own form (utf8.h).
    const STRING t = Utf8FromCp1252(to);
    return Replace(from, t.Buffer, casesensitive);
  }
  const int lf = static_cast<int>(std::strlen(from));
  const int lt = static_cast<int>(std::strlen(to));
  // One pass over the text up to its first zero byte. Searching on after each replacement is
  // the same as searching on after the match in the old text, so a replacement is never
  // searched again; building the result once keeps long texts with many matches linear.
  const int textlen = static_cast<int>(::strnlen(Buffer, static_cast<size_t>(StrLen)));
  std::vector<int> hits;
  for (int i = 0; i + lf <= textlen;) {
    bool match;
    if (casesensitive) {
      match = std::memcmp(Buffer + i, from, static_cast<size_t>(lf)) == 0;
    } else {
      int k = 0;
      while (k < lf && UpperAscii(static_cast<unsigned char>(Buffer[i + k])) ==
                           UpperAscii(static_cast<unsigned char>(from[k])))
        k++;
      match = k == lf;
    }
    if (match) {
      hits.push_back(i);
      i += lf;
    } else {
      i++;
    }
  }
  if (hits.empty()) return *this;
  const int64_t grown = static_cast<int64_t>(StrLen) +
                        static_cast<int64_t>(hits.size()) * (lt - lf);
  if (grown > INT32_MAX - 16) {
    ASSERTCHECK(grown <= INT32_MAX - 16);
    return *this;
  }
  const int oldlen = StrLen;
  const int newlen = static_cast<int>(grown);
  std::vector<char> result;
  result.reserve(static_cast<size_t>(newlen));
  int from_pos = 0;
  for (int idx : hits) {
    result.insert(result.end(), Buffer + from_pos, Buffer + idx);
    result.insert(result.end(), to, to + lt);
    from_pos = idx + lf;
  }
  result.insert(result.end(), Buffer + from_pos, Buffer + oldlen);
  const int extra = TerminatorSize(Flags);
  if (newlen + extra > BufLen) {
    Make(newlen);
    if (StrLen != newlen) return *this;  // the larger buffer could not be had
  }
  std::memcpy(Buffer, result.data(), static_cast<size_t>(newlen));
  const int tail = (oldlen > newlen ? oldlen : newlen) - newlen + extra;
  std::memset(Buffer + newlen, 0, static_cast<size_t>(tail));
  StrLen = newlen;
  return *this;
}

STRING& STRING::Strip(char how, const char* chars) {
  how = static_cast<char>(UpperAscii(static_cast<unsigned char>(how)));
  if (!ASSERTCHECK(how=='L' || how=='R' || how=='B')) return *this;
  chars = NullTextGuard(chars, "STRING::Strip");
  if (!Buffer || !chars) return *this;
  // strchr also finds the terminator of chars, so without the test for 0 every zero byte in the
  // content would count as strippable.
  auto strippable = [chars](char c) { return c != 0 && std::strchr(chars, c) != nullptr; };
  if (how == 'L' || how == 'B') {
    // Counts first and cuts once, so the text is moved a single time.
    int count = 0;
    while (count < StrLen && strippable(Buffer[count])) count++;
    CutLeft(count);
  }
  if (how == 'R' || how == 'B') {
    while (StrLen > 0 && strippable(Buffer[StrLen - 1])) Buffer[--StrLen] = 0;
  }
  return *this;
}

STRING& STRING::ToLower() {
  // By default the guard answers "<NULL>" for a null buffer, so the second test is what keeps the
  // loop from running on null.
  if (!NullTextGuard(Buffer, "ToLower") || !Buffer) return *this;
  for (char* p = Buffer; *p; p++) *p = static_cast<char>(LowerAscii(static_cast<unsigned char>(*p)));
  return *this;
}

STRING& STRING::ToUpper() {
  if (!NullTextGuard(Buffer, "ToUpper") || !Buffer) return *this;
  for (char* p = Buffer; *p; p++) *p = static_cast<char>(UpperAscii(static_cast<unsigned char>(*p)));
  return *this;
}

int STRING::Format(const char* fmt, ...) {
  fmt = NullTextGuard(fmt, "STRING::Format");
  if (!fmt) return 0;
  char buf[8192];
  va_list ap;
  va_start(ap, fmt);
  const int rc = FormatInto(buf, fmt, ap);
  va_end(ap);
  // The arguments may point into this string, so its buffer is replaced only after formatting is
  // done. The assignment also resets BlockSize to 96, Flags to 0 and CodePage to 1252.
  const STRING fresh(buf);
  *this = fresh;
  return rc;
}

int STRING::AppendFormat(const char* fmt, ...) {
  fmt = NullTextGuard(fmt, "STRING::AppendFormat");
  if (!fmt) return 0;
  char buf[8192];
  va_list ap;
  va_start(ap, fmt);
  const int rc = FormatInto(buf, fmt, ap);
  va_end(ap);
  // Uses the length of buf, since rc may be negative or larger than what was kept.
  BINARY::AppendBytes(buf, static_cast<int>(std::strlen(buf)));
  return rc;
}

// ---- STRING: search ------------------------------------------------------------------------

int STRING::Pos(const char* text, int start) const {
  if (start < 0) start = 0;
  // A null string has length 0 and leaves here, before the guard could replace it by "<NULL>" and
  // search that.
  if (start >= StrLen) return -1;
  const char* hay = NullTextGuard(Buffer, "Pos Buffer");
  const char* needle = NullTextGuard(text, "Pos str");
  // An embedded zero byte may end the text before start; searching from there would look past the
  // end of the text. An empty needle is found at start itself.
  if (!hay || !needle || static_cast<int>(std::strlen(hay)) < start) return -1;
  const char* found = std::strstr(hay + start, needle);
  return found ? static_cast<int>(found - hay) : -1;
}

int STRING::iPos(const char* text, int start) const {
  if (start < 0) start = 0;
  if (start >= StrLen) return -1;
  const char* hay = NullTextGuard(Buffer, "iPos Buffer");
  const char* needle = NullTextGuard(text, "iPos str");
  if (!hay || !needle) return -1;
  const int len = static_cast<int>(std::strlen(hay));
  const int nlen = static_cast<int>(std::strlen(needle));
  // The bound also covers a start beyond the first zero byte, where the loop does not run at all.
  for (int i = start; i + nlen <= len; i++) {
    int k = 0;
    while (k < nlen && UpperAscii(static_cast<unsigned char>(hay[i + k])) ==
                           UpperAscii(static_cast<unsigned char>(needle[k])))
      k++;
    if (k == nlen) return i;
  }
  return -1;
}

bool STRING::Find(const char* text, int* index, int start) const {
  const int idx = Pos(text, start);
  if (index) *index = idx;
  return idx >= 0;
}

bool STRING::iFind(const char* text, int* index, int start) const {
  const int idx = iPos(text, start);
  if (index) *index = idx;
  return idx >= 0;
}

// ---- STRING: cut-outs ----------------------------------------------------------------------

STRING STRING::Mid(int pos, int count) const {
  STRING result;
  if (pos < 0 || count < -1 || pos >= StrLen) return result.NonNull();
  const int rest = StrLen - pos;
  // Mid(4, 10) on "abcdef" has a rest of 2 and gives "ef". The result is a new STRING, so its
  // CodePage is 1252 and not that of the source.
  const int n = (count == -1 || count > rest) ? rest : count;
  result.Make(n, Buffer + pos);
  return result;
}

// Mid reads -1 as "the rest", so Left(-1) gives the whole content.
STRING STRING::Left(int n) const { return Mid(0, n); }

STRING STRING::Right(int n) const {
  const int64_t from = static_cast<int64_t>(StrLen) - n;
  // Clamped at both ends: n larger than the length starts at 0 and gives everything, while a
  // negative n starts at StrLen and gives "". The 64-bit difference cannot overflow.
  return Mid(from < 0 ? 0 : static_cast<int>(from > StrLen ? StrLen : from), n);
}

STRING STRING::Token(int index, const char* separators, int flags) const {
  STRING result;
  const char* seps = NullTextGuard(separators, "STRING::Token");
  const char* p = (index >= 0 && seps) ? Buffer : nullptr;
  // Every separator byte ends a field, so neighbours enclose an empty one: in "a,,b" field 1 is
  // "", field 2 is "b" and field 3 is missing. The scan starts at the front on each call.
  for (int i = 0; p && i < index; i++) {
    p = std::strpbrk(p, seps);
    if (p) p++;
  }
  if (p) {
    // The mask leaves out TOKEN_NONULL, which lies above the low 16 bits and so does not extend
    // the field.
    const char* end = (flags & 0xFFFF) ? nullptr : std::strpbrk(p, seps);
    if (!end) end = p + std::strlen(p);
    result.Make(static_cast<int>(end - p), p);
  } else if (flags & TOKEN_NONULL) {
    result.NonNull();
  }
  return result;
}

// Only "\n" separates, so a line ending in "\r\n" keeps its "\r".
STRING STRING::GetLine(int index, int flags) const { return Token(index, "\n", flags); }

// ---- comparison and concatenation ----------------------------------------------------------

int stricmp(const char* a, const char* b, bool nullsafe) {
  if (nullsafe) {
    if (!a && !b) return 0;
    // The answer is 1 whichever side is null, so this form suits equality but not ordering;
    // operator< and operator> therefore pass false.
    if (!a || !b) return 1;
  } else {
    a = NullTextGuard(a, "stricmp p1");
    b = NullTextGuard(b, "stricmp p2");
    // Reached when the null-text mode makes the guard yield null: a null text then sorts before
    // any other.
    if (!a || !b) return (a == b) ? 0 : (a ? 1 : -1);
  }
  for (;; a++, b++) {
    // Folding to lower case affects the order too: '_' lies between 'Z' and 'a' and so sorts
    // before the letters.
    const int ca = LowerAscii(static_cast<unsigned char>(*a));
    const int cb = LowerAscii(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool operator==(const STRING& a, const STRING& b) { return stricmp(a.Buffer, b.Buffer, true) == 0; }
bool operator==(const STRING& a, const char* b) { return stricmp(a.Buffer, b, true) == 0; }
bool operator==(const char* a, const STRING& b) { return stricmp(a, b.Buffer, true) == 0; }
bool operator!=(const STRING& a, const STRING& b) { return !(a == b); }
bool operator!=(const STRING& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const STRING& b) { return !(a == b); }
bool operator<(const STRING& a, const STRING& b) { return stricmp(a.Buffer, b.Buffer, false) < 0; }
bool operator>(const STRING& a, const STRING& b) { return stricmp(a.Buffer, b.Buffer, false) > 0; }

namespace {
// One allocation for the joined bytes; the result is never null.
STRING Concat(const char* left, int leftlen, const char* right) {
  const int rightlen = right ? static_cast<int>(std::strlen(right)) : 0;
  STRING result;
  result.Make(leftlen + rightlen);
  // The joined length could not be allocated; the result is then an empty string instead of a
  // partial one.
  if (result.StrLen != leftlen + rightlen) return result.NonNull();
  if (leftlen > 0) std::memcpy(result.Buffer, left, static_cast<size_t>(leftlen));
  if (rightlen > 0) std::memcpy(result.Buffer + leftlen, right, static_cast<size_t>(rightlen));
  result.Buffer[result.StrLen] = 0;
  return result;
}
}  // namespace

// A part tagged UTF-8 (a text that code page 1252 cannot hold, utf8.h) takes the other part
// along into UTF-8 (JoinedText), so that a Hungarian text joined with a product name in 1252
// reads as one text; untagged parts join byte for byte.
STRING operator||(const STRING& a, const char* b) {
  const char* right = NullTextGuard(b, "STR::op2||");
  if (a.CodePage == CODEPAGE_UTF8) return JoinedText(a.Buffer, right);
  return Concat(a.Buffer, a.Buffer ? a.StrLen : 0, right);
}

STRING operator||(const char* a, const STRING& b) {
  const char* left = NullTextGuard(a, "STR::op1||");
  const char* right = NullTextGuard(b.Buffer, "STR::op2||");
  if (b.CodePage == CODEPAGE_UTF8) return JoinedText(left, right);
  return Concat(left, left ? static_cast<int>(std::strlen(left)) : 0, right);
}

STRING operator||(const STRING& a, const STRING& b) {
  const char* right = NullTextGuard(b.Buffer, "STR::op2||");
  if (a.CodePage == CODEPAGE_UTF8 || b.CodePage == CODEPAGE_UTF8) return JoinedText(a.Buffer, right);
  return Concat(a.Buffer, a.Buffer ? a.StrLen : 0, right);
}
