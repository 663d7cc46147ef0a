// printertest: shared helpers of the printer tests, see the header.
#include "tests/framework/printer/printertest.h"

#include <winspool.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/logcapture.h"

namespace PRINTERTEST {

namespace {

// Records printed text in an enhanced metafile and reads it back, and gives the tests access to
// the Linux side of Wine. Open makes the metafile's device context the printer's; Close ends the
// recording and walks its records through CollectText, which turns each text record into a
// TEXTOUT. The path helpers use conversion functions that Wine adds to kernel32. RunShell builds
// on UnixPath and ScratchDir and learns a script's result from a file, not from a process handle.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  auto* outputs = reinterpret_cast<std::vector<TEXTOUT>*>(data);
  const BYTE* base = reinterpret_cast<const BYTE*>(record);
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* out = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    // offString counts bytes from the start of the record, hence the byte pointer as base.
    const auto* text = reinterpret_cast<const WCHAR*>(base + out->emrtext.offString);
    char narrow[1024] = "";
    // Code page 1252 turns the text back into single bytes, so "Gr\xfc\xdf" compares equal to what
    // a test wrote. If the conversion fails, the output is still kept, with an empty text.
    int n = WideCharToMultiByte(1252, 0, text, (int)out->emrtext.nChars, narrow,
                                sizeof(narrow), nullptr, nullptr);
    outputs->push_back({(int)out->emrtext.ptlReference.x, (int)out->emrtext.ptlReference.y,
                        std::string(narrow, n > 0 ? n : 0)});
  } else if (record->iType == EMR_EXTTEXTOUTA) {
    const auto* out = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
    const char* text = reinterpret_cast<const char*>(base + out->emrtext.offString);
    outputs->push_back({(int)out->emrtext.ptlReference.x, (int)out->emrtext.ptlReference.y,
                        std::string(text, out->emrtext.nChars)});
  }
  // Zero would end the enumeration at this record.
  return 1;
}

}  // namespace

METAFILEPRINTER::~METAFILEPRINTER() {
  if (hDC) DeleteEnhMetaFile(CloseEnhMetaFile(hDC));
  // The base class destructor runs after this one and must not find the closed context.
  hDC = nullptr;
}

bool METAFILEPRINTER::Open() {
  HDC screen = GetDC(nullptr);
  Install(CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr));
  // The screen context serves only as the reference device during creation.
  ReleaseDC(nullptr, screen);
  return hDC != nullptr;
}

std::vector<TEXTOUT> METAFILEPRINTER::Close() {
  std::vector<TEXTOUT> outputs;
  // Closing invalidates the device context, so hDC is cleared at once. The font stays set in the
  // printer.
  HENHMETAFILE metafile = CloseEnhMetaFile(hDC);
  hDC = nullptr;
  if (metafile) {
    // No device context is needed, because the callback only reads the records and draws nothing.
    EnumEnhMetaFile(nullptr, metafile, CollectText, &outputs, nullptr);
    DeleteEnhMetaFile(metafile);
  }
  return outputs;
}

std::string DefaultPrinter() {
  char name[256] = "";
  DWORD size = sizeof(name);
  return GetDefaultPrinterA(name, &size) ? name : "";
}

std::string UnixPath(const std::string& windows) {
  typedef char*(CDECL * TOUNIX)(const WCHAR*);
  // Outside Wine the export does not exist; the null pointer then leads to an empty result.
  auto convert = (TOUNIX)(void*)GetProcAddress(GetModuleHandleA("kernel32"),
                                               "wine_get_unix_file_name");
  WCHAR wide[MAX_PATH];
  if (!convert || !MultiByteToWideChar(CP_ACP, 0, windows.c_str(), -1, wide, MAX_PATH))
    return "";
  char* unix = convert(wide);
  if (!unix) return "";
  std::string path = unix;
  // Wine allocates the returned path on the process heap, and the caller has to free it there.
  HeapFree(GetProcessHeap(), 0, unix);
  return path;
}

std::string WindowsPath(const std::string& unix) {
  typedef WCHAR*(CDECL * TODOS)(const char*);
  auto convert = (TODOS)(void*)GetProcAddress(GetModuleHandleA("kernel32"),
                                              "wine_get_dos_file_name");
  WCHAR* dos = convert ? convert(unix.c_str()) : nullptr;
  if (!dos) return "";
  char path[MAX_PATH] = "";
  WideCharToMultiByte(CP_ACP, 0, dos, -1, path, sizeof(path), nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

int RunShell(const std::string& script, const std::vector<std::string>& args, int timeoutms) {
  // A Linux program started through Wine gives no process handle to wait on: the script runs
  // from a file, and a wrapper leaves its exit status in "<script>.rc" when it has ended.
  static int counter = 0;
  char name[64];
  // Process id and counter keep the files of parallel test programs and of successive calls apart,
  // as in "shell_1234_1.sh".
  snprintf(name, sizeof(name), "shell_%lu_%d.sh", GetCurrentProcessId(), ++counter);
  const std::string file = ScratchDir() + name;
  const std::string rcfile = file + ".rc";
  // A status file left by an earlier run would be taken for this script's result.
  DeleteFileA(rcfile.c_str());
  // Binary mode keeps line feeds as they are; sh would read a carriage return as part of a
  // command.
  if (FILE* f = fopen(file.c_str(), "wb")) {
    fputs(script.c_str(), f);
    fclose(f);
  } else {
    return -1;
  }
  // The inner sh receives the script's path as $0 and the arguments as $@. The status is written
  // to a ".part" file and then renamed, so the polling loop cannot read it half written.
  std::string command =
      "Z:\\bin\\sh -c \"sh \\\"$0\\\" \\\"$@\\\"; echo $? >\\\"$0.rc.part\\\"; "
      "mv \\\"$0.rc.part\\\" \\\"$0.rc\\\"\" \"" + UnixPath(file) + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
  // terminating zero.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return -1;
  // For a Linux program Wine fills in no process handle, and the thread handle is not one.
  if (pi.hProcess) {
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Stays -1 when the time runs out; the script itself is not stopped.
  int rc = -1;
  for (DWORD until = GetTickCount() + timeoutms; GetTickCount() < until; Sleep(20)) {
    std::string text = TESTFILES::ReadFileBytes(rcfile);
    if (!text.empty()) {
      rc = atoi(text.c_str());
      break;
    }
  }
  DeleteFileA(rcfile.c_str());
  DeleteFileA(file.c_str());
  return rc;
}

std::string ScratchDir() {
  char dir[MAX_PATH] = "";
  DWORD n = GetCurrentDirectoryA(sizeof(dir), dir);
  std::string path(dir, n);
  // A drive root such as "C:\" already ends with a backslash, other folders do not.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}


}  // namespace PRINTERTEST
