// findfile: FINDFILE over FindFirstFileW / FindNextFileW.
#define NUVEX_SOURCE_NAME "osysfile"
#include "framework/files/findfile.h"

#include <new>

#include "approot/logit.h"
#include "framework/osys/widepath.h"
#include "framework/strings/utf8.h"

// Walks a directory listing over one find handle and one result buffer. Construction already
// fetches the first entry, so callers read it before calling Next, and IsValid guards the buffer.
// A FILENAME pattern also refreshes the UTF-8 name and path at each step.
FINDFILE::FINDFILE(const FILENAME& pattern, STRING* namereceiver)
    : pResult(new (std::nothrow) WIN32_FIND_DATAW()),
      IsValid(false),
      NameReceiver(namereceiver),
      hFind(INVALID_HANDLE_VALUE) {
  Pattern = pattern;
  PatternDir = Utf8FromPathText(pattern.DirPart().Buffer);
  if (!ASSERTCHECK(this->pResult)) return;
  const WIDEPATH wide(Pattern);
  hFind = wide.Text() ? FindFirstFileW(wide, pResult) : INVALID_HANDLE_VALUE;
  IsValid = hFind != INVALID_HANDLE_VALUE;
  if (IsValid) TakeEntry();
}

FINDFILE::FINDFILE(const wchar_t* widepattern)
    : pResult(new (std::nothrow) WIN32_FIND_DATAW()),
      IsValid(false),
      Exact(true),
      NameReceiver(nullptr),
      hFind(INVALID_HANDLE_VALUE) {
  // Returning here leaves IsValid false, so no accessor touches the null buffer.
  if (!ASSERTCHECK(this->pResult)) return;
  hFind = widepattern ? FindFirstFileW(widepattern, pResult) : INVALID_HANDLE_VALUE;
  IsValid = hFind != INVALID_HANDLE_VALUE;
}

FINDFILE::~FINDFILE() {
  // Tests the handle, not IsValid, which is already false once the listing has run out.
  if (hFind != INVALID_HANDLE_VALUE) FindClose(hFind);
  delete pResult;
}

bool FINDFILE::Next() {
  if (!IsValid) return false;
  IsValid = FindNextFileW(hFind, pResult) != 0;
  if (IsValid && !Exact) TakeEntry();
  return IsValid;
}

void FINDFILE::TakeEntry() {
  EntryName = Utf8FromSystem(pResult->cFileName);
  EntryPath = Join(PatternDir, EntryName);
  if (NameReceiver) *NameReceiver = EntryName;
}

// The pointer leads into the shared buffer, so a later Next overwrites the text.
const wchar_t* FINDFILE::WideName() const { return IsValid ? pResult->cFileName : L""; }

unsigned long FINDFILE::Attributes() const { return IsValid ? pResult->dwFileAttributes : 0; }

bool FINDFILE::IsDirectory() const {
  return IsValid && (pResult->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FINDFILE::IsLink() const {
  return IsValid && (pResult->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FILENAME FINDFILE::Join(const STRING& dir, const STRING& name) {
  FILENAME path;
  // The || operator joins text here: "C:\a" and "b.txt" give "C:\a\b.txt".
  path = dir || "\\" || name;
  return path;
}
