// programfiles: the program's files in the folder form, the one-file form and the listed
// folder form (programfiles.h).
#define NUVEX_SOURCE_NAME "approot"
#include "approot/programfiles.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "approot/imagepayload.h"
#include "approot/logit.h"
#include "approot/programdir.h"
#include "framework/containers/stringarray.h"
#include "framework/archive/zipreader.h"
#include "framework/files/filename.h"
#include "framework/osys/digest.h"
#include "framework/osys/handleowner.h"
#include "framework/osys/restartmoves.h"
#include "framework/osys/widepath.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"

namespace PROGRAMFILES {
namespace {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr DWORD kLocalHeaderSize = 30;
constexpr int kDigestSize = 32;
constexpr DWORD kPiece = 1 << 20;
// The unpacked folder under TEMP: this prefix, the process id and a counter.
constexpr wchar_t kUnpackPrefix[] = L"NuVexSetup-";

// One file of the signed list: its key (see Key), its digest and, once checked, the open file,
// which others may read but neither change, replace nor remove while the program runs.
struct LISTENTRY {
  STRING Key;
  STRING Name;
  unsigned char Digest[kDigestSize];
  std::unique_ptr<FILEHANDLE> Held;
};

struct STATE {
  bool Opened = false;
  FORM Form = FOLDER;
  bool Damaged = false;
  STRING Problem;
  STRING Description;
  STRING Program;
  STRING Folder;  // the program's folder (the listed form reads below it)
  IMAGEPAYLOAD Payload;
  ZIPREADER Archive;
  std::vector<LISTENTRY> List;
  PATHNAME Unpacked;            // the folder under TEMP, null until a library is unpacked
  STRINGARRAY UnpackedFiles{8};  // the files unpacked into it (exact names, UTF-8)
};

STATE& State() {
  static STATE state;
  return state;
}

// A name as the lists compare it: "/" read as "\", ASCII letters in capitals, a leading ".\"
// dropped.
STRING Key(const char* name) {
  STRING key(name ? name : "");
  key.Replace("/", "\\");
  while (key.Length() >= 2 && key[0] == '.' && key[1] == '\\') key = key.Mid(2);
  for (int i = 0; i < key.Length(); i++)
    if (key[i] >= 'a' && key[i] <= 'z') key[i] = static_cast<char>(key[i] - 'a' + 'A');
  return key;
}

uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (Get16(p + 2) << 16); }

// A path from the system as the program's texts hold paths, for the log.
STRING Narrow(const wchar_t* text) { return PathTextFromSystem(text); }

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

// Opens a file for reading; others may read it too, but not write, replace or remove it.
HANDLE OpenForReading(const STRING& path) {
  return CreateFileW(WIDEPATH(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The whole of an open file into bytes.
bool ReadWhole(HANDLE file, STRING& bytes) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > 0x7FFFFFF0) return false;
  const int length = static_cast<int>(size.QuadPart);
  bytes.Make(length);
  if (length > 0 && !ReadAt(file, 0, bytes.Buffer, static_cast<DWORD>(length))) return false;
  bytes.Buffer[length] = 0;
  return true;
}

// The SHA-256 of an open file, read from its start.
BINARY DigestOf(HANDLE file) {
  DIGEST::SHA256 digest;
  LARGE_INTEGER start;
  start.QuadPart = 0;
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return BINARY();
  std::vector<unsigned char> buffer(kPiece);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), kPiece, &got, nullptr)) return BINARY();
    if (got == 0) break;
    digest.Add(buffer.data(), got);
  }
  return digest.Finish();
}

bool SameDigest(const BINARY& digest, const unsigned char* expected) {
  return digest.Length() == kDigestSize && std::memcmp(digest.Buffer, expected, kDigestSize) == 0;
}

