// Tests of setup.exe as built: what it imports and declares in its manifest, its language
// libraries, and its start-up (language choice with fall-back, the "DLL not found" box with
// exit code 99, the log of a run). setup.exe runs in a folder of each test's own.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lang/ids.h"
#include "tests/support/testwin.h"
#include "tests/setup/setuprun.h"

namespace {

using TESTWIN::BinDir;
using TESTWIN::CopyInto;
using TESTWIN::FreshDir;
using TESTWIN::LogLines;
using TESTWIN::ReadFileBytes;

const char* const kLanguageFiles[] = {"setupenglish.dll", "setupgerman.dll", "setupfrench.dll",
                                      "setuphungarian.dll"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return tolower(c); });
  return s;
}

// The names of the DLLs a PE file imports, read from the file; empty with ok false when the
// file is no PE image.
std::vector<std::string> Imports(const std::string& path, bool* ok, DWORD* entry = nullptr) {
  *ok = false;
  std::vector<std::string> names;
  std::string image = ReadFileBytes(path);
  auto at = [&](size_t offset, size_t size) { return offset + size <= image.size(); };
  if (!at(0, sizeof(IMAGE_DOS_HEADER))) return names;
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || !at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32)))
    return names;
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    return names;
  if (entry) *entry = nt->OptionalHeader.AddressOfEntryPoint;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  auto offset = [&](DWORD rva) -> size_t {
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return image.size();
  };
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  *ok = true;
  if (!dir.VirtualAddress) return names;
  for (size_t d = offset(dir.VirtualAddress); at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR));
       d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    auto desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + d);
    if (!desc->Name) break;
    size_t name = offset(desc->Name);
    if (name >= image.size()) break;
    names.push_back(Lower(image.c_str() + name));
  }
  return names;
}

TEST(SetupProgram, ImportsOnlyLibrariesOfWindows) {
  const std::set<std::string> windows = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll",
      "shlwapi.dll",  "comctl32.dll", "comdlg32.dll", "ole32.dll",    "oleaut32.dll",
      "msvcrt.dll",   "ws2_32.dll",   "wsock32.dll",  "winspool.drv", "version.dll",
      "dbghelp.dll",  "ntdll.dll",    "rpcrt4.dll",   "uxtheme.dll"};
  bool ok = false;
  std::vector<std::string> imports = Imports(BinDir() + "\\setup.exe", &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(std::find(imports.begin(), imports.end(), "kernel32.dll"), imports.end());
  for (const std::string& dll : imports) EXPECT_TRUE(windows.count(dll)) << dll;
}

// The loader maps a program's imports, and theirs, before the program restricts the library
// search: the common controls (which import uxtheme.dll) and the common dialogs (which import
// winspool.drv) are loaded at run time instead.
TEST(SetupProgram, DoesNotImportTheCommonControlsOrDialogs) {
  bool ok = false;
  std::vector<std::string> imports = Imports(BinDir() + "\\setup.exe", &ok);
  ASSERT_TRUE(ok);
  for (const char* dll : {"comctl32.dll", "comdlg32.dll", "uxtheme.dll", "version.dll", "dbghelp.dll"})
    EXPECT_EQ(std::find(imports.begin(), imports.end(), dll), imports.end()) << dll;
}

TEST(SetupProgram, LanguageLibrariesHoldNoCode) {
  for (const char* file : kLanguageFiles) {
    bool ok = false;
    DWORD entry = 1;
    std::vector<std::string> imports = Imports(BinDir() + "\\" + file, &ok, &entry);
    ASSERT_TRUE(ok) << file;
    EXPECT_TRUE(imports.empty()) << file;
    EXPECT_EQ(entry, 0u) << file;
  }
}

// The manifest resource of setup.exe; empty when it has none.
std::string SetupManifest(const char* program = "setup.exe") {
  HMODULE exe = LoadLibraryExA((BinDir() + "\\" + program).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
  if (!exe) return "";
  HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  std::string manifest;
  if (found)
    manifest.assign(static_cast<const char*>(LockResource(LoadResource(exe, found))),
                    SizeofResource(exe, found));
  FreeLibrary(exe);
  return manifest;
}

// A bitmap's pixels, 32 bits each, top row first; empty without a bitmap.
std::vector<DWORD> Pixels(HBITMAP bitmap, int* width) {
  BITMAP info = {};
  std::vector<DWORD> pixels;
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return pixels;
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = *width = info.bmWidth;
  format.bmiHeader.biHeight = -info.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  pixels.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC screen = GetDC(nullptr);
  if (GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data(), &format, DIB_RGB_COLORS) !=
      info.bmHeight)
    pixels.clear();
  ReleaseDC(nullptr, screen);
  return pixels;
}

