// Tests of setup.exe's command verbs and of its main routine's choice between verb, removal and
// installation. Each test runs the real setup.exe in a folder of its own (with the English
// library and, where a test asks for it, the test hook library SETUPHOOK.dll), checks the
// effect in Wine's registry and file system, and answers the message boxes the verbs show.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework/osys/registry.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/install/productlock.h"
#include "setup/setuphook.h"
#include "setup/setupstep.h"
#include "tests/support/testwin.h"
#include "tests/support/regtest.h"
#include "tests/setup/setuprun.h"

namespace {

using TESTWIN::LogLines;
using TESTWIN::ReadFileBytes;
using TESTWIN::WriteFileBytes;

// The verbs' keys lie below HKEY_LOCAL_MACHINE "Software\Nuvex"; the tests use "VerbsTest"
// and, for a name that begins with "<", "<VerbsTest>".
const char* const kVerbKeyBase = "Software\\Nuvex\\";
const char* const kTestKey = "VerbsTest";
const char* const kAngleKey = "<VerbsTest>";

// Marks a file that must not exist (in the file tables below).
const char* const kAbsent = "<absent>";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A text of the English language library, as setup.exe shows it.
std::string LanguageString(int id) {
  HMODULE library = LoadLibraryExA((TESTWIN::BinDir() + "\\setupenglish.dll").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
  char text[1024] = "";
  if (library) LoadStringA(library, id, text, sizeof(text));
  if (library) FreeLibrary(library);
  return text;
}

// The bytes of a value below the verbs' key base, read through REGISTRY; false when the key or
// the value is missing.
bool ReadValue(const std::string& key, const std::string& name, std::string* bytes) {
  REGISTRY reg(HKEY_LOCAL_MACHINE, kVerbKeyBase, key.c_str(), REGISTRY_READ);
  BINARY data;
  if (!reg.Read(name.c_str(), data)) return false;
  *bytes = std::string(data.Buffer, data.StrLen);
  return true;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool KeyExists(const std::string& key) {
  return REGISTRY(HKEY_LOCAL_MACHINE, kVerbKeyBase, key.c_str(), REGISTRY_READ).IsOpen() != 0;
}

class VerbRun : public SETUPRUN {
 protected:
  void SetUp() override {
    Prepare({"setupenglish.dll"});
    DeleteTestKeys();
  }
  void TearDown() override { DeleteTestKeys(); }
  static void DeleteTestKeys() {
    REGISTRY base(HKEY_LOCAL_MACHINE, "Software\\Nuvex", nullptr, REGISTRY_CREATE);
    base.DeleteKey(kTestKey, 1);
    base.DeleteKey(kAngleKey, 1);
  }

  // Puts a test hook library beside setup.exe; its SetupHook answers answer.
  void AddHook(int answer, const char* library = NUVEX_TESTHOOK) {
    ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(library), Dir));
    ASSERT_TRUE(WriteFileBytes(Dir + "\\SETUPHOOK.answer", std::to_string(answer)));
  }
  // The calls the hook library recorded.
  std::string HookCalls() { return LogLines(Dir + "\\SETUPHOOK.log"); }

  // Runs setup.exe with the arguments. With boxtext 0 it must end without showing a message
  // box; with kAnyBoxes every box it shows is answered with OK; otherwise it must show one box
  // titled with string 2900 and the text of string boxtext, which is answered with OK. The
  // exit code; negative when the run went wrong.
  static constexpr int kAnyBoxes = -1;
  int RunVerb(const std::string& arguments, int boxtext) {
    TESTWIN::CHILDPROCESS setup;
    if (!setup.Start(CommandLine(arguments), Dir)) {
      ADD_FAILURE() << "setup.exe did not start: " << arguments;
      return -2;
    }
    if (boxtext > 0) {
      HWND box = TESTWIN::WaitForMessageBox(setup.Id(), 30000);
      if (!box) {
        ADD_FAILURE() << "no message box: " << arguments;
        return -3;
      }
      EXPECT_EQ(TESTWIN::WindowText(box), LanguageString(IDS_SETUP_TITLE)) << arguments;
      EXPECT_EQ(TESTWIN::MessageBoxText(box), LanguageString(boxtext)) << arguments;
      EXPECT_TRUE(TESTWIN::PressButton(box, IDOK));
    }
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
      int code = setup.Wait(20);
      if (code != -1) return code;
      HWND box = TESTWIN::WaitForMessageBox(setup.Id(), 0);
      if (box && boxtext == kAnyBoxes && TESTWIN::PressButton(box, IDOK)) {
        TESTWIN::WaitGone(box);
      } else if (box) {
        ADD_FAILURE() << "unexpected message box \"" << TESTWIN::MessageBoxText(box)
                      << "\": " << arguments;
        return -4;
      }
    }
    ADD_FAILURE() << "setup.exe did not end: " << arguments;
    return -1;
  }
};

