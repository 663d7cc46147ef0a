// filename: FILENAME's construction (special names, joining, normal form) and its operations
// on one file or directory, plus MakeDirs and ChDir. Shell strings live in shellstrings.cpp,
// the tree operations in filetree.cpp.
#define NUVEX_SOURCE_NAME "osysfile"
#include "framework/files/filename.h"

#include <windows.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "framework/osys/widepath.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/utf8.h"

#include "approot/logit.h"

// ---- construction and normal form ----------------------------------------------------------

FILENAME::FILENAME() { ClearStatus(); }

FILENAME::FILENAME(const char* name) {
  ClearStatus();
  SetName(name);
}

FILENAME::FILENAME(const STRING& name) {
  ClearStatus();
  SetName(name.Buffer);
}

FILENAME::FILENAME(PATHTEXT dir, PATHTEXT name) {
  ClearStatus();
  // name is expanded on its own before the test, so a shell string that stands for a full path
  // counts as absolute and dir is then ignored.
  FILENAME n(name.Text);
  n.ExpandShellString();
  if (n.IsAbsolute()) {
    STRING::operator=(n);
  } else {
    // dir is brought to backslashes without a trailing one before the joint is added: "C:/a/" and
    // "b.txt" give "C:\a\b.txt".
    STRING d((dir.Text && dir.Text[0]) ? dir.Text : ".");
    d.Replace("/", "\\");
    d.Strip('R', "\\");
    if (d.IsEmpty()) d = OSYS::GetCurrentDir();
    STRING::operator=(d || "\\");
    Append(n);
  }
  // Until here dir has not been expanded; this resolves a shell string at its start and brings the
  // joined path into normal form.
  ExpandShellString();
  Logit("FILENAME::FILENAME returns %s\n", CharPtr());
}

// An absent sub is joined as "." and taken out again below: "C:\a", null and "b" give "C:\a\.\b",
// then "C:\a\b". An absolute name replaces both directories.
FILENAME::FILENAME(PATHTEXT dir, PATHTEXT sub, PATHTEXT name)
    : FILENAME(FILENAME((dir.Text && dir.Text[0]) ? dir.Text : ".",
                        (sub.Text && sub.Text[0]) ? sub.Text : "."),
               name) {
  // Replace() never searches its own output again, so "\.\.\" needs more than one round.
  while (Find("\\.\\")) Replace("\\.\\", "\\");
  Strip('R', "\\");
  Logit("FILENAME::FILENAME returns %s\n", CharPtr());
}

FILENAME::FILENAME(const FILENAME& other) : STRING(other), Status(other.Status) {
  Logit("FILENAME::FILENAME returns %s\n", CharPtr());
}

FILENAME& FILENAME::operator=(const char* text) { return operator=(STRING(text)); }

FILENAME& FILENAME::operator=(const STRING& text) {
  STRING::operator=(text);
  // The cached times belong to the old path, so they must go with it; otherwise ModTime would
  // answer for the wrong file.
  ClearStatus();
  Normalize();
  return *this;
}

FILENAME& FILENAME::operator=(const FILENAME& other) {
  if (this == &other) return *this;
  STRING::operator=(other);
  // Here the cache may be kept, since it describes the same path that was just taken over.
  Status = other.Status;
  Normalize();
  return *this;
}

void FILENAME::ClearStatus() { std::memset(&Status, 0, sizeof(Status)); }

void FILENAME::Normalize() {
  if (!Buffer) return;
  Replace("/", "\\");
  // A drive root loses its backslash as well: "C:\" is held as "C:". Code that needs the root
  // itself has to put it back, as ChDir does.
  Strip('R', "\\");
}

void FILENAME::SetName(const char* name) {
  if (!name) {
    Free();
    return;
  }
  if (stricmp(name, "<self>", true) == 0) {
    STRING::operator=(OSYS::GetModuleFileName());
  } else if (stricmp(name, "<tmp>", true) == 0 || stricmp(name, "<temp>", true) == 0) {
    wchar_t* fname = _wtempnam(_wgetenv(L"TEMP"), L"");
    if (ASSERTCHECK(fname)) {
      STRING::operator=(PathTextFromSystem(fname));
      std::free(fname);
    } else {
      STRING::operator=(STRING(""));
    }
  } else {
    STRING::operator=(STRING(name));
  }
  ExpandShellString();
}

