// storedjournal: the copy step's journal in the registry, its recovery and its commit.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/storedjournal.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "approot/logit.h"
#include "framework/containers/indexsort.h"
#include "framework/files/findfile.h"
#include "framework/osys/registry.h"
#include "framework/osys/restartmoves.h"
#include "framework/strings/pathname.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "setup/install/filetypes.h"
#include "setup/install/installlog.h"
#include "setup/install/ownedmoves.h"
#include "setup/install/removalrules.h"
#include "setup/install/uninstallentry.h"
#include "setup/installscope.h"
#include "setup/installstate.h"

namespace {

// The values of a journal's key.
const char kRoot[] = "Root";          // the destination, UTF-8
const char kProcess[] = "Process";    // the run's process id (REG_DWORD): its temporary names
const char kEntry[] = "Entry";        // "1" or "0" (the entry existed), then "name\tvalue" lines
const char kClasses[] = "Classes";    // the file types a new installation registers
const char kFolders[] = "Folders";    // the folders the run may create, one a line
const char kFiles[] = "Files";        // Files0, Files1, ...: "E" or "N" and a path below Root
const char kMoves[] = "Moves";        // the files left for the next start of the system
const char kTaken[] = "Taken";        // earlier runs' moves at the next start, taken out
const char kComplete[] = "Complete";  // REG_DWORD 1: the copy and the entry are done
// One value of the files' list holds at most this many bytes (large values are slow to change).
const int kFilesChunk = 256 * 1024;
const char kExisted = 'E';
const char kCreated = 'N';

struct WIDE {
  explicit WIDE(const STRING& path) : Text(path.CharPtr(), -1, CODEPAGE_UTF8) {}
  operator const wchar_t*() const { return reinterpret_cast<const wchar_t*>(Text.Buffer); }
  const WSTRING Text;
};

STRING Shown(const STRING& path) { return Cp1252FromUtf8(path.CharPtr()); }

// The product's key name: the IniKey, a longer one than a key name may be cut and told apart
// by a check sum of the whole.
STRING KeyOf(const STRING& inikey) {
  const int kLongest = 200;
  STRING key(inikey);
  key.NonNull().Strip('B', "\\");
  key.Replace("\\", "_");
  if (key.Length() <= kLongest) return key;
  uint32_t sum = 2166136261u;  // FNV-1a
  for (const char* c = key.CharPtr(); *c; c++) sum = (sum ^ (unsigned char)*c) * 16777619u;
  char tail[16];
  std::snprintf(tail, sizeof tail, "~%08x", (unsigned)sum);
  return key.Left(kLongest) || tail;
}

STRING FolderOf(const STRING& file) {
  int slash = file.Length() - 1;
  while (slash > 0 && file[slash] != '\\' && file[slash] != '/') slash--;
  return slash > 0 ? file.Left(slash) : STRING("");
}

STRING Escaped(const char* text) {
  STRING out("");
  for (const char* c = text ? text : ""; *c; c++) {
    if (*c == '\\') out.Append("\\\\");
    else if (*c == '\n') out.Append("\\n");
    else if (*c == '\r') out.Append("\\r");
    else if (*c == '\t') out.Append("\\t");
    else out.Append(c, 1);
  }
  return out;
}

STRING Unescaped(const char* text, int length) {
  STRING out("");
  for (int i = 0; i < length; i++) {
    if (text[i] != '\\' || i + 1 == length) {
      out.Append(text + i, 1);
      continue;
    }
    const char c = text[++i];
    const char plain = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    out.Append(&plain, 1);
  }
  return out;
}

// The lines of text, each without its "\n"; a last piece without one is no line.
STRINGARRAY Lines(const STRING& text) {
  STRINGARRAY lines(64);
  const char* from = text.Buffer;
  const char* end = from ? from + text.Length() : nullptr;
  for (const char* at; from && (at = static_cast<const char*>(std::memchr(from, '\n', end - from)));
       from = at + 1)
    lines.Add(STRING("").Append(from, (int)(at - from)));
  return lines;
}

int WriteText(REGISTRY& key, const char* name, const STRING& text) {
  return key.Write(name, text.Buffer ? text.Buffer : "", text.Length());
}

// A value's bytes; missing: false.
bool ReadText(REGISTRY& key, const char* name, STRING& text) {
  BINARY data;
  if (!key.Read(name, data)) return false;
  text = STRING(data);
  text.NonNull();
  return true;
}

int Flush(REGISTRY& key) { return RegFlushKey(key.Key) == ERROR_SUCCESS; }

bool Exists(const STRING& path) {
  return GetFileAttributesW(WIDE(path)) != INVALID_FILE_ATTRIBUTES;
}

bool IsLink(const STRING& root, const STRING& path) {
  const DWORD attributes = GetFileAttributesW(WIDE(path));
  return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
         REMOVALRULES::BehindLink(root, path);
}

// Deletes a file that may be read-only; a missing one counts as deleted.
bool RemoveFile(const STRING& path) {
  const WIDE name(path);
  SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(name) || GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
}

STRING TempPrefix(uint32_t process) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "~nvx%lx_", (unsigned long)process);
  return STRING(prefix);
}

