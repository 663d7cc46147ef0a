// relocation: the uninstaller's hand-over from the installed folder to its copy under TEMP.
// Paths of the new folder and of the program go through the 16-bit calls throughout, so a
// TEMP or profile folder in any script serves.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/relocation.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "approot/approot.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/files/findfile.h"
#include "framework/osys/widepath.h"
#include "setup/exitcodes.h"
#include "setup/install/productlock.h"
#include "setup/install/removalrules.h"
#include "approot/unattended.h"
#include "setup/installscope.h"
#include "setup/installstate.h"

namespace {

// The file in the copy's own folder that brings it the removal's record (an unattended
// removal's copy, /OWNFILES).
const char kRecordName[] = "removal.record";
// The language libraries and an external hook library beside the program.
const char kLibraryPattern[] = "setup*.dll";
// The new folder's name under TEMP: this prefix, the process id and a count.
const char kFolderPrefix[] = "NuVexRemoval-";
constexpr int kFolderAttempts = 64;
// A usable copy: the program and at least this many libraries (English and another language).
constexpr int kMinLibraries = 2;

// A name from the system as an exact name.
PATHNAME Named(const wchar_t* units) { return PATHNAME::FromUtf8(Utf8FromSystem(units)); }

// A name as the program's path texts hold it (and the log shows it).
STRING Narrow(const PATHNAME& name) { return PathTextFromSystem(WIDEPATH(name)); }

// The hand-off's three handles, "%lx,%lx,%lx" as HandOver writes them and nothing after them.
// (Read with strtoul: a scanf would bring the C library's whole input conversion along.)
bool ParseHandles(const char* text, unsigned long handles[3]) {
  for (int i = 0; i < 3; i++) {
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    handles[i] = std::strtoul(text, &end, 16);
    if (*end != (i < 2 ? ',' : '\0')) return false;
    text = end + 1;
  }
  return true;
}

PATHNAME ModulePath() {
  wchar_t path[MAX_PATH * 4] = L"";
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return n > 0 && n < MAX_PATH * 4 ? Named(path) : PATHNAME();
}

// Where the name after the last separator of path begins; 0 without a separator.
int NameStart(const PATHNAME& path) {
  const char* text = path.CharPtr();
  int start = 0;
  for (int i = 0; text[i]; i++)
    if (text[i] == '\\' || text[i] == '/') start = i + 1;
  return start;
}

PATHNAME FolderOf(const PATHNAME& path) {
  const int start = NameStart(path);
  return start > 0 ? PATHNAME::FromUtf8(path.Utf8().Left(start - 1)) : PATHNAME();
}

PATHNAME NameOf(const PATHNAME& path) {
  return PATHNAME::FromUtf8(path.CharPtr() + NameStart(path));
}

bool IsPlainFolder(const PATHNAME& path) {
  const DWORD attributes = GetFileAttributesW(WIDEPATH(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A folder of this removal's own under TEMP: created new (never one that was there), and no
// link. Empty when TEMP is not set, no folder, or no new folder can be made.
PATHNAME MakeOwnFolder() {
  wchar_t temp[MAX_PATH * 4] = L"";
  const DWORD n = GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH * 4);
  STRING base = n > 0 && n < MAX_PATH * 4 ? Utf8FromSystem(temp) : STRING("");
  while (!base.IsEmpty() && (base[base.Length() - 1] == '\\' || base[base.Length() - 1] == '/'))
    base.CutRight(1);
  if (base.IsEmpty() || !IsPlainFolder(PATHNAME::FromUtf8(base))) {
    Logit("RELOCATION::HandOver TEMP (%s) is no folder\n",
          Narrow(PATHNAME::FromUtf8(base)).CharPtr());
    return PATHNAME();
  }
  for (int i = 0; i < kFolderAttempts; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%lx-%lx", kFolderPrefix, GetCurrentProcessId(),
                  static_cast<unsigned long>(GetTickCount() + i));
    const PATHNAME folder = PATHNAME::FromUtf8(base || "\\" || name);
    if (!CreateDirectoryW(WIDEPATH(folder), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      Logit("RELOCATION::HandOver cannot create %s, error=%lu\n", Narrow(folder).CharPtr(),
            GetLastError());
      return PATHNAME();
    }
    if (!IsPlainFolder(folder)) {
      Logit("RELOCATION::HandOver %s is no plain folder, not used\n", Narrow(folder).CharPtr());
      return PATHNAME();
    }
    Logit("RELOCATION::HandOver created %s\n", Narrow(folder).CharPtr());
    return folder;
  }
  return PATHNAME();
}

// Copies the program and the libraries of installed into folder (new files only); the copy's
// program path, empty when a copy failed or too few libraries are there.
PATHNAME CopyUninstaller(const STRING& installed, const PATHNAME& folder, STRINGARRAY& copied) {
  STRINGARRAY libraries(16);
  OSYS::ListFiles(installed.CharPtr(), kLibraryPattern, &libraries, false);
  if (libraries.NumItems() < kMinLibraries) {
    Logit("RELOCATION::HandOver only %d libraries in %s, not relocated\n", libraries.NumItems(),
          installed.CharPtr());
    return PATHNAME();
  }
  const PATHNAME program = ModulePath();
  if (program.IsEmpty()) return program;
  PATHNAME copy;
  for (int i = -1; i < libraries.NumItems(); i++) {
    const PATHNAME source = i < 0 ? program : PATHNAME::FromText(*libraries.Get(i));
    const PATHNAME target = folder.Join(NameOf(source));
    const bool ok = CopyFileW(WIDEPATH(source), WIDEPATH(target), TRUE) != 0;
    Logit("RELOCATION::HandOver copied %s to %s, ok=%d\n", Narrow(source).CharPtr(),
          Narrow(target).CharPtr(), ok ? 1 : 0);
    if (!ok) return PATHNAME();
    copied.Add(target.Utf8());
    if (i < 0) copy = target;
  }
  return copy;
}

// What a failed hand-over copied goes again, with the new folder.
void TakeBack(const PATHNAME& folder, const STRINGARRAY& copied) {
  for (int i = 0; i < copied.NumItems(); i++) {
    DeleteFileW(WIDEPATH(*copied.Get(i)));
  }
  RemoveDirectoryW(WIDEPATH(folder));
}

HANDLE InheritableCopy(HANDLE handle, DWORD access, DWORD options) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, TRUE,
                       options))
    return nullptr;
  return copy;
}