// setup.exe carries the finish page's picture run-length encoded: made the way the page makes
// it (CreateMappedBitmap, its red background mapped), it has the pixels of setup/finish.bmp.
TEST(SetupProgram, FinishPictureHasThePixelsOfItsSource) {
  HMODULE exe = LoadLibraryExA((BinDir() + "\\setup.exe").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(exe);
  typedef HBITMAP(WINAPI * CREATEMAPPEDBITMAPPROC)(HINSTANCE, INT_PTR, UINT, COLORMAP*, int);
  auto createmapped = reinterpret_cast<CREATEMAPPEDBITMAPPROC>(reinterpret_cast<void*>(
      GetProcAddress(LoadLibraryA("comctl32.dll"), "CreateMappedBitmap")));
  ASSERT_TRUE(createmapped);
  COLORMAP background = {RGB(255, 0, 0), RGB(1, 2, 3)};
  HBITMAP shown = createmapped(exe, IDB_FINISH, 0, &background, 1);
  HBITMAP source = static_cast<HBITMAP>(
      LoadImageA(nullptr, NUVEX_FINISH_PICTURE, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  int shownwidth = 0, sourcewidth = 0;
  const std::vector<DWORD> got = Pixels(shown, &shownwidth);
  std::vector<DWORD> expected = Pixels(source, &sourcewidth);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(shownwidth, sourcewidth);
  size_t red = 0;
  for (DWORD& pixel : expected) {
    if ((pixel & 0xFFFFFF) != 0xFF0000) continue;  // red, as blue-green-red bytes
    pixel = (pixel & 0xFF000000) | 0x010203;
    red++;
  }
  EXPECT_GT(red, expected.size() / 4);  // the background is the larger part of the picture
  EXPECT_TRUE(got == expected);
  DeleteObject(shown);
  DeleteObject(source);
  FreeLibrary(exe);
}

// The two forms of the program: setup.exe asks for administrator rights, setupuser.exe (shipped
// for a per-user product) for none; everything else of their manifests is the same.
TEST(SetupProgram, ManifestAsksForItsRightsAndModernControls) {
  const struct {
    const char* Program;
    const char* Level;
  } kPrograms[] = {{"setup.exe", "requireAdministrator"}, {"setupuser.exe", "asInvoker"}};
  std::string common[2];
  for (int i = 0; i < 2; i++) {
    const std::string manifest = SetupManifest(kPrograms[i].Program);
    ASSERT_FALSE(manifest.empty()) << kPrograms[i].Program;
    const std::string level = std::string("level=\"") + kPrograms[i].Level + "\"";
    for (const std::string& part :
         {level, std::string("name=\"Microsoft.Windows.Common-Controls\""),
          std::string("version=\"6.0.0.0\""), std::string(">true/PM<"),
          std::string(">PerMonitorV2"), std::string("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"),
          std::string("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"),
          std::string("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"),
          std::string("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")})
      EXPECT_NE(manifest.find(part), std::string::npos) << kPrograms[i].Program << ": " << part;
    EXPECT_EQ(manifest.find("level=\"", manifest.find(level) + 1), std::string::npos)
        << kPrograms[i].Program << " asks for a second level";
    common[i] = manifest;
    const size_t at = common[i].find(level);
    if (at != std::string::npos) common[i].replace(at, level.size(), "level");
  }
  EXPECT_EQ(common[0], common[1]);
}

// The version resource of a file: its fixed part and its texts; ok false when it has none.
struct VERSIONRESOURCE {
  bool ok = false;
  VS_FIXEDFILEINFO fixed = {};
  std::string Text(const char* name) const {
    void* value = nullptr;
    UINT size = 0;
    const std::string path = std::string("\\StringFileInfo\\000004b0\\") + name;
    if (!VerQueryValueA(data.data(), path.c_str(), &value, &size) || !value) return "<none>";
    return static_cast<const char*>(value);
  }
  std::vector<char> data;
};

VERSIONRESOURCE ReadVersion(const std::string& path) {
  VERSIONRESOURCE version;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
  if (!size) return version;
  version.data.resize(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, version.data.data())) return version;
  void* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(version.data.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return version;
  version.fixed = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  version.ok = true;
  return version;
}

// "1.2.3.4" as the two 32-bit halves of a fixed version.
void VersionNumbers(const char* text, DWORD* ms, DWORD* ls) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d);
  *ms = (a << 16) | b;
  *ls = (c << 16) | d;
}

TEST(SetupProgram, VersionResourcesCarryTheBuildSettings) {
  DWORD filems, filels, productms, productls;
  VersionNumbers(NUVEX_FILE_VERSION, &filems, &filels);
  VersionNumbers(NUVEX_PRODUCT_VERSION, &productms, &productls);
  std::vector<std::string> files = {"setup.exe"};
  files.insert(files.end(), std::begin(kLanguageFiles), std::end(kLanguageFiles));
  for (const std::string& file : files) {
    const VERSIONRESOURCE version = ReadVersion(BinDir() + "\\" + file);
    ASSERT_TRUE(version.ok) << file;
    const bool program = file == "setup.exe";
    EXPECT_EQ(version.fixed.dwFileVersionMS, filems) << file;
    EXPECT_EQ(version.fixed.dwFileVersionLS, filels) << file;
    EXPECT_EQ(version.fixed.dwProductVersionMS, productms) << file;
    EXPECT_EQ(version.fixed.dwProductVersionLS, productls) << file;
    EXPECT_EQ(version.fixed.dwFileType, program ? VFT_APP : VFT_DLL) << file;
    EXPECT_EQ(version.Text("FileVersion"), NUVEX_FILE_VERSION) << file;
    EXPECT_EQ(version.Text("ProductVersion"), NUVEX_PRODUCT_VERSION) << file;
    EXPECT_EQ(version.Text("ProductName"), NUVEX_PRODUCT_NAME) << file;
    EXPECT_EQ(version.Text("CompanyName"), NUVEX_COMPANY_NAME) << file;
    EXPECT_EQ(version.Text("LegalCopyright"), NUVEX_COPYRIGHT) << file;
    EXPECT_EQ(version.Text("OriginalFilename"), file);
    EXPECT_EQ(version.Text("FileDescription"),
              program ? std::string(NUVEX_FILE_DESCRIPTION)
                      : std::string(NUVEX_PRODUCT_NAME) + " language resources")
        << file;
  }
}

// The manifest names the program with the file version of its version resource.
TEST(SetupProgram, ManifestIdentityMatchesTheVersionResource) {
  const std::string manifest = SetupManifest();
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("<assemblyIdentity type=\"win32\" name=\"NuVex.Setup\" version=\"" +
                          std::string(NUVEX_FILE_VERSION) + "\""),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<description>" + std::string(NUVEX_FILE_DESCRIPTION) + "</description>"),
            std::string::npos)
      << manifest;
}