void Refuse(const char* name, const char* why) {
  State().Problem.Format("%s: %s", name, why);
  Logit("PROGRAMFILES refused %s: %s\n", name, why);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The signed list: "<64 hex digits> <name in UTF-8>" lines. False when a line is malformed.
bool ParseList(const STRING& text, std::vector<LISTENTRY>& list) {
  int at = 0;
  while (at < text.Length()) {
    int end = at;
    while (end < text.Length() && text[end] != '\n') end++;
    STRING line = text.Mid(at, end - at);
    at = end + 1;
    line.Strip('R', "\r");
    if (line.IsEmpty()) continue;
    if (line.Length() < 2 * kDigestSize + 2 || line[2 * kDigestSize] != ' ') return false;
    LISTENTRY entry;
    for (int i = 0; i < kDigestSize; i++) {
      const int high = HexValue(line[2 * i]), low = HexValue(line[2 * i + 1]);
      if (high < 0 || low < 0) return false;
      entry.Digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    entry.Name = Cp1252FromUtf8(line.Mid(2 * kDigestSize + 1).CharPtr());
    entry.Key = Key(entry.Name.CharPtr());
    list.push_back(std::move(entry));
  }
  return !list.empty();
}

LISTENTRY* Listed(const char* name) {
  const STRING key = Key(name);
  for (LISTENTRY& entry : State().List)
    if (entry.Key == key.CharPtr()) return &entry;
  return nullptr;
}

// Checks a listed file once against its digest and keeps it open from then on.
READRESULT CheckListed(LISTENTRY& entry) {
  if (entry.Held) return READ_OK;
  const STRING path = State().Folder || "\\" || entry.Name;
  auto file = std::make_unique<FILEHANDLE>(OpenForReading(path));
  if (!*file) {
    Refuse(entry.Name.CharPtr(), "missing or unreadable");
    return READ_MISSING;
  }
  if (!SameDigest(DigestOf(file->Get()), entry.Digest)) {
    Refuse(entry.Name.CharPtr(), "differs from the signed list");
    return READ_REFUSED;
  }
  Logit("PROGRAMFILES %s matches the signed list\n", entry.Name.CharPtr());
  entry.Held = std::move(file);
  return READ_OK;
}

// The member of the payload of that name (files only), or -1.
long Member(const char* name) {
  const long index = State().Archive.Find(name);
  if (index < 0 || State().Archive.Member(static_cast<size_t>(index)).isDirectory) return -1;
  return index;
}

READRESULT ReadMember(const char* name, STRING& bytes) {
  const long index = Member(name);
  if (index < 0) return READ_MISSING;
  ZIPMEMORYSINK sink;
  if (State().Archive.Extract(static_cast<size_t>(index), sink, nullptr, nullptr) != ZIP_OK) {
    Refuse(name, State().Archive.ErrorText());
    return READ_REFUSED;
  }
  bytes.Make(static_cast<int>(sink.data.size()), sink.data.data());
  bytes.NonNull();
  return READ_OK;
}

// A stored member as a window into the program file.
READRESULT MemberWindow(const char* name, uint64_t& start, uint64_t& length) {
  const long index = Member(name);
  if (index < 0) return READ_MISSING;
  const ZIPMEMBER& m = State().Archive.Member(static_cast<size_t>(index));
  if (m.method != 0 || m.encrypted || m.compressedSize != m.size) {
    Refuse(name, "is not stored as it is in the appended archive");
    return READ_REFUSED;
  }
  const IMAGEPAYLOAD& payload = State().Payload;
  FILEHANDLE file(OpenForReading(State().Program));
  unsigned char header[kLocalHeaderSize];
  if (!file || m.localOffset > payload.Length - kLocalHeaderSize ||
      !ReadAt(file.Get(), payload.Start + m.localOffset, header, kLocalHeaderSize) ||
      Get32(header) != kLocalHeaderSig) {
    Refuse(name, "its header in the appended archive is damaged");
    return READ_REFUSED;
  }
  const uint64_t data = m.localOffset + kLocalHeaderSize + Get16(header + 26) + Get16(header + 28);
  if (data > payload.Length || payload.Length - data < m.size) {
    Refuse(name, "reaches past the appended archive");
    return READ_REFUSED;
  }
  start = payload.Start + data;
  length = m.size;
  return READ_OK;
}

// A new folder of the program's own under TEMP, checked to be a plain folder (no link).
bool MakeUnpackFolder() {
  STATE& s = State();
  if (!s.Unpacked.IsNull()) return true;
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return false;
  for (unsigned attempt = 0; attempt < 100; attempt++) {
    wchar_t folder[MAX_PATH + 64];
    wsprintfW(folder, L"%s%s%lx-%lx-%u", temp, kUnpackPrefix, GetCurrentProcessId(),
              GetTickCount(), attempt);
    if (!CreateDirectoryW(folder, nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      Logit("PROGRAMFILES cannot create a folder under TEMP: error %lu\n", GetLastError());
      return false;
    }
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      Logit("PROGRAMFILES the new folder under TEMP is no plain folder, not used\n");
      RemoveDirectoryW(folder);
      return false;
    }
    s.Unpacked = PATHNAME::FromUtf8(Utf8FromSystem(folder));
    Logit("PROGRAMFILES unpacking into %s\n", Narrow(folder).CharPtr());
    return true;
  }
  return false;
}

// The folders under TEMP that earlier runs unpacked into and could not remove (a run that was
// ended from outside, a library still in use at its end): each is removed once the process
// named in it (the hexadecimal number after the prefix) is gone. Only plain folders holding
// plain files are removed; anything else is left as it is. The number removed.
int SweepUnpackedFolders() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return 0;
  const PATHNAME base = PATHNAME::FromUtf8(Utf8FromSystem(temp));
  const size_t prefix = sizeof kUnpackPrefix / sizeof kUnpackPrefix[0] - 1;
  WIN32_FIND_DATAW entry;
  FINDHANDLE find(FindFirstFileW(
      WIDEPATH(base.Join(PATHNAME::FromUtf8(Utf8FromSystem(kUnpackPrefix) || "*"))), &entry));
  if (!find) return 0;
  int removed = 0;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    wchar_t* end = nullptr;
    const unsigned long pid = wcstoul(entry.cFileName + prefix, &end, 16);
    if (end == entry.cFileName + prefix || *end != L'-' || pid == GetCurrentProcessId()) continue;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process) {
      const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      CloseHandle(process);
      if (running) continue;
    } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
      continue;  // there, but not ours to look at
    }
    const PATHNAME folder = base.Join(PATHNAME::FromUtf8(Utf8FromSystem(entry.cFileName)));
    WIN32_FIND_DATAW inner;
    FINDHANDLE files(FindFirstFileW(WIDEPATH(folder.Join(PATHNAME::FromUtf8("*"))), &inner));
    bool plain = true;
    STRINGARRAY names(8);
    if (files) {
      do {
        const wchar_t* leaf = inner.cFileName;
        if (std::wcscmp(leaf, L".") == 0 || std::wcscmp(leaf, L"..") == 0) continue;
        if (inner.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) plain = false;
        names.Add(folder.Join(PATHNAME::FromUtf8(Utf8FromSystem(leaf))).Utf8());
      } while (plain && FindNextFileW(files.Get(), &inner));
    }
    if (!plain) continue;
    for (int i = 0; i < names.NumItems(); i++)
      DeleteFileW(WIDEPATH(PATHNAME::FromUtf8(*names.Get(i))));
    if (RemoveDirectoryW(WIDEPATH(folder))) removed++;
  } while (FindNextFileW(find.Get(), &entry));
  return removed;
}

