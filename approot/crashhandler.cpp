// crashhandler: the crash level and the unhandled-exception filter. On a fault nothing else
// handles, the filter asks the user whether a crash-information file is made; on Yes it writes
// a minidump of the process to the desktop with the system's debugging library, compresses it
// with gzip and opens the vendor's upload page. The process then ends.
//
// Everything the report needs is prepared when the handler is installed, before any fault: the
// memory reserve, the debugging library (from the system folder by its full path) and a
// reporting thread that waits. The faulting thread only hands its fault over and waits; the
// question, the dump and the archive are made on the reporting thread.
#include "approot/crashhandler.h"

#include <windows.h>
#include <dbghelp.h>
#include <zlib.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/winnuvex.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/dyncalls.h"
#include "framework/osys/widepath.h"
#include "framework/strings/strings.h"

// The vendor's crash-report address without a trailing slash; the build sets it
// (NUVEX_CRASHREPORT_URL in CMake).
#ifndef NUVEX_CRASHREPORT_URL
#define NUVEX_CRASHREPORT_URL "https://www.nuvex.example"
#endif

namespace {

const SIZE_T kReserveSize = 65536;
const int kBlockSize = 4096;
const int kMaxNumber = 99;

volatile LONG gCrashLevel = 0;
bool gFirstRequest = true;
// The thread that runs the handler; 0 until one does.
volatile LONG gHandlerThread = 0;
// Memory given back at the start of the handler, so that it can work after running out.
void* gReserve = nullptr;

typedef DYNCALL::MiniDumpWriteDump_TYPE MINIDUMPWRITEDUMP;

// What the handler prepares once, and the hand-over from the faulting thread to the reporting
// thread.
struct PREPARED {
  HMODULE Dbghelp;
  MINIDUMPWRITEDUMP WriteDump;  // null when the system's debugging library is missing
  HANDLE Request;               // set by the faulting thread: Fault and Faulting are filled
  HANDLE Done;                  // set by the reporting thread when the report is made
  _EXCEPTION_POINTERS* Fault;
  DWORD Faulting;
};
PREPARED gPrepared = {};
// 0 not prepared, 1 being prepared, 2 ready (the reporting thread waits).
volatile LONG gPreparedState = 0;

void MakeCrashReport(_EXCEPTION_POINTERS* exception, DWORD faulting);

DWORD WINAPI ReportThread(void*) {
  WaitForSingleObject(gPrepared.Request, INFINITE);
  MakeCrashReport(gPrepared.Fault, gPrepared.Faulting);
  SetEvent(gPrepared.Done);
  return 0;
}

// Loads the debugging library from the system folder (never one of that name elsewhere) and
// starts the reporting thread, once.
void Prepare() {
  if (InterlockedCompareExchange(&gPreparedState, 1, 0) != 0) return;
  gPrepared.WriteDump = DYNCALL::MiniDumpWriteDump();
  gPrepared.Dbghelp = gPrepared.WriteDump ? GetModuleHandleW(L"dbghelp.dll") : nullptr;
  gPrepared.Request = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  gPrepared.Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = gPrepared.Request && gPrepared.Done
                      ? ::CreateThread(nullptr, 65536, ReportThread, nullptr, 0, nullptr)
                      : nullptr;
  if (thread) CloseHandle(thread);
  // Without the thread the fault is reported on the faulting thread, as a last resort.
  InterlockedExchange(&gPreparedState, thread ? 2 : 3);
}

void Install() {
  if (!gReserve) gReserve = HeapAlloc(GetProcessHeap(), 0, kReserveSize);
  Prepare();
  SetUnhandledExceptionFilter(WriteDumpToFileHandler);
}

// The dump kinds by crash level modulo 5: the name in the file name and the dump type.
struct DUMPKIND {
  const char* Name;
  DWORD Type;
};
const DUMPKIND kKinds[] = {
    {"TINY", MiniDumpNormal},
    {"MINI", MiniDumpWithProcessThreadData | MiniDumpWithIndirectlyReferencedMemory |
                 MiniDumpScanMemory},
    {"NUVEX", MiniDumpWithProcessThreadData | MiniDumpWithIndirectlyReferencedMemory |
                  MiniDumpScanMemory | MiniDumpWithHandleData | MiniDumpWithDataSegs},
    {"MIDI", MiniDumpWithPrivateReadWriteMemory | MiniDumpWithProcessThreadData |
                 MiniDumpWithUnloadedModules | MiniDumpWithHandleData | MiniDumpWithDataSegs},
    {"MAXI", MiniDumpWithProcessThreadData | MiniDumpWithUnloadedModules |
                 MiniDumpWithHandleData | MiniDumpWithFullMemory},
};


const char kQuestion[] =
    "The program %s has encountered an error and will be terminated.\n\nYou can choose to "
    "create a file containing crash-debugging information,\nwhich you can then upload or email "
    "to NuVex.\n\n Filename: %s\n (in folder '%s')\n\nDo you now want to create and send the "
    "crash-information (a web browser will open with an upload form to send the file)?";
const char kQuestionGerman[] =
    "Das Programm %s hat einen Fehler verursacht und muss beendet werden.\n\nSie k\366nnen eine "
    "Datei mit Crash-Informationen erzeugen und diese dann\nper Web-Upload oder Email an NuVex "
    "senden.\n\n Filename: %s\n (im Ordner '%s')\n\nWollen Sie die Crash-Informationen erzeugen "
    "und an NuVex senden(zum Upload \366ffnet sich ein Web-Formular)?";

bool Exists(const STRING& path) {
  return GetFileAttributesW(WIDEPATH(path)) != INVALID_FILE_ATTRIBUTES;
}

// The program tag: program name and version without dots, in upper case ("SETUP100").
STRING ProgramTag() {
  STRING tag = gProgramName || gProgramVersion;
  tag.Replace(".", "");
  return tag.ToUpper();
}

// The user's logon name with blanks as "_"; empty when it cannot be read.
STRING UserPart() {
  STRING user = OSYS::GetUserName();
  user.NonNull();
  return user.Replace(" ", "_");
}

// The first free dump file name in folder (neither it nor it with ".gz" exists); the last
// number's name when all are taken.
STRING DumpFileName(const STRING& folder, const STRING& tag, const STRING& user, const char* kind) {
  STRING name;
  for (int n = 0; n <= kMaxNumber; n++) {
    name = "NuVex.CrashInfo." || tag || "." || user;
    if (n > 0) name.Append(STRING::FromInt(n));
    name.Append(".");
    name.Append(kind);
    name.Append(".dmp");
    STRING path = folder || name;
    if (!Exists(path) && !Exists(path || ".gz")) break;
  }
  return name;
}

// Writes the dump; false when the file cannot be created or the dump fails.
bool WriteDump(MINIDUMPWRITEDUMP writedump, const STRING& path, DWORD type,
               _EXCEPTION_POINTERS* exception, DWORD faulting) {
  // Created new: a name that exists meanwhile (a file, or a link planted there) is refused.
  HANDLE file = CreateFileW(WIDEPATH(path), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Logit("NUVEXAPP::WriteDumpToFileHandler cannot create %s: %s\n", path.CharPtr(),
          GetErrorText(-4711).CharPtr());
    return false;
  }
  MINIDUMP_EXCEPTION_INFORMATION information = {faulting, exception, FALSE};
  const BOOL ok = writedump(GetCurrentProcess(), GetCurrentProcessId(), file,
                            static_cast<MINIDUMP_TYPE>(type), exception ? &information : nullptr,
                            nullptr, nullptr);
  if (!ok)
    Logit("NUVEXAPP::WriteDumpToFileHandler MiniDumpWriteDump failed: %s\n",
          GetErrorText(-4711).CharPtr());
  CloseHandle(file);
  return ok != 0;
}

// The compressed copy's writer (SetCrashArchiveWrite); null: WriteFile.
CRASHARCHIVEWRITE gArchiveWrite = nullptr;

// Writes all bytes to a file; false on a short write.
bool WriteAll(HANDLE file, const unsigned char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    const BOOL ok = gArchiveWrite
                        ? gArchiveWrite(file, data, static_cast<DWORD>(size), &written, nullptr)
                        : WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    if (!ok || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Compresses the open dump in into the open archive out in the gzip format (zlib's deflate
// with the gzip wrapper), in blocks of kBlockSize bytes. True when every block and the end of
// the stream are written.
bool Deflate(HANDLE in, HANDLE out, int& blocks) {
  z_stream z = {};
  // 15 + 16: a window of 32 KiB and the gzip header and trailer instead of zlib's.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  unsigned char block[kBlockSize];
  unsigned char packed[kBlockSize];
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    DWORD got = 0;
    if (!ReadFile(in, block, kBlockSize, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got > 0) blocks++;
    flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = block;
    z.avail_in = got;
    int rc;
    do {
      z.next_out = packed;
      z.avail_out = kBlockSize;
      rc = deflate(&z, flush);
      ok = rc != Z_STREAM_ERROR && WriteAll(out, packed, kBlockSize - z.avail_out);
    } while (ok && z.avail_out == 0);
    if (flush == Z_FINISH && rc != Z_STREAM_END) ok = false;
  }
  deflateEnd(&z);
  return ok;
}

// Compresses path into path + ".gz" and removes path once every block is in the closed
// archive; on any failure the uncompressed dump stays and the partial archive goes. The
// archive is a new file: a file or link of its name that is there already is never written
// through nor deleted.
void Compress(const STRING& path) {
  const STRING gzpath = path || ".gz";
  const WIDEPATH widepath(path), widegz(gzpath);
  HANDLE in = CreateFileW(widepath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  HANDLE out = CreateFileW(widegz, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  int blocks = 0;
  bool ok = out != INVALID_HANDLE_VALUE && Deflate(in, out, blocks);
  CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE && !CloseHandle(out)) ok = false;
  if (ok && blocks > 0) {
    DeleteFileW(widepath);
  } else {
    Logit("NUVEXAPP::WriteDumpToFileHandler compression failed, the dump stays uncompressed\n");
    if (out != INVALID_HANDLE_VALUE) DeleteFileW(widegz);
  }
}

// The file name as it stands in the upload page's query: letters, digits and "-_.~" as they
// are, every other byte as %XX.
STRING QueryValue(const STRING& text) {
  static const char kHex[] = "0123456789ABCDEF";
  STRING value("");
  for (int i = 0; i < text.Length(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      value.AppendBytes(&c, 1);
    } else {
      const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      value.AppendBytes(escaped, 3);
    }
  }
  return value;
}

void OpenUploadPage(const STRING& name) {
  STRING address = NUVEX_CRASHREPORT_URL "/common/crashreport.php?filename=" || QueryValue(name);
  if (IsGermanLocale()) address.Append("&html=htm");
  OSYS::OpenDocument(address.CharPtr(), nullptr);
}

// Steps of the handler after the reserve is given back; the caller logs the end and closes
// the log.
void MakeCrashReport(_EXCEPTION_POINTERS* exception, DWORD faulting) {
  STRING folder = GetSystemPath(SYSPATH_DESKTOP);
  const STRING tag = ProgramTag();
  const STRING user = UserPart();
  const DUMPKIND& kind = kKinds[GetCrashLevel() % 5];

  HMODULE dbghelp = gPrepared.Dbghelp;
  MINIDUMPWRITEDUMP writedump = gPrepared.WriteDump;
  if (!writedump) {
    Logit("NUVEXAPP::WriteDumpToFileHandler failed to load dll or proc address (%08x/%08x)\n",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(dbghelp)),
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(writedump)));
    return;
  }

  // Without a desktop the dump goes beside the program, and no page is opened.
  const bool desktop = !folder.IsEmpty();
  if (!desktop) {
    FILENAME program;
    program = OSYS::GetModuleFileName();
    folder = program.DirPart();
    if (folder.Length() > 0 && folder[folder.Length() - 1] != '\\') folder.Append("\\");
  }
  const STRING name = DumpFileName(folder, tag, user, kind.Name);
  const STRING path = folder || name;

  STRING question;
  STRING shownfolder = folder;
  shownfolder.Strip('R', "\\");
  question.Format(IsGermanLocale() ? kQuestionGerman : kQuestion, tag.CharPtr(), name.CharPtr(),
                  shownfolder.CharPtr());
  if (!WINNUVEX::YesNoMsgBox(nullptr, gProgramName.CharPtr(), question.CharPtr())) return;

  if (!WriteDump(writedump, path, kind.Type, exception, faulting)) return;
  Compress(path);
  Logit("NUVEXAPP::WriteDumpToFileHandler dump file written (%s)\n", path.CharPtr());
  if (desktop) OpenUploadPage(name);
}

}  // namespace

void SetCrashArchiveWrite(CRASHARCHIVEWRITE write) { gArchiveWrite = write; }

void SetCrashLevel(int level) {
  if (gFirstRequest) {
    gFirstRequest = false;
    if (IsDebuggerPresent())
      LogitIf(14, "Not setting crash logger ExceptionHandler when debugging\n");
  }
  for (;;) {
    LONG current = gCrashLevel;
    if (level <= current) break;
    if (InterlockedCompareExchange(&gCrashLevel, level, current) == current) break;
  }
  if (gCrashLevel > 0) Install();
}

int GetCrashLevel() { return (int)gCrashLevel; }

void CrashHandlerThreadStart() { SetCrashLevel(0); }

void ReleaseCrashReserve() {
  if (void* reserve = InterlockedExchangePointer(&gReserve, nullptr))
    HeapFree(GetProcessHeap(), 0, reserve);
}

long __stdcall WriteDumpToFileHandler(_EXCEPTION_POINTERS* exception) {
  // One report per process. A fault inside the handler ends the process at once; another
  // thread that faults meanwhile waits for the process to end with the first report.
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  const LONG running = InterlockedCompareExchange(&gHandlerThread, self, 0);
  if (running == self) return EXCEPTION_EXECUTE_HANDLER;
  if (running != 0) {
    for (;;) Sleep(INFINITE);
  }
  Logit("NUVEXAPP::WriteDumpToFileHandler entered\n");
  ReleaseCrashReserve();
  if (exception && exception->ExceptionRecord)
    Logit("NUVEXAPP::WriteDumpToFileHandler exception %08lx at %p\n",
          exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
  if (gPreparedState == 2) {
    // The reporting thread asks, writes and compresses; this thread only waits for it.
    gPrepared.Fault = exception;
    gPrepared.Faulting = static_cast<DWORD>(self);
    SetEvent(gPrepared.Request);
    WaitForSingleObject(gPrepared.Done, INFINITE);
  } else {
    if (gPreparedState == 0) Prepare();
    MakeCrashReport(exception, static_cast<DWORD>(self));
  }
  Logit("NUVEXAPP::WriteDumpToFileHandler finished\n");
  LogitSetup("/LOGITCLOSE");
  return EXCEPTION_EXECUTE_HANDLER;
}

// The system's context capture walks the frame-pointer chain: this function keeps its frame.
__attribute__((optimize("no-omit-frame-pointer"))) void CrashHandlerEndProcess() {
  // The record of an access violation at the caller's point.
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  EXCEPTION_POINTERS pointers = {&record, &context};
  if (gCrashLevel > 0) WriteDumpToFileHandler(&pointers);
  TerminateProcess(GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
  ExitProcess(EXCEPTION_ACCESS_VIOLATION);  // not reached: TerminateProcess does not return here
}