// Judges the spelling alone and never asks the disk. "C:name" and "\name" count as absolute too,
// although Windows completes them from the current directory or drive.
bool FILENAME::IsAbsolute() const {
  if (!Buffer || StrLen == 0) return false;
  char c = Buffer[0];
  return c == '\\' || c == '/' || c == '~' || (StrLen > 1 && Buffer[1] == ':');
}

// ---- NamePart and DirPart --------------------------------------------------------------------

// Index of the last separator, -1 when there is none.
static int LastSeparator(const STRING& s) {
  // Searches from the end, so the ":" of a drive or a leading "~" counts only when no slash
  // follows: "C:\a" gives 2, "C:a" gives 1.
  for (int i = s.Length() - 1; i >= 0; i--) {
    char c = s.Buffer[i];
    if (c == '\\' || c == '/' || (i == 1 && c == ':') || (i == 0 && c == '~')) return i;
  }
  return -1;
}

FILENAME FILENAME::NamePart() const {
  // Without a separator the index is -1, so Mid starts at 0 and the whole text is the name.
  STRING name = Mid(LastSeparator(*this) + 1);
  name.Replace("/", "\\");
  name.Strip('L', "\\");
  FILENAME result;
  // Assigned rather than passed to a constructor, so a name that looks like a special name or
  // shell string is not expanded.
  result = name;
  return result;
}

FILENAME FILENAME::DirPart() const {
  int sep = LastSeparator(*this);
  FILENAME result;
  // The separator is kept in the cut so that "C:b" yields "C:"; assignment then strips a trailing
  // backslash, and "C:\a\b.txt" yields "C:\a".
  result = (sep < 0) ? STRING(".") : Left(sep + 1);
  return result;
}

// ---- operations on this file ---------------------------------------------------------------

FILE* FILENAME::fsopen(const char* path, const char* mode, int share) {
  Logit("FILENAME::fsopen(%s, %s, %d)\n", path ? path : "<NULL>", mode ? mode : "<NULL>", share);
  FILE* f = nullptr;
  if (share == -1) {
    f = SYSPORT::OpenSharedUtf8(Utf8FromPathText(path).Buffer, mode);
  } else if (path && mode) {
    const WIDEPATH wide(path);
    wchar_t wmode[8];
    int i = 0;
    for (; mode[i] && i < 7; i++) wmode[i] = (wchar_t)(unsigned char)mode[i];
    wmode[i] = 0;
    f = wide.Text() ? _wfsopen(wide, wmode, share) : nullptr;
  }
  Logit("FILENAME::fsopen(%s, %s, %d) returns f= %08x, fd= %d\n", path ? path : "<NULL>",
        mode ? mode : "<NULL>", share, (unsigned)(uintptr_t)f, f ? _fileno(f) : -1);
  return f;
}

bool FILENAME::Exists() const {
  const WIDEPATH wide(Buffer);
  if (wide.Text() && _waccess(wide, 0) == 0) return true;
  Logit("FILENAME::Exists '%s' returns %s\n", CharPtr(), std::strerror(errno));
  return false;
}

int FILENAME::GetAttributes() const {
  const WIDEPATH wide(Buffer);
  return wide.Text() ? (int)GetFileAttributesW(wide) : -1;
}