// Deletes the temporary files of the run process in folder; their number.
int DeleteTemporaryFiles(const STRING& folder, uint32_t process) {
  int deleted = 0;
  for (FINDFILE find(FINDFILE::Join(folder, TempPrefix(process) || "*.tmp")); find.Valid();
       find.Next()) {
    if (find.IsDirectory() || find.IsLink()) continue;
    if (RemoveFile(folder || "\\" || find.Name())) deleted++;
  }
  return deleted;
}

// The kept name of file number file whose target is target, for the run process.
STRING KeptNameOf(const STRING& target, int file, uint32_t process) {
  char name[48];
  std::snprintf(name, sizeof name, "k%x.tmp", (unsigned)file);
  return FolderOf(target) || "\\" || TempPrefix(process) || name;
}

// A journal read back.
struct LOADED {
  STRING Root;
  uint32_t Process = 0;
  bool HasEntry = false;
  int Existed = 0;
  HASH Saved;
  bool HasClasses = false;
  STRING Classes;
  STRINGARRAY Folders, Files, Moves;
  std::vector<RESTARTMOVES::MOVE> Taken;
  bool Complete = false;
};

void Load(REGISTRY& key, LOADED& journal) {
  STRING text;
  if (ReadText(key, kRoot, text)) journal.Root = text;
  DWORD value = 0, size = sizeof value;
  if (key.Read(kProcess, &value, &size) && size == sizeof value) journal.Process = value;
  size = sizeof value;
  value = 0;
  journal.Complete = key.Read(kComplete, &value, &size) && size == sizeof value && value == 1;
  if (ReadText(key, kEntry, text)) {
    const STRINGARRAY lines = Lines(text);
    journal.HasEntry = lines.NumItems() > 0;
    journal.Existed = journal.HasEntry && *lines.Get(0) == "1";
    for (int i = 1; i < lines.NumItems(); i++) {
      const STRING& line = *lines.Get(i);
      const int tab = line.Pos("\t");
      if (tab < 0) continue;
      journal.Saved[Unescaped(line.Buffer, tab)] =
          Unescaped(line.Buffer + tab + 1, line.Length() - tab - 1);
    }
  }
  if (ReadText(key, kClasses, text)) {
    journal.HasClasses = true;
    journal.Classes = text;
  }
  if (ReadText(key, kFolders, text)) journal.Folders = Lines(text);
  if (ReadText(key, kMoves, text)) journal.Moves = Lines(text);
  if (ReadText(key, kTaken, text)) journal.Taken = OWNEDMOVES::FromText(text);
  for (int chunk = 0;; chunk++) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", kFiles, chunk);
    if (!ReadText(key, name, text)) break;
    const STRINGARRAY lines = Lines(text);
    for (int i = 0; i < lines.NumItems(); i++) journal.Files.Add(*lines.Get(i));
  }
}

// Whether path lies inside root (separator after it, no ".." step).
bool Inside(const STRING& root, const STRING& path) {
  return !root.IsEmpty() && path.Length() > root.Length() + 1 && path[root.Length()] == '\\' &&
         path.Left(root.Length()) == root && path.Pos("\\..\\") < 0;
}

