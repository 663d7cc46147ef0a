// Tests of OSYS's system facts, shell folders and texts against Wine's real registry, locale
// settings and error messages.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <regex>
#include <string>

#include "approot/approot.h"
#include "framework/osys/osys.h"
#include "osys_resource.h"
#include "osys_test_support.h"
#include "tests/support/assertlog.h"

namespace {

// Checks OSYS's system facts, shell folder lookups, error and resource strings and time texts by
// obtaining each expected value a second way: the Win32 API, the C runtime, or reg.exe run through
// RegQueryText. Results go through Str, so a null STRING shows up as a visible text instead of
// crashing a comparison. Tests that change process-wide or user-wide state, such as the current
// directory, a registry value, gResourceInstance or the locale formats, use a fixture that saves
// it in SetUp and puts it back in TearDown. Tests that count assertion reports clear ASSERTLOG
// just before the call they examine, because the log is shared.
const char* const kShellFoldersKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Keeps a null Buffer apart from an empty text: null becomes "<null>", while an empty STRING gives
// "". A test that expects null itself looks at Buffer directly.
std::string Str(const STRING& s) { return s.Buffer ? std::string(s.Buffer, s.Length()) : "<null>"; }

TEST(OsysFacts, OsTypeFollowsTheRunningVersion) {
  typedef LONG(WINAPI * RTLGETVERSION)(OSVERSIONINFOW*);
  // RtlGetVersion is looked up at run time and reports the running version without the
  // manifest-dependent answers of GetVersionEx. The step through void* avoids a compiler warning
  // about casting between unrelated function types.
  auto rtl = reinterpret_cast<RTLGETVERSION>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtl, nullptr);
  OSVERSIONINFOW vi = {};
  vi.dwOSVersionInfoSize = sizeof(vi);
  rtl(&vi);
  // Version 6 and later all give 5, and anything before 5 gives 1. Within version 5 the minor
  // number counts up: 5.0 gives 2, 5.1 gives 3 and 5.2 gives 4.
  int expected = vi.dwMajorVersion >= 6 ? 5
                 : vi.dwMajorVersion < 5 ? 1
                                         : 2 + (int)vi.dwMinorVersion;
  EXPECT_EQ(OSYS::GetOSType(), expected) << vi.dwMajorVersion << "." << vi.dwMinorVersion;
  EXPECT_GE(OSYS::GetOSType(), 3);  // Wine pretends to be XP or later
}

TEST(OsysFacts, UserAndComputerNamesAreTheSystemOnes) {
  const char* user = getenv("USERNAME");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(Str(OSYS::GetUserName()), user);

  bool found = false;
  std::string computer = RegQueryText(
      "HKLM\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
      "/reg:64", &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(Str(OSYS::GetComputerName()), computer);
}

TEST(OsysFacts, ModuleFileNameIsThisProgram) {
  std::string path = Str(OSYS::GetModuleFileName());
  EXPECT_EQ(path, TestProgramDir() + "test_osys_win.exe");
  // On failure GetFileAttributesA returns a value with all bits set, so this check also fails when
  // the path does not exist, not only when it is a folder.
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

class CURRENTDIRFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override { GetCurrentDirectoryA(sizeof(saved), saved); }
  // The current directory belongs to the whole process. TearDown also runs after a failed ASSERT,
  // so later tests still start in the original folder.
  void TearDown() override { SetCurrentDirectoryA(saved); }
  char saved[MAX_PATH];
};

// The longest current directory the system accepts (258 characters, room for a backslash).
TEST_F(CURRENTDIRFIXTURE, CurrentDirWithBlanksUpToTheLongestPath) {
  std::string base = std::string(saved) + "\\dir with blanks";
  ASSERT_TRUE(MakeFolders(base));
  ASSERT_TRUE(SetCurrentDirectoryA(base.c_str()));
  EXPECT_EQ(Str(OSYS::GetCurrentDir()), base);

  std::string deep = base + "\\";
  // Fills the last component so that the whole path has 258 characters: a base of 40 plus its
  // backslash makes 41, so 217 letters are added. The prefix must be shorter than 258, since the
  // subtraction is unsigned and would wrap.
  deep += std::string(258 - deep.size(), 'd');
  ASSERT_EQ(deep.size(), 258u);
  ASSERT_TRUE(MakeFolders(deep));
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str())) << GetLastError();
  EXPECT_EQ(Str(OSYS::GetCurrentDir()), deep);
  // Windows does not remove a folder that is a process's current directory, so the test has to
  // step out before deleting it.
  SetCurrentDirectoryA(saved);
  RemoveDirectoryA(deep.c_str());
}