// The copy's exit code as it reported it; false when the pipe ended first.
bool ReadResult(HANDLE pipe, DWORD& code) {
  unsigned char bytes[sizeof(DWORD)];
  DWORD got = 0;
  while (got < sizeof(bytes)) {
    DWORD n = 0;
    if (!ReadFile(pipe, bytes + got, sizeof(bytes) - got, &n, nullptr) || n == 0) return false;
    got += n;
  }
  std::memcpy(&code, bytes, sizeof(code));
  return true;
}

const char* LanguageSwitch() {
  switch (gLocale) {
    case NUVEX_LANG_GERMAN: return "GER";
    case NUVEX_LANG_FRENCH: return "FRENCH";
    case NUVEX_LANG_HUNGARIAN: return "HUNGARIAN";
    default: return "ENGL";
  }
}

bool StartsWithNoCase(const STRING& text, const char* start) {
  const int n = static_cast<int>(std::strlen(start));
  return text.Length() >= n && text.Left(n) == start;
}

STRING FullPath(const STRING& name) {
  wchar_t full[MAX_PATH * 4] = L"";
  const DWORD n = GetFullPathNameW(WIDEPATH(name), MAX_PATH * 4, full, nullptr);
  return n > 0 && n < MAX_PATH * 4 ? PathTextFromSystem(full) : STRING(name);
}

// A diagnostic log switch of the first instance as the copy takes it; null for other
// arguments. Both instances append to one file.
STRING LogSwitch(const STRING& argument) {
  if (argument.Length() < 2 || (argument.Left(1) != "/" && argument.Left(1) != "-")) return STRING();
  const STRING name = argument.Mid(1);
  if (StartsWithNoCase(name, "LOGITCLOSE")) return STRING();
  if (StartsWithNoCase(name, "LOGIT")) {
    STRING value = name.Mid(5);
    for (const char* variant : {"KEEP", "HARD"})
      if (StartsWithNoCase(value, variant)) value = value.Mid(4);
    if (value.Left(1) == ":") value = value.Mid(1);
    if (value.IsEmpty()) return STRING("/LOGITKEEP");
    if (StartsWithNoCase(value, "UNIQUE") || value == "CONSOLE" || value == "STDERR")
      return "/LOGIT:" || value;
    if (value.Pos("\"") >= 0) return STRING();
    return "\"/LOGITKEEP:" || FullPath(value) || "\"";
  }
  if (StartsWithNoCase(name, "LOG:") || StartsWithNoCase(name, "D:") || name == "LOGDEBUG" ||
      name == "LOGDBG")
    return argument.Pos(" ") < 0 ? STRING(argument) : STRING();
  return STRING();
}

}  // namespace