// Puts file number i back. 1 when it is as before the run.
int PutBack(const LOADED& journal, int i) {
  const STRING& line = *journal.Files.Get(i);
  if (line.Length() < 2) return 1;
  const STRING target = journal.Root || "\\" || STRING(line.CharPtr(1));
  if (!Inside(journal.Root, target) || IsLink(journal.Root, target)) {
    Logit("STOREDJOURNAL::Recover %s left alone: outside %s or a link\n", Shown(target).CharPtr(),
          Shown(journal.Root).CharPtr());
    return 1;
  }
  const STRING kept = KeptNameOf(target, i, journal.Process);
  const bool existed = line[0] == kExisted;
  int ok = 1;
  if (Exists(kept)) {
    if (existed) {
      SetFileAttributesW(WIDE(target), FILE_ATTRIBUTE_NORMAL);
      ok = MoveFileExW(WIDE(kept), WIDE(target), MOVEFILE_REPLACE_EXISTING) != 0;
      Logit("STOREDJOURNAL::Recover %s: its original put back, ok=%d\n", Shown(target).CharPtr(),
            ok);
    } else {
      ok = RemoveFile(kept);
    }
  }
  if (!existed && Exists(target)) {
    ok = RemoveFile(target) && ok;
    Logit("STOREDJOURNAL::Recover %s: created by the run, deleted, ok=%d\n",
          Shown(target).CharPtr(), ok);
  }
  return ok;
}

// 0, 1, ..., count - 1: the item numbers of a list to sort.
std::vector<uint32_t> Numbers(int count) {
  std::vector<uint32_t> numbers((size_t)count);
  for (int i = 0; i < count; i++) numbers[(size_t)i] = (uint32_t)i;
  return numbers;
}