TEST(OsysFacts, PerformanceCounterAdvancesAndFrequencyIsReported) {
  int64_t c1 = 0, c2 = 0, f = 0;
  EXPECT_EQ(OSYS::GetPerformanceCounter(nullptr, nullptr), 0);
  ASSERT_EQ(OSYS::GetPerformanceCounter(&c1, &f), 1);
  EXPECT_GT(f, 0);
  // Zeroed again so that the next check cannot pass on the frequency left by the first call.
  f = 0;
  EXPECT_EQ(OSYS::GetPerformanceCounter(nullptr, &f), 1);
  EXPECT_GT(f, 0);
  // Gives the counter time to move, because the comparison below demands a strictly larger value.
  Sleep(2);
  ASSERT_EQ(OSYS::GetPerformanceCounter(&c2, nullptr), 1);
  EXPECT_GT(c2, c1);
}

// ---------------------------------------------------------------------------------------------
// Shell folders

struct SYSPATHCASE {
  // The number handed to GetSystemPath; key and name say where reg.exe finds the expected folder.
  int type;
  const char* key;
  const char* name;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SYSPATHCASE. Without it a failing case would be printed as raw bytes.
void PrintTo(const SYSPATHCASE& c, std::ostream* os) { *os << c.type << " " << c.name; }

class SYSTEMPATH : public ::testing::TestWithParam<SYSPATHCASE> {};

// Each type against the value reg.exe finds in the 32-bit view (the program is 32-bit).
TEST_P(SYSTEMPATH, MatchesTheRegistryWithTrailingBackslash) {
  const SYSPATHCASE& c = GetParam();
  bool found = false;
  std::string value = RegQueryText(c.key, c.name, "/reg:32", &found);
  ASSERT_TRUE(found) << c.name;  // every listed folder is recorded in a fresh prefix
  ASSERTLOG::Clear();
  std::string path = Str(GetSystemPath(c.type));
  // A backslash is added only where the registry value lacks one: "C:\Docs" is expected as
  // "C:\Docs\", but a root such as "C:\" stays as it is.
  EXPECT_EQ(path, value + (value.back() == '\\' ? "" : "\\"));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

const char* const kCurrentVersionKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
const char* const kCommonFoldersKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Types 6, 14 and 18 share the value "Personal". Type 2 is read from the CurrentVersion key
// itself, not from a Shell Folders key. The gaps at 3, 4 and 15 are covered by
// UnlistedTypesReportFalseAndGiveNull.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, SYSTEMPATH,
    ::testing::Values(SYSPATHCASE{0, kShellFoldersKey, "Programs"},
                      SYSPATHCASE{1, kShellFoldersKey, "Startup"},
                      SYSPATHCASE{2, kCurrentVersionKey, "ProgramFilesDir"},
                      SYSPATHCASE{5, kShellFoldersKey, "AppData"},
                      SYSPATHCASE{6, kShellFoldersKey, "Personal"},
                      SYSPATHCASE{7, kShellFoldersKey, "My Pictures"},
                      SYSPATHCASE{8, kShellFoldersKey, "Desktop"},
                      SYSPATHCASE{9, kShellFoldersKey, "SendTo"},
                      SYSPATHCASE{10, kCommonFoldersKey, "Common Programs"},
                      SYSPATHCASE{11, kCommonFoldersKey, "Common Startup"},
                      SYSPATHCASE{12, kCommonFoldersKey, "Common Documents"},
                      SYSPATHCASE{13, kCommonFoldersKey, "Common AppData"},
                      SYSPATHCASE{14, kShellFoldersKey, "Personal"},
                      SYSPATHCASE{18, kShellFoldersKey, "Personal"}));

// The 32-bit view differs from the 64-bit one for the program files folder.
TEST(SystemPathViews, ProgramFilesComesFromThe32BitView) {
  bool found32 = false, found64 = false;
  std::string v32 = RegQueryText(kCurrentVersionKey, "ProgramFilesDir", "/reg:32", &found32);
  std::string v64 = RegQueryText(kCurrentVersionKey, "ProgramFilesDir", "/reg:64", &found64);
  ASSERT_TRUE(found32 && found64);
  // If both views held the same folder, the last check could not tell which one GetSystemPath had
  // read.
  ASSERT_NE(v32, v64);
  EXPECT_EQ(Str(GetSystemPath(2)), v32 + "\\");
}

TEST(SystemPathViews, UnlistedTypesReportFalseAndGiveNull) {
  // Covers a negative number, gaps inside the range, and 19, just past the highest type listed
  // above.
  for (int type : {-1, 3, 4, 15, 19}) {
    ASSERTLOG::Clear();
    STRING path = GetSystemPath(type);
    EXPECT_EQ(path.Buffer, nullptr) << type;
    auto asserts = ASSERTLOG::Reports();
    ASSERT_EQ(asserts.size(), 1u) << type;
    EXPECT_EQ(asserts[0].Expression, "FALSE");
    EXPECT_EQ(asserts[0].SourceFile, "osys_win32");
  }
}

// Replaces one HKCU shell folder value for a test and puts the original back.
class SHELLFOLDERFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            0, KEY_READ | KEY_WRITE, &key),
              ERROR_SUCCESS);
    DWORD size = sizeof(original);
    // The data is kept raw together with its type, so a REG_EXPAND_SZ value goes back with its
    // %...% references unexpanded. The call changes size from the buffer's capacity to the bytes
    // actually stored, and TearDown writes back just that many.
    ASSERT_EQ(RegQueryValueExA(key, "SendTo", nullptr, &type, (BYTE*)original, &size),
              ERROR_SUCCESS);
    originalsize = size;
  }
  void TearDown() override {
    // Setting the value also creates it, so this restores SendTo even after a test has deleted it.
    RegSetValueExA(key, "SendTo", 0, type, (BYTE*)original, originalsize);
    RegCloseKey(key);
  }
  // The ASSERT in here only leaves Set itself; a calling test records the failure but carries on.
  // The size passed includes the terminating null, as the registry expects for strings.
  void Set(DWORD t, const char* text) {
    ASSERT_EQ(RegSetValueExA(key, "SendTo", 0, t, (const BYTE*)text, lstrlenA(text) + 1),
              ERROR_SUCCESS);
  }
  HKEY key = nullptr;
  DWORD type = 0, originalsize = 0;
  char original[1024];
};

