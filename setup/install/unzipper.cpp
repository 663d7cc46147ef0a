// unzipper: UNZIPPER over the ZIP reader (framework/archive) and the wildcard matcher of the
// protection patterns. The archive is read once; every member is extracted by seeking to it.
#define NUVEX_SOURCE_NAME "unzipper"
#include "setup/install/unzipper.h"

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/archive/zipfilesink.h"
#include "framework/archive/zipnamecheck.h"
#include "framework/archive/zipresult.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/restartmoves.h"
#include "framework/osys/sysport.h"
#include "framework/osys/widepath.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "lang/ids.h"
#include "setup/userquestions.h"
#include "setup/install/installlog.h"
#include "approot/unattended.h"

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// The next "|"-separated entry of a list and an entry's field-th ";"-separated field, trimmed
// of blanks and tabs; false past the last entry.
bool NextEntry(TOKENWALK& list, STRING& entry) {
  if (!list.Next(entry)) return false;
  entry.Strip('B', " \t");
  return true;
}
STRING Field(const STRING& entry, int field) {
  STRING text = entry.Token(field, ";", TOKEN_NONULL);
  return text.Strip('B', " \t");
}

// Whether a file or folder of that name exists.
bool Exists(const PATHNAME& path) {
  return GetFileAttributesW(WIDEPATH(path)) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int WildcardMatch(const char* pattern, const char* text) {
  if (!pattern || !text) return 0;
  // On a mismatch after a "*", the star takes one more character of the text and matching
  // resumes behind it; so the run time stays proportional to pattern times text.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = text;
    } else if (*pattern && (*pattern == '?' || Fold(*pattern) == Fold(*text))) {
      pattern++;
      text++;
    } else if (star) {
      pattern = star;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == 0;
}

UNZIPPER::UNZIPPER(const char* archive, const STRING& overwrite, const STRING& protect)
    : Archive(archive), Overwrite(overwrite), Protect(protect) {
  Overwrite.Replace("\\", "/");
  Protect.Replace("\\", "/");
  Opened = PROGRAMFILES::OpenArchive(Archive.CharPtr(), Reader);
  if (Opened != ZIP_OK) {
    Error = Reader.ErrorText();
    if (Error.IsEmpty()) Error = Archive || ": " || ZipResultText(Opened);
    Cause = CopyFailureOf(Opened, 0);
  }
  Logit("UNZIPPER::UNZIPPER archive=%s, members=%lu, total=%lld, result=%d%s%s\n",
        Archive.CharPtr(), (unsigned long)Reader.Count(), (long long)Total(), Opened,
        Opened == ZIP_OK ? "" : ", ", ErrorText());
}

int64_t UNZIPPER::First(STRING& name) {
  Cursor = 0;
  return Next(name);
}

int64_t UNZIPPER::Next(STRING& name) {
  if (Cursor >= Reader.Count()) {
    name = "";
    return 0;
  }
  const ZIPMEMBER& m = Reader.Member(Cursor++);
  name = m.exact.CharPtr();
  return (int64_t)m.size;
}

PATHNAME UNZIPPER::TargetOf(const char* member, const char* folder) {
  return PATHNAME::FromText(folder ? folder : "").Join(PATHNAME::FromUtf8(member ? member : ""));
}

STRING UNZIPPER::Shown(const char* text) { return ShownFromUtf8(text ? text : ""); }

STRING UNZIPPER::ProtectionOf(const char* member) const {
  STRING entry;
  for (TOKENWALK list(Protect, "|");;) {
    if (!NextEntry(list, entry)) return STRING("");
    STRING pattern = Field(entry, 0);
    if (pattern.IsEmpty()) continue;
    bool wild = pattern.Pos("*") >= 0 || pattern.Pos("?") >= 0;
    if (wild ? WildcardMatch(pattern.CharPtr(), member) : pattern == member) return pattern;
  }
}

bool UNZIPPER::OverwriteEntry(const char* member, STRING& entry) const {
  for (TOKENWALK list(Overwrite, "|");;) {
    if (!NextEntry(list, entry)) return false;
    if (Field(entry, 0) == member) return true;
  }
}

int UNZIPPER::IsProtected(const char* member, const PATHNAME& target) const {
  const STRING pattern = ProtectionOf(member);
  if (pattern.IsEmpty() || !Exists(target)) return 0;
  Logit("UNZIPPER::Extract member=%s matches protection %s\n", member, pattern.CharPtr());
  return 1;
}

int UNZIPPER::MayOverwrite(const char* member, const PATHNAME& target) const {
  STRING entry;
  if (!OverwriteEntry(member, entry) || !Exists(target)) return 1;
  // Nobody answers an unattended run: the safe answer keeps the user's file.
  if (UNATTENDED::Silent()) {
    Logit("UNZIPPER::Extract member=%s, overwrite answer=0 (unattended)\n", member);
    INSTALLLOG::Line("Kept the existing %s (not replaced without the user's consent)",
                     target.Shown().CharPtr());
    return 0;
  }
  STRING what = Field(entry, 1);
  // The member as the user knows its path: with the system's separators.
  if (what.IsEmpty()) what = STRING(member).Replace("/", "\\");
  STRING text = OSYS::GetStringFromResource(IDS_OVERWRITE_TEXT);
  int at = text.Pos("%s");
  if (at >= 0) text = text.Left(at) || what || text.Mid(at + 2);
  int yes = SETUP::AskYesNo(QUESTION_OVERWRITE, GetActiveWindow(),
                            OSYS::GetStringFromResource(IDS_OVERWRITE_TITLE), text);
  Logit("UNZIPPER::Extract member=%s, overwrite answer=%d\n", member, yes);
  return yes;
}

bool UNZIPPER::Writable(size_t index) const {
  return index < Reader.Count() &&
         ZipNameCheck(Reader.Member(index).name.CharPtr(), nullptr) == ZIP_OK;
}

STRING UNZIPPER::PendingNameOf(const STRING& target) {
  STRING pending;
  pending.Format("%s.%lu.new", target.CharPtr(), (unsigned long)GetCurrentProcessId());
  return pending;
}

int UNZIPPER::ExtractAtRestart(const char* member, const char* folder, PATHNAME* written) {
  member = NullTextGuard(member, "UNZIPPER member");
  folder = NullTextGuard(folder, "UNZIPPER folder");
  if (!member || !folder) return 0;
  const long index = Reader.FindExact(member);
  const STRING shown = Shown(member);
  if (index < 0 || ZipNameCheck(Reader.Member((size_t)index).name.CharPtr(), nullptr) != ZIP_OK) {
    Error.Format("%s: member \"%s\": %s", Archive.CharPtr(), shown.CharPtr(),
                 ZipResultText(ZIP_ERR_NOTFOUND));
    return 0;
  }
  const PATHNAME target = TargetOf(member, folder);
  // A name of its own beside the target, so that the sink writes it in place and removes it
  // again when the member fails its check.
  const STRING pending = PendingNameOf(target.Utf8());
  ZIPFILESINK sink;
  int ok = sink.Open(pending.CharPtr()) == ZIP_OK &&
           Reader.Extract((size_t)index, sink, nullptr, nullptr) == ZIP_OK;
  if (!ok) {
    Error.Format("%s: member \"%s\": %s", Archive.CharPtr(), shown.CharPtr(), Reader.ErrorText());
  } else if (!RESTARTMOVES::Schedule(pending.CharPtr(), target.CharPtr())) {
    Error.Format("%s: member \"%s\": the replacement at the next start cannot be scheduled "
                 "(error %lu)", Archive.CharPtr(), shown.CharPtr(), GetLastError());
    SYSPORT::RemoveFileUtf8(pending.CharPtr());
    ok = 0;
  }
  if (ok && written) *written = PATHNAME::FromUtf8(pending);
  Logit("UNZIPPER::ExtractAtRestart member=%s, pending=%s, ok=%d%s%s\n", shown.CharPtr(),
        Shown(pending.CharPtr()).CharPtr(), ok, ok ? "" : ", ", ErrorText());
  return ok;
}

int UNZIPPER::Extract(const char* member, const char* folder, ZIPPROGRESS progress,
                      void* context, ZIPEXTRACTED* done) {
  member = NullTextGuard(member, "UNZIPPER member");
  Cause = COPYFAIL_OTHER;
  if (!member) return 0;
  // The member just handed out, else the first of that name.
  long index = (Cursor > 0 && std::strcmp(Reader.Member(Cursor - 1).exact.CharPtr(), member) == 0)
                   ? (long)Cursor - 1
                   : Reader.FindExact(member);
  if (index < 0) {
    const STRING shown = Shown(member);
    Error.Format("%s: member \"%s\": %s", Archive.CharPtr(), shown.CharPtr(),
                 ZipResultText(ZIP_ERR_NOTFOUND));
    Cause = COPYFAIL_DAMAGED;
    Logit("UNZIPPER::Extract member=%s, error=%s\n", shown.CharPtr(), ErrorText());
    return 0;
  }
  return ExtractAt((size_t)index, folder, progress, context, done);
}

void UNZIPPER::Failed(int result, int systemError, const char* text, const char* member,
                      const char* folder) {
  Error = text;
  Cause = CopyFailureOf(result, systemError);
  // The system names a path past its limit in several ways (counted in characters).
  const WSTRING wide(TargetOf(member, folder).CharPtr(), -1, CODEPAGE_UTF8);
  if (Cause != COPYFAIL_DAMAGED && wide.StrLen / 2 >= MAX_PATH) Cause = COPYFAIL_PATH;
}

int UNZIPPER::ExtractAt(size_t index, const char* folder, ZIPPROGRESS progress, void* context,
                        ZIPEXTRACTED* done) {
  folder = NullTextGuard(folder, "UNZIPPER folder");
  Cause = COPYFAIL_OTHER;
  if (!folder || index >= Reader.Count()) return 0;
  const char* member = Name(index);
  // Rules, questions, messages and the log see the name in the installer's code page.
  const char* name = Reader.Member(index).name.CharPtr();
  Error = "";
  Cause = COPYFAIL_NONE;
  const char* why = "";
  if (ZipNameCheck(name, &why) != ZIP_OK) {
    // Refused before any rule looks at the file it would name.
    Error.Format("%s: member \"%s\": %s (%s)", Archive.CharPtr(), name,
                 ZipResultText(ZIP_ERR_NAME), why);
    Cause = COPYFAIL_DAMAGED;
    Logit("UNZIPPER::Extract member=%s, error=%s\n", name, ErrorText());
    return 0;
  }

  FILENAME dir;
  dir = folder;
  if (!dir.IsDirectory()) MakeDirs(dir);

  // Only a member that a rule names asks whether its file exists: on some systems every look
  // for a missing file costs as much as a large part of writing a small one.
  const PATHNAME target = TargetOf(member, folder);
  int extract = !IsProtected(name, target) && MayOverwrite(name, target);
  int ok = 1;
  if (extract && Reader.ExtractTo(index, folder, progress, context, done) != ZIP_OK) {
    Failed(Reader.LastError(), Reader.SystemError(), Reader.ErrorText(), member, folder);
    ok = 0;
  }
  Logit("UNZIPPER::Extract member=%s, folder=%s, extract=%d, ok=%d%s%s\n", name, folder,
        extract, ok, ok ? "" : ", ", ErrorText());
  return ok;
}

void UNZIPPER::StartAll(const char* folder, int workers, ZIPPROGRESS progress,
                        void* progressContext) {
  Pool.reset();
  InOrder = 0;
  folder = NullTextGuard(folder, "UNZIPPER folder");
  // Without a folder there is nothing to extract into.
  PoolFolder = folder ? folder : "";
  if (!folder) InOrder = Reader.Count();
  if (!folder || workers == 1) return;
  // Whatever must look at the disk before it writes, or is refused, stays in order.
  std::vector<bool> ordered(Reader.Count());
  for (size_t i = 0; i < Reader.Count(); i++) {
    const char* member = Reader.Member(i).name.CharPtr();  // as the rules see it
    STRING entry;
    ordered[i] = ZipNameCheck(member, nullptr) != ZIP_OK || !ProtectionOf(member).IsEmpty() ||
                 OverwriteEntry(member, entry);
  }
  Pool.reset(new ZIPPARALLEL(Reader, workers));
  Pool->KeepReplaced(true);
  Pool->LeaveToCaller(std::move(ordered));
  Pool->NewFilesOnly(true);
  Pool->SetProgress(progress, progressContext, Reader.TotalSize() / 100);
  Pool->Start(PoolFolder.CharPtr());
}

bool UNZIPPER::NextResult(ZIPMEMBERRESULT& result) {
  if (!Pool) {
    if (InOrder >= Reader.Count()) return false;
    result = ZIPMEMBERRESULT();
    result.index = InOrder++;
    result.done = &Untouched;
    result.left = true;
    return true;
  }
  if (!Pool->Next(result)) {
    Pool.reset();
    return false;
  }
  Took(result);
  return true;
}

void UNZIPPER::RetryResult(ZIPMEMBERRESULT& result) {
  if (!Pool || result.left) return;
  Pool->Retry(result);
  Took(result);
}

void UNZIPPER::StopAll() {
  if (Pool)
    Pool->Stop();
  else
    InOrder = Reader.Count();
}

void UNZIPPER::Took(const ZIPMEMBERRESULT& result) {
  if (result.left || result.stopped) return;
  const char* member = Name(result.index);
  Error = "";
  Cause = COPYFAIL_NONE;
  // Each member's extraction is logged where it is written; here only what went wrong.
  if (result.result != ZIP_OK) {
    Failed(result.result, result.systemError, result.errorText, member, PoolFolder.CharPtr());
    Logit("UNZIPPER::NextResult member=%s, ok=0, %s\n", Reader.Member(result.index).name.CharPtr(),
          ErrorText());
  }
}
