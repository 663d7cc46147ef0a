// The ZIP reader: central directory, ZIP64 records, layout checks and member extraction.
#include "framework/archive/zipreader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "approot/logit.h"
#include "framework/archive/zipcharset.h"
#include "framework/archive/zipcrc.h"
#include "framework/archive/zipfilesink.h"
#include "framework/archive/zipnamecheck.h"
#include "framework/archive/zipsolid.h"
#include "framework/containers/indexsort.h"
#include "framework/osys/sysport.h"
#include "framework/strings/utf8.h"

namespace {

const uint32_t kLocalSig = 0x04034b50;
const uint32_t kCentralSig = 0x02014b50;
const uint32_t kEndSig = 0x06054b50;
const uint32_t kEnd64Sig = 0x06064b50;
const uint32_t kLocator64Sig = 0x07064b50;
const size_t kEndSize = 22, kLocator64Size = 20, kEnd64Size = 56, kCentralSize = 46,
             kLocalSize = 30;

uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return (uint32_t)Get16(p) | (uint32_t)Get16(p + 2) << 16; }
uint64_t Get64(const unsigned char* p) { return (uint64_t)Get32(p) | (uint64_t)Get32(p + 4) << 32; }

// Whether a central record's name is UTF-8: flag bit 11 says so; without it, writers on MS-DOS,
// OS/2 and Windows file systems use code page 437, while the others (Unix above all) store
// their system's names as they are, today UTF-8.
bool NameIsUtf8(const unsigned char* record, const char* name, size_t len) {
  if (Get16(record + 8) & 0x800) return true;
  unsigned char host = record[5];
  bool dosHost = host == 0 || host == 6 || host == 11 || host == 14;
  return !dosHost && ZipIsUtf8(name, len);
}

// A name's character as lookups see it: "/" for "\", ASCII letters in lower case.
unsigned char KeyChar(char c) {
  if (c == '\\') return '/';
  return (unsigned char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

// Orders names as lookups see them (<0, 0, >0).
int CompareKeys(const char* a, const char* b) {
  for (;; a++, b++) {
    unsigned char x = KeyChar(*a), y = KeyChar(*b);
    if (x != y || !x) return (int)x - (int)y;
  }
}

// A letter in the capital Windows compares file names by (its simple upper-case mapping) in
// the scripts that have case: Latin, Greek, Cyrillic, Armenian and the full-width Latin
// letters. Other characters stand for themselves.
uint32_t Capital(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A and Latin Extended Additional: capital and small letter in pairs.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x1E00 && c <= 0x1E95) ||
      (c >= 0x1EA0 && c <= 0x1EFF))
    return c & ~1u;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if (c == 0x192) return 0x191;
  // Greek.
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  // Cyrillic.
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return c & ~1u;
  if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
  if (c >= 0x561 && c <= 0x586) return c - 0x30;  // Armenian
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;  // full-width Latin
  return c;
}


// An empty text for a null STRING.
const char* Text(const STRING& s) { return s.Buffer ? s.Buffer : ""; }