TEST_F(SHELLFOLDERFIXTURE, EnvironmentReferencesAreExpandedAndBackslashNotDoubled) {
  char profile[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableA("USERPROFILE", profile, sizeof(profile)), 0u);
  Set(REG_EXPAND_SZ, "%USERPROFILE%\\Send To Here");
  EXPECT_EQ(Str(GetSystemPath(9)), std::string(profile) + "\\Send To Here\\");
  Set(REG_SZ, "C:\\already\\ends\\");
  EXPECT_EQ(Str(GetSystemPath(9)), "C:\\already\\ends\\");
}

// A folder named outside the code page comes back exactly (UTF-8), never best-fit mapped:
// U+FF3C and U+FF0E would otherwise read as "\" and "." and climb out of the folder.
TEST_F(SHELLFOLDERFIXTURE, AFolderNamedOutsideTheCodePageStaysExact) {
  const wchar_t* wide = L"C:\\users\\x\uFF3C\uFF0E\uFF0E\\Send";
  // The wide call stores the characters unchanged, where RegSetValueExA would pass them through
  // the code page. The size is in bytes, so the character count with its terminator is multiplied
  // by sizeof(wchar_t).
  ASSERT_EQ(RegSetValueExW(key, L"SendTo", 0, REG_SZ, (const BYTE*)wide,
                           (DWORD)(wcslen(wide) + 1) * sizeof(wchar_t)),
            ERROR_SUCCESS);
  EXPECT_EQ(Str(GetSystemPath(9)),
            "C:\\users\\x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E\\Send\\");
}

