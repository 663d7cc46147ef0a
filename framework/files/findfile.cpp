// findfile: FINDFILE over FindFirstFileA / FindNextFileA.
#define NUVEX_SOURCE_NAME "osysfile"
#include "framework/files/findfile.h"

#include <new>

#include "approot/logit.h"

// The first entry is fetched here, so a loop tests Valid() before it calls Next(). After a failed
// allocation or search IsValid stays false, and Next, IsDirectory and IsLink then return false
// without reading pResult.
FINDFILE::FINDFILE(const FILENAME& pattern, STRING* namereceiver)
    : pResult(new (std::nothrow) WIN32_FIND_DATAA()),
      IsValid(false),
      NameReceiver(namereceiver),
      hFind(INVALID_HANDLE_VALUE) {
  Pattern = pattern;
  PatternDir = pattern.DirPart();
  if (!ASSERTCHECK(this->pResult)) return;
  hFind = FindFirstFileA(Pattern.CharPtr(), pResult);
  IsValid = hFind != INVALID_HANDLE_VALUE;
  if (IsValid) TakeEntry();
}

FINDFILE::~FINDFILE() {
  if (hFind != INVALID_HANDLE_VALUE) FindClose(hFind);
  delete pResult;
}

bool FINDFILE::Next() {
  if (!IsValid) return false;
  // EntryName and EntryPath keep the last entry once the search ends, because TakeEntry runs only
  // after a successful step.
  IsValid = FindNextFileA(hFind, pResult) != 0;
  if (IsValid) TakeEntry();
  return IsValid;
}

void FINDFILE::TakeEntry() {
  EntryName = pResult->cFileName;
  // With PatternDir C:\data and a found a.txt the path is C:\data\a.txt.
  EntryPath = Join(PatternDir, EntryName);
  if (NameReceiver) *NameReceiver = EntryName;
}

bool FINDFILE::IsDirectory() const {
  return IsValid && (pResult->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FINDFILE::IsLink() const {
  return IsValid && (pResult->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FILENAME FINDFILE::Join(const STRING& dir, const STRING& name) {
  FILENAME path;
  path = dir || "\\" || name;
  return path;
}
