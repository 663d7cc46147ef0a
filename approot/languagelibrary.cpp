// languagelibrary: choosing and loading "<prefix><language>.dll" beside the program, with the
// fall-back to English and, when even that is missing or damaged, the built-in "DLL not found"
// or "DLL damaged" box. In the one-file and the listed forms the library is one of the
// program's checked files (programfiles.h), loaded by its full path as resources only.
#define NUVEX_SOURCE_NAME "approot"
#include "approot/languagelibrary.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/programdir.h"
#include "approot/programfiles.h"
#include "approot/unattended.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/strings/strings.h"

namespace {

bool gLanguageLibraryLoaded = false;

// The exit code of a run without any usable language library.
constexpr int kNoLanguageLibrary = 99;

// The run's record (/LOG=file) gets the reason too: without a library nothing else writes it.
void RecordFailure(const STRING& line) {
  const STRING& path = UNATTENDED::Run().LogFile;
  if (path.IsEmpty()) return;
  HANDLE file = CreateFileW(WIDEPATH(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Logit("NUVEXAPP cannot open the record %s, error=%lu\n", path.CharPtr(), GetLastError());
    return;
  }
  const STRING text = OSYS::DateTimeString() || " " || line || "\r\n";
  DWORD written = 0;
  WriteFile(file, text.CharPtr(), (DWORD)text.Length(), &written, nullptr);
  CloseHandle(file);
}

const char* LibraryName(int locale) {
  switch (locale) {
    case NUVEX_LANG_GERMAN: return "german.dll";
    case NUVEX_LANG_FRENCH: return "french.dll";
    case NUVEX_LANG_HUNGARIAN: return "hungarian.dll";
    default: return "english.dll";
  }
}

// Whether a library that did not load is there all the same: then it is damaged (not a
// library, cut short, or for another processor), not missing.
bool Present(const STRING& path) {
  const DWORD attributes = GetFileAttributesW(WIDEPATH(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The only message that can appear before any library is loaded; its text is built in. An
// unattended run (/SILENT, /VERYSILENT) waits for nobody: the message goes to the log only.
[[noreturn]] void LibraryMissing(const STRING& path) {
  const bool damaged = Present(path);
  STRING text;
  text.Format(damaged ? "DLL damaged:\r%s" : "DLL not found:\r%s", path.CharPtr());
  Logit("NUVEXAPP language library %s %s, exiting\n", path.CharPtr(),
        damaged ? "damaged" : "not found");
  if (gUnattended)
    Logit("NUVEXAPP unattended run, message not shown: %s %s\n",
          damaged ? "DLL damaged:" : "DLL not found:", path.CharPtr());
  else
    MessageBoxW(nullptr, WIDETEXT(text), L"NuVex Application", MB_OK | MB_ICONERROR);
  STRING record;
  record.Format("Setup could not start: the language library %s is %s, exit code %d",
                path.CharPtr(), damaged ? "damaged" : "missing", kNoLanguageLibrary);
  RecordFailure(record);
  LogitSetup("/LOGITCLOSE");
  PROGRAMFILES::Close();
  exit(kNoLanguageLibrary);
}

}  // namespace

int LoadLanguageLibrary(const STRING& programpath, const STRING& prefix, const STRING& version,
                        const char* programname) {
  if (programname) {
    gProgramName = STRING(programname);
  } else {
    gProgramName = prefix;
    if (gProgramName.Length() > 0 && gProgramName[0] >= 'a' && gProgramName[0] <= 'z')
      gProgramName[0] = static_cast<char>(gProgramName[0] - 'a' + 'A');
  }
  gProgramVersion = version;

  STRING base = ProgramDirOf(programpath) || "\\";
  base.Append(prefix);
  for (;;) {
    const char* name = LibraryName(gLocale);
    STRING path = base || name;
    HMODULE library = nullptr;
    if (PROGRAMFILES::AsData()) {
      // Never run as code: only its resources are used.
      PATHNAME full;
      STRING member = prefix || name;
      const PROGRAMFILES::READRESULT read = PROGRAMFILES::Library(member.CharPtr(), full);
      if (read == PROGRAMFILES::READ_REFUSED) StopDamagedInstaller();
      if (read == PROGRAMFILES::READ_OK)
        library = LoadLibraryExW(WIDEPATH(full), nullptr,
                                 LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
      Logit("NUVEXAPP language library %s of the program's own files %s, gLocale= %d\n",
            member.CharPtr(), library ? "loaded as resources" : "not usable", gLocale);
    } else {
      library = LoadLibraryW(WIDEPATH(path));
    }
    if (library) {
      if (gLanguageLibraryLoaded) FreeLibrary(gResourceInstance);
      gResourceInstance = library;
      gLanguageLibraryLoaded = true;
      if (!PROGRAMFILES::AsData())
        Logit("NUVEXAPP language library %s loaded, gLocale= %d\n", path.CharPtr(), gLocale);
      return 1;
    }
    if (strcmp(name, LibraryName(NUVEX_LANG_ENGLISH)) == 0) LibraryMissing(path);
    Logit("NUVEXAPP language library %s %s, using English\n", path.CharPtr(),
          Present(path) ? "damaged" : "not found");
    gLocale = NUVEX_LANG_ENGLISH;
  }
}

void ReleaseLanguageLibrary() {
  if (!gLanguageLibraryLoaded) return;
  FreeLibrary(gResourceInstance);
  gResourceInstance = gInstance;
  gLanguageLibraryLoaded = false;
}