TEST_F(SHELLFOLDERFIXTURE, ExpansionBeyond1024BytesGivesNullAndAQuietReport) {
  SetEnvironmentVariableA("NUVEXLONGPART", std::string(200, 'x').c_str());
  std::string value;
  for (int i = 0; i < 6; i++) value += "%NUVEXLONGPART%";  // 90 bytes, 1200 expanded
  // The stored text is short enough by itself; only its expansion, 6 times 200 characters, passes
  // the limit.
  Set(REG_EXPAND_SZ, value.c_str());
  ASSERTLOG::Clear();
  EXPECT_EQ(GetSystemPath(9).Buffer, nullptr);
  auto asserts = ASSERTLOG::Reports();
  ASSERT_EQ(asserts.size(), 1u);
  EXPECT_EQ(asserts[0].Expression, "rc==ERROR_SUCCESS");
  // A null value deletes the variable, so it does not linger in the environment for later tests.
  SetEnvironmentVariableA("NUVEXLONGPART", nullptr);
}

TEST_F(SHELLFOLDERFIXTURE, MissingFolderGivesNullAndAQuietReport) {
  ASSERT_EQ(RegDeleteValueA(key, "SendTo"), ERROR_SUCCESS);
  ASSERTLOG::Clear();
  EXPECT_EQ(GetSystemPath(9).Buffer, nullptr);
  auto asserts = ASSERTLOG::Reports();
  ASSERT_EQ(asserts.size(), 1u);
  EXPECT_EQ(asserts[0].Expression, "rc==ERROR_SUCCESS");
  EXPECT_EQ(asserts[0].AddInfo, "GetSystemPath 9");
  EXPECT_EQ(asserts[0].SourceFile, "osys_win32");
}

// ---------------------------------------------------------------------------------------------
// Error and resource texts

TEST(OsysTexts, ErrorTextOfRealCodesWithoutLineEnds) {
  for (int code : {0, 2, 5, 32, 87, 183}) {
    std::string text = Str(GetErrorText(code));
    EXPECT_NE(text, "<no error>") << code;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_LE(text.size(), 255u);
    EXPECT_TRUE(text.back() != '\n' && text.back() != '\r') << code;
    char expected[512] = "";
    // The system's messages may contain placeholders such as %1. Ignoring inserts leaves them in
    // the text, which is needed because no arguments are supplied.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             (DWORD)code, 0, expected, sizeof(expected), nullptr);
    ASSERT_GT(n, 0u);
    // System messages normally end in a line break, which GetErrorText is expected to drop, so the
    // reference text is trimmed the same way before comparing.
    std::string system(expected);
    while (!system.empty() && (system.back() == '\r' || system.back() == '\n')) system.pop_back();
    EXPECT_EQ(text, system);
  }
}

TEST(OsysTexts, ErrorText4711IsTheThreadsLastError) {
  // Nothing may come between setting the error and asking for -4711, as almost any system call can
  // overwrite the thread's last error.
  SetLastError(ERROR_FILE_NOT_FOUND);
  std::string last = Str(GetErrorText(-4711));
  EXPECT_EQ(last, Str(GetErrorText(ERROR_FILE_NOT_FOUND)));
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(Str(GetErrorText(-4711)), Str(GetErrorText(ERROR_ACCESS_DENIED)));
  // Shows that the text really followed the change of error; a constant answer would fail here.
  EXPECT_NE(last, Str(GetErrorText(ERROR_ACCESS_DENIED)));
}

TEST(OsysTexts, CodeWithoutMessageGivesNoError) {
  EXPECT_EQ(Str(GetErrorText(0x7fffabcd)), "<no error>");
}

class RESOURCEFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override { saved = gResourceInstance; }
  // gResourceInstance is a global that GetStringFromResource uses when no module is given, so a
  // leftover value would affect other tests.
  void TearDown() override { gResourceInstance = saved; }
  HINSTANCE saved = nullptr;
};

TEST_F(RESOURCEFIXTURE, StringResourcesOfAModuleAndOfTheResourceModule) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_EQ(Str(OSYS::GetStringFromResource(IDS_OSYSTEST_SHORT, self)), "Resource text 1");
  EXPECT_EQ(Str(OSYS::GetStringFromResource(IDS_OSYSTEST_MISSING, self)), "<STR-ERR>");
  std::string longtext = Str(OSYS::GetStringFromResource(IDS_OSYSTEST_LONG, self));
  // The long string comes back with 255 characters, the same upper limit the error texts are held
  // to.
  EXPECT_EQ(longtext.size(), 255u);
  EXPECT_EQ(longtext.substr(0, 10), "0123456789");

  gResourceInstance = self;
  EXPECT_EQ(Str(OSYS::GetStringFromResource(IDS_OSYSTEST_SHORT)), "Resource text 1");
  // A valid module without this string id gives the same "<STR-ERR>" as an id missing from the
  // program's own table.
  gResourceInstance = GetModuleHandleA("kernel32.dll");
  EXPECT_EQ(Str(OSYS::GetStringFromResource(IDS_OSYSTEST_SHORT)), "<STR-ERR>");
}

