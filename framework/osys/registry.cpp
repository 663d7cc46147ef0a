// registry: REGISTRY, one open registry key with typed reads and writes. Every change and every
// read is logged with the registry function's return code (0 = success).
#define NUVEX_SOURCE_NAME "osys_win32"
#include "framework/osys/registry.h"

#include <shlwapi.h>

#include <cstring>
#include <vector>

#include "approot/logit.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"

namespace {

// Names and texts may be null here (a null value name means the key's default value), and a null
// pointer must not reach a %s in the log lines.
const char* Text(const char* p) { return p ? p : "<NULL>"; }

}  // namespace

REGISTRY::REGISTRY(const char* app, const char* basekey, intptr_t user)
    : Key(0),
      Root(user == 0   ? HKEY_LOCAL_MACHINE
           : user == 1 ? HKEY_CURRENT_USER
                       : reinterpret_cast<HKEY>(user)) {
  HKEY root = Root;
  // A refused app returns before Open, so the object exists with Key 0 and every later operation
  // on it fails.
  if (app && !ASSERTCHECK(app[0]!='<')) return;
  Open(root, basekey, app, REGISTRY_CREATE);
  if (!Key)
    Logit("REGISTRY::Constructor failed for app=%s, basekey=%s, user=%d\n", Text(app),
          Text(basekey), (int)user);
}

REGISTRY::REGISTRY(HKEY root, const char* basekey, const char* app, int mode)
    : Key(0), Root(root) {
  Open(root, basekey, app, mode);
}

REGISTRY::~REGISTRY() { Close(); }

void REGISTRY::Open(HKEY root, const char* basekey, const char* app, int mode) {
  if (mode != REGISTRY_READ && mode != REGISTRY_WRITE && mode != REGISTRY_CREATE) {
    ASSERTCHECK(FALSE);
    return;
  }
  // basekey\app without doubled or trailing backslashes.
  STRING path(basekey ? basekey : "");
  if (app) {
    if (path.Length() > 0 && path[path.Length() - 1] != '\\') path.Append("\\");
    while (*app == '\\') app++;
    path.Append(app);
  }
  path.Strip('R', "\\");

  HKEY key = 0;
  LONG rc;
  if (mode == REGISTRY_CREATE) {
    // The keys above are created one by one: another process that removes an empty one of
    // them meanwhile (the installers of two products ending and beginning at once) leaves the
    // create below a deleted key. It is tried again from the root.
    int tries = 0;
    do
      rc = RegCreateKeyExA(root, path.CharPtr(0), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    while (rc == ERROR_KEY_DELETED && ++tries < 4);
  } else
    rc = RegOpenKeyExA(root, path.CharPtr(0), 0, mode == REGISTRY_READ ? KEY_READ : KEY_WRITE,
                       &key);
  if (rc != ERROR_SUCCESS) return;
  Key = key;
  Root = root;
  Path = path;
}

void REGISTRY::Close() {
  if (Key) RegCloseKey(Key);
  // Clearing Key makes a second Close, or the destructor after an explicit Close, do nothing.
  Key = 0;
}

int REGISTRY::Write(const char* name, const char* text) {
  // The starting code stands for a key that is not open. Such a call skips the system function but
  // still reaches the log line and returns 0; the other operations follow the same pattern.
  LONG rc = ERROR_INVALID_HANDLE;
  if (Key && text)
    rc = RegSetValueExA(Key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)std::strlen(text) + 1);
  else if (Key)
    rc = ERROR_INVALID_PARAMETER;
  LogitIf(2, "REGISTRY::Write String value= %s; data=%s, error=%08x\n", Text(name), Text(text),
          (unsigned)rc);
  return rc == ERROR_SUCCESS;
}

int REGISTRY::WriteUtf8(const char* name, const char* text) {
  LONG rc = ERROR_INVALID_HANDLE;
  if (Key && text) {
    const WSTRING value(name);
    const WSTRING data(text, -1, CODEPAGE_UTF8);
    rc = RegSetValueExW(Key, reinterpret_cast<const wchar_t*>(value.Buffer), 0, REG_SZ,
                        (const BYTE*)data.Buffer, (DWORD)data.StrLen + 2);
  } else if (Key) {
    rc = ERROR_INVALID_PARAMETER;
  }
  LogitIf(2, "REGISTRY::Write String value= %s; data=%s, error=%08x\n", Text(name),
          ShownFromUtf8(text).CharPtr(), (unsigned)rc);
  return rc == ERROR_SUCCESS;
}