// ---- registry verbs --------------------------------------------------------------------------

TEST_F(VerbRun, RegistryWritesAsTheValueSays) {
  const std::string tooLong(300, 'k');  // no key name may be that long
  const struct {
    std::string Arguments;
    int Exit;
    int Box;
    const char* Key;
    const char* Name;
    const char* Bytes;  // null: the value must not exist
    int Size;
  } cases[] = {
      {"\"/WRITEHEXREG:VerbsTest|hex|0A0b0|1\"", 1, 0, "VerbsTest", "hex", "\x0A\x0B", 2},
      {"/WRITEHEXREG:VerbsTest|loud|ff00", 1, IDS_REGISTRY_WRITTEN, "VerbsTest", "loud",
       "\xFF\x00", 2},
      {"\"/WRITEREG:VerbsTest|text|Hello World\"", 1, IDS_REGISTRY_WRITTEN, "VerbsTest", "text",
       "Hello World", 12},
      {"/WRITEREG:VerbsTest|empty|", 1, IDS_REGISTRY_WRITTEN, "VerbsTest", "empty", "", 1},
      {"/WRITEREG:VerbsTest|quote|a\"b|c", 1, IDS_REGISTRY_WRITTEN, "VerbsTest", "quote", "a\"b",
       4},
      {"-WRITEREG \"VerbsTest\\Sub Key|dash|x y\"", 1, IDS_REGISTRY_WRITTEN, "VerbsTest\\Sub Key",
       "dash", "x y", 4},
      {"/WRITEHEXREG:<VerbsTest>|angle|01|1", 1, 0, "<VerbsTest>", "angle", "\x01", 1},
      {"/WRITEREG:VerbsTest\\" + tooLong + "|long|x", 0, IDS_REGISTRY_WRITE_FAILED,
       "VerbsTest", "long", nullptr, 0},
      {"/WRITEHEXREG:VerbsTest\\" + tooLong + "|long|01|1", 0, 0, "VerbsTest", "long", nullptr,
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunVerb(c.Arguments, c.Box), c.Exit) << c.Arguments;
    std::string bytes;
    bool present = ReadValue(c.Key, c.Name, &bytes);
    EXPECT_EQ(present, c.Bytes != nullptr) << c.Arguments;
    if (c.Bytes) {
      EXPECT_EQ(bytes, std::string(c.Bytes, c.Size)) << c.Arguments;
    }
  }
}

// The system's own registry tool sees the value as binary data in the 32-bit view.
TEST_F(VerbRun, RegistryToolSeesTheBinaryValue) {
  ASSERT_EQ(RunVerb("/WRITEHEXREG:VerbsTest|hex|0A0b0|1", 0), 1);
  const std::string out = Dir + "\\query.txt";
  ASSERT_EQ(TESTWIN::RunProgram("cmd.exe /c reg query \"HKLM\\Software\\Nuvex\\VerbsTest\" /v hex "
                                "/reg:32 > \"" + out + "\"",
                                Dir),
            0);
  std::string query = ReadFileBytes(out);
  EXPECT_TRUE(Contains(query, "REG_BINARY")) << query;
  EXPECT_TRUE(Contains(query, "0A0B")) << query;
}