bool FILENAME::IsDirectory() const {
  int attributes = GetAttributes();
  // -1 has every bit set, so without the first test a missing path would pass for a directory.
  return attributes != -1 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FILENAME::SetAttributes(int attributes) const {
  const WIDEPATH wide(Buffer);
  bool ok = wide.Text() && SetFileAttributesW(wide, (DWORD)attributes) != 0;
  Logit("FILENAME::SetAttributes %s %08x, ok=%d\n", CharPtr(), (unsigned)attributes, ok);
  return ok;
}

bool FILENAME::SetReadOnly(bool on) const {
  int attributes = GetAttributes();
  if (attributes == -1) return false;
  // Only the read-only bit changes; the other attributes are written back as they were read.
  attributes = on ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
  return SetAttributes(attributes);
}

bool FILENAME::Delete() const {
  const WIDEPATH wide(Buffer);
  bool ok = wide.Text() && DeleteFileW(wide) != 0;
  Logit("FILENAME::Delete %s, ok=%d\n", CharPtr(), ok);
  return ok;
}

bool FILENAME::MkDir() const {
  const WIDEPATH wide(Buffer);
  bool ok = wide.Text() && CreateDirectoryW(wide, nullptr) != 0;
  Logit("FILENAME::MkDir %s, ok=%d\n", CharPtr(), ok);
  return ok;
}

bool FILENAME::RmDir() const {
  const WIDEPATH wide(Buffer);
  bool ok = wide.Text() && RemoveDirectoryW(wide) != 0;
  Logit("FILENAME::RmDir %s, ok=%d\n", CharPtr(), ok);
  return ok;
}

int64_t FILENAME::Size() const { return SYSPORT::FileSizeUtf8(Utf8FromPathText(Buffer).Buffer); }

int64_t FILENAME::ModTime(bool refresh) {
  if (!Status.Valid || refresh) {
    struct _stat64 st;
    ClearStatus();
    const WIDEPATH wide(Buffer);
    if (!wide.Text() || _wstat64(wide, &st) != 0) return -1;
    Status.Valid = 1;
    Status.Size = (int32_t)st.st_size;
    Status.AccessTime = st.st_atime;
    Status.ModifyTime = st.st_mtime;
    Status.ChangeTime = st.st_ctime;
  }
  return Status.ModifyTime;
}

bool FILENAME::Rename(PATHTEXT newname, bool overwrite) {
  FILENAME name = FILENAME(newname.Text).NamePart();
  FILENAME target(DirPart(), name);
  // The same name (in any case) is this file itself: deleting "the target" would delete it.
  if (overwrite && !(name == NamePart())) target.Delete();
  const WIDEPATH from(Buffer), to(target.Buffer);
  bool ok = from.Text() && to.Text() && MoveFileW(from, to) != 0;
  Logit("FILENAME::Rename %s -> %s, ok=%d\n", CharPtr(), target.CharPtr(), ok);
  return ok;
}

bool FILENAME::CopyTo(PATHTEXT target, bool overwrite) const {
  if (!target.Text) return false;
  if (!overwrite && FILENAME(target.Text).Exists()) {
    Logit("FILENAME::CopyTo %s -> %s: target exists\n", CharPtr(), target.Text);
    return false;
  }
  FILE* in = fsopen(CharPtr(), "rb");
  if (!in) return false;
  FILE* out = fsopen(target.Text, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char block[4096];
  size_t got, put;
  do {
    // A short read or write ends the loop: 10000 bytes go as 4096, 4096 and 1808. A file of
    // exactly 4096 bytes takes a second round of 0 bytes, which still counts as complete.
    got = std::fread(block, 1, sizeof(block), in);
    put = std::fwrite(block, 1, got, out);
  } while (got == sizeof(block) && put == sizeof(block));
  // A read error or a write that only fails when the stream is flushed is a failed copy too.
  bool ok = put == got && !std::ferror(in);
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  Logit("FILENAME::CopyTo %s -> %s, ok=%d\n", CharPtr(), target.Text, ok);
  return ok;
}

// ---- free functions --------------------------------------------------------------------------

bool MakeDirs(PATHTEXT path) {
  STRING p(path.Text);
  STRING built("");
  STRING field;
  // Each round extends built by one part and creates it when missing: "C:\a\b" tests "C:", "C:\a"
  // and "C:\a\b". Parents thus exist before their children, and the first failure ends the walk.
  for (TOKENWALK walk(p, "\\"); walk.Next(field);) {
    built.Append(field);
    FILENAME dir;
    dir = built;
    // The empty test passes over the nothing that stands before a leading backslash.
    if (!built.IsEmpty() && !dir.IsDirectory() && !dir.MkDir()) return false;
    built.Append("\\");
  }
  return FILENAME(path.Text).IsDirectory();
}

bool ChDir(PATHTEXT path) {
  // A drive root in normal form ("D:", the folder of D:\setup.exe) is the root; the system
  // would take "D:" for the drive's current directory.
  STRING dir(path.Text);
  if (dir.Length() == 2 && dir[1] == ':') dir.Append("\\");
  const WIDEPATH wide(dir);
  bool ok = path.Text && wide.Text() && SetCurrentDirectoryW(wide) != 0;
  Logit("FILENAME::ChDir %s, ok=%d\n", path.Text ? path.Text : "<NULL>", ok);
  return ok;
}