STRING REGISTRY::ReadTextUtf8(const char* name) {
  LONG rc = ERROR_INVALID_HANDLE;
  STRING out;
  if (Key) {
    const WSTRING value(name);
    std::vector<uint16_t> buf(512, 0);
    DWORD size;
    // Asks again as long as the value does not fit, since it may grow between two calls. size is
    // in bytes and buf in 16-bit units, so the new length rounds up: 1501 bytes need 751 units, or
    // 1502 bytes.
    do {
      size = (DWORD)(buf.size() * 2);
      rc = RegQueryValueExW(Key, reinterpret_cast<const wchar_t*>(value.Buffer), nullptr, nullptr,
                            (BYTE*)buf.data(), &size);
      if (rc == ERROR_MORE_DATA) buf.assign(size / 2 + 1, 0);
    } while (rc == ERROR_MORE_DATA);
    // Up to the first zero unit, as ReadText reads up to the first zero byte.
    if (rc == ERROR_SUCCESS) {
      // The scan is bounded by units as well, because a stored value need not contain a
      // terminating zero.
      size_t units = size / 2, n = 0;
      while (n < units && buf[n]) n++;
      out = Utf8FromWide(buf.data(), (int)n);
    }
  }
  LogitIf(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", Text(name), rc == ERROR_SUCCESS, (int)rc);
  return out;
}

int REGISTRY::Write(const char* name, const void* data, int size) {
  LONG rc = ERROR_INVALID_HANDLE;
  // A null data pointer is accepted only together with size 0, which writes an empty value.
  if (Key && size >= 0 && (data || size == 0))
    rc = RegSetValueExA(Key, name, 0, REG_BINARY, (const BYTE*)data, (DWORD)size);
  else if (Key)
    rc = ERROR_INVALID_PARAMETER;
  LogitIf(2, "REGISTRY::Write binary value= %s, error=%08x\n", Text(name), (unsigned)rc);
  return rc == ERROR_SUCCESS;
}

int REGISTRY::Write(const char* name, int value) {
  LONG rc = ERROR_INVALID_HANDLE;
  DWORD dw = (DWORD)value;
  if (Key) rc = RegSetValueExA(Key, name, 0, REG_DWORD, (const BYTE*)&dw, sizeof(dw));
  LogitIf(2, "REGISTRY::Write DWORD value= %s; data=%ld, error=%08x\n", Text(name), (long)value,
          (unsigned)rc);
  return rc == ERROR_SUCCESS;
}

int REGISTRY::Read(const char* name, BINARY& out, DWORD* valuetype) {
  LONG rc = ERROR_INVALID_HANDLE;
  int ok = 0;
  if (Key) {
    std::vector<BYTE> buf(1024, 0);
    DWORD type = 0;
    DWORD size;
    // The first try has room for 1024 bytes. A value of 1500 bytes gives ERROR_MORE_DATA with size
    // 1500, and the second pass reads it into a buffer of that length.
    do {
      size = (DWORD)buf.size();
      rc = RegQueryValueExA(Key, name, nullptr, &type, buf.data(), &size);
      // The value grew (or was larger than the buffer): again with the size the system named.
      if (rc == ERROR_MORE_DATA) buf.assign(size, 0);
    } while (rc == ERROR_MORE_DATA);
    if (rc == ERROR_SUCCESS) {
      // Only text loses its trailing zeros: "abc" stored with its terminator shrinks from 4 bytes
      // to 3. The loop stops at one byte, so an empty text stays a single zero byte.
      if (type == REG_SZ)
        while (size > 1 && buf[size - 1] == 0) size--;
      out = BINARY(buf.data(), (int)size, 96);
      if (valuetype) *valuetype = type;
      ok = 1;
    }
  }
  LogitIf(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", Text(name), ok, (int)rc);
  return ok;
}

STRING REGISTRY::ReadText(const char* name) {
  BINARY value;
  if (!Key || !Read(name, value)) return STRING();
  return STRING(value.Buffer ? value.Buffer : "");
}

// Makes a single attempt, unlike the BINARY form: a value larger than the buffer counts as a
// failure and leaves *size at 0. The type is not looked at, so a text value is counted with its
// stored terminator.
int REGISTRY::Read(const char* name, void* buffer, DWORD* size) {
  LONG rc = ERROR_INVALID_HANDLE;
  if (Key && (!buffer || !size)) rc = ERROR_INVALID_PARAMETER;
  if (Key && buffer && size) {
    DWORD capacity = *size;
    DWORD got = capacity;
    *size = 0;
    rc = RegQueryValueExA(Key, name, nullptr, nullptr, (BYTE*)buffer, &got);
    if (rc == ERROR_SUCCESS) {
      *size = got;
      // With capacity 10 and a value of 4 bytes, buffer[4] becomes 0; with capacity 4 there is no
      // room, and the caller must rely on *size alone.
      if (got < capacity) ((BYTE*)buffer)[got] = 0;
    }
  } else if (size) {
    *size = 0;
  }
  int ok = rc == ERROR_SUCCESS;
  LogitIf(2, "REGISTRY::Read key=%s, ok=%d, error=%d\n", Text(name), ok, (int)rc);
  return ok;
}

int REGISTRY::DeleteValue(const char* name) {
  LONG rc = Key ? RegDeleteValueA(Key, name) : ERROR_INVALID_HANDLE;
  LogitIf(2, "REGISTRY::delete value= %s, error=%d\n", Text(name), (int)rc);
  return rc == ERROR_SUCCESS;
}

// An empty subkey would name this key itself: refused, so that a missing name can never
// delete the key (or, recursively, everything below it).
int REGISTRY::DeleteKey(const char* subkey, int recursive) {
  LONG rc = ERROR_INVALID_HANDLE;
  // This test comes before the choice of call, so it guards the recursive and the plain deletion
  // alike.
  if (Key && (!subkey || !subkey[0]))
    rc = ERROR_INVALID_PARAMETER;
  else if (Key)
    rc = recursive ? (LONG)SHDeleteKeyA(Key, subkey) : RegDeleteKeyA(Key, subkey);
  LogitIf(2, "REGISTRY::delete key= %s, error=%d\n", Text(subkey), (int)rc);
  return rc == ERROR_SUCCESS;
}