// A key name with ".." names a key of that name: nothing is written beside the verbs' keys.
TEST_F(VerbRun, DotsInAKeyNameAreAName) {
  ASSERT_EQ(RunVerb("/WRITEHEXREG:VerbsTest\\..\\Escaped|v|01|1", 0), 1);
  std::string bytes;
  EXPECT_TRUE(ReadValue("VerbsTest\\..\\Escaped", "v", &bytes));
  EXPECT_FALSE(KeyExists("Escaped"));
  REGISTRY test(HKEY_LOCAL_MACHINE, kVerbKeyBase, kTestKey, REGISTRY_READ);
  char name[256] = "";
  DWORD size = sizeof(name);
  ASSERT_EQ(RegEnumKeyExA(test.Key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "..");
}

TEST_F(VerbRun, DeleteRemovesOnlyTheNamedValue) {
  {
    REGISTRY key(HKEY_LOCAL_MACHINE, kVerbKeyBase, kTestKey, REGISTRY_CREATE);
    ASSERT_TRUE(key.Write("old", "data"));
    ASSERT_TRUE(key.Write("keep", "data"));
  }
  EXPECT_EQ(RunVerb("/DELETEREG:VerbsTest|old", 0), 0);
  std::string bytes;
  EXPECT_FALSE(ReadValue(kTestKey, "old", &bytes));
  EXPECT_TRUE(ReadValue(kTestKey, "keep", &bytes));
  // A value that does not exist: nothing to do, the same exit code.
  EXPECT_EQ(RunVerb("/DELETEREG:VerbsTest|never", 0), 0);
  EXPECT_TRUE(ReadValue(kTestKey, "keep", &bytes));
}

// ---- file verbs ------------------------------------------------------------------------------

struct FILESTATE {
  const char* Name;
  const char* Content;  // kAbsent: the file does not exist
};

TEST_F(VerbRun, FilesAreCopiedAndDeletedAsNamed) {
  const struct {
    const char* Arguments;
    std::vector<FILESTATE> Before;
    int Exit;
    std::vector<FILESTATE> After;
  } cases[] = {
      {"/COPYFILE:src.txt|dst.txt", {{"src.txt", "new"}}, 1, {{"src.txt", "new"}, {"dst.txt", "new"}}},
      {"/COPYFILE:src.txt|dst.txt", {{"src.txt", "new"}, {"dst.txt", "old"}}, 0, {{"dst.txt", "old"}}},
      {"/COPYFILE:src.txt|dst.txt|0", {{"src.txt", "new"}, {"dst.txt", "old"}}, 0, {{"dst.txt", "old"}}},
      {"/COPYFILE:src.txt|dst.txt|1", {{"src.txt", "new"}, {"dst.txt", "old"}}, 1, {{"dst.txt", "new"}}},
      {"/COPYFILE:src.txt|src.txt|1", {{"src.txt", "new"}}, 0, {{"src.txt", "new"}}},
      {"/COPYFILE:none.txt|dst.txt|1", {}, 0, {{"dst.txt", kAbsent}}},
      {"/COPYFILE:src.txt|sub\\..\\dots.txt", {{"src.txt", "new"}}, 1, {{"dots.txt", "new"}}},
      // Only the first verb of the verbs' order counts, wherever it stands.
      {"/COPYFILE:src.txt|dst.txt /DELETEFILE:src.txt", {{"src.txt", "new"}}, 1,
       {{"src.txt", "new"}, {"dst.txt", "new"}}},
      {"/DELETEFILE:src.txt /COPYFILE:src.txt|dst.txt", {{"src.txt", "new"}}, 1,
       {{"src.txt", "new"}, {"dst.txt", "new"}}},
      {"/DELETEFILE:victim.txt", {{"victim.txt", "v"}, {"other.txt", "o"}}, 1,
       {{"victim.txt", kAbsent}, {"other.txt", "o"}}},
      {"/DELETEFILE:victim.txt", {}, 0, {}},
      // The value names one file and is taken as it stands.
      {"/DELETEFILE:*.txt", {{"a.txt", "a"}, {"b.txt", "b"}}, 0, {{"a.txt", "a"}, {"b.txt", "b"}}},
      {"/DELETEFILE:a.txt|b.txt", {{"a.txt", "a"}, {"b.txt", "b"}}, 0,
       {{"a.txt", "a"}, {"b.txt", "b"}}},
      {"/DELETEFILE:a.txt\"b.txt", {{"a.txt", "a"}, {"b.txt", "b"}}, 0,
       {{"a.txt", "a"}, {"b.txt", "b"}}},
      {"\"/DELETEFILE:a.txt & del b.txt\"", {{"a.txt", "a"}, {"b.txt", "b"}, {"a.txt & del b.txt", "c"}},
       1, {{"a.txt", "a"}, {"b.txt", "b"}, {"a.txt & del b.txt", kAbsent}}},
  };
  const char* const files[] = {"src.txt", "dst.txt", "dots.txt", "victim.txt", "other.txt",
                               "a.txt", "b.txt", "a.txt & del b.txt"};
  for (const auto& c : cases) {
    for (const char* f : files) DeleteFileA((Dir + "\\" + f).c_str());
    for (const FILESTATE& f : c.Before)
      ASSERT_TRUE(WriteFileBytes(Dir + "\\" + f.Name, f.Content)) << f.Name;
    EXPECT_EQ(RunVerb(c.Arguments, 0), c.Exit) << c.Arguments;
    for (const FILESTATE& f : c.After) {
      const std::string path = Dir + "\\" + f.Name;
      if (f.Content == kAbsent) {
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES)
            << c.Arguments << ": " << f.Name;
      } else {
        EXPECT_EQ(ReadFileBytes(path), f.Content) << c.Arguments << ": " << f.Name;
      }
    }
  }
}

