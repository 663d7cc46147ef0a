// approot: AppRootMain, the life of the process from WinMain to the exit code. It splits the
// command line, finds where the program's files come from (programfiles.h), reads the
// "commandline.ini" side files into gArgs (applying the log switches as it meets them),
// settles gLocale, calls the main routine and, afterwards, logs the exit and releases the
// process-wide singletons. It knows nothing of installing.
#define NUVEX_SOURCE_NAME "approot"
#include "approot/approot.h"

#include <windows.h>
#include <commctrl.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "approot/arguments.h"
#include "approot/crashhandler.h"
#include "approot/languagelibrary.h"
#include "approot/logit.h"
#include "approot/unattended.h"
#include "approot/programdir.h"
#include "approot/programfiles.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/osys/dyncalls.h"
#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "framework/osys/systemlibrary.h"
#include "framework/osys/widepath.h"
#include "framework/strings/strings.h"
#include "framework/strings/unicode.h"
#include "framework/windows/helpfile.h"
#include "framework/windows/keyboard.h"

// The program's own module until AppRootMain records the instance it was given.
HINSTANCE gInstance = GetModuleHandleA(nullptr);
HINSTANCE gResourceInstance = GetModuleHandleA(nullptr);

namespace {

HMODULE gKernel32 = nullptr;
STRING gStartDir(".");
STRING gProgramDir(".");

constexpr int kLowFragmentationHeap = 2;
constexpr int kExitDamaged = 1;  // as an installation that could not start
constexpr size_t kSmallBlockThreshold = 1016;

// Switches the process heap to the low-fragmentation heap unless a debugger is attached;
// without the switch the runtime's small-block heap takes the small requests.
void TuneHeap() {
  const auto setinfo = DYNCALL::HeapSetInformation();
  const auto debugger = DYNCALL::IsDebuggerPresent();
  bool switched = false;
  if (debugger && debugger()) {
    LogitIf(14, "Not using LowFragmentation Heap in debugger\n");
  } else if (setinfo) {
    ULONG value = kLowFragmentationHeap;
    switched = setinfo(GetProcessHeap(), HeapCompatibilityInformation, &value, sizeof(value)) != 0;
  }
  if (!switched) _set_sbh_threshold(kSmallBlockThreshold);
}

bool EndsWithNoCase(const STRING& text, const char* ending) {
  int n = static_cast<int>(strlen(ending));
  return text.Length() >= n && text.Right(n) == ending;
}

// The side files for the program path, in reading order: "commandline.ini" and, for a program
// file ending in ".exe" or ".app", "<name>_commandline.ini", first in the program directory,
// then in the start directory when that is another one.
void SideFiles(const STRING& programpath, STRINGARRAY* files) {
  STRING trimmed = programpath;
  trimmed.Strip('R', "/.");
  FILENAME file;
  file = trimmed;
  STRING name = file.NamePart();
  STRING ownname;
  if (EndsWithNoCase(trimmed, ".exe") || EndsWithNoCase(trimmed, ".app"))
    ownname = name.Left(name.Length() - 4) || "_commandline.ini";
  const STRING* dirs[] = {&gProgramDir, &gStartDir};
  int dircount = stricmp(gStartDir.CharPtr(), gProgramDir.CharPtr(), true) != 0 ? 2 : 1;
  if (PROGRAMFILES::Form() != PROGRAMFILES::FOLDER) dircount = 1;
  for (int d = 0; d < dircount; ++d) {
    files->Add(FILENAME(*dirs[d], "commandline.ini"));
    if (ownname.Buffer) files->Add(FILENAME(*dirs[d], ownname));
  }
}

// Appends the lines of one side file to gArgs; a file that is missing or unreadable adds
// nothing. In the one-file and the listed forms the side files are the program's own files of
// those names (from its appended archive, or named by its signed list), never files found in
// the program's or the start folder.
void ReadSideFile(const STRING& path, bool servicemode) {
  STRINGARRAY lines(64);
  if (PROGRAMFILES::Form() == PROGRAMFILES::FOLDER) {
    FILENAME file;
    file = path;
    if (!file.Exists() || file.IsDirectory()) return;
    lines.Load(path);
  } else {
    STRING text;
    if (PROGRAMFILES::Read(FILENAME(path).NamePart().CharPtr(), text) != PROGRAMFILES::READ_OK)
      return;
    text.Truncate(static_cast<int>(SYSPORT::TextModeOfBytes(text.Buffer, text.Length())));
    for (int at = 0; at < text.Length();) {
      int end = text.Pos("\n", at);
      if (end < 0) end = text.Length();
      lines.Add(text.Mid(at, end - at));
      at = end + 1;
    }
  }
  for (int i = 0; i < lines.NumItems(); ++i) {
    STRING line = *lines[i];
    if (line.IsEmpty()) continue;
    line.Strip('B', " \t\r");
    if (!servicemode) LogitSetup(line.CharPtr());
    gArgs.Add(line);
  }
  Logit("NUVEXAPP processing of %s done\n", path.CharPtr());
}

// Fills gArgs from the split command line and the side files and settles gLocale.
void AcquireArguments(char* slots[], int count, int defaultlanguage) {
  gMainThreadId = GetCurrentThreadId();
  gStartDir = OSYS::GetCurrentDir();

  const STRING programpath(slots[0]);
  gProgramDir = ProgramDirOf(programpath);
  if (!SetCurrentDirectoryW(WIDEPATH(gProgramDir)))
    Logit("NUVEXAPP cannot change to %s: %s\n", gProgramDir.CharPtr(), GetErrorText(-4711).CharPtr());

  FILENAME file;
  file = programpath;
  STRING name = file.NamePart();
  const bool servicemode = name == "service.exe";
  int dot = name.Pos(".");
  gProgramName = dot >= 0 ? name.Left(dot) : name;

  STRINGARRAY sidefiles(4);
  SideFiles(programpath, &sidefiles);

  gArgs.Clear();
  for (int i = 0; i < count; ++i) {
    LogitSetup(slots[i]);
    gArgs.Add(STRING(slots[i]));
  }
  for (int i = 0; i < sidefiles.NumItems(); ++i) ReadSideFile(*sidefiles[i], servicemode);

  Logit("NUVEXAPP arguments acquired\n");
  for (int i = 0; i < gArgs.NumItems(); ++i)
    Logit("NUVEXAPP program argument %d= '%s'\n", i, gArgs[i]->CharPtr());

  if (TestArgValue("STARTUPDELAY", 0)) {
    Logit("NUVEXAPP sleeping for startupdelay\n");
    int seconds = GetArgValue("STARTUPDELAY", 0).atoi();
    // A negative delay would wrap to an endless sleep.
    if (seconds > 0) Sleep(static_cast<DWORD>(seconds) * 1000u);
  }

  STRING language = GetArgValue("LANG", 0);
  if (language == "GER")
    gLocale = NUVEX_LANG_GERMAN;
  else if (language == "ENGL")
    gLocale = NUVEX_LANG_ENGLISH;
  else if (language == "FRENCH")
    gLocale = NUVEX_LANG_FRENCH;
  else if (language == "HUNGARIAN")
    gLocale = NUVEX_LANG_HUNGARIAN;
  else
    gLocale = defaultlanguage;
  Logit("NUVEXAPP gLocale= %d\n", gLocale);
  // The switches of an unattended run are read once, for the whole program (UNATTENDED).
  gUnattended = UNATTENDED::Silent() ? 1 : 0;
}

// The exit sequence: the log's farewell, then the framework's process-wide singletons.
void ExitSequence(int result) {
  Logit("\n");
  Logit("Welcome back %s, you have safely returned to NUVEXAPP with exit code %d\n",
        gProgramName.CharPtr(), result);
  Logit("Taxi to your hangar and have a pleasant stay.\n");
  Logit("Over and out.\n");
  LogitSetup("/LOGITCLOSE");
  StringPoolShutdown();
  UNICODE::Release();
  KEYBOARD::Release();
  HELPFILE::Release();
}

}  // namespace