// ---------------------------------------------------------------------------------------------
// Date and time

// Sets the user's short date and time formats for a test and restores them.
class LOCALEFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, date, sizeof(date));
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, time, sizeof(time));
  }
  void TearDown() override {
    // SetLocaleInfoA changes the user's settings, not just this process's, so they would outlast
    // the test program if they were not put back.
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, date);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, time);
  }
  char date[64] = "", time[64] = "";
};

// Compares f() with the expected text built from TimeString/DateString, retrying when a second
// boundary fell between the calls.
template <class F, class G>
void ExpectStable(F actual, G expected) {
  for (int attempt = 0; attempt < 5; attempt++) {
    std::string before = expected();
    std::string got = actual();
    // Equal readings before and after mean no second boundary fell around actual(). With 12:00:00
    // before and 12:00:01 after, got could belong to either, so the attempt is thrown away and
    // repeated.
    if (before == expected()) {
      EXPECT_EQ(got, before);
      return;
    }
  }
  ADD_FAILURE() << "clock did not stand still";
}

TEST_F(LOCALEFIXTURE, DateAndTimeTextsFollowTheUsersFormats) {
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "dd.MM.yyyy"));
  // The quoted h and m are literal letters; unquoted they would be read as hour and minute fields.
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, "HH'h'mm'm'ss"));
  ExpectStable([] { return Str(OSYS::GetDateText()); },
               [] {
                 std::string d = Str(OSYS::DateString());  // yyyy-mm-dd
                 // Rearranges the fixed format by position: "2001-02-03" becomes "03.02.2001".
                 return d.substr(8, 2) + "." + d.substr(5, 2) + "." + d.substr(0, 4);
               });
  ExpectStable([] { return Str(OSYS::GetTimeText()); },
               [] {
                 std::string t = Str(OSYS::TimeString());  // hh:mm:ss
                 // Likewise "09:05:07" becomes "09h05m07", so swapped or unpadded fields would
                 // show.
                 return t.substr(0, 2) + "h" + t.substr(3, 2) + "m" + t.substr(6, 2);
               });
}

TEST(OsysTime, FixedFormatsOfNow) {
  std::regex date("\\d{4}-\\d{2}-\\d{2}"), time("\\d{2}:\\d{2}:\\d{2}"),
      both("\\d{4}-\\d{2}-\\d{2}  \\d{2}:\\d{2}:\\d{2}");
  EXPECT_TRUE(std::regex_match(Str(OSYS::DateString()), date));
  EXPECT_TRUE(std::regex_match(Str(OSYS::TimeString()), time));
  // Zero stands for the current time here, not for the start of 1970, and the date and time are
  // joined by two blanks.
  ExpectStable([] { return Str(OSYS::DateTimeString(0)); },
               [] { return Str(OSYS::DateString()) + "  " + Str(OSYS::TimeString()); });
  EXPECT_TRUE(std::regex_match(Str(OSYS::DateTimeString(0)), both));
}

TEST(OsysTime, SecondsSince1970AndTheirLocalText) {
  int64_t now = OSYS::Time();
  int64_t crt = (int64_t)_time64(nullptr);
  // Subtracts the smaller from the larger, so either clock may be ahead; up to 2 seconds are
  // allowed because they are read one after the other.
  EXPECT_LE(now > crt ? now - crt : crt - now, 2);
  // Winter and summer dates, against the C runtime's local time.
  for (int64_t t : {int64_t(1738314307), int64_t(1751362200), int64_t(86400)}) {
    __time64_t tt = t;
    // The result points to a buffer owned by the C runtime that a later call may overwrite, so it
    // is formatted at once.
    struct tm* lt = _localtime64(&tt);
    ASSERT_NE(lt, nullptr);
    char expected[64];
    strftime(expected, sizeof(expected), "%Y-%m-%d  %H:%M:%S", lt);
    EXPECT_EQ(Str(OSYS::DateTimeString(t)), expected) << t;
  }
}

}  // namespace
