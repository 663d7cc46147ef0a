// Tests of SYSTEMLIBRARY: which names count as a bare system library name, and that a system
// library is taken from the system folder even with one of its name planted beside the program
// and in the current folder (as the crash handler's debugging library is).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/osys/systemlibrary.h"

namespace {

TEST(SystemLibrary, OnlyANameWithoutFolderOrDriveIsBare) {
  const struct {
    const char* Name;
    bool Bare;
  } cases[] = {
      {"dbghelp.dll", true},           {"C:dbghelp.dll", false},
      {"C:\\dbghelp.dll", false},      {".\\dbghelp.dll", false},
      {"sub/dbghelp.dll", false},      {"\\\\server\\share\\dbghelp.dll", false},
      {"dbghelp.dll:stream", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SYSTEMLIBRARY::IsBareName(c.Name), c.Bare) << c.Name;
  EXPECT_FALSE(SYSTEMLIBRARY::IsBareName(nullptr));
  // A name with a drive or folder is never loaded as a system library.
  EXPECT_EQ(SYSTEMLIBRARY::Load("C:dbghelp.dll"), nullptr);
}

TEST(SystemLibrary, APlantedLibraryIsNotLoaded) {
  wchar_t current[MAX_PATH], own[MAX_PATH], system[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  ASSERT_GT(GetModuleFileNameW(nullptr, own, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring program(own);
  program = program.substr(0, program.rfind(L'\\'));
  // Files of the library's name that are no library, beside the program (where a download
  // leaves one) and in the current folder: a load that succeeds came from elsewhere, and the
  // module's path says from where.
  std::wstring planted[] = {program + L"\\dbghelp.dll", std::wstring(current) + L"\\dbghelp.dll"};
  for (const std::wstring& name : planted) {
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ planted", 10, &written, nullptr);
    CloseHandle(file);
  }
  HMODULE module = SYSTEMLIBRARY::Load("dbghelp.dll");
  for (const std::wstring& name : planted) DeleteFileW(name.c_str());
  ASSERT_NE(module, nullptr);
  wchar_t path[MAX_PATH] = L"";
  ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);
  const std::wstring folder(system);
  EXPECT_EQ(_wcsnicmp(path, folder.c_str(), folder.size()), 0);
  EXPECT_NE(std::wstring(path).find(L"\\dbghelp.dll"), std::wstring::npos);
}

}  // namespace