// The built-in texts of StopDamagedInstaller in the user's language: "%1" the installer, "%2"
// the file refused. Built in, since the language library may be what is damaged.
static const wchar_t* DamagedText(bool listed) {
  switch (gLocale) {
    case NUVEX_LANG_GERMAN:
      return listed ? L"Eine Datei des Installationsprogramms %1 stimmt nicht mit seiner Signatur "
                      L"\u00fcberein (%2).\n\nBitte besorgen Sie eine neue Kopie des "
                      L"Installationsprogramms."
                    : L"Das Installationsprogramm %1 ist besch\u00e4digt oder unvollst\u00e4ndig."
                      L"\n\nBitte laden Sie es erneut herunter.";
    case NUVEX_LANG_FRENCH:
      return listed ? L"Un fichier du programme d'installation %1 ne correspond pas \u00e0 sa "
                      L"signature (%2).\n\nVeuillez vous procurer une nouvelle copie du programme "
                      L"d'installation."
                    : L"Le programme d'installation %1 est endommag\u00e9 ou incomplet.\n\n"
                      L"Veuillez le t\u00e9l\u00e9charger \u00e0 nouveau.";
    case NUVEX_LANG_HUNGARIAN:
      return listed ? L"A(z) %1 telep\u00edt\u0151 egyik f\u00e1jlja nem egyezik az "
                      L"al\u00e1\u00edr\u00e1s\u00e1val (%2).\n\nK\u00e9rj\u00fck, szerezze be a "
                      L"telep\u00edt\u0151 \u00faj p\u00e9ld\u00e1ny\u00e1t."
                    : L"A(z) %1 telep\u00edt\u0151program s\u00e9r\u00fclt vagy hi\u00e1nyos.\n\n"
                      L"K\u00e9rj\u00fck, t\u00f6ltse le \u00fajra.";
    default:
      return listed ? L"A file of the installer %1 does not match its signature (%2).\n\nPlease "
                      L"obtain a new copy of the installer."
                    : L"The installer %1 is damaged or incomplete.\n\nPlease download it again.";
  }
}

