// unzipper: UNZIPPER, the copy step's view of one of the installer's archives ("setup.fil",
// "custom.fil"). It opens the archive once with the ZIP reader, hands out the listing member by
// member, and extracts single members into the destination under the two rules of the settings:
// protected files (never replaced when they exist) and files whose replacement the user must
// confirm. WildcardMatch is the matcher of the protection patterns.
#ifndef NUVEX_SETUP_INSTALL_UNZIPPER_H
#define NUVEX_SETUP_INSTALL_UNZIPPER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/archive/zipparallel.h"
#include "framework/archive/zipreader.h"
#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"
#include "setup/install/copyfailure.h"

// Matches text against pattern: "*" stands for any run of characters (none included), "?" for
// exactly one; ASCII letters compare without regard to case. 1 on a match, 0 otherwise; a null
// pattern or text never matches.
int WildcardMatch(const char* pattern, const char* text);

class UNZIPPER {
 public:
  // Opens and lists the archive. overwrite and protect are the settings' AskOverwrite and
  // ProtectedFiles ("|"-separated entries, fields after ";"); a null or empty list has no
  // entries. A damaged or missing archive leaves the listing empty; OpenResult and ErrorText
  // tell why.
  UNZIPPER(const char* archive, const STRING& overwrite, const STRING& protect);
  UNZIPPER(const UNZIPPER&) = delete;
  UNZIPPER& operator=(const UNZIPPER&) = delete;

  // Sum of the uncompressed sizes of all listed members.
  int64_t Total() const { return (int64_t)Reader.TotalSize(); }
  // Number of listed members.
  size_t Count() const { return Reader.Count(); }
  // ZIP_OK when the archive was opened and its directory is sound, else the reader's result.
  int OpenResult() const { return Opened; }

  // The first member's size and exact name (UTF-8, see utf8.h; "" and 0 when the archive lists
  // nothing); Next hands out the following members the same way and, after the last, the
  // empty name and 0.
  int64_t First(STRING& name);
  int64_t Next(STRING& name);

  // Extracts the member of that exact name below folder (code page 1252), creating the
  // folder's missing parents first; the rules and the question see the member's name in code
  // page 1252. An existing protected file stays; an existing file named in the overwrite list is
  // replaced only when the user agrees; either counts as success. progress (may be null) sees
  // the member's bytes as they are written; done (may be null) records what was changed on
  // disk (see ZIPEXTRACTED). 1 on success, 0 when the member could not be extracted
  // (ErrorText and Failure say why).
  int Extract(const char* member, const char* folder, ZIPPROGRESS progress = nullptr,
              void* context = nullptr, ZIPEXTRACTED* done = nullptr);
  // The same for the member of that index (of two members of one name, the one meant).
  int ExtractAt(size_t index, const char* folder, ZIPPROGRESS progress = nullptr,
                void* context = nullptr, ZIPEXTRACTED* done = nullptr);
  // Extracting every member below folder, the caller taking the results in archive order on
  // its thread. StartAll begins it on a pool of workers (workers as ZIPPARALLEL takes them;
  // 1: none, every member is left to the caller), with replaced files kept
  // (ZIPEXTRACTED::Keep). A member that a rule names (protection, overwrite question) or
  // whose name is refused is left to the caller (left set): it extracts the member itself with
  // ExtractAt, so that the rules look at the disk and any question is asked in order, and no
  // worker writes that file. So is a member whose file exists or cannot be created: workers
  // only create new files, and an earlier installation is touched in order only, as far as
  // the results have come. progress (may be null) sees the bytes the pool has written, at
  // every percent of the archive's total size.
  void StartAll(const char* folder, int workers, ZIPPROGRESS progress, void* progressContext);
  // The next member's result (ZIPPARALLEL::Next); for a worker's failure ErrorText and
  // Failure tell why. false after the last: the workers have ended.
  bool NextResult(ZIPMEMBERRESULT& result);
  // The member of the last result extracted again while no worker writes (ZIPPARALLEL::Retry).
  void RetryResult(ZIPMEMBERRESULT& result);
  // No further member is started (ZIPPARALLEL::Stop); NextResult still hands out the results
  // of those being written.
  void StopAll();
  // Whether the member of that index is a folder; whether its name may be written at all
  // (a refused name is never extracted).
  bool IsFolder(size_t index) const { return Reader.Member(index).isDirectory; }
  bool Writable(size_t index) const;
  // The exact name (UTF-8) and uncompressed size of the member of that index.
  const char* Name(size_t index) const { return Reader.Member(index).exact.CharPtr(); }
  int64_t Size(size_t index) const { return (int64_t)Reader.Member(index).size; }
  // For a file that cannot be replaced now (in use): extracts the member, checked, into a new
  // file beside its target and has the system move it over the target when it starts next.
  // 1 when that is arranged (the temporary file is complete; its UTF-8 name in *pending when
  // given); 0 when the member could not be written or the move not be scheduled (ErrorText
  // says why, nothing is left behind).
  int ExtractAtRestart(const char* member, const char* folder, PATHNAME* pending = nullptr);
  // The name of the file that ExtractAtRestart writes beside target (UTF-8).
  static STRING PendingNameOf(const STRING& target);
  // The last failure's text: archive, member and problem.
  const char* ErrorText() const { return Error.CharPtr(); }
  // The last failure's cause (COPYFAIL_NONE after a success).
  COPYFAILURE Failure() const { return Cause; }

  // The file a member goes to: folder (a path text) + "\" + member (its exact name, "/" read
  // as "\"), taken as it stands (no shell strings).
  static PATHNAME TargetOf(const char* member, const char* folder);
  // An exact name or path in the installer's code page, for messages and the log (a character
  // outside it as its "\u" number, ShownFromUtf8).
  static STRING Shown(const char* text);

 private:
  // The protection pattern that matches the member (code page 1252; "" when none).
  STRING ProtectionOf(const char* member) const;
  // Whether the overwrite list names the member (code page 1252); entry receives its entry.
  bool OverwriteEntry(const char* member, STRING& entry) const;
  // 1 when a protection pattern matches the member (code page 1252) and its file target
  // (UTF-8) exists.
  int IsProtected(const char* member, const PATHNAME& target) const;
  // 1 when the member may replace its file target (asks when the overwrite list names it and
  // the file exists).
  int MayOverwrite(const char* member, const PATHNAME& target) const;
  // Keeps a member's failure: its text, and its cause (a path past the system's limit is told
  // as such, however the system named it). member: its exact name.
  void Failed(int result, int systemError, const char* text, const char* member,
              const char* folder);
  // Keeps a worker's failure (ErrorText, Failure) and logs it.
  void Took(const ZIPMEMBERRESULT& result);

  STRING Archive;
  STRING Overwrite;  // "\" turned into "/"
  STRING Protect;    // "\" turned into "/"
  size_t Cursor = 0;
  ZIPREADER Reader;
  int Opened = ZIP_OK;
  STRING Error;
  COPYFAILURE Cause = COPYFAIL_NONE;
  // While StartAll's extraction runs: its folder and its pool (none: the members in order,
  // all left to the caller, InOrder the next one).
  STRING PoolFolder;
  std::unique_ptr<ZIPPARALLEL> Pool;
  size_t InOrder = 0;
  ZIPEXTRACTED Untouched;  // what a member left to the caller changed: nothing
};

#endif