// Absolute names on both of Wine's drives, with blanks in folder and file names.
TEST_F(VerbRun, FilesOnDrivesAndWithBlanks) {
  const std::string from = Dir + "\\with blanks";
  ASSERT_TRUE(CreateDirectoryA(from.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(from + "\\my file.txt", "payload"));
  char temp[MAX_PATH] = "";
  ASSERT_GT(GetTempPathA(sizeof(temp), temp), 0u);
  ASSERT_EQ(temp[1], ':');
  const std::string to = std::string(temp) + "nuvex verbs copy.txt";
  DeleteFileA(to.c_str());

  EXPECT_EQ(RunVerb("\"/COPYFILE:" + from + "\\my file.txt|" + to + "\"", 0), 1);
  EXPECT_EQ(ReadFileBytes(to), "payload");
  EXPECT_EQ(RunVerb("-DELETEFILE \"" + to + "\"", 0), 1);
  EXPECT_EQ(GetFileAttributesA(to.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFileBytes(from + "\\my file.txt"), "payload");
}

// Full names of 259 characters, the longest the system's file functions take.
TEST_F(VerbRun, FilesWithLongestNames) {
  const std::string dir = Dir + "\\long";
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  auto longname = [&](char fill) {
    std::string path = dir + "\\";
    return path + std::string(259 - path.size() - 4, fill) + ".txt";
  };
  const std::string source = longname('s'), target = longname('t');
  ASSERT_EQ(source.size(), 259u);
  ASSERT_TRUE(WriteFileBytes(source, "long"));

  EXPECT_EQ(RunVerb("\"/COPYFILE:" + source + "|" + target + "\"", 0), 1);
  EXPECT_EQ(ReadFileBytes(target), "long");
  EXPECT_EQ(RunVerb("\"/DELETEFILE:" + source + "\"", 0), 1);
  EXPECT_EQ(GetFileAttributesA(source.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFileBytes(target), "long");
}

// ---- ADMIN ---------------------------------------------------------------------------------

// Requests go to an external hook library only; without one nothing is reported as done.
TEST_F(VerbRun, AdminRequestsGoToTheHookLibrary) {
  const struct {
    bool Hook;
    int Answer;
    const char* Arguments;
    int Box;
    const char* HookCalls;
  } cases[] = {
      {true, 1, "/ADMIN:ADDPRINTER", IDS_PRINTER_ADDED, "SetupHook 256 ADDPRINTER\n"},
      {true, 7, "/ADMIN:removeprinter", IDS_PRINTER_REMOVED, "SetupHook 256 removeprinter\n"},
      {true, 0, "/ADMIN:ADDPRINTER", 0, "SetupHook 256 ADDPRINTER\n"},
      {true, 0, "/ADMIN:REMOVEPRINTER", 0, "SetupHook 256 REMOVEPRINTER\n"},
      {true, 1, "\"/ADMIN:ADDPRINTER PDF\"", 0, "SetupHook 256 ADDPRINTER PDF\n"},
      {true, 1, "-ADMIN SHARE|x /WRITEREG:VerbsTest|admin|x", 0, "SetupHook 256 SHARE|x\n"},
      {false, 0, "/ADMIN:ADDPRINTER", 0, ""},
      {false, 0, "/ADMIN:REMOVEPRINTER", 0, ""},
  };
  for (const auto& c : cases) {
    DeleteFileA((Dir + "\\SETUPHOOK.dll").c_str());
    DeleteFileA((Dir + "\\SETUPHOOK.log").c_str());
    if (c.Hook) AddHook(c.Answer);
    EXPECT_EQ(RunVerb(c.Arguments, c.Box), 0) << c.Arguments;
    EXPECT_EQ(HookCalls(), c.HookCalls) << c.Arguments;
    const std::string lines = LogLines(Log);
    EXPECT_EQ(Contains(lines, "not done: no hook library with SetupHook loaded\n"), !c.Hook)
        << c.Arguments << "\nlog:\n" << lines;
  }
  std::string bytes;
  EXPECT_FALSE(ReadValue(kTestKey, "admin", &bytes));
}

// A hook library without SetupHook is reported, and requests are not handed over.
TEST_F(VerbRun, HookLibraryWithoutSetupHookIsReported) {
  AddHook(1, NUVEX_TESTHOOK_NOSETUPHOOK);
  EXPECT_EQ(RunVerb("/NOASSERT /ADMIN:ADDPRINTER", 0), 0);
  EXPECT_TRUE(Contains(ReadFileBytes(Dir + "\\assert.log"), "fpSetupHook"));
  const std::string lines = LogLines(Log);
  EXPECT_TRUE(Contains(lines, "ADMIN ADDPRINTER not done: no hook library with SetupHook"))
      << lines;
  EXPECT_EQ(HookCalls(), "");
}

// ---- choice of the driver ------------------------------------------------------------------

TEST_F(VerbRun, VerbRemovalOrInstallation) {
  AddHook(1);
  const char* const install = "SETUP::Install ";
  const char* const uninstall = "SETUP::Uninstall ";
  const struct {
    const char* Arguments;
    const char* Driver;  // null: neither driver runs
  } cases[] = {
      {"", install},
      {"/REMOVE", install},
      {"/REMOVE:", uninstall},
      {"/REMOVE:NuVexVerbNotInstalled", uninstall},
      {"-REMOVE NuVexVerbNotInstalled", uninstall},
      {"/ORDER", install},
      {"/ORDER:1", nullptr},
      {"-ORDER 1 /REMOVE:NuVexVerbNotInstalled", nullptr},
      {"/DELETEFILE:none.txt /REMOVE:NuVexVerbNotInstalled", nullptr},
  };
  for (const auto& c : cases) {
    // What the drivers show is theirs; here only the choice counts. Without a setup.cfg the
    // installation cannot start, without an entry the removal neither, and each says so in
    // its exit code.
    EXPECT_EQ(RunVerb(c.Arguments, c.Driver ? kAnyBoxes : 0),
              c.Driver ? SETUPEXIT::CouldNotStart : 0)
        << c.Arguments;
    const std::string lines = LogLines(Log);
    EXPECT_EQ(Contains(lines, install), c.Driver == install) << c.Arguments << "\n" << lines;
    EXPECT_EQ(Contains(lines, uninstall), c.Driver == uninstall) << c.Arguments << "\n" << lines;
    // The language and hook libraries are loaded in every case, the hook library freed again.
    EXPECT_TRUE(Contains(lines, "NUVEXAPP language library " + Dir + "\\setupenglish.dll loaded"))
        << c.Arguments;
    EXPECT_TRUE(Contains(lines, "SETUP::AppMain hook library " + Dir + "\\SETUPHOOK.dll loaded\n"))
        << c.Arguments;
    EXPECT_TRUE(Contains(lines, "DLLINTERFACE::Unload free library")) << c.Arguments;
  }
}

// A removal whose entry gives no installed folder says so and ends with 1; a removal the user
// declines at its first question does nothing and ends with 2. Either way the entry and the
// files stay.
TEST_F(VerbRun, RemovalStopsWithoutAFolderOrConsent) {
  const std::string key = REGTEST::UniqueName("NuVexVerbRemoval");
  const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallFiles", "kept.txt"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "AppName", "Verb Product"));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\kept.txt", "data"));
  const struct {
    bool Folder;  // the entry names the test's folder as the installed one
    std::string Title, Text;
    int Answer;
    int Exit;
  } cases[] = {
      {false, "NuVex Uninstall", "Files missing or this software has already been uninstalled!",
       IDOK, SETUPEXIT::CouldNotStart},
      {true, Replace(LanguageString(IDS_UNINSTALL_TITLE), "NuVex", "Verb Product"),
       Replace(LanguageString(IDS_REMOVE_QUESTION), "$PROGRAM", "Verb Product"), IDNO,
       SETUPEXIT::Cancelled},
  };
  for (const auto& c : cases) {
    if (c.Folder) {
      ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallPath", Dir));
    }
    TESTWIN::CHILDPROCESS setup;
    ASSERT_TRUE(setup.Start(CommandLine("-remove \"" + key + "\""), Dir));
    HWND box = TESTWIN::WaitForMessageBox(setup.Id(), 30000);
    ASSERT_TRUE(box) << c.Text;
    EXPECT_EQ(TESTWIN::WindowText(box), c.Title);
    EXPECT_EQ(TESTWIN::MessageBoxText(box), c.Text);
    EXPECT_TRUE(TESTWIN::PressButton(box, c.Answer));
    EXPECT_EQ(setup.Wait(30000), c.Exit) << c.Text;
    EXPECT_EQ(ReadFileBytes(Dir + "\\kept.txt"), "data");
    EXPECT_EQ(REGTEST::Values(HKEY_LOCAL_MACHINE, entry).size(), c.Folder ? 3u : 2u);
    EXPECT_FALSE(Contains(LogLines(Log), "SETUP::ActualRemove")) << LogLines(Log);
  }
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, entry);
}