using SetupRun = SETUPRUN;

// ORDER ends the run after the language and hook libraries are loaded, before any driver.
TEST_F(SetupRun, ChosenLanguageOrEnglishInstead) {
  Prepare({"setupenglish.dll", "setupgerman.dll", "setuphungarian.dll"});
  const struct {
    const char* Arguments;
    const char* Loaded;
    const char* Locale;
    bool FellBack;
  } cases[] = {{"/LANG:GER /ORDER:1", "setupgerman.dll", "7", false},
               {"/LANG:Hungarian /ORDER:1", "setuphungarian.dll", "14", false},
               {"/LANG:FRENCH /ORDER:1", "setupenglish.dll", "9", true}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.Arguments), 0) << c.Arguments;
    std::string lines = LogLines(Log);
    std::string loaded = "NUVEXAPP language library " + Dir + "\\" + c.Loaded +
                         " loaded, gLocale= " + c.Locale + "\n";
    EXPECT_NE(lines.find(loaded), std::string::npos) << loaded << "\nlog:\n" << lines;
    EXPECT_EQ(lines.find("setupfrench.dll not found, using English") != std::string::npos,
              c.FellBack)
        << c.Arguments;
    EXPECT_NE(lines.find("Welcome back Setup, you have safely returned to NUVEXAPP with exit code 0\n"),
              std::string::npos)
        << c.Arguments;
  }
}