void StopDamagedInstaller() {
  const STRING& program = PROGRAMFILES::ProgramFile();
  const bool listed = PROGRAMFILES::Form() == PROGRAMFILES::LISTED && !PROGRAMFILES::Damaged();
  Logit("NUVEXAPP %s %s (%s), exiting\n", program.CharPtr(),
        listed ? "has a file that does not match its signature" : "is damaged or incomplete",
        PROGRAMFILES::Problem().CharPtr());
  // The message with "%1" as the program and "%2" as the problem, in UTF-16.
  const WIDEPATH where(program), what(PROGRAMFILES::Problem());
  BINARY message;
  for (const wchar_t* p = DamagedText(listed); *p; p++) {
    if (p[0] != L'%' || (p[1] != L'1' && p[1] != L'2')) {
      message.AppendBytes(p, (int)sizeof *p);
      continue;
    }
    const wchar_t* field = *++p == L'1' ? where.Text() : what.Text();
    if (field) message.AppendBytes(field, (int)(std::wcslen(field) * sizeof *field));
  }
  message.AppendBytes(L"", (int)sizeof(wchar_t));
  const wchar_t* text = reinterpret_cast<const wchar_t*>(message.Buffer);
  if (gUnattended)
    Logit("NUVEXAPP unattended run, message not shown: %s\n", PathTextFromSystem(text).CharPtr());
  else
    MessageBoxW(nullptr, text, L"NuVex Setup", MB_OK | MB_ICONERROR);
  LogitSetup("/LOGITCLOSE");
  PROGRAMFILES::Close();
  exit(kExitDamaged);
}

HMODULE& GetKernel32() {
  if (!gKernel32) gKernel32 = LoadLibraryW(L"kernel32");
  return gKernel32;
}

int AppRootMain(HINSTANCE instance, APPMAINPROC appmain) {
  // Before anything else loads a library: none is taken from the program's folder by name.
  const int search = SYSTEMLIBRARY::RestrictSearch();
  pfnAppMain = appmain;

  // The command line as the system has it, so that a name outside the code page in it (a
  // folder, a log file) stays exact: a path text (widepath.h).
  STRING commandline(PathTextFromSystem(GetCommandLineW()));
  commandline.NonNull();
  char* slots[NUVEX_ARGSLOTS];
  int count = SplitCommandLine(commandline.CharPtr(), slots);
  const STRING self = FILENAME("<self>");
  slots[0] = const_cast<char*>(self.CharPtr());
  if (count == 0) count = 1;

  gInstance = instance;
  gResourceInstance = instance;

  TuneHeap();
  SetCrashLevel(0);
  OSYS::SetThreadStart(CrashHandlerThreadStart);

  // The common controls are registered by the first window the program makes
  // (WINDOW::PrepareCommonControls): a run without windows never loads them.

  _putenv("TZ=");
  _tzset();

  Logit("NUVEXAPP instance=%08x gMainThreadId= %08x\n",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(instance)),
        static_cast<unsigned>(GetCurrentThreadId()));

  PROGRAMFILES::Open();
  AcquireArguments(slots, count, static_cast<int>(GetThreadLocale() & 0x3FF));
  Logit("NUVEXAPP %s\n", PROGRAMFILES::Description().CharPtr());
  if (PROGRAMFILES::Damaged()) StopDamagedInstaller();
  Logit("NUVEXAPP library search %s\n",
        search == SYSTEMLIBRARY::SEARCH_SYSTEM_ONLY   ? "restricted to the system folder"
        : search == SYSTEMLIBRARY::SEARCH_NO_CURRENT ? "without the current folder"
                                                      : "unchanged");

  int result = 0;
  int argc = gArgs.NumItems();
  char** argv = new char*[argc + 1];
  for (int i = 0; i < argc; ++i) argv[i] = gArgs[i]->CharPtr();
  argv[argc] = nullptr;
  if (ASSERTCHECK(pfnAppMain)) result = pfnAppMain(argc, argv, _environ);
  delete[] argv;

  ExitSequence(result);

  if (gKernel32) {
    FreeLibrary(gKernel32);
    gKernel32 = nullptr;
  }
  ReleaseLanguageLibrary();
  PROGRAMFILES::Close();
  ReleaseCrashReserve();
  return result;
}