// While another installation or removal of the product holds its lock, a silent removal ends
// with 5, says in its log what runs, and changes nothing; a product with another key is not
// held up by it.
TEST_F(VerbRun, SilentRemovalWhileTheProductIsLockedEndsWith5) {
  const std::string key = REGTEST::UniqueName("NuVexVerbLocked");
  const std::string other = REGTEST::UniqueName("NuVexVerbOther");
  for (const std::string& k : {key, other}) {
    const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + k;
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallPath", Dir));
    ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallFiles", k + ".txt"));
    ASSERT_TRUE(WriteFileBytes(Dir + "\\" + k + ".txt", "data"));
  }
  const struct {
    PRODUCTRUN Holder;
    const char* Logged;
  } cases[] = {{PRODUCTRUN_INSTALL, "another installation of "},
               {PRODUCTRUN_REMOVAL, "another uninstaller of "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Logged);
    const PRODUCTLOCK held(STRING(key.c_str()), c.Holder);
    ASSERT_TRUE(held.Held());
    EXPECT_EQ(RunVerb("-remove \"" + key + "\" /VERYSILENT", 0), SETUPEXIT::AlreadyRunning);
    EXPECT_TRUE(Contains(LogLines(Log), c.Logged + key + " is running")) << LogLines(Log);
    EXPECT_EQ(ReadFileBytes(Dir + "\\" + key + ".txt"), "data");
    EXPECT_TRUE(REGTEST::KeyExists(
        HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key));
  }
  {
    // Another product's removal runs meanwhile (in place: "-final"), and removes its file.
    const PRODUCTLOCK held(STRING(key.c_str()), PRODUCTRUN_REMOVAL);
    EXPECT_EQ(RunVerb("-remove \"" + other + "\" -final /VERYSILENT", 0), SETUPEXIT::Installed)
        << LogLines(Log);
    EXPECT_EQ(GetFileAttributesA((Dir + "\\" + other + ".txt").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  for (const std::string& k : {key, other})
    REGTEST::DeleteTree(HKEY_LOCAL_MACHINE,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + k);
}

// The product's lock is named in the Global namespace, the one every session shares: held
// there by a run in another session, it keeps a silent removal out (5) as one in this session
// does. (Wine does not check the objects' access, so that another user's lock, which this user
// may not open, cannot be shown here.)
TEST_F(VerbRun, LockHeldInTheGlobalNamespaceKeepsARemovalOut) {
  const std::string key = REGTEST::UniqueName("NuVexVerbGlobal");
  const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallPath", Dir));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallFiles", "kept.txt"));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\kept.txt", "data"));
  std::wstring name = L"Global\\NuVex_Product_";
  for (char c : key) name += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  HANDLE held = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(held);
  EXPECT_EQ(RunVerb("-remove \"" + key + "\" -final /VERYSILENT", 0), SETUPEXIT::AlreadyRunning)
      << LogLines(Log);
  EXPECT_EQ(ReadFileBytes(Dir + "\\kept.txt"), "data");
  CloseHandle(held);
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, entry);
}