int RollBack(const STRING& inikey, LOADED& journal) {
  int ok = 1;
  for (int i = 0; i < journal.Moves.NumItems(); i++) {
    const STRING& pending = *journal.Moves.Get(i);
    const int cancelled = RESTARTMOVES::CancelSource(pending.CharPtr());
    const int deleted = RemoveFile(pending);
    Logit("STOREDJOURNAL::Recover %s: the move at the next start taken back=%d, deleted=%d\n",
          Shown(pending).CharPtr(), cancelled, deleted ? 1 : 0);
    ok &= cancelled && deleted;
  }
  ok &= OWNEDMOVES::PutBack(journal.Taken);
  // The last file first: a file written twice gets its first original back last.
  int files = 1;
  for (int i = journal.Files.NumItems(); i-- > 0;) files &= PutBack(journal, i);
  ok &= files;
  // The run's temporary files (only once every original is back: a kept one is one of them).
  STRINGARRAY folders(64);
  folders.Add(journal.Root);
  for (int i = 0; i < journal.Files.NumItems(); i++)
    if (journal.Files.Get(i)->Length() > 1)
      folders.Add(FolderOf(journal.Root || "\\" || STRING(journal.Files.Get(i)->CharPtr(1))));
  // Each folder once, in byte order.
  std::vector<uint32_t> order = Numbers(folders.NumItems());
  SortIndices(order.data(), order.size(), [&folders](uint32_t a, uint32_t b) {
    return std::strcmp(folders.Get((int)a)->CharPtr(), folders.Get((int)b)->CharPtr()) < 0;
  });
  int temporary = 0;
  const STRING* last = nullptr;
  for (uint32_t i : order) {
    const STRING& folder = *folders.Get((int)i);
    if (last && *last == folder) continue;
    last = &folder;
    if (files && journal.Process && (folder == journal.Root || Inside(journal.Root, folder)) &&
        !IsLink(journal.Root, folder))
      temporary += DeleteTemporaryFiles(folder, journal.Process);
  }
  // The folders, the deepest first, each when it is empty.
  order = Numbers(journal.Folders.NumItems());
  SortIndices(order.data(), order.size(), [&journal](uint32_t a, uint32_t b) {
    return journal.Folders.Get((int)a)->Length() > journal.Folders.Get((int)b)->Length();
  });
  int removed = 0;
  for (uint32_t i : order) {
    const STRING& folder = *journal.Folders.Get((int)i);
    const DWORD attributes = GetFileAttributesW(WIDE(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (RemoveDirectoryW(WIDE(folder))) removed++;
  }
  if (journal.HasEntry) {
    const int restored =
        UninstallEntry::RestoreInstallValues(inikey, journal.Saved, journal.Existed);
    Logit("STOREDJOURNAL::Recover the uninstall entry put back as before, existed=%d, ok=%d\n",
          journal.Existed, restored);
    ok &= restored;
  }
  // A new installation's file types go with it; an earlier installation's stay.
  if (journal.HasClasses && journal.HasEntry && !journal.Existed && !journal.Classes.IsEmpty()) {
    const int deleted = FILETYPES::Unregister(STRINGARRAY(journal.Classes, "|"));
    Logit("STOREDJOURNAL::Recover file types of the new installation deleted=%d\n", deleted);
  }
  Logit("STOREDJOURNAL::Recover rolled back files=%d, moves=%d, temporary files deleted=%d, "
        "folders removed=%d, ok=%d\n",
        journal.Files.NumItems(), journal.Moves.NumItems(), temporary, removed, ok);
  return ok;
}

int Finish(LOADED& journal) {
  int kept = 0, ok = 1;
  for (int i = 0; i < journal.Files.NumItems(); i++) {
    const STRING& line = *journal.Files.Get(i);
    if (line.Length() < 2) continue;
    const STRING target = journal.Root || "\\" || STRING(line.CharPtr(1));
    if (!Inside(journal.Root, target)) continue;
    const STRING original = KeptNameOf(target, i, journal.Process);
    if (!Exists(original)) continue;
    if (RemoveFile(original))
      kept++;
    else
      ok = 0;
  }
  OWNEDMOVES::DeleteWaitingFiles(journal.Taken);
  Logit("STOREDJOURNAL::Recover the copy was complete: committed, originals deleted=%d, ok=%d\n",
        kept, ok);
  return ok;
}

// Deletes the product's key and the keys above it that are left empty.
int DeleteKey(const STRING& key) {
  int ok;
  {
    REGISTRY journals(SCOPE::EntryRoot(), STOREDJOURNAL::KeyPath, nullptr, REGISTRY_READ);
    // Another product's journal may keep the key of journals while this product has none:
    // nothing to delete is no failure.
    REGISTRY own(SCOPE::EntryRoot(), STOREDJOURNAL::KeyPath, key.CharPtr(), REGISTRY_READ);
    const int stored = own.IsOpen();
    own.Close();
    ok = !stored || journals.DeleteKey(key.CharPtr(), 1);
  }
  REGISTRY software(SCOPE::EntryRoot(), "Software", nullptr, REGISTRY_READ);
  {
    REGISTRY vendor(SCOPE::EntryRoot(), "Software\\NuVex Setup", nullptr, REGISTRY_READ);
    if (vendor.IsOpen()) vendor.DeleteKey("Journals", 0);
  }
  if (software.IsOpen()) software.DeleteKey("NuVex Setup", 0);
  return ok;
}

}  // namespace

STOREDJOURNAL::STOREDJOURNAL(const STRING& inikey, const STRING& root)
    : Key(KeyOf(inikey)), Root(PATHNAME::FromText(root).Utf8()),
      Process((uint32_t)GetCurrentProcessId()) {
  Root.NonNull().Replace("/", "\\");
  Root.Strip('R', "\\");
}

void STOREDJOURNAL::PlanFolder(const STRING& folder) {
  STRING path(folder);
  path.NonNull().Replace("/", "\\");
  Folders.Append(path).Append("\n");
}

int STOREDJOURNAL::PlanFile(const STRING& target, bool existed) {
  STRING path(target);
  path.NonNull().Replace("/", "\\");
  if (!Inside(Root, path)) return -1;
  Files.Append(existed ? &kExisted : &kCreated, 1);
  Files.Append(path.CharPtr(Root.Length() + 1)).Append("\n");
  return Planned++;
}

STRING STOREDJOURNAL::KeptName(int file, const STRING& target) const {
  if (file < 0) return STRING("");
  STRING path(target);
  path.NonNull().Replace("/", "\\");
  return KeptNameOf(path, file, Process);
}

void STOREDJOURNAL::PlanEntry(HASH& saved, int existed) {
  Entry = STRING(existed ? "1\n" : "0\n");
  const STRINGARRAY names = saved.Keys();
  for (int i = 0; i < names.NumItems(); i++) {
    const STRING& name = *names.Get(i);
    Entry.Append(Escaped(name.CharPtr())).Append("\t");
    Entry.Append(Escaped(saved[name.CharPtr()].CharPtr())).Append("\n");
  }
}

void STOREDJOURNAL::PlanClasses(const STRING& classes) {
  Classes = STRING(classes).NonNull();
}

int STOREDJOURNAL::Begin() {
  if (Key.IsEmpty()) return 1;
  // A journal that Recover could not finish (a file in use) is replaced: this run's plan names
  // what it will change, and the earlier leftovers stay as they are.
  // (A missing key counts as deleted, and the create below tries again when another
  // product's run removes an emptied key above it meanwhile.)
  if (!DeleteKey(Key)) return 0;
  REGISTRY journal(SCOPE::EntryRoot(), KeyPath, Key.CharPtr(), REGISTRY_CREATE);
  int ok = journal.IsOpen();
  // The entry first: a journal cut short before it never touches the entry.
  ok = ok && WriteText(journal, kRoot, Root.CharPtr()) && journal.Write(kProcess, (int)Process) &&
       WriteText(journal, kEntry, Entry) && WriteText(journal, kClasses, Classes) &&
       WriteText(journal, kFolders, Folders) && WriteText(journal, kTaken, Taken);
  int chunks = 0;
  const int size = Files.Length();
  for (int from = 0; ok && from < size; chunks++) {
    int end = std::min(size, from + kFilesChunk);
    while (end < size && Files.Buffer[end - 1] != '\n') end++;
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", kFiles, chunks);
    ok = journal.Write(name, Files.Buffer + from, end - from);
    from = end;
  }
  const int flushed = ok && Flush(journal);
  // The plan is on disk: the run needs only the names it computes again (KeptName).
  int folders = 0;
  for (int i = 0; i < Folders.Length(); i++) folders += Folders.Buffer[i] == '\n';
  Files.Free();
  Folders.Free();
  Logit("STOREDJOURNAL::Begin key=%s, folders=%d, files=%d, chunks=%d, ok=%d, flushed=%d\n",
        Key.CharPtr(), folders, Planned, chunks, ok, flushed);
  return ok;
}

int STOREDJOURNAL::RecordPendingMove(const STRING& pending) {
  if (Key.IsEmpty()) return 1;
  STRING path(pending);
  path.NonNull().Replace("/", "\\");
  Moves.Append(path).Append("\n");
  REGISTRY journal(SCOPE::EntryRoot(), KeyPath, Key.CharPtr(), REGISTRY_WRITE);
  const int ok = journal.IsOpen() && WriteText(journal, kMoves, Moves);
  Logit("STOREDJOURNAL::RecordPendingMove %s, ok=%d\n", Shown(path).CharPtr(), ok);
  return ok;
}

int STOREDJOURNAL::MarkComplete() {
  if (Key.IsEmpty()) return 1;
  REGISTRY journal(SCOPE::EntryRoot(), KeyPath, Key.CharPtr(), REGISTRY_WRITE);
  const int ok = journal.IsOpen() && journal.Write(kComplete, 1) && Flush(journal);
  Logit("STOREDJOURNAL::MarkComplete key=%s, ok=%d\n", Key.CharPtr(), ok);
  return ok;
}

int STOREDJOURNAL::Drop() {
  if (Key.IsEmpty()) return 1;
  const int ok = DeleteKey(Key);
  Logit("STOREDJOURNAL::Drop key=%s, ok=%d\n", Key.CharPtr(), ok);
  return ok;
}

bool STOREDJOURNAL::Unfinished(const STRING& inikey) {
  const STRING key = KeyOf(inikey);
  if (key.IsEmpty()) return false;
  REGISTRY stored(SCOPE::EntryRoot(), KeyPath, key.CharPtr(), REGISTRY_READ);
  return stored.IsOpen() != 0;
}

int STOREDJOURNAL::Recover(const STRING& inikey) {
  const STRING key = KeyOf(inikey);
  if (key.IsEmpty()) return 1;
  LOADED journal;
  {
    REGISTRY stored(SCOPE::EntryRoot(), KeyPath, key.CharPtr(), REGISTRY_READ);
    if (!stored.IsOpen()) return 1;
    Load(stored, journal);
  }
  Logit("STOREDJOURNAL::Recover key=%s: an unfinished copy into %s (process %lx), complete=%d, "
        "files=%d, folders=%d, moves=%d\n",
        key.CharPtr(), Shown(journal.Root).CharPtr(), (unsigned long)journal.Process,
        journal.Complete ? 1 : 0, journal.Files.NumItems(), journal.Folders.NumItems(),
        journal.Moves.NumItems());
  const int ok = journal.Complete ? Finish(journal) : RollBack(inikey, journal);
  if (!ok) {
    Logit("STOREDJOURNAL::Recover key=%s incomplete: the journal stays for the next run\n",
          key.CharPtr());
    INSTALLLOG::Line("An earlier run that stopped while copying into %s could not be undone "
                     "completely; the next run tries again", Shown(journal.Root).CharPtr());
    return 0;
  }
  INSTALLLOG::Line(journal.Complete
                       ? "An earlier run that stopped after copying into %s was completed"
                       : "An earlier run that stopped while copying into %s was undone",
                   Shown(journal.Root).CharPtr());
  const int dropped = DeleteKey(key);
  Logit("STOREDJOURNAL::Recover key=%s done, journal deleted=%d\n", key.CharPtr(), dropped);
  return dropped;
}
