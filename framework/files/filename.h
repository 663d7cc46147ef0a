// filename: FILENAME, a STRING that holds a path in normal form (backslashes, no trailing
// backslash), and the file operations on that path. The name constructors expand the shell
// strings ("%APPDATA%", "$(APPDATA)", a leading "~\", "%USERNAME%", see shellstrings.cpp) and
// the special names "<self>", "<tmp>" and "<temp>"; assignment takes a text unchanged.
// The free functions below list, copy and delete whole trees; they treat junctions and
// symbolic links as leaves and never work through them.
#ifndef NUVEX_FILES_FILENAME_H
#define NUVEX_FILES_FILENAME_H

#include <cstdint>
#include <cstdio>

#include "framework/strings/strings.h"

class STRINGARRAY;

// A path argument: a text (may be null) or a STRING (its text; a null string reads as null).
// Lets the joining constructors and tree operations take either without a pile of overloads.
struct PATHTEXT {
  const char* Text;
  PATHTEXT(const char* text) : Text(text) {}
  PATHTEXT(const STRING& s) : Text(s.Buffer) {}
};

class FILENAME : public STRING {
 public:
  // A null path.
  FILENAME();
  // Special names, then shell strings; a null name gives a null path.
  FILENAME(const char* name);
  FILENAME(const STRING& name);
  // Joining: name when it is absolute, otherwise dir + "\" + name (a null or empty dir counts
  // as "."). Logs "FILENAME::FILENAME returns %s".
  FILENAME(PATHTEXT dir, PATHTEXT name);
  // FILENAME(FILENAME(dir, sub), name) without "\.\" and trailing backslashes.
  FILENAME(PATHTEXT dir, PATHTEXT sub, PATHTEXT name);
  FILENAME(const FILENAME& other);

  // Assignment takes the text unchanged (no special names, no expansion), in normal form, and
  // clears the status cache.
  FILENAME& operator=(const char* text);
  FILENAME& operator=(const STRING& text);
  FILENAME& operator=(const FILENAME& other);

  // Opens a stream; share -1 chooses the sharing from the mode the framework's way (writers
  // and updaters deny others reading and writing, readers deny writing). Null on failure.
  // Otherwise share is a runtime share flag (_SH_DENYRW, _SH_DENYWR, _SH_DENYRD, _SH_DENYNO).
  static FILE* fsopen(const char* path, const char* mode, int share = -1);

  bool Exists() const;
  bool IsDirectory() const;
  bool IsAbsolute() const;
  // The system's file attributes, -1 when they cannot be read.
  int GetAttributes() const;
  bool SetAttributes(int attributes) const;
  bool SetReadOnly(bool on) const;
  // Removes the file (not a directory). STRING's Delete(howmany, pos) stays available.
  bool Delete() const;
  using STRING::Delete;
  bool MkDir() const;
  bool RmDir() const;
  // Size in bytes, -1 when it cannot be read.
  int64_t Size() const;
  // Modification time in seconds since 1970 from the status cache, filled when empty or on
  // refresh; -1 when the status cannot be read.
  int64_t ModTime(bool refresh = false);

  // Text after the last separator ("\", "/", a ":" in second place, a "~" in first place).
  FILENAME NamePart() const;
  // Text up to the last separator in normal form, or ".".
  FILENAME DirPart() const;

  // Moves the file to a new name in the same directory; with overwrite an existing target is
  // deleted first.
  bool Rename(PATHTEXT newname, bool overwrite);
  // Byte copy to target; without overwrite an existing target is left alone (false).
  bool CopyTo(PATHTEXT target, bool overwrite) const;

  // Expands a leading shell string, a leading "~\" and every "%USERNAME%" in place, then
  // brings the text into normal form.
  void ExpandShellString();
  // Fills the process-wide table of shell strings once. 1 when it did, 0 when it was filled
  // already or is being filled.
  static int ShellStringsInit();
  // Stores or replaces the value of a shell string such as "%XAVFILES%". Returns 1.
  static int ShellStringSet(const char* name, const char* value);

 private:
  // The file system's status record, cached by ModTime; Valid 0 = empty.
  struct STATUS {
    int Valid;
    int32_t Size;
    int64_t AccessTime;
    int64_t ModifyTime;
    int64_t ChangeTime;
  };
  STATUS Status;

  void Normalize();
  void SetName(const char* name);
  void ClearStatus();
};

// Creates every missing directory along an expanded, backslashed path. True when the path is
// a directory at the end.
bool MakeDirs(PATHTEXT path);
// Makes path the current directory (a drive "D:" in normal form is its root). True on success.
bool ChDir(PATHTEXT path);

// Copies every file matching pattern under from to the same place under to (with
// subdirectories when recursive; existing files kept when keepexisting). True when every copy
// succeeded. Junctions and symbolic links are not copied and not entered; nothing is written
// through a link below to (such an entry counts as a failed copy).
bool CopyTree(PATHTEXT from, PATHTEXT to, PATHTEXT pattern, bool recursive, bool keepexisting);
// True when a relative name ("/" or "\" between its parts) joined to a folder could name
// something outside it: an absolute name, one with a ":" or one with a ".." part (or any part
// made only of dots and blanks with two dots or more). An empty name stays inside.
bool LeavesFolder(PATHTEXT relative);
// Deletes the matching files, then the directories (dir last). Junctions and symbolic links
// are removed as links; what they point to is never touched. Returns the number of entries of
// the directory pass. Deletes nothing and returns 0 when pattern is absolute, holds a ":" or a
// ".." part, or when dir is the root of a drive or share ("C:", "C:\", "\\server\share").
int DeleteTree(PATHTEXT dir, PATHTEXT pattern, bool recursive);
// The copy pass of CopyTree over a list filled by OSYS::ListFiles (from itself last).
bool CopyFileList(PATHTEXT from, PATHTEXT to, const STRINGARRAY& list, bool keepexisting);

namespace OSYS {

// The directory lister, one of the system services, made of FINDFILE and FILENAME and so
// defined with the tree operations (filetree.cpp). Counts the files matching pattern in dir
// (and, when recursive, the subdirectories whose names match, with their contents); with a
// list, adds every full path found, each directory after its contents. Junctions and symbolic
// links to directories are counted and listed but not entered. list may be null.
int ListFiles(const char* dir, const char* pattern, STRINGARRAY* list, bool recursive);

}  // namespace OSYS


#endif