// A silent removal that a hook cancels (it closes the wizard before its first page, or before
// the keep-data step, so that the next page cannot be shown) ends with 2 and removes nothing.
TEST_F(VerbRun, SilentRemovalCancelledThroughAHookEndsWith2) {
  const std::string key = REGTEST::UniqueName("NuVexVerbCancelled");
  const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallPath", Dir));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallFiles", "kept.txt"));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\kept.txt", "data"));
  AddHook(1);
  for (const std::string& at : {std::to_string(NEWHOOK_REMOVALSTART),
                                std::to_string(NEWHOOK_BEFORESTEP) + " " +
                                    std::to_string(STEPKEEPDATA)}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(WriteFileBytes(Dir + "\\SETUPHOOK.cancel", at));
    EXPECT_EQ(RunVerb("-remove \"" + key + "\" -final /VERYSILENT", 0), SETUPEXIT::Cancelled)
        << LogLines(Log);
    EXPECT_TRUE(Contains(LogLines(Log), "SETUP::Uninstall wizard result=0")) << LogLines(Log);
    EXPECT_EQ(ReadFileBytes(Dir + "\\kept.txt"), "data");
    EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, entry));
  }
  DeleteFileA((Dir + "\\SETUPHOOK.cancel").c_str());
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, entry);
}

