// Tests of DLLINTERFACE with the system's own libraries.
#include <gtest/gtest.h>

#include <string>

#include "framework/osys/dllinterface.h"

namespace {

// Loads real system libraries by name and compares the addresses found with what the system itself
// returns. The function named on loading becomes the default that GetFunction(nullptr) hands out,
// while any other name is looked up in the loaded library; later loads replace both, and unloading
// clears the function.
TEST(DllInterface, LoadsALibraryAndFindsFunctions) {
  DLLINTERFACE kernel("kernel32", "GetUserGeoID");
  ASSERT_NE(kernel.Library, nullptr);
  void* expected =
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetUserGeoID"));
  ASSERT_NE(expected, nullptr);  // Wine has it
  EXPECT_EQ(kernel.Function, expected);
  EXPECT_EQ(kernel.GetFunction(nullptr), expected);
  EXPECT_STREQ(kernel.DllName, "kernel32");
  EXPECT_STREQ(kernel.FunctionName, "GetUserGeoID");

  typedef DWORD(WINAPI * GETTICKCOUNT)();
  auto ticks = reinterpret_cast<GETTICKCOUNT>(kernel.GetFunction("GetTickCount"));
  ASSERT_NE(ticks, nullptr);
  DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFB to 5 the
  // difference is 10.
  EXPECT_LE(ticks() - now, 1000u);
  EXPECT_EQ(kernel.GetFunction("NoSuchFunctionInKernel32"), nullptr);
  // An empty name is not the same as a null one: it does not fall back to the default function.
  EXPECT_EQ(kernel.GetFunction(""), nullptr);
}

TEST(DllInterface, MissingLibraryOrFunctionFailsCleanly) {
  DLLINTERFACE none("nuvex_no_such_library.dll");
  EXPECT_EQ(none.Library, nullptr);
  EXPECT_EQ(none.GetFunction("GetTickCount"), nullptr);
  EXPECT_EQ(none.GetFunction(nullptr), nullptr);
  EXPECT_EQ(none.Load(nullptr), 0);

  DLLINTERFACE partial("kernel32", "NoSuchFunctionInKernel32");
  EXPECT_NE(partial.Library, nullptr);
  EXPECT_EQ(partial.Function, nullptr);
  EXPECT_EQ(partial.GetFunction(nullptr), nullptr);
  // The library loads but the function is missing, and that alone makes Load return 0. Without a
  // function name the library is enough for 1, and the function found before is cleared.
  EXPECT_EQ(partial.Load("kernel32", "NoSuchFunctionInKernel32"), 0);
  EXPECT_EQ(partial.Load("kernel32", "GetTickCount"), 1);
  EXPECT_EQ(partial.Load("kernel32"), 1);
  EXPECT_EQ(partial.Function, nullptr);
}

TEST(DllInterface, UnloadKeepsTheLibraryNameAndLoadReplaces) {
  DLLINTERFACE dll("shlwapi.dll", "PathFileExistsA");
  ASSERT_NE(dll.Function, nullptr);
  dll.Unload();
  EXPECT_EQ(dll.Library, nullptr);
  EXPECT_EQ(dll.Function, nullptr);
  EXPECT_STREQ(dll.FunctionName, "");
  EXPECT_STREQ(dll.DllName, "shlwapi.dll");
  EXPECT_EQ(dll.GetFunction(nullptr), nullptr);
  dll.Unload();  // twice is harmless

  ASSERT_EQ(dll.Load("version.dll", "GetFileVersionInfoSizeA"), 1);
  EXPECT_STREQ(dll.DllName, "version.dll");
  EXPECT_EQ(dll.GetFunction("PathFileExistsA"), nullptr);  // not in the new library
}

TEST(DllInterface, LongLibraryNamesAreKeptTo127Characters) {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, sizeof(system)), 0u);
  std::string path = system;
  while (path.size() < 200) path += "\\.";
  // Each "\." names the same folder again, so the long path still leads to kernel32. Cut to 127
  // characters it would lose the file name, so a successful load shows that the full path was
  // used.
  path += "\\kernel32.dll";
  DLLINTERFACE dll(path.c_str(), "GetTickCount");
  ASSERT_NE(dll.Library, nullptr);
  EXPECT_NE(dll.Function, nullptr);
  EXPECT_EQ(std::string(dll.DllName), path.substr(0, 127));
}

}  // namespace