namespace RELOCATION {

STRING HandedOnSwitches() {
  STRING switches("");
  const UNATTENDED& unattended = UNATTENDED::Run();
  if (unattended.Level)
    switches.Append(unattended.Level == UNATTENDED_VERYSILENT ? " /VERYSILENT" : " /SILENT");
  if (unattended.Level && unattended.RemoveUserData) switches.Append(" /REMOVEUSERDATA");
  if (!unattended.LogFile.IsEmpty() && unattended.LogFile.Pos("\"") < 0)
    switches = switches || " \"/LOG=" || FullPath(unattended.LogFile) || "\"";
  for (int i = 1; i < gArgs.NumItems(); i++) {
    const STRING log = LogSwitch(*gArgs.Get(i));
    if (!log.IsEmpty()) switches = switches || " " || log;
  }
  // A per-user installation's copy reads the same entry.
  return switches || SCOPE::RemovalSwitch() || " /LANG:" || LanguageSwitch();
}

// The uninstaller copied into a new folder of its own under TEMP.
struct COPIEDOUT {
  COPIEDOUT() : Copied(16) {}
  PATHNAME Folder;
  PATHNAME Program;     // the copy's program
  STRINGARRAY Copied;   // what was copied (UTF-8), taken back when the copy is not started
};

namespace {

// The copy under TEMP, started: its process and the first instance's end of the pipe on which
// the copy reports.
struct STARTEDCOPY {
  KERNELHANDLE Child;
  KERNELHANDLE Report;
};

// Makes the new folder and copies the uninstaller (program and the libraries in installed)
// into it. False when that failed (what was copied is taken back).
bool CopyOut(const STRING& installed, COPIEDOUT& out) {
  out.Folder = MakeOwnFolder();
  if (out.Folder.IsEmpty()) return false;
  out.Program = CopyUninstaller(installed, out.Folder, out.Copied);
  if (!out.Program.IsEmpty()) return true;
  TakeBack(out.Folder, out.Copied);
  return false;
}

// Starts the copied uninstaller with "-remove" key "-final", the hand-off's handles, with
// ownfiles the switch /OWNFILES, and the handed-on switches. False when nothing was started
// (what was copied is taken back).
bool StartCopy(const COPIEDOUT& out, const STRING& key, const PRODUCTLOCK& lock, bool ownfiles,
               STARTEDCOPY& copy) {
  const PATHNAME& folder = out.Folder;
  const PATHNAME& program = out.Program;
  const STRINGARRAY& copied = out.Copied;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readend = nullptr, writeend = nullptr;
  if (!CreatePipe(&readend, &writeend, &inherit, 0)) {
    TakeBack(folder, copied);
    return false;
  }
  KERNELHANDLE reader(readend), writer(writeend);
  SetHandleInformation(readend, HANDLE_FLAG_INHERIT, 0);
  KERNELHANDLE lockcopy(lock.HandOn());
  // The copy holds the lock's marker from its start, so that the lock never looks unmarked
  // between this instance's end and the copy's taking it over (an installation then waits).
  KERNELHANDLE markercopy(lock.HandOnMarker());
  KERNELHANDLE self(InheritableCopy(GetCurrentProcess(), SYNCHRONIZE, 0));
  if (!lockcopy || !self) {
    Logit("RELOCATION::HandOver the handles cannot be handed on, error=%lu\n", GetLastError());
    TakeBack(folder, copied);
    return false;
  }
  STRING arguments;
  arguments.Format("-remove \"%s\" -final /%s:%lx,%lx,%lx", key.CharPtr(), kHandOffSwitch,
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lockcopy.Get())),
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(writer.Get())),
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(self.Get())));
  if (ownfiles) arguments = arguments || " /" || kOwnFilesSwitch;
  arguments = arguments || HandedOnSwitches();
  // The command line in 16-bit units, writable as CreateProcessW wants it.
  const WIDEPATH wideprogram(program), widearguments(arguments);
  BINARY commandline;
  commandline.Flags |= STRINGFLAG_WIDE;
  for (const wchar_t* part : {L"\"", wideprogram.Text(), L"\" ", widearguments.Text()})
    commandline.AppendBytes(part, 2 * lstrlenW(part));
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof(process));
  const BOOL started =
      CreateProcessW(wideprogram, reinterpret_cast<wchar_t*>(commandline.Buffer), nullptr, nullptr,
                     TRUE, 0, nullptr, WIDEPATH(folder), &startup, &process);
  Logit("SETUP::Uninstall started %s %s, ok=%d\n", Narrow(program).CharPtr(),
        arguments.CharPtr(), started ? 1 : 0);
  if (!started) {
    Logit("RELOCATION::HandOver error=%lu\n", GetLastError());
    TakeBack(folder, copied);
    return false;
  }
  copy.Child.Reset(process.hProcess);
  KERNELHANDLE thread(process.hThread);
  // The copy holds its ends now; the pipe ends when the copy's end closes.
  copy.Report.Reset(reader.Release());
  return true;
}

}  // namespace

