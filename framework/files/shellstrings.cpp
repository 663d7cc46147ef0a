// shellstrings: the process-wide table of shell strings ("%APPDATA%" and its other form
// "$(APPDATA)", ...) and FILENAME's expansion of them, of a leading "~\" and of "%USERNAME%".
//
// The table is filled once, on the first expansion or the first ShellStringSet, and is then
// only read (the product hooks add their own names early, from the main thread). It takes no
// lock: a lock here would be held while the shell folders are read and their failures logged,
// and the log itself opens files by FILENAME, so the two locks could meet in opposite order.
// Only the busy flag keeps ShellStringSet from starting a second fill while one runs.
#define NUVEX_SOURCE_NAME "osysfile"
#include <windows.h>

#include <cstring>

#include "framework/files/filename.h"
#include "framework/osys/osys.h"

#include "approot/logit.h"

namespace {

struct SHELLSTRING {
  STRING Name;   // "%APPDATA%"; empty = free entry
  STRING Macro;  // "$(APPDATA)"
  STRING Value;  // the folder; may be empty
};

constexpr int SHELLSTRING_ENTRIES = 32;

struct SHELLSTRINGTABLE {
  SHELLSTRING Entries[SHELLSTRING_ENTRIES];
  int Busy = 0;
};

// Built on first use, so that no STRING is made before the program starts.
SHELLSTRINGTABLE& Table() {
  static SHELLSTRINGTABLE table;
  return table;
}

// The names ShellStringsInit fills, in this order, with their shell folders.
const struct {
  const char* Name;
  int Folder;
} kShellFolders[] = {
    {"%USERPICTURES%", SYSPATH_MYPICTURES},     {"%USERHOME%", SYSPATH_PERSONAL},
    {"%USERPROFILE%", SYSPATH_PERSONAL},        {"%USERDOCUMENTS%", 14},
    {"%USERDESKTOP%", SYSPATH_DESKTOP},         {"%APPDATA%", SYSPATH_APPDATA},
    {"%ALLUSERAPPDATA%", SYSPATH_COMMONAPPDATA}, {"%ALLUSERPROFILE%", SYSPATH_COMMONDOCUMENTS},
};

// Replaces a leading placeholder (compared ignoring case) by value.
void ReplaceLeading(STRING& text, const STRING& placeholder, const STRING& value) {
  int n = placeholder.Length();
  if (n == 0 || text.Length() < n || !(text.Left(n) == placeholder)) return;
  text.CutLeft(n);
  text.Insert(value.CharPtr(), 0);
}

}  // namespace

int FILENAME::ShellStringsInit() {
  SHELLSTRINGTABLE& table = Table();
  if (!table.Entries[0].Name.IsEmpty() || table.Busy) return 0;
  table.Busy = 1;
  Logit("FILENAME::ShellStringsInit\n");
  for (const auto& folder : kShellFolders) {
    STRING path = GetSystemPath(folder.Folder);
    ShellStringSet(folder.Name, path.Buffer ? path.Buffer : "");
  }
  table.Busy = 0;
  Logit("FILENAME::ShellStringsInit done\n");
  return 1;
}

int FILENAME::ShellStringSet(const char* name, const char* value) {
  Logit("FILENAME::ShellStringSet %s %s\n", name ? name : "<NULL>", value ? value : "<NULL>");
  ShellStringsInit();
  if (!name || !name[0]) return 1;  // an empty name would mark a free entry
  SHELLSTRINGTABLE& table = Table();
  SHELLSTRING* entry = nullptr;
  for (SHELLSTRING& e : table.Entries) {
    if (e.Name.IsEmpty() || std::strcmp(e.Name.CharPtr(), name) == 0) {
      entry = &e;
      break;
    }
  }
  if (!entry) return 1;
  entry->Name = STRING(name);
  STRING bare(name);
  if (bare.Length() > 0 && bare[0] == '%') bare.CutLeft(1);
  if (bare.Length() > 0 && bare[bare.Length() - 1] == '%') bare.CutRight(1);
  entry->Macro = STRING("$(") || bare || ")";
  entry->Value = STRING(value ? value : "");

  // Longest value first; equal lengths keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < SHELLSTRING_ENTRIES; i++) {
      SHELLSTRING& a = table.Entries[i];
      SHELLSTRING& b = table.Entries[i + 1];
      if (a.Value.Length() < b.Value.Length()) {
        SHELLSTRING t = a;
        a = b;
        b = t;
        swapped = true;
      }
    }
  }
  return 1;
}

void FILENAME::ExpandShellString() {
  if (!IsEmpty() && (Buffer[0] == '%' || Buffer[0] == '~' || Buffer[0] == '$' ||
                     iFind("%USERNAME%"))) {
    STRING before(*this);
    ShellStringsInit();
    Replace("/", "\\");
    if (StrLen >= 2 && Buffer[0] == '~' && Buffer[1] == '\\') {
      CutLeft(1);
      Insert("%USERHOME%", 0);
    }
    if (iFind("%USERNAME%")) {
      STRING user = OSYS::GetUserName();
      Replace("%USERNAME%", user.Buffer ? user.Buffer : "", false);
    }
    for (const SHELLSTRING& e : Table().Entries) {
      if (e.Name.IsEmpty() || e.Value.IsEmpty()) continue;
      STRING v(e.Value);
      v.Strip('R', "\\/");
      ReplaceLeading(*this, e.Name, v);
      ReplaceLeading(*this, e.Macro, v);
    }
    Logit("FILENAME::ExpandShellString %s -> %s\n", before.CharPtr(), CharPtr());
  }
  Normalize();
}
