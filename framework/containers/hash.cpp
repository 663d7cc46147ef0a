// hash: HASH, the sorted key/value table, and the reader of the setting-file format (see
// hash.h). Its reports name the source "stringarray", the module it belongs to.
#define NUVEX_SOURCE_NAME "stringarray"
#include "framework/containers/hash.h"

#include <cstring>
#include <vector>

#include "approot/logit.h"
#include "framework/containers/indexsort.h"
#include "framework/osys/sysport.h"
#include "framework/strings/encodings.h"
#include "framework/strings/utf8.h"

namespace {

const int kInitialRoom = 64;
// Keys created by a look-up stay small.
const int kKeyBlockSize = 8;

// Key order: ignoring the case of ASCII letters; a null key comes before every text and
// equals another null key.
int KeyOrder(const char* a, const char* b) {
  if (!a || !b) return (a != nullptr) - (b != nullptr);
  return stricmp(a, b, false);
}

// True when line begins with prefix, ignoring case.
bool BeginsWith(const STRING& line, const char* prefix) {
  return line.Left((int)std::strlen(prefix)) == prefix;
}

// The setting-file value after the first "=": "={{...}}" is Base64, anything else holds
// backslash escapes (the unknown ones counted in unknown). Never null: "key=" has an empty
// value.
STRING DecodeValue(const STRING& raw, int& unknown) {
  STRING value;
  if (BeginsWith(raw, "={{") && raw.Length() >= 5 && raw.Right(2) == "}}")
    value = raw.Mid(3, raw.Length() - 5).Base64Decode();
  else
    value = STRING(raw.Unescape(false, &unknown));
  value.NonNull();
  return value;
}

}  // namespace

HASH::HASH()
    : Handle(0), KeyList(kInitialRoom, "HASH-KEYS"), ValueList(kInitialRoom, "HASH-VALUES") {}

HASH::HASH(const STRING& text) : HASH() { Parse(text); }

HASH::HASH(const HASH& source) : HASH() { *this = source; }

HASH& HASH::operator=(const HASH& source) {
  if (this == &source) return *this;
  Handle = source.Handle;
  KeyList = source.KeyList;
  ValueList = source.ValueList;
  RejectedLines = source.RejectedLines;
  BadEscapeLines = source.BadEscapeLines;
  UnconvertibleLines = source.UnconvertibleLines;
  Key = source.Key;
  return *this;
}

HASH::~HASH() {}

STRING HASH::Cp1252Text(const STRING& source, STRINGARRAY* unconvertible) {
  const bool bom = source.Length() >= 3 && (unsigned char)source.Buffer[0] == 0xEF &&
                   (unsigned char)source.Buffer[1] == 0xBB && (unsigned char)source.Buffer[2] == 0xBF;
  if (!bom) return source;
  // Line by line, so that a character 1252 lacks is told with its line.
  STRINGARRAY lines(source.Mid(3), "\n");
  STRING text("");
  for (int i = 0; i < lines.NumItems(); i++) {
    bool lossy = false;
    const STRING line = Cp1252FromUtf8(lines.Get(i)->CharPtr(), &lossy);
    text.Append(i ? "\n" : "").Append(line);
    if (!lossy || !unconvertible) continue;
    const int eq = line.Pos("=");
    STRING where;
    where.Format("line %d: %s", i + 1, (eq > 0 ? line.Left(eq) : line.Left(80)).CharPtr());
    unconvertible->Add(where);
  }
  return text;
}