bool HandOver(const STRING& installed, const STRING& key, const PRODUCTLOCK& lock,
              int& exitcode) {
  COPIEDOUT out;
  STARTEDCOPY copy;
  if (!CopyOut(installed, out) || !StartCopy(out, key, lock, false, copy)) return false;
  DWORD code = 0;
  if (ReadResult(copy.Report.Get(), code)) {
    exitcode = static_cast<int>(code);
    Logit("RELOCATION::HandOver the copy reports exit code %d\n", exitcode);
    return true;
  }
  WaitForSingleObject(copy.Child.Get(), INFINITE);
  if (!GetExitCodeProcess(copy.Child.Get(), &code) || code == 0) code = SETUPEXIT::CouldNotStart;
  exitcode = static_cast<int>(code);
  Logit("RELOCATION::HandOver the copy ended without a report, exit code %d\n", exitcode);
  return true;
}

OWNFILESCOPY::OWNFILESCOPY(const STRING& installed, const STRING& key, const PRODUCTLOCK& lock)
    : Out(new COPIEDOUT()), Key(key), Lock(lock) {
  // Copied before the removal starts (it may delete a recorded file of the same name); only
  // the process start runs beside it.
  if (!CopyOut(installed, *Out)) return;
  thread.Reset(CreateThread(nullptr, 0, Start, this, 0, nullptr));
  if (!thread) Start(this);
}

OWNFILESCOPY::~OWNFILESCOPY() { Finish(); }

DWORD WINAPI OWNFILESCOPY::Start(void* self) {
  OWNFILESCOPY& me = *static_cast<OWNFILESCOPY*>(self);
  STARTEDCOPY copy;
  if (!StartCopy(*me.Out, me.Key, me.Lock, true, copy)) return 0;
  me.report.Reset(copy.Report.Release());
  me.started = true;
  return 0;
}

void OWNFILESCOPY::Finish() {
  if (!thread) return;
  WaitForSingleObject(thread.Get(), INFINITE);
  thread.Reset();
}

