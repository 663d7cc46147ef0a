// findfile: FINDFILE, the directory iterator behind ListFiles. It owns the system's find handle
// from construction to destruction and gives each entry's name, its full path (the pattern's
// directory and the name, joined literally: a found name is never expanded or interpreted) and
// its attributes. The listing goes through the wide calls and gives every name in UTF-8, as
// it is on disk: a name is never mapped to a code page, so it can never gain a separator or a
// "..". The full paths are UTF-8 throughout (the pattern's directory taken as a path text).
//
// Given a pattern in the system's 16-bit form, it lists exactly: each entry's name as the
// system gives it (WideName; a name no UTF-8 can hold, such as an unpaired surrogate, stays
// itself) and its attributes, without the UTF-8 names, for the callers that decide on exact
// names (the deletion guards of pathidentity.h and removalscope.h).
#ifndef NUVEX_FILES_FINDFILE_H
#define NUVEX_FILES_FINDFILE_H

#include <windows.h>

#include "framework/files/filename.h"

class FINDFILE {
 public:
  // Starts the search for pattern (wildcards in its last part). namereceiver, when given,
  // receives each entry's name.
  explicit FINDFILE(const FILENAME& pattern, STRING* namereceiver = nullptr);
  // Starts the search for an exact 16-bit pattern, taken as it is ("\\?\" forms too). Name()
  // and Path() stay empty: the entries are WideName() and Attributes().
  explicit FINDFILE(const wchar_t* widepattern);
  ~FINDFILE();
  FINDFILE(const FINDFILE&) = delete;
  FINDFILE& operator=(const FINDFILE&) = delete;

  // True while the last search step found an entry.
  bool Valid() const { return IsValid; }
  // Moves to the next entry; false at the end.
  bool Next();

  const FILENAME& Name() const { return EntryName; }
  const FILENAME& Path() const { return EntryPath; }
  // The entry's exact name and attributes as the system lists them.
  const wchar_t* WideName() const;
  unsigned long Attributes() const;
  bool IsDirectory() const;
  // A junction or symbolic link (a reparse point): never to be entered or read through.
  bool IsLink() const;

  // dir + "\" + name as it stands, in normal form, without shell strings or special names.
  static FILENAME Join(const STRING& dir, const STRING& name);

 private:
  void TakeEntry();

  WIN32_FIND_DATAW* pResult;
  FILENAME EntryName;
  FILENAME EntryPath;
  FILENAME Pattern;
  FILENAME PatternDir;
  bool IsValid;
  bool Exact = false;
  STRING* NameReceiver;
  HANDLE hFind;
};

#endif
