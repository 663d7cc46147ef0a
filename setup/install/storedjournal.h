// storedjournal: STOREDJOURNAL, the copy step's journal as it is kept on disk, so that a run
// killed at any point is undone (or finished) by the next run of the installer or the
// uninstaller of the product. It lives in the registry key IniKey below
// HKLM\Software\NuVex Setup\Journals (the 32-bit view), which the system writes to disk
// itself: no file of its own appears beside the product (whose folder a fresh installation
// finds empty), a product without an entry yet has its journal where both drivers look for it
// by IniKey, and a kill of the process cannot cut a value in half.
//
// The journal is written ahead, once, before the first change: the folders the run will create,
// every file it will write (and whether it existed), the earlier uninstall entry and the file
// types a new installation registers. A replaced file's original is kept under a name fixed in
// advance (KeptName: the file's number in the journal), so the journal never has to learn
// where an original went, and no record is written per member: the workers extract 20,000
// files without waiting for the journal. Only a file left for the next start of the system is
// recorded as it comes (before its move is scheduled), and the end of the copy (entry written)
// is marked before the kept originals are deleted. The system's registry is flushed to disk
// after the plan and after the mark: those are the two points after which a change depends
// on what was written.
//
// Recover, with an unfinished journal: the pending moves are taken back, every planned file is
// put back (a kept original moved over it; a file that did not exist deleted), the run's
// temporary files and the planned folders (when empty) are deleted, the entry is put back as
// it was and a new installation's file types are deleted. With the end marked, it finishes the
// commit instead: the kept originals and temporary files go. Either way the journal is deleted
// once nothing is left to do; what could not be done keeps it for the next run.
//
// Paths are UTF-8 (utf8.h), the exact names, reaching the system through its 16-bit calls.
#ifndef NUVEX_SETUP_INSTALL_STOREDJOURNAL_H
#define NUVEX_SETUP_INSTALL_STOREDJOURNAL_H

#include <cstdint>

#include "framework/containers/hash.h"
#include "framework/strings/strings.h"

class STOREDJOURNAL {
 public:
  // The journal of the product inikey for the destination root (code page 1252). An empty
  // inikey keeps no journal (every call then succeeds and stores nothing).
  STOREDJOURNAL(const STRING& inikey, const STRING& root);
  STOREDJOURNAL(const STOREDJOURNAL&) = delete;
  STOREDJOURNAL& operator=(const STOREDJOURNAL&) = delete;

  // Before Begin: a folder that does not exist yet and may be created (UTF-8); a file that may
  // be written (UTF-8, inside root) and whether it exists now: its number.
  void PlanFolder(const STRING& folder);
  int PlanFile(const STRING& target, bool existed);
  // Where file number file (of path target) keeps its original when it is replaced.
  STRING KeptName(int file, const STRING& target) const;
  // The uninstall entry as it is now (UninstallEntry::SaveInstallValues) and the file types a
  // new installation will register (FILETYPES::Register's list).
  void PlanEntry(HASH& saved, int existed);
  void PlanClasses(const STRING& classes);
  // The moves at the next start that earlier runs left for the run's paths, taken out after
  // Begin (OWNEDMOVES::Text): a rollback puts them back, a commit deletes their waiting files.
  void PlanTakenMoves(const STRING& moves) { Taken = moves; }

  // Writes the plan and flushes it to disk. 1 on success; 0 when it could not be written (the
  // run must then change nothing).
  int Begin();
  // A file written for the system to move over its target at its next start (before the move
  // is scheduled). 1 when recorded.
  int RecordPendingMove(const STRING& pending);
  // The copy is complete (the entry is written): from now on a recovery finishes the commit.
  int MarkComplete();
  // The journal is done with (committed or rolled back): it is deleted.
  int Drop();

  // What a later run does first: the unfinished journal of inikey, if any, rolled back (or
  // committed when complete). 1 when no journal is left; 0 when something could not be undone
  // (the journal stays for the next run).
  static int Recover(const STRING& inikey);
  // Whether inikey has a journal (an unfinished run, or one Recover could not finish).
  static bool Unfinished(const STRING& inikey);

  // The registry key (below HKEY_LOCAL_MACHINE) holding the journals.
  // Below HKEY_LOCAL_MACHINE, or for a per-user installation (installscope.h) below
  // HKEY_CURRENT_USER, beside the scope's uninstall entries.
  static constexpr const char* KeyPath = "Software\\NuVex Setup\\Journals";

 private:
  STRING Key;    // the product's key name below KeyPath ("" keeps no journal)
  STRING Root;   // UTF-8, backslashes, no trailing separator
  uint32_t Process;
  STRING Folders;  // one folder a line
  STRING Files;    // one file a line: "E" (existed) or "N" and the path below Root
  STRING Moves;
  STRING Entry;
  STRING Classes;
  STRING Taken;
  int Planned = 0;
};

#endif