void HASH::Parse(const STRING& source) {
  // A byte-order mark would become part of the first key; the text after it is UTF-8.
  const STRING text = Cp1252Text(source, &UnconvertibleLines);
  STRINGARRAY lines(text, "\n");
  // The pairs in file order, then sorted by key; the sort is stable, so equal keys keep the
  // order of the file.
  STRINGARRAY keys(kInitialRoom), values(kInitialRoom);
  for (int i = 0; i < lines.NumItems(); i++) {
    const STRING& item = *lines.Get(i);
    if (item.IsEmpty() || BeginsWith(item, "//")) continue;
    if (item.Buffer[0] == '#' && !BeginsWith(item, "#Handle=") && !BeginsWith(item, "#Key="))
      continue;
    if (!item.Find("=")) {
      STRING rejected;
      rejected.Format("line %d: %s", i + 1, item.Left(80).CharPtr());
      RejectedLines.Add(rejected);
      continue;
    }
    int eq = item.Pos("=");
    STRING key = item.Left(eq);
    int unknown = 0;
    STRING value = DecodeValue(item.Mid(eq + 1), unknown);
    if (unknown) {
      STRING bad;
      bad.Format("line %d: %s", i + 1, item.Left(80).CharPtr());
      BadEscapeLines.Add(bad);
    }
    if (key == "#Handle") {
      Handle = value.atoi();
    } else if (key == "#Key") {
      Key = value;
    } else {
      keys.Add(key);
      values.Add(value);
    }
  }
  std::vector<uint32_t> order((size_t)keys.NumItems());
  for (size_t i = 0; i < order.size(); i++) order[i] = (uint32_t)i;
  SortIndices(order.data(), order.size(), [&keys](uint32_t a, uint32_t b) {
    return KeyOrder(keys.Get((int)a)->Buffer, keys.Get((int)b)->Buffer) < 0;
  });
  CRITSECTLOCK hold(KeyList.LockObject());
  for (uint32_t i : order) {
    KeyList.Add(*keys.Get((int)i));
    ValueList.Add(*values.Get((int)i));
  }
}

bool HASH::Load(TEXTARG path) {
  const char* name = path.Text ? path.Text : "<NULL>";
  Logit("HASH::Load %s\n", name);
  STRING text;
  bool ok = text.Load(path.Text, "r");
  if (ok) {
    text.Truncate(static_cast<int>(SYSPORT::TextModeLength(text.Buffer, text.Length())));
    HASH table(text);
    if (!table.Key.Buffer) table.Key = Key;
    *this = table;
  }
  char error[256];
  SYSPORT::ErrorText(SYSPORT::LastError(), error, sizeof(error));
  Logit("HASH::Load returns %d, %s\n", (int)ok, error);
  return ok;
}

void HASH::LoadBytes(STRING bytes) {
  bytes.NonNull();
  bytes.Truncate(static_cast<int>(SYSPORT::TextModeOfBytes(bytes.Buffer, bytes.Length())));
  HASH table(bytes);
  if (!table.Key.Buffer) table.Key = Key;
  *this = table;
}

// The first index whose key is equal to or greater than key: the look-up's stop position.
// The caller holds the keys' lock.
static int StopPosition(const STRINGARRAY& keys, const char* key) {
  int lo = 0, hi = keys.NumItems();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (KeyOrder(keys.Get(mid)->Buffer, key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int HASH::IndexOf(TEXTARG key) const {
  CRITSECTLOCK hold(KeyList.LockObject());
  int pos = StopPosition(KeyList, key.Text);
  if (pos < KeyList.NumItems() && KeyOrder(KeyList.Get(pos)->Buffer, key.Text) == 0) return pos;
  return -1;
}

STRING& HASH::operator[](TEXTARG key) {
  CRITSECTLOCK hold(KeyList.LockObject());
  int pos = StopPosition(KeyList, key.Text);
  if (pos >= KeyList.NumItems() || KeyOrder(KeyList.Get(pos)->Buffer, key.Text) != 0) {
    STRING newkey(kKeyBlockSize);
    if (key.Text) newkey.Append(key.Text);
    KeyList.Insert(pos, newkey);
    ValueList.Insert(pos, STRING());
  }
  STRING* value = ValueList.Get(pos);
  if (value) return *value;
  // Only when the table could not grow: the caller gets a null string that belongs to no pair.
  static STRING unstored;
  unstored.Free();
  return unstored;
}

bool HASH::Remove(TEXTARG key) {
  CRITSECTLOCK hold(KeyList.LockObject());
  int pos = IndexOf(key);
  if (pos < 0) return false;
  KeyList.DeleteItem(pos);
  ValueList.DeleteItem(pos);
  return true;
}

STRINGARRAY HASH::Keys() const { return KeyList; }