bool OWNFILESCOPY::Hand(const STRING& text) {
  Finish();
  if (!started) return false;
  // Written into the copy's own folder, which it reads once this instance has ended: nothing
  // here waits for the copy.
  const PATHNAME path = Out->Folder.Join(PATHNAME::FromUtf8(STRING(kRecordName)));
  HANDLE file = CreateFileW(WIDEPATH(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const DWORD length = static_cast<DWORD>(text.Length());
  bool ok = false;
  if (file != INVALID_HANDLE_VALUE) {
    ok = WriteFile(file, text.CharPtr(), length, &written, nullptr) && written == length;
    ok = CloseHandle(file) && ok;
  }
  Logit("RELOCATION::OWNFILESCOPY record of %d bytes written to %s, ok=%d\n",
        static_cast<int>(length), Narrow(path).CharPtr(), ok ? 1 : 0);
  return ok;
}

HANDOFF::HANDOFF() {
  const STRING value = GetArgValue(kHandOffSwitch, 0);
  if (value.IsEmpty()) return;
  unsigned long handles[3] = {0, 0, 0};
  if (!ParseHandles(value.CharPtr(), handles)) {
    Logit("RELOCATION::HANDOFF malformed %s\n", value.CharPtr());
    return;
  }
  HANDLE h[3];
  for (int i = 0; i < 3; i++) {
    h[i] = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handles[i]));
    DWORD flags = 0;
    if (!h[i] || !GetHandleInformation(h[i], &flags)) {
      Logit("RELOCATION::HANDOFF handle %d (%lx) is not usable\n", i, handles[i]);
      return;
    }
  }
  // None of them goes on to a program this copy starts.
  for (HANDLE handle : h) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  lock = h[0];
  result.Reset(h[1]);
  first.Reset(h[2]);
  present = true;
  Logit("RELOCATION::HANDOFF from the first instance\n");
  ownfiles = TestArg(kOwnFilesSwitch) != 0;
}

bool HANDOFF::ReadRecord(STRING& text) {
  text = "";
  const PATHNAME path = FolderOf(ModulePath()).Join(PATHNAME::FromUtf8(STRING(kRecordName)));
  HANDLE file = CreateFileW(WIDEPATH(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Logit("RELOCATION::HANDOFF no record of the first instance in %s\n", Narrow(path).CharPtr());
    return false;
  }
  char bytes[4096];
  DWORD n = 0;
  while (ReadFile(file, bytes, sizeof(bytes), &n, nullptr) && n > 0)
    text.Append(bytes, static_cast<int>(n));
  CloseHandle(file);
  DeleteFileW(WIDEPATH(path));
  Logit("RELOCATION::HANDOFF record of %d bytes from the first instance\n", text.Length());
  return !text.IsEmpty();
}

void HANDOFF::Report(int exitcode) {
  if (!result) return;
  const DWORD code = static_cast<DWORD>(exitcode);
  DWORD written = 0;
  const BOOL ok = WriteFile(result.Get(), &code, sizeof(code), &written, nullptr);
  Logit("RELOCATION::HANDOFF reported exit code %d, ok=%d\n", exitcode,
        ok && written == sizeof(code) ? 1 : 0);
  result.Reset();
}

bool HANDOFF::WaitForFirst(int timeout) {
  if (!first) return true;
  const bool ended = WaitForSingleObject(first.Get(), static_cast<DWORD>(timeout)) == WAIT_OBJECT_0;
  Logit("RELOCATION::HANDOFF the first instance has ended=%d\n", ended ? 1 : 0);
  first.Reset();
  return ended;
}

void LeaveOwnFolder() {
  const PATHNAME program = ModulePath();
  const PATHNAME folder = FolderOf(program);
  if (folder.IsEmpty() ||
      std::strncmp(NameOf(folder).CharPtr(), kFolderPrefix, std::strlen(kFolderPrefix)) != 0 ||
      !IsPlainFolder(folder)) {
    Logit("RELOCATION::LeaveOwnFolder %s is no folder of a relocated copy\n",
          Narrow(folder).CharPtr());
    return;
  }
  // Listed through the wide calls: this folder may lie below a profile in another script.
  PATHNAME files[64];
  int count = 0;
  files[count++] = program;
  for (FINDFILE find(FINDFILE::Join(folder.Utf8(), kLibraryPattern)); find.Valid(); find.Next())
    if (!find.IsDirectory() && count < 64)
      files[count++] = folder.Join(PATHNAME::FromText(find.Name()));
  for (int i = 0; i < count; i++) {
    const bool deleted = i > 0 && DeleteFileW(WIDEPATH(files[i]));
    const int scheduled = deleted ? 0 : REMOVALRULES::DeleteAtRestart(files[i]);
    Logit("RELOCATION::LeaveOwnFolder %s deleted=%d, at the next start=%d\n",
          Narrow(files[i]).CharPtr(), deleted ? 1 : 0, scheduled);
  }
  const int scheduled = REMOVALRULES::DeleteAtRestart(folder);
  Logit("RELOCATION::LeaveOwnFolder %s at the next start=%d\n", Narrow(folder).CharPtr(),
        scheduled);
}

}  // namespace RELOCATION
