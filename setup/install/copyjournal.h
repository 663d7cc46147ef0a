// copyjournal: COPYJOURNAL, what one run of the copy step changed on disk, so that a failed
// copy leaves the destination as it found it. It records, in order, the folders the run
// created, the files it created and the files it replaced (whose originals stay beside them
// under a temporary name until the copy succeeds), and the files it left for the system to
// move over their targets at the next start. Rollback undoes all of it from the last
// change back; Commit drops the kept originals and the temporary files a killed earlier run
// left in the folders this run wrote to.
//
// Recorded paths are exact names (PATHNAME, UTF-8), as the ZIP reader reports them, undone
// through the system's 16-bit calls.
//
// Recording is the ordered half of the copy step: a member may be extracted on any thread, but
// its changes are handed to the journal one member after the other.
#ifndef NUVEX_SETUP_INSTALL_COPYJOURNAL_H
#define NUVEX_SETUP_INSTALL_COPYJOURNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "framework/archive/zipreader.h"
#include "framework/containers/dynarray.h"
#include "framework/containers/hash.h"
#include "framework/containers/nameset.h"
#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"

class COPYJOURNAL {
 public:
  // root: the destination folder; nothing outside it is ever deleted or restored, except the
  // folders above it that this run created, when they are empty again.
  explicit COPYJOURNAL(const PATHNAME& root);
  COPYJOURNAL(const COPYJOURNAL&) = delete;
  COPYJOURNAL& operator=(const COPYJOURNAL&) = delete;

  // What extracting one member changed (also a failed member: the folders it made); the file's
  // size is kept (WrittenSizes).
  void Record(const ZIPEXTRACTED& done);
  // One folder created, one file created, or one file replaced with its original kept (a null
  // or empty kept: none).
  void RecordFolder(const PATHNAME& folder);
  void RecordFile(const PATHNAME& target, bool replaced, const PATHNAME& kept);
  // A file written beside its target for the system to move over it at its next start (the
  // target was in use); a rollback deletes it and takes the move back.
  void RecordPendingMove(const PATHNAME& pending);

  // Undoes every recorded change: the files the last first (created ones are deleted, replaced
  // ones get their original back, pending moves are cancelled), then the created folders, the
  // deepest first, each removed when empty. 1 when all of it was undone.
  int Rollback();
  // The copy succeeded: the kept originals are deleted, and so are the temporary files that an
  // earlier, killed run (another process) left in the folders written to (those this run
  // created hold none).
  void Commit();

  int Count() const { return Changes.NumItems(); }
  // The folders this run created inside the destination, relative to it with "/" between
  // folders (UTF-8), "." for the destination itself; for the uninstall entry, before Commit.
  STRING CreatedFolders() const;
  // The size of each file an extracted member wrote and nothing wrote again after it, by its
  // recorded path (UTF-8, "\\" between folders): the uninstall entry's estimated size needs no
  // look at these files. Made when asked for, after the extraction, into sizes (empty).
  void WrittenSizes(NAMESET& sizes) const;

 private:
  enum { CHANGE_FOLDER, CHANGE_CREATED, CHANGE_REPLACED, CHANGE_PENDING };
  static constexpr uint64_t kUnknownSize = ~(uint64_t)0;
  struct CHANGE {
    int Kind;
    STRING Path;
    STRING Kept;
    uint64_t Size = kUnknownSize;  // of a file created or replaced
  };
  // Whether path lies inside the destination folder; whether folder lies above it.
  bool Inside(const STRING& path) const;
  bool Above(const STRING& folder) const;
  void Touch(const STRING& file);
  // Records a file created or replaced with its size (kUnknownSize: not known).
  void AddFile(const PATHNAME& target, bool replaced, const PATHNAME& kept, uint64_t size);
  // Undoes one change; counts it in undone, or clears ok.
  // protectedset: the protected places (pathidentity.h), which no created folder may be.
  void Undo(const CHANGE& change, const std::vector<std::wstring>& protectedset, int& ok,
            int& undone) const;

  STRING Root;
  DYNARRAY<CHANGE> Changes;
  HASH Folders;  // the folders written to, as keys
};

#endif