// With only one language library beside it the uninstaller cannot hand over to a copy in TEMP:
// it says so and runs its wizard in place, where Cancel asks and then removes nothing (exit 2).
TEST_F(VerbRun, RemovalRunsInPlaceWhenItCannotRelocate) {
  const std::string key = REGTEST::UniqueName("NuVexVerbLocal");
  const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallFiles", "kept.txt"));
  ASSERT_TRUE(REGTEST::SetString(HKEY_LOCAL_MACHINE, entry, "UninstallPath", Dir));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\kept.txt", "data"));
  TESTWIN::CHILDPROCESS setup;
  ASSERT_TRUE(setup.Start(CommandLine("-remove \"" + key + "\""), Dir));
  HWND box = TESTWIN::WaitForMessageBox(setup.Id(), 30000);
  ASSERT_TRUE(box);
  ASSERT_TRUE(TESTWIN::PressButton(box, IDYES));
  ASSERT_TRUE(TESTWIN::WaitGone(box));
  box = TESTWIN::WaitForMessageBox(setup.Id(), 30000);
  ASSERT_TRUE(box) << LogLines(Log);
  EXPECT_EQ(TESTWIN::WindowText(box), "Uninst");
  EXPECT_EQ(TESTWIN::MessageBoxText(box), "Cannot copy to temp directory. Local uninstall.");
  ASSERT_TRUE(TESTWIN::PressButton(box, IDOK));
  ASSERT_TRUE(TESTWIN::WaitGone(box));
  HWND frame = nullptr;
  for (DWORD start = GetTickCount(); !frame && GetTickCount() - start < 30000; Sleep(20))
    frame = TESTWIN::FindTopWindow(setup.Id(), [](HWND w) { return GetDlgItem(w, 149) != nullptr; });
  ASSERT_TRUE(frame) << "no removal wizard in this instance; log:\n" << LogLines(Log);
  ASSERT_TRUE(TESTWIN::PressButton(frame, IDCANCEL));
  box = TESTWIN::WaitForMessageBox(setup.Id(), 30000);
  ASSERT_TRUE(box);
  EXPECT_EQ(TESTWIN::MessageBoxText(box), LanguageString(IDS_REMOVE_CANCEL_QUESTION));
  ASSERT_TRUE(TESTWIN::PressButton(box, IDYES));
  EXPECT_EQ(setup.Wait(30000), SETUPEXIT::Cancelled);
  const std::string log = LogLines(Log);
  EXPECT_FALSE(Contains(log, "SETUP::Uninstall started")) << log;
  EXPECT_TRUE(Contains(log, "SETUP::Uninstall wizard result=0")) << log;
  EXPECT_EQ(ReadFileBytes(Dir + "\\kept.txt"), "data");
  EXPECT_TRUE(REGTEST::KeyExists(HKEY_LOCAL_MACHINE, entry));
  REGTEST::DeleteTree(HKEY_LOCAL_MACHINE, entry);
}

// AUTODIR makes the folder of the program file the working folder even when the program lies
// in a build folder of a source tree, whose parent the start-up takes instead.
TEST_F(VerbRun, AutoDirWorksInTheProgramsOwnFolder) {
  const std::string release = Dir + "\\Release";
  ASSERT_TRUE(CreateDirectoryA(release.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(Dir + "\\appmain.cpp", ""));
  ASSERT_TRUE(TESTWIN::CopyInto(Exe, release));
  Exe = release + "\\setup.exe";
  ASSERT_TRUE(WriteFileBytes(release + "\\src.txt", "here"));

  EXPECT_EQ(RunVerb("/COPYFILE:src.txt|dst.txt", 0), 0);
  EXPECT_EQ(RunVerb("/AUTODIR /COPYFILE:src.txt|dst.txt", 0), 1);
  EXPECT_EQ(ReadFileBytes(release + "\\dst.txt"), "here");
  EXPECT_EQ(GetFileAttributesA((Dir + "\\dst.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
