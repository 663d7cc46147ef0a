// zipfilesink: writes one extracted member to a file so that a failure never leaves a partial
// file in place of the old one: over an existing file the data goes to a temporary file in the
// target's folder, and only a checked member replaces the target in one step. A new file is
// written under its own name (created only when no file of that name exists, so nothing can be
// replaced) and removed again when the member fails; this spares the rename, which costs as much
// as writing a small file on some systems.
//
// With KeepReplaced the replaced file is not deleted but moved aside under a temporary name
// beside it (KeptName), so that the caller can put it back when a later step fails. Every
// temporary name is "~nvx" + process id + "_" + counter + ".tmp": what a killed run leaves is
// found by that pattern (TempPattern).
//
// Every path is in UTF-8 (utf8.h), so that a member's exact name reaches the file system.
#ifndef NUVEX_ARCHIVE_ZIPFILESINK_H
#define NUVEX_ARCHIVE_ZIPFILESINK_H

#include <cstdio>

#include "framework/archive/zipresult.h"
#include "framework/archive/zipsink.h"
#include "framework/strings/strings.h"

class ZIPFILESINK : public ZIPSINK {
 public:
  ZIPFILESINK() {}
  ~ZIPFILESINK() override;
  ZIPFILESINK(const ZIPFILESINK&) = delete;
  ZIPFILESINK& operator=(const ZIPFILESINK&) = delete;

  // The file-name pattern of every temporary file the sink makes.
  static constexpr const char* TempPattern = "~nvx*.tmp";

  // Keeps a replaced target under KeptName instead of deleting it (set before Open).
  void KeepReplaced(bool keep) { keep_ = keep; }
  // With KeepReplaced: the name the replaced target is kept under (a caller's journal names it
  // before the change), instead of a free temporary name; an old file of that name is replaced.
  void KeepAs(const char* name) { keepAs_ = name ? name : ""; }
  // Creates only a new file: when target cannot be created in place (it exists, or creating
  // fails), Open fails without a temporary file (set before Open).
  void NewOnly(bool only) { newOnly_ = only; }

  // Creates the file for target, whose folder must exist: target itself when no file of that
  // name exists, else a temporary file. ZIP_OK or ZIP_ERR_WRITE (the system's error then stays
  // in SYSPORT::LastError).
  int Open(const char* target);

  int Write(const void* data, size_t size) override;
  // Closes the file and, when it is a temporary one, moves it over the target. 1 on success; on
  // failure the file written is removed and an old target is untouched.
  int Finish() override;
  void Discard() override;

  // The temporary file's name while one is open ("" while the target is written in place), for
  // tests and messages.
  const char* TempName() const { return temp_.Buffer ? temp_.Buffer : ""; }
  // After Finish: whether the member replaced an existing file, and where that file was kept
  // ("" unless KeepReplaced).
  bool Replaced() const { return replaced_; }
  const char* KeptName() const { return kept_.Buffer ? kept_.Buffer : ""; }

 private:
  // The file being written: the temporary file, or the target itself.
  const char* Written() const { return temp_.IsEmpty() ? target_.Buffer : temp_.Buffer; }

  // The next temporary name in the target's folder (folder: its length with the separator).
  STRING NextTempName(int folder) const;
  int ReplaceKeeping();
  static void KeepError();

  FILE* file_ = nullptr;
  STRING target_;
  STRING temp_;
  STRING kept_;
  STRING keepAs_;
  bool keep_ = false;
  bool newOnly_ = false;
  bool replaced_ = false;
};

#endif