// Empties a text, keeping its buffer.
void Clear(STRING& s) {
  if (s.Buffer)
    s.Truncate(0);
  else
    s = "";
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

struct ZIPEXTRACTOR::INFLATER {
  z_stream z;
  bool ready = false;
  INFLATER() { std::memset(&z, 0, sizeof z); }
  ~INFLATER() {
    if (ready) inflateEnd(&z);
  }
  // Starts a raw deflate stream, reusing zlib's state from the previous member.
  bool Start() {
    if (ready) return inflateReset(&z) == Z_OK;
    ready = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    return ready;
  }
};

ZIPEXTRACTOR::ZIPEXTRACTOR(size_t window, size_t out) : input(window), outSize(out) {}
ZIPEXTRACTOR::~ZIPEXTRACTOR() {
  delete inflater;
  delete lzma;
}

// A write failure with the system's reason.
int ZIPREADER::FailWrite(ZIPEXTRACTOR& x, const ZIPMEMBER& member, const char* what) const {
  char why[256];
  const int system = SYSPORT::LastError();
  SYSPORT::ErrorText(system, why, sizeof why);
  STRING detail(what);
  detail.Append(": ").Append(why);
  Fail(x, ZIP_ERR_WRITE, &member, detail.CharPtr());
  x.systemError = system;
  return ZIP_ERR_WRITE;
}

ZIPREADER::ZIPREADER() {}
ZIPREADER::~ZIPREADER() {}

const ZIPMEMBER& ZIPREADER::Member(size_t index) const {
  static const ZIPMEMBER kNone;
  return index < members_.size() ? members_[index] : kNone;
}

int ZIPREADER::Fail(ZIPEXTRACTOR& x, int code, const ZIPMEMBER* member, const char* detail) const {
  x.error = code;
  x.systemError = 0;
  x.errorText = name_;
  if (member) x.errorText.Append(": member \"").Append(Text(member->name)).Append("\"");
  x.errorText.Append(": ").Append(detail ? detail : ZipResultText(code));
  return code;
}

void ZIPREADER::Close() {
  solid_.reset();
  own_.input.Close();
  members_.clear();
  limits_.clear();
  byName_.clear();
  byExact_.clear();
  own_.lastFolder.Free();
  total_ = 0;
  comment_.Free();
}

int ZIPREADER::Open(const char* path, uint64_t start, uint64_t length, const char* name) {
  Close();
  path_ = path ? path : "";
  name_ = name ? name : path_.CharPtr();
  start_ = start;
  length_ = length;
  own_.error = ZIP_OK;
  Clear(own_.errorText);
  int rc = own_.input.Open(path_.CharPtr(), start_, length_);
  if (rc != ZIP_OK) return Fail(own_, rc, nullptr, nullptr);
  rc = ReadDirectory();
  if (rc == ZIP_OK && IsSolidComment(Comment())) rc = OpenSolid();
  if (rc != ZIP_OK) Close();
  Logit("ZIPREADER::Open archive=%s, members=%lu, error=%d%s%s\n", name_.CharPtr(),
        (unsigned long)members_.size(), rc, rc ? ", " : "", ErrorText());
  return rc;
}

// Finds the end record (and the ZIP64 end record) in the last bytes of the stretch of size
// bytes at from: the directory's record count, size and recorded offset, and where it ends.
// adjacent: the ZIP64 end record is taken right before its locator instead of at its recorded
// offset (the stream archive's index of a solid archive, whose offsets count in the stream).
int ZIPREADER::FindEnd(uint64_t from, uint64_t size, bool adjacent, uint64_t& count,
                       uint64_t& cdSize, uint64_t& cdOffset, uint64_t& cdEnd, STRING* comment) {
  if (size < kEndSize) return Fail(own_, ZIP_ERR_NOTZIP, nullptr, nullptr);
  size_t tailLen = (size_t)std::min<uint64_t>(size, kEndSize + 0xFFFF + kLocator64Size + kEnd64Size);
  uint64_t tailStart = from + size - tailLen;
  ZIPBUFFER tail(tailLen);
  if (!tail.data()) return Fail(own_, ZIP_ERR_MEMORY, nullptr, nullptr);
  int rc = own_.input.Read(tailStart, tail.data(), tailLen);
  if (rc != ZIP_OK) return Fail(own_, rc, nullptr, nullptr);

  // The last end record whose comment fits into the file.
  size_t end = tailLen;
  for (size_t i = tailLen - kEndSize + 1; i-- > 0;) {
    if (Get32(&tail[i]) == kEndSig && i + kEndSize + Get16(&tail[i + 20]) <= tailLen) {
      end = i;
      break;
    }
  }
  if (end == tailLen) return Fail(own_, ZIP_ERR_NOTZIP, nullptr, nullptr);
  const unsigned char* e = &tail[end];
  uint64_t endPos = tailStart + end;
  count = Get16(e + 10);
  cdSize = Get32(e + 12);
  cdOffset = Get32(e + 16);
  if (Get16(e + 4) != 0 && Get16(e + 4) != 0xFFFF)
    return Fail(own_, ZIP_ERR_FORMAT, nullptr, "archives split over several files are not supported");
  if (comment) *comment = ZipTextToCp1252((const char*)e + kEndSize, Get16(e + 20), false, nullptr);

  // The directory ends where the ZIP64 end record begins, or else at the end record.
  cdEnd = endPos;
  if (end >= kLocator64Size && Get32(e - kLocator64Size) == kLocator64Sig) {
    uint64_t end64 =
        adjacent ? endPos - kLocator64Size - kEnd64Size : Get64(e - kLocator64Size + 8);
    unsigned char r[kEnd64Size];
    if (endPos < from + kLocator64Size + kEnd64Size || end64 > endPos - kLocator64Size ||
        own_.input.Read(end64, r, kEnd64Size) != ZIP_OK || Get32(r) != kEnd64Sig)
      return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the ZIP64 end record is damaged");
    count = Get64(r + 32);
    cdSize = Get64(r + 40);
    cdOffset = Get64(r + 48);
    cdEnd = end64;
  }
  return ZIP_OK;
}

// Finds the end records, reads the central directory in one piece and lists it.
int ZIPREADER::ReadDirectory() {
  uint64_t count = 0, cdSize = 0, cdOffset = 0, cdEnd = 0;
  int rc = FindEnd(0, own_.input.Size(), false, count, cdSize, cdOffset, cdEnd, &comment_);
  if (rc != ZIP_OK) return rc;
  if (cdSize > cdEnd) return Fail(own_, ZIP_ERR_TRUNCATED, nullptr, nullptr);

  // Data in front of the archive (a self-extractor's program) moves every offset by the same
  // amount: the directory then lies just before its end, not at its recorded offset.
  uint64_t cdStart = cdOffset;
  if (cdOffset + cdSize != cdEnd && cdSize > 0) {
    unsigned char sig[4];
    bool atOffset = cdOffset <= cdEnd - cdSize && own_.input.Read(cdOffset, sig, 4) == ZIP_OK &&
                    Get32(sig) == kCentralSig;
    if (!atOffset) {
      cdStart = cdEnd - cdSize;
      if (cdStart < cdOffset || own_.input.Read(cdStart, sig, 4) != ZIP_OK || Get32(sig) != kCentralSig)
        return Fail(own_, ZIP_ERR_TRUNCATED, nullptr, "the central directory is missing or cut short");
    }
  }
  rc = ParseDirectory(cdStart, cdSize, count, cdStart - cdOffset);
  if (rc != ZIP_OK) return rc;
  return CheckLayout(cdStart);
}

// Lists the central directory's cdSize bytes at cdStart, record by record through the archive
// window (a record has at most 196,654 bytes, less than the window), so that the directory is
// never held in memory beside the listing made of it; shift is added to every local header
// offset.
int ZIPREADER::ParseDirectory(uint64_t cdStart, uint64_t cdSize, uint64_t declared,
                              uint64_t shift) {
  members_.reserve((size_t)std::min<uint64_t>(declared, cdSize / kCentralSize));
  uint64_t pos = 0;
  while (pos < cdSize) {
    size_t avail = 0;
    int rc = ZIP_OK;
    if (cdSize - pos < kCentralSize) return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the central directory is damaged");
    const unsigned char* c = own_.input.Get(cdStart + pos, kCentralSize, &avail, &rc);
    if (!c) return Fail(own_, rc, nullptr, nullptr);
    if (Get32(c) != kCentralSig) return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the central directory is damaged");
    size_t nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
    size_t recLen = kCentralSize + nameLen + extraLen + commentLen;
    if (cdSize - pos < recLen) return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the central directory is damaged");
    c = own_.input.Get(cdStart + pos, recLen, &avail, &rc);
    if (!c) return Fail(own_, rc, nullptr, nullptr);
    members_.emplace_back();
    ZIPMEMBER& m = members_.back();
    m.flags = Get16(c + 8);
    m.method = Get16(c + 10);
    m.dosTime = Get16(c + 12);
    m.dosDate = Get16(c + 14);
    m.crc = Get32(c + 16);
    m.compressedSize = Get32(c + 20);
    m.size = Get32(c + 24);
    m.localOffset = Get32(c + 42);
    m.encrypted = (m.flags & 1) != 0;
    const char* rawName = (const char*)c + kCentralSize;
    // From an Info-ZIP Unicode path field that matches the name.
    const char* utf8Name = nullptr;
    size_t utf8Len = 0;

    // Extra fields: ZIP64 sizes and offset, Unicode path.
    const unsigned char* x = c + kCentralSize + nameLen;
    const unsigned char* xEnd = x + extraLen;
    while (xEnd - x >= 4) {
      uint16_t id = Get16(x), len = Get16(x + 2);
      const unsigned char* d = x + 4;
      if (len > xEnd - d) break;
      if (id == 0x0001) {
        const unsigned char* p = d;
        uint64_t* fields[] = {&m.size, &m.compressedSize, &m.localOffset};
        for (uint64_t* f : fields) {
          if (*f != 0xFFFFFFFF) continue;
          if (d + len - p < 8) return Fail(own_, ZIP_ERR_FORMAT, nullptr, "a ZIP64 field is damaged");
          *f = Get64(p);
          p += 8;
        }
      } else if (id == 0x7075 && len >= 5 && d[0] == 1 &&
                 Get32(d + 1) == ZipCrc32(0, rawName, nameLen)) {
        utf8Name = (const char*)d + 5, utf8Len = len - 5;
      }
      x = d + len;
    }
    if (utf8Len > 0) {
      m.name = ZipTextToCp1252(utf8Name, utf8Len, true, &m.substituted);
      m.exact = ZipTextToUtf8(utf8Name, utf8Len, true);
    } else {
      const bool utf8 = NameIsUtf8(c, rawName, nameLen);
      m.name = ZipTextToCp1252(rawName, nameLen, utf8, &m.substituted);
      m.exact = ZipTextToUtf8(rawName, nameLen, utf8);
    }
    const int length = m.name.Length();
    for (int i = 0; i < length; i++)
      if (m.name.Buffer[i] == '\\') m.name.Buffer[i] = '/';
    for (int i = 0; i < m.exact.Length(); i++)
      if (m.exact.Buffer[i] == '\\') m.exact.Buffer[i] = '/';
    m.isDirectory = length > 0 && m.name.Buffer[length - 1] == '/';
    m.localOffset += shift;
    total_ += m.size;
    pos += recLen;
  }
  // Some writers give the count of a large archive without ZIP64, modulo 65,536.
  uint64_t n = members_.size();
  if (n != declared && !(declared <= 0xFFFF && (n & 0xFFFF) == declared))
    return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the member count does not match the central directory");
  return ZIP_OK;
}

// Every member's local header and data must lie before the directory, each in its own range:
// shared or overlapping ranges are how hostile archives make one piece of data count many times.
int ZIPREADER::CheckLayout(uint64_t cdStart) {
  std::vector<uint32_t> order(members_.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = (uint32_t)i;
  SortIndices(order.data(), order.size(), [this](uint32_t a, uint32_t b) {
    return members_[a].localOffset < members_[b].localOffset;
  });
  limits_.assign(members_.size(), 0);
  for (size_t k = 0; k < order.size(); k++) {
    const ZIPMEMBER& m = members_[order[k]];
    uint64_t limit = k + 1 < order.size() ? members_[order[k + 1]].localOffset : cdStart;
    if (m.localOffset > limit || limit - m.localOffset < kLocalSize ||
        limit - m.localOffset - kLocalSize < m.compressedSize)
      return Fail(own_, ZIP_ERR_OVERLAP, &m,
                  k + 1 < order.size() ? "the member overlaps another member"
                                       : "the member's data runs into the central directory");
    limits_[order[k]] = limit;
  }
  return ZIP_OK;
}

bool ZIPREADER::IsSolidComment(const char* comment) {
  return std::strncmp(comment, ZIPSOLID::Mark, std::strlen(ZIPSOLID::Mark)) == 0;
}

// Where member index's data begins after its local header, within its record.
int ZIPREADER::DataOffset(size_t index, uint64_t* data) {
  const ZIPMEMBER& m = members_[index];
  unsigned char h[kLocalSize];
  int rc = own_.input.Read(m.localOffset, h, kLocalSize);
  if (rc != ZIP_OK) return Fail(own_, rc, &m, nullptr);
  if (Get32(h) != kLocalSig) return Fail(own_, ZIP_ERR_FORMAT, &m, "the local header is missing");
  *data = m.localOffset + kLocalSize + Get16(h + 26) + Get16(h + 28);
  if (*data > limits_[index] || limits_[index] - *data < m.compressedSize)
    return Fail(own_, ZIP_ERR_OVERLAP, &m, "the member's data overlaps the next record");
  return ZIP_OK;
}

// The archive is a solid one (docs/solid-archive.md): its stream member holds a stored archive
// as one LZMA stream, its index member that archive's central directory and end records. The
// listing becomes the stored archive's, read from the index; the data is read through the
// decoded stream.
int ZIPREADER::OpenSolid() {
  const char* version = Comment() + std::strlen(ZIPSOLID::Mark);
  if (std::strcmp(version, ZIPSOLID::Version) != 0)
    return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the solid archive is of an unknown version");
  if (members_.size() != 2 || std::strcmp(Text(members_[0].exact), ZIPSOLID::StreamName) != 0 ||
      std::strcmp(Text(members_[1].exact), ZIPSOLID::IndexName) != 0 ||
      members_[0].method != ZIPLZMA::Method || members_[1].method != 0 || members_[0].encrypted ||
      members_[1].encrypted || members_[1].compressedSize != members_[1].size)
    return Fail(own_, ZIP_ERR_FORMAT, nullptr, "the solid archive's members are damaged");
  const ZIPMEMBER stream = members_[0], index = members_[1];
  uint64_t streamData = 0, indexData = 0;
  int rc = DataOffset(0, &streamData);
  if (rc == ZIP_OK) rc = DataOffset(1, &indexData);
  if (rc != ZIP_OK) return rc;
  unsigned char header[ZIPSOLID::HeaderSize];
  if (stream.compressedSize < sizeof header)
    return Fail(own_, ZIP_ERR_DATA, &stream, "the LZMA header is cut short");
  rc = own_.input.Read(streamData, header, sizeof header);
  if (rc != ZIP_OK) return Fail(own_, rc, &stream, nullptr);

  // The index: the stream archive's directory, its records counting offsets in the stream.
  uint64_t count = 0, cdSize = 0, cdOffset = 0, cdEnd = 0;
  rc = FindEnd(indexData, index.size, true, count, cdSize, cdOffset, cdEnd, nullptr);
  if (rc != ZIP_OK) return rc;
  if (cdEnd - indexData != cdSize || cdOffset > stream.size)
    return Fail(own_, ZIP_ERR_FORMAT, &index, "the solid archive's index is damaged");
  members_.clear();
  limits_.clear();
  total_ = 0;
  rc = ParseDirectory(indexData, cdSize, count, 0);
  if (rc == ZIP_OK) rc = CheckLayout(cdOffset);
  if (rc != ZIP_OK) return rc;
  std::vector<uint64_t> starts(members_.size());
  for (size_t i = 0; i < members_.size(); i++) {
    const ZIPMEMBER& m = members_[i];
    if (m.method != 0 || m.encrypted || m.compressedSize != m.size)
      return Fail(own_, ZIP_ERR_FORMAT, &m, "a solid archive's members must be stored");
    if (i > 0 && m.localOffset < starts[i - 1])
      return Fail(own_, ZIP_ERR_FORMAT, &m, "a solid archive's members must lie in archive order");
    starts[i] = m.localOffset;
  }
  solid_.reset(new (std::nothrow) ZIPSOLID);
  if (!solid_) return Fail(own_, ZIP_ERR_MEMORY, nullptr, nullptr);
  rc = solid_->Open(path_.CharPtr(), start_ + streamData, stream.compressedSize, stream.size,
                    stream.crc, header, std::move(starts));
  if (rc != ZIP_OK) return Fail(own_, rc, &stream, "the LZMA properties are not usable");
  Logit("ZIPREADER::Open solid archive=%s, stream=%llu bytes (%llu packed), dictionary=%lu\n",
        name_.CharPtr(), (unsigned long long)stream.size, (unsigned long long)stream.compressedSize,
        (unsigned long)solid_->Dictionary());
  return ZIP_OK;
}

void ZIPREADER::SolidOrdered(bool ordered) const {
  if (solid_) solid_->Ordered(ordered);
}

void ZIPREADER::Settled(size_t index) const {
  if (solid_) solid_->Settled(index);
}

int ZIPREADER::VerifySolid(ZIPEXTRACTOR& x, const ZIPMEMBER& m) const {
  const int rc = solid_->Verify(x.claim, x.cancel);
  return rc == ZIP_OK ? ZIP_OK : Fail(x, rc, &m, nullptr);
}

const unsigned char* ZIPREADER::Fetch(ZIPEXTRACTOR& x, uint64_t offset, size_t need, size_t* avail,
                                      int* error) const {
  if (solid_) return solid_->Get(x.claim, offset, need, avail, error, x.cancel);
  return x.input.Get(offset, need, avail, error);
}

namespace {

// Index of the member whose name (name or exact) equals key as lookups see it, through an
// index of the members sorted by that name, made on the first call.
long FindIn(const std::vector<ZIPMEMBER>& members, std::vector<uint32_t>& sorted,
            STRING ZIPMEMBER::*field, const char* name) {
  if (sorted.size() != members.size()) {
    // Equal keys keep their archive order: the first member of a name is the one found.
    sorted.resize(members.size());
    for (size_t i = 0; i < sorted.size(); i++) sorted[i] = (uint32_t)i;
    SortIndices(sorted.data(), sorted.size(), [&](uint32_t a, uint32_t b) {
      return CompareKeys(Text(members[a].*field), Text(members[b].*field)) < 0;
    });
  }
  const char* key = name ? name : "";
  auto it = std::lower_bound(sorted.begin(), sorted.end(), key, [&](uint32_t i, const char* k) {
    return CompareKeys(Text(members[i].*field), k) < 0;
  });
  if (it == sorted.end() || CompareKeys(Text(members[*it].*field), key) != 0) return -1;
  return (long)*it;
}

}  // namespace

long ZIPREADER::Find(const char* name) const {
  return FindIn(members_, byName_, &ZIPMEMBER::name, name);
}

long ZIPREADER::FindExact(const char* name) const {
  return FindIn(members_, byExact_, &ZIPMEMBER::exact, name);
}

STRING ZIPREADER::TargetKey(const STRING& exact) {
  const unsigned char* s = (const unsigned char*)(exact.Buffer ? exact.Buffer : "");
  const size_t len = (size_t)exact.Length();
  STRING key(16);
  key = "";
  // Plain letters are gathered and appended a piece at a time: every archive member's name
  // comes through here (FindCollision), and a character at a time costs several times more.
  char piece[256];
  size_t n = 0;
  auto flush = [&] {
    if (n) key.Append(piece, (int)n);
    n = 0;
  };
  // Each part of the path without its trailing dots and blanks, as the system resolves names.
  for (size_t from = 0; from <= len;) {
    size_t end = from;
    while (end < len && s[end] != '/' && s[end] != '\\') end++;
    size_t kept = end;
    while (kept > from && (s[kept - 1] == '.' || s[kept - 1] == ' ')) kept--;
    for (size_t i = from; i < kept;) {
      if (s[i] < 0x80) {
        if (n == sizeof piece) flush();
        piece[n++] = (char)Capital(s[i++]);
        continue;
      }
      flush();
      const uint32_t c = Utf8Decode(s, kept, i);
      Utf8Append(key, c == UTF8_DAMAGED ? (uint32_t)'_' : Capital(c));
    }
    if (end < len) {
      if (n == sizeof piece) flush();
      piece[n++] = '/';
    }
    from = end + 1;
  }
  flush();
  return key;
}

bool ZIPREADER::FindCollision(size_t* first, size_t* second) const {
  std::vector<uint32_t> files;
  std::vector<STRING> keys(members_.size());
  for (size_t i = 0; i < members_.size(); i++) {
    if (members_[i].isDirectory) continue;
    files.push_back((uint32_t)i);
    keys[i] = TargetKey(members_[i].exact);
  }
  // Equal names keep their archive order, so a pair is found with its earlier member first.
  SortIndices(files.data(), files.size(), [&keys](uint32_t a, uint32_t b) {
    return std::strcmp(Text(keys[a]), Text(keys[b])) < 0;
  });
  for (size_t k = 1; k < files.size(); k++) {
    if (std::strcmp(Text(keys[files[k - 1]]), Text(keys[files[k]])) != 0) continue;
    if (first) *first = files[k - 1];
    if (second) *second = files[k];
    return true;
  }
  return false;
}

int ZIPREADER::Extract(ZIPEXTRACTOR& x, size_t index, ZIPSINK& sink, ZIPPROGRESS progress,
                       void* context) const {
  int rc = ExtractMember(x, index, sink, progress, context);
  if (solid_) solid_->Finished(index);
  if (rc != ZIP_OK) Logit("ZIPREADER::Extract index=%lu, error=%d, %s\n", (unsigned long)index, rc, x.ErrorText());
  return rc;
}

int ZIPREADER::ExtractMember(ZIPEXTRACTOR& x, size_t index, ZIPSINK& sink, ZIPPROGRESS progress,
                             void* context) const {
  x.error = ZIP_OK;
  Clear(x.errorText);
  if (!own_.input.IsOpen()) return Fail(x, ZIP_ERR_STATE, nullptr, nullptr);
  if (index >= members_.size()) return Fail(x, ZIP_ERR_NOTFOUND, nullptr, nullptr);
  const ZIPMEMBER& m = members_[index];
  int rc = solid_ || x.input.IsOpen() ? ZIP_OK : x.input.Open(path_.CharPtr(), start_, length_);
  if (rc != ZIP_OK) return Fail(x, rc, &m, nullptr);
  // A solid archive's member is read from the decoded stream, under a claim of its own.
  struct CLAIMED {
    ZIPSOLID* solid;
    int& claim;
    ~CLAIMED() {
      if (solid) solid->End(claim);
      claim = -1;
    }
  } claimed{solid_.get(), x.claim};
  if (solid_) x.claim = solid_->Begin(index);
  if (solid_ && x.claim < 0) rc = Fail(x, ZIP_ERR_STATE, &m, "too many extractions at once");
  if (m.encrypted)
    rc = Fail(x, ZIP_ERR_ENCRYPTED, &m, "the member is encrypted; encrypted members are not supported");
  else if (m.method != 0 && m.method != 8 && m.method != ZIPLZMA::Method)
    rc = Fail(x, ZIP_ERR_METHOD, &m, nullptr);
  size_t avail = 0;
  const unsigned char* h =
      rc == ZIP_OK ? Fetch(x, m.localOffset, kLocalSize, &avail, &rc) : nullptr;
  if (rc == ZIP_OK && Get32(h) != kLocalSig) rc = Fail(x, ZIP_ERR_FORMAT, &m, "the local header is missing");
  if (rc == ZIP_OK && (Get16(h + 6) & 1))
    rc = Fail(x, ZIP_ERR_ENCRYPTED, &m, "the member is encrypted; encrypted members are not supported");
  uint64_t data = rc == ZIP_OK ? m.localOffset + kLocalSize + Get16(h + 26) + Get16(h + 28) : 0;
  if (rc == ZIP_OK && (data > limits_[index] || limits_[index] - data < m.compressedSize))
    rc = Fail(x, ZIP_ERR_OVERLAP, &m, "the member's data overlaps the next record");
  if (rc == ZIP_OK) rc = CopyData(x, m, data, sink, progress, context);
  // A solid archive's last member stands for the rest of the stream, checked as a whole.
  if (rc == ZIP_OK && solid_ && index + 1 == members_.size()) rc = VerifySolid(x, m);
  if (rc != ZIP_OK && x.error == ZIP_OK) Fail(x, rc, &m, nullptr);
  if (rc != ZIP_OK) {
    if (solid_ && rc != ZIP_ERR_CANCELLED && *solid_->Problem())
      x.errorText.Append(" (").Append(solid_->Problem()).Append(")");
    sink.Discard();
    return rc;
  }
  if (!sink.Finish()) return FailWrite(x, m, "cannot write the file");
  return ZIP_OK;
}

// Streams the member's data from pos through the CRC-32 into the sink: stored data straight
// from the input window, deflated and LZMA data through one large output buffer.
int ZIPREADER::CopyData(ZIPEXTRACTOR& x, const ZIPMEMBER& m, uint64_t pos, ZIPSINK& sink,
                        ZIPPROGRESS progress, void* ctx) const {
  uint32_t crc = 0;
  uint64_t left = m.compressedSize, done = 0;
  int rc = ZIP_OK;
  if (m.method == 0) {
    if (m.compressedSize != m.size) return Fail(x, ZIP_ERR_SIZE, &m, "the stored member's sizes differ");
    while (left > 0) {
      if (x.Cancelled()) return Fail(x, ZIP_ERR_CANCELLED, &m, nullptr);
      size_t avail;
      const unsigned char* p = Fetch(x, pos, 1, &avail, &rc);
      if (!p) return Fail(x, rc, &m, nullptr);
      size_t n = (size_t)std::min<uint64_t>(left, avail);
      crc = ZipCrc32(crc, p, n);
      if (!sink.Write(p, n)) return FailWrite(x, m, "cannot write the file");
      pos += n, left -= n, done += n;
      if (progress) progress(ctx, done, m.size);
    }
  } else if (m.method == ZIPLZMA::Method) {
    rc = Unlzma(x, m, pos, sink, progress, ctx, crc, done);
    if (rc != ZIP_OK) return rc;
  } else {
    if (!x.inflater) x.inflater = new (std::nothrow) ZIPEXTRACTOR::INFLATER;
    if (!x.out.data()) x.out = ZIPBUFFER(x.outSize);
    if (!x.inflater || !x.out.data()) return Fail(x, ZIP_ERR_MEMORY, &m, nullptr);
    z_stream& z = x.inflater->z;
    if (!x.inflater->Start()) return Fail(x, ZIP_ERR_MEMORY, &m, nullptr);
    z.avail_in = 0;
    bool ended = false;
    while (!ended) {
      if (x.Cancelled()) return Fail(x, ZIP_ERR_CANCELLED, &m, nullptr);
      if (z.avail_in == 0 && left > 0) {
        size_t avail;
        const unsigned char* p = x.input.Get(pos, 1, &avail, &rc);
        if (!p) return Fail(x, rc, &m, nullptr);
        size_t n = (size_t)std::min<uint64_t>(left, avail);
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = (uInt)n;
        pos += n, left -= n;
      }
      // One byte of room past the declared size shows an oversized member without writing it.
      uint64_t room = m.size - done;
      z.next_out = x.out.data();
      z.avail_out = room >= x.out.size() ? (uInt)x.out.size() : (uInt)room + 1;
      uInt inBefore = z.avail_in;
      int zr = inflate(&z, Z_NO_FLUSH);
      size_t produced = (size_t)(z.next_out - x.out.data());
      if (zr == Z_STREAM_END) {
        ended = true;
      } else if (zr == Z_MEM_ERROR) {
        return Fail(x, ZIP_ERR_MEMORY, &m, nullptr);
      } else if (zr != Z_OK && zr != Z_BUF_ERROR) {
        return Fail(x, ZIP_ERR_DATA, &m, nullptr);
      } else if (produced == 0 && z.avail_in == inBefore) {
        // No progress: the input ran out before the end of the deflate stream.
        return Fail(x, ZIP_ERR_DATA, &m, "the compressed data ends early");
      }
      if (produced > room)
        return Fail(x, ZIP_ERR_SIZE, &m, "the member inflates to more than its declared size");
      if (produced > 0) {
        crc = ZipCrc32(crc, x.out.data(), produced);
        if (!sink.Write(x.out.data(), produced)) return FailWrite(x, m, "cannot write the file");
        done += produced;
        if (progress) progress(ctx, done, m.size);
      }
    }
  }
  if (done != m.size) return Fail(x, ZIP_ERR_SIZE, &m, "the member is shorter than its declared size");
  if (crc != m.crc) return Fail(x, ZIP_ERR_CRC, &m, nullptr);
  return ZIP_OK;
}

// The LZMA member's stream after its header, decoded into the output buffer; never more than
// the declared size is decoded. crc and done receive what was written.
int ZIPREADER::Unlzma(ZIPEXTRACTOR& x, const ZIPMEMBER& m, uint64_t pos, ZIPSINK& sink,
                      ZIPPROGRESS progress, void* ctx, uint32_t& crc, uint64_t& done) const {
  uint64_t left = m.compressedSize;
  int rc = ZIP_OK;
  if (left < ZIPLZMA::HeaderSize) return Fail(x, ZIP_ERR_DATA, &m, "the LZMA header is cut short");
  if (!x.lzma) x.lzma = new (std::nothrow) ZIPLZMA;
  if (!x.out.data()) x.out = ZIPBUFFER(x.outSize);
  if (!x.lzma || !x.out.data()) return Fail(x, ZIP_ERR_MEMORY, &m, nullptr);
  size_t avail = 0;
  const unsigned char* header = x.input.Get(pos, ZIPLZMA::HeaderSize, &avail, &rc);
  if (!header) return Fail(x, rc, &m, nullptr);
  rc = x.lzma->Start(header, m.size);
  if (rc != ZIP_OK)
    return Fail(x, rc, &m, rc == ZIP_ERR_DATA ? "the LZMA properties are not usable" : nullptr);
  pos += ZIPLZMA::HeaderSize, left -= ZIPLZMA::HeaderSize;
  const unsigned char* in = nullptr;
  size_t inSize = 0;
  while (done < m.size) {
    if (x.Cancelled()) return Fail(x, ZIP_ERR_CANCELLED, &m, nullptr);
    if (inSize == 0 && left > 0) {
      in = x.input.Get(pos, 1, &avail, &rc);
      if (!in) return Fail(x, rc, &m, nullptr);
      inSize = (size_t)std::min<uint64_t>(left, avail);
      pos += inSize, left -= inSize;
    }
    const uint64_t room = m.size - done;
    const size_t want = room >= x.out.size() ? x.out.size() : (size_t)room;
    size_t used = 0, made = 0;
    bool ended = false;
    if (x.lzma->Decode(in, inSize, &used, x.out.data(), want, want == room, &made, &ended) != ZIP_OK)
      return Fail(x, ZIP_ERR_DATA, &m, nullptr);
    in += used, inSize -= used;
    if (made > 0) {
      crc = ZipCrc32(crc, x.out.data(), made);
      if (!sink.Write(x.out.data(), made)) return FailWrite(x, m, "cannot write the file");
      done += made;
      if (progress) progress(ctx, done, m.size);
    }
    if (ended) break;  // the end mark: what is missing is told below
    // No progress: the input ran out before the end of the stream.
    if (made == 0 && used == 0 && inSize == 0 && left == 0)
      return Fail(x, ZIP_ERR_DATA, &m, "the compressed data ends early");
  }
  return ZIP_OK;
}

// Creates the folders of the first end bytes of path from position from on, one per separator;
// the folder made last and its parents are not made again (members come folder by folder).
int ZIPREADER::MakeFolders(ZIPEXTRACTOR& x, const STRING& path, int end, int from,
                           std::vector<STRING>* created) const {
  STRING folder;
  folder.Make(end, path.Buffer);
  char* f = folder.Buffer;
  const char* last = Text(x.lastFolder);
  const int lastLen = x.lastFolder.Length();
  for (int i = from; i <= end; i++) {
    if (i < end && !IsSeparator(f[i])) continue;
    if (i == 0) continue;
    // A folder that the last one lies in, or is, exists already.
    if (i <= lastLen && (i == lastLen || IsSeparator(last[i])) && std::memcmp(f, last, (size_t)i) == 0)
      continue;
    char c = f[i];
    f[i] = 0;
    bool fresh = false;
    int made = SYSPORT::MakeDirUtf8(f, &fresh);
    if (made && fresh && created) created->push_back(STRING(f));
    f[i] = c;
    if (!made) return 0;
  }
  if (end > 0 && (end != lastLen || std::memcmp(f, last, (size_t)end) != 0)) x.lastFolder = folder;
  return 1;
}

int ZIPREADER::ExtractTo(ZIPEXTRACTOR& x, size_t index, const char* folder, ZIPPROGRESS progress,
                         void* context, ZIPEXTRACTED* done) const {
  int rc = ExtractToFolder(x, index, folder, progress, context, done);
  // A member declined (its file exists) is the caller's to write: its bytes stay. One that
  // failed is done with: its retry, while no worker reads, decodes the stream once more.
  if (solid_ && !(rc == ZIP_OK && done && done->Declined)) solid_->Finished(index);
  Logit("ZIPREADER::ExtractTo member=%s, folder=%s, error=%d%s%s\n", Text(Member(index).name),
        folder ? folder : "<NULL>", rc, rc ? ", " : "", x.ErrorText());
  return rc;
}

int ZIPREADER::ExtractToFolder(ZIPEXTRACTOR& x, size_t index, const char* folder,
                               ZIPPROGRESS progress, void* context, ZIPEXTRACTED* done) const {
  x.error = ZIP_OK;
  x.systemError = 0;
  Clear(x.errorText);
  if (index >= members_.size()) return Fail(x, ZIP_ERR_NOTFOUND, nullptr, nullptr);
  const ZIPMEMBER& m = members_[index];
  const char* why;
  if (ZipNameCheck(Text(m.name), &why) != ZIP_OK) return Fail(x, ZIP_ERR_NAME, &m, why);
  // The file and its folders get the exact name: the path is UTF-8 from here on.
  const STRING base = Utf8FromPathText(folder && *folder ? folder : ".");
  const int baseLen = base.Length();
  int trimmed = baseLen;  // 0 for a root of separators only
  while (trimmed > 0 && IsSeparator(base.Buffer[trimmed - 1])) trimmed--;
  STRING target(base);
  if (trimmed == baseLen) target.Append("/");
  target.Append(Text(m.exact));
  if (m.isDirectory) target.Truncate(target.Length() - 1);
  // The destination folder itself (unless it is a drive or file-system root), then the
  // member's folders.
  bool makeBase = trimmed > 0 && base.Buffer[trimmed - 1] != ':';
  int end = target.Length();
  if (!m.isDirectory)
    while (end > 0 && !IsSeparator(target.Buffer[end - 1])) end--;
  if (!m.isDirectory && end > 0) end--;  // the separator before the file's name
  if (!MakeFolders(x, target, end, makeBase ? trimmed : baseLen, done ? &done->Folders : nullptr))
    return FailWrite(x, m, "cannot create its folder");
  if (m.isDirectory) return solid_ && index + 1 == members_.size() ? VerifySolid(x, m) : ZIP_OK;
  ZIPFILESINK sink;
  sink.KeepReplaced(done && done->Keep);
  if (done && done->Keep) sink.KeepAs(done->KeepAs.Buffer);
  sink.NewOnly(done && done->NewOnly);
  if (sink.Open(target.CharPtr()) != ZIP_OK) {
    if (done && done->NewOnly) {
      done->Declined = true;
      return ZIP_OK;
    }
    return FailWrite(x, m, "cannot create the file");
  }
  const int rc = ExtractMember(x, index, sink, progress, context);
  if (done && rc == ZIP_OK) {
    done->Target = target;
    done->Size = m.size;
    done->Replaced = sink.Replaced();
    done->Kept = STRING(sink.KeptName());
  }
  return rc;
}