READRESULT Unpack(const char* name, PATHNAME& path) {
  STRING bytes;
  const READRESULT read = ReadMember(name, bytes);
  if (read != READ_OK) return read;
  if (!MakeUnpackFolder()) return READ_MISSING;
  FILENAME file(name);
  const PATHNAME target = State().Unpacked.Join(PATHNAME::FromText(file.NamePart()));
  FILEHANDLE out(CreateFileW(WIDEPATH(target), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  const bool ok = out && WriteFile(out.Get(), bytes.Buffer, static_cast<DWORD>(bytes.Length()),
                                   &written, nullptr) &&
                  written == static_cast<DWORD>(bytes.Length());
  out.Reset();
  if (!ok) {
    DeleteFileW(WIDEPATH(target));
    Logit("PROGRAMFILES cannot write %s under TEMP\n", name);
    return READ_MISSING;
  }
  State().UnpackedFiles.Add(target.Utf8());
  path = target;
  Logit("PROGRAMFILES %s unpacked to %s\n", name, target.Shown().CharPtr());
  return READ_OK;
}

bool IsWindow(const char* name, const char* const* windows) {
  const STRING key = Key(name);
  for (; windows && *windows; windows++)
    if (key == Key(*windows).CharPtr()) return true;
  return false;
}

}  // namespace

void Open() {
  STATE& s = State();
  if (s.Opened) return;
  s.Opened = true;
  s.Program = FILENAME("<self>");
  s.Folder = ProgramDirOf(s.Program);
  const int swept = SweepUnpackedFolders();
  wchar_t self[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
  s.Payload = FindImagePayload(n > 0 && n < sizeof self / sizeof self[0] ? self : L"");
  if (s.Payload.Kind == PAYLOAD_NONE) {
    s.Description.Format("folder form: the files beside %s", s.Program.CharPtr());
    if (swept) s.Description.AppendFormat("; %d folder(s) of earlier runs removed from TEMP", swept);
    return;
  }
  s.Form = s.Payload.Kind == PAYLOAD_ARCHIVE ? ONEFILE : LISTED;
  if (!s.Payload.Sound) {
    s.Damaged = true;
    s.Problem = s.Payload.Problem;
  } else if (s.Form == ONEFILE) {
    if (s.Archive.Open(s.Program.CharPtr(), s.Payload.Start, s.Payload.Length,
                       ProgramName().CharPtr()) != ZIP_OK) {
      s.Damaged = true;
      s.Problem = s.Archive.ErrorText();
    }
  } else {
    FILEHANDLE file(OpenForReading(s.Program));
    STRING text;
    if (s.Payload.Length > 0x1000000 || !file) {
      s.Damaged = true;
    } else {
      text.Make(static_cast<int>(s.Payload.Length));
      s.Damaged = !ReadAt(file.Get(), s.Payload.Start, text.Buffer, static_cast<DWORD>(s.Payload.Length));
      text.Buffer[s.Payload.Length] = 0;
    }
    if (!s.Damaged && !ParseList(text, s.List)) s.Damaged = true;
    if (s.Damaged) s.Problem = "the list of the files' digests is unreadable";
  }
  if (s.Damaged)
    s.Description.Format("%s is damaged or incomplete: %s", s.Program.CharPtr(), s.Problem.CharPtr());
  else if (s.Form == ONEFILE)
    s.Description.Format("one-file form: %lu files appended to %s (%llu bytes at %llu); files "
                         "beside the program are ignored",
                         (unsigned long)s.Archive.Count(), s.Program.CharPtr(),
                         (unsigned long long)s.Payload.Length, (unsigned long long)s.Payload.Start);
  else
    s.Description.Format("listed folder form: %lu files of the signed list beside %s; files it "
                         "does not name are ignored",
                         (unsigned long)s.List.size(), s.Program.CharPtr());
  if (swept) s.Description.AppendFormat("; %d folder(s) of earlier runs removed from TEMP", swept);
}

FORM Form() { return State().Form; }
const STRING& Description() { return State().Description; }
bool Damaged() { return State().Damaged; }
const STRING& Problem() { return State().Problem; }

const STRING& ProgramFile() {
  if (State().Program.IsEmpty()) State().Program = FILENAME("<self>");
  return State().Program;
}

STRING ProgramName() { return FILENAME(ProgramFile()).NamePart(); }

// In the listed form, the program file itself (covered by its own signature) is one of its
// files, under its name.
static bool IsProgram(const char* name) { return Key(name) == Key(ProgramName().CharPtr()).CharPtr(); }

bool Exists(const char* name) {
  if (State().Damaged) return false;
  switch (State().Form) {
    case ONEFILE: return Member(name) >= 0;
    case LISTED: return Listed(name) != nullptr || IsProgram(name);
    default: {
      FILENAME file;
      file = name ? name : "";
      return file.Exists() && !file.IsDirectory();
    }
  }
}

READRESULT Read(const char* name, STRING& bytes) {
  if (State().Damaged) return READ_REFUSED;
  if (State().Form == ONEFILE) return ReadMember(name, bytes);
  LISTENTRY* entry = nullptr;
  STRING path(name ? name : "");
  if (State().Form == LISTED) {
    entry = Listed(name);
    if (entry)
      path = State().Folder || "\\" || entry->Name;
    else if (IsProgram(name))
      path = State().Program;
    else
      return READ_MISSING;
  }
  FILEHANDLE file(OpenForReading(path));
  if (!file) return READ_MISSING;
  if (!ReadWhole(file.Get(), bytes)) return READ_REFUSED;
  if (entry) {
    // The bytes read are the bytes checked: the file cannot change in between.
    DIGEST::SHA256 digest;
    digest.Add(bytes.Buffer, static_cast<size_t>(bytes.Length()));
    if (!SameDigest(digest.Finish(), entry->Digest)) {
      Refuse(entry->Name.CharPtr(), "differs from the signed list");
      return READ_REFUSED;
    }
  }
  return READ_OK;
}

READRESULT Archive(const char* name, STRING& path, uint64_t& start, uint64_t& length,
                   STRING& shown) {
  shown = name ? name : "";
  if (State().Damaged) return READ_REFUSED;
  start = 0;
  length = ZIPINPUT::WholeFile;
  if (State().Form == ONEFILE) {
    path = State().Program;
    return MemberWindow(name, start, length);
  }
  if (State().Form == LISTED) {
    LISTENTRY* entry = Listed(name);
    if (!entry) return READ_MISSING;
    const READRESULT checked = CheckListed(*entry);
    if (checked != READ_OK) return checked;
    path = State().Folder || "\\" || entry->Name;
    return READ_OK;
  }
  path = shown;
  return Exists(name) ? READ_OK : READ_MISSING;
}

int OpenArchive(const char* name, ZIPREADER& reader) {
  STRING path, shown;
  uint64_t start = 0, length = 0;
  const READRESULT where = Archive(name, path, start, length, shown);
  if (where != READ_OK) {
    reader.Close();
    return where == READ_MISSING ? ZIP_ERR_OPEN : ZIP_ERR_READ;
  }
  return reader.Open(path.CharPtr(), start, length, shown.CharPtr());
}

READRESULT Library(const char* name, PATHNAME& path) {
  if (State().Damaged) return READ_REFUSED;
  if (State().Form == ONEFILE) return Unpack(name, path);
  if (State().Form == LISTED) {
    LISTENTRY* entry = Listed(name);
    if (!entry) return READ_MISSING;
    const READRESULT checked = CheckListed(*entry);
    if (checked != READ_OK) return checked;
    path = PATHNAME::FromText(State().Folder || "\\" || entry->Name);
    return READ_OK;
  }
  path = PATHNAME::FromText(ProgramDirOf(ProgramFile()) || "\\" || name);
  return READ_OK;
}

bool AsData() { return State().Form != FOLDER; }

READRESULT CheckAll(const char* const* windows, STRING& culprit) {
  STATE& s = State();
  if (s.Damaged) {
    culprit = ProgramName();
    return READ_REFUSED;
  }
  if (s.Form == LISTED) {
    for (LISTENTRY& entry : s.List) {
      const READRESULT checked = CheckListed(entry);
      if (checked != READ_OK) {
        culprit = entry.Name;
        return checked;
      }
    }
  } else if (s.Form == ONEFILE) {
    for (size_t i = 0; i < s.Archive.Count(); i++) {
      const ZIPMEMBER& m = s.Archive.Member(i);
      if (m.isDirectory) continue;
      uint64_t start = 0, length = 0;
      STRING bytes;
      const READRESULT checked = IsWindow(m.name.CharPtr(), windows)
                                     ? MemberWindow(m.name.CharPtr(), start, length)
                                     : ReadMember(m.name.CharPtr(), bytes);
      if (checked != READ_OK) {
        culprit = m.name;
        culprit.Replace("/", "\\");
        return checked;
      }
    }
    Logit("PROGRAMFILES all %lu appended files are sound\n", (unsigned long)s.Archive.Count());
  }
  return READ_OK;
}

void Close() {
  STATE& s = State();
  s.Archive.Close();
  for (LISTENTRY& entry : s.List) entry.Held.reset();
  for (int i = 0; i < s.UnpackedFiles.NumItems(); i++) {
    const PATHNAME file = PATHNAME::FromUtf8(*s.UnpackedFiles.Get(i));
    if (DeleteFileW(WIDEPATH(file))) continue;
    const bool later = RESTARTMOVES::Schedule(file.CharPtr(), nullptr) != 0;
    Logit("PROGRAMFILES %s cannot be removed now (error %lu)%s\n", file.Shown().CharPtr(),
          GetLastError(), later ? ", removed at the next start" : "");
  }
  s.UnpackedFiles.Clear();
  if (!s.Unpacked.IsNull()) {
    if (!RemoveDirectoryW(WIDEPATH(s.Unpacked)))
      RESTARTMOVES::Schedule(s.Unpacked.CharPtr(), nullptr);
    else
      Logit("PROGRAMFILES the unpacked folder is removed\n");
    s.Unpacked = PATHNAME();
  }
}

}  // namespace PROGRAMFILES