// A folder named outside the code page, with characters the system's best-fit table would
// make "\" and "." ("setup_Ελ＼．．"): setup.exe finds its own path, its language library and
// its folder through the wide calls, and takes the log named in that folder on its command
// line, so the run gets as far as a run from any folder. (Through the 8-bit calls its own path
// read "setup_E?\.." and no library was found: exit 99.)
TEST_F(SetupRun, RunsFromAFolderNamedOutsideTheCodePage) {
  Prepare({});
  const std::wstring folder = std::wstring(L"setup_\u0395\u03BB\uFF3C\uFF0E\uFF0E");
  wchar_t base[MAX_PATH];
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, Dir.c_str(), -1, base, MAX_PATH), 0);
  const std::wstring dir = std::wstring(base) + L"\\" + folder;
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  const std::string bin = TESTWIN::BinDir();
  for (const wchar_t* file : {L"setup.exe", L"setupenglish.dll"}) {
    const std::wstring from = std::wstring(bin.begin(), bin.end()) + L"\\" + file;
    ASSERT_TRUE(CopyFileW(from.c_str(), (dir + L"\\" + file).c_str(), FALSE));
  }
  const std::wstring log = dir + L"\\run.log";
  std::wstring command =
      L"\"" + dir + L"\\setup.exe\" \"/LOGIT:" + log + L"\" /VERYSILENT /ORDER:1";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             dir.c_str(), &si, &pi));
  DWORD code = 1234;
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string lines;
  if (FILE* f = _wfopen(log.c_str(), L"rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) lines.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_EQ(code, 0u) << lines;
  EXPECT_NE(lines.find("Welcome back Setup"), std::string::npos) << "no log in the folder";
  // The library's path in the log names the folder exactly (UTF-8), never a mapped form.
  const std::string loaded = "NUVEXAPP language library " + Dir +
                             "\\setup_\xCE\x95\xCE\xBB\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E"
                             "\\setupenglish.dll loaded";
  EXPECT_NE(lines.find(loaded), std::string::npos) << lines;
  EXPECT_EQ(lines.find("not found"), std::string::npos) << lines;
  for (const wchar_t* file : {L"setup.exe", L"setupenglish.dll", L"run.log"})
    DeleteFileW((dir + L"\\" + file).c_str());
  RemoveDirectoryW(dir.c_str());
}

// Without a usable English library the built-in box names it, as missing or as damaged (a
// file that is no library), and the run ends with 99. An unattended run shows no box and waits
// for nobody: the message is in the log and the exit code is the same. The /LOG record says
// why the run could not start.
TEST_F(SetupRun, WithoutEnglishLibraryTheBuiltInBoxEndsWith99) {
  const struct {
    const char* Garbage;  // bytes of setupenglish.dll and setupgerman.dll; null: both missing
    const char* Box;
    const char* Switch;  // an unattended switch, or ""
  } cases[] = {{nullptr, "DLL not found:", ""},
               {"MZ not a library", "DLL damaged:", ""},
               {nullptr, "DLL not found:", "/VERYSILENT"},
               {"MZ not a library", "DLL damaged:", "/silent"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " " + c.Switch);
    Prepare({"setupfrench.dll"});
    if (c.Garbage) {
      ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\setupenglish.dll", c.Garbage));
      ASSERT_TRUE(TESTWIN::WriteFileBytes(Dir + "\\setupgerman.dll", c.Garbage));
    }
    // German is not usable, nor is English: the box names the English library.
    TESTWIN::CHILDPROCESS setup;
    const std::string record = Dir + "\\record.log";
    DeleteFileA(record.c_str());
    ASSERT_TRUE(setup.Start(CommandLine(std::string("/LANG:GER ") + c.Switch + " /LOG=" + record), Dir));
    const std::string recorded = std::string("Setup could not start: the language library ") + Dir +
                                 "\\setupenglish.dll is " + (c.Garbage ? "damaged" : "missing") +
                                 ", exit code 99";
    if (*c.Switch) {
      const int code = setup.Wait(10000);
      if (code == -1) setup.Kill();
      EXPECT_EQ(code, 99) << "the unattended run waited for an answer";
      EXPECT_NE(LogLines(record).find(recorded), std::string::npos) << LogLines(record);
      const std::string logged = std::string("NUVEXAPP unattended run, message not shown: ") +
                                 c.Box + " " + Dir + "\\setupenglish.dll\n";
      EXPECT_NE(LogLines(Log).find(logged), std::string::npos) << logged << LogLines(Log);
      continue;
    }
    HWND box = TESTWIN::WaitForMessageBox(setup.Id());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(TESTWIN::WindowText(box), "NuVex Application");
    EXPECT_EQ(TESTWIN::MessageBoxText(box), c.Box + std::string("\r") + Dir + "\\setupenglish.dll");
    ASSERT_TRUE(TESTWIN::PressButton(box, IDOK));
    EXPECT_EQ(setup.Wait(10000), 99);
    EXPECT_NE(LogLines(record).find(recorded), std::string::npos) << LogLines(record);
  }
}

}  // namespace
