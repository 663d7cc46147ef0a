// Tests of the crash handler in real processes: crash_probe.exe, copied under a name of each
// test's own, meets a fault; the test answers the handler's question through its window and
// reads what it left on the desktop: the gzip-compressed minidump, named after the program,
// the user and the dump kind. The upload page goes to url_recorder.exe, registered for http
// and https in the test prefix for as long as these tests run.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/testwin.h"

namespace {

using TESTWIN::CHILDPROCESS;
using TESTWIN::CopyInto;
using TESTWIN::FreshDir;
using TESTWIN::MessageBoxText;
using TESTWIN::OwnDir;
using TESTWIN::PressButton;
using TESTWIN::ReadFileBytes;
using TESTWIN::WaitForMessageBox;
using TESTWIN::WindowText;

const DWORD kAccessViolation = 0xC0000005;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The desktop folder as the handler finds it (the shell folder "Desktop"), without a trailing
// backslash.
std::string Desktop() {
  char path[MAX_PATH] = "";
  DWORD size = sizeof(path);
  RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
               "Desktop", RRF_RT_REG_SZ, nullptr, path, &size);
  std::string desktop = path;
  while (!desktop.empty() && desktop.back() == '\\') desktop.pop_back();
  return desktop;
}

std::string UserPart() {
  char user[257] = "";
  DWORD size = sizeof(user);
  GetUserNameA(user, &size);
  std::string part = user;
  for (char& c : part)
    if (c == ' ') c = '_';
  return part;
}

// The files of folder whose names begin with prefix.
std::vector<std::string> FilesBeginningWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// The uncompressed content of a gzip file; empty when it cannot be read whole.
std::string Gunzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return "";
  std::string content;
  char block[65536];
  int got;
  while ((got = gzread(in, block, sizeof(block))) > 0) content.append(block, got);
  const bool whole = got == 0;
  gzclose(in);
  return whole ? content : "";
}

// The default value of HKEY_CLASSES_ROOT\<scheme>\shell\open\command.
const char* CommandKey(const std::string& scheme, std::string* key) {
  *key = scheme + "\\shell\\open\\command";
  return key->c_str();
}

class CrashHandler : public ::testing::Test {
 protected:
  // The stand-in browser takes http and https; the prefix's own commands come back at the end.
  static void SetUpTestSuite() {
    const std::string recorder = "\"" + OwnDir() + "\\url_recorder.exe\" \"%1\"";
    for (int i = 0; i < 2; i++) {
      std::string key;
      char value[1024] = "";
      DWORD size = sizeof(value);
      Saved[i].clear();
      if (RegGetValueA(HKEY_CLASSES_ROOT, CommandKey(kSchemes[i], &key), nullptr, RRF_RT_REG_SZ,
                       nullptr, value, &size) == ERROR_SUCCESS)
        Saved[i] = value;
      RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, recorder.c_str(),
                      static_cast<DWORD>(recorder.size() + 1));
    }
  }
  static void TearDownTestSuite() {
    for (int i = 0; i < 2; i++) {
      std::string key;
      CommandKey(kSchemes[i], &key);
      if (Saved[i].empty())
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kSchemes[i]);
      else
        RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, Saved[i].c_str(),
                        static_cast<DWORD>(Saved[i].size() + 1));
    }
  }

  // A program folder with the probe under a name of this run's own: the dump files carry it,
  // so that other runs sharing the desktop never meet them.
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '_';
    Dir = FreshDir("crash_" + test);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    char name[32];
    snprintf(name, sizeof(name), "crash%08lx%04lx", static_cast<unsigned long>(counter.LowPart),
             static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFF));
    Program = name;
    Exe = Dir + "\\" + Program + ".exe";
    ASSERT_TRUE(CopyInto(OwnDir() + "\\crash_probe.exe", Dir, Program + ".exe"));
    Tag = Upper(Program) + "000";
    Prefix = "NuVex.CrashInfo." + Tag + ".";
    Record = Dir + "\\urls.txt";
    SetEnvironmentVariableA("NUVEX_URL_RECORD", Record.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableA("NUVEX_URL_RECORD", nullptr);
    for (const std::string& name : FilesBeginningWith(Desktop(), Prefix))
      DeleteFileA((Desktop() + "\\" + name).c_str());
  }

  // The dump file name the handler gives for the user part suffix and kind.
  std::string DumpName(const std::string& number, const std::string& kind) const {
    return Prefix + UserPart() + number + "." + kind + ".dmp";
  }

  // Starts the probe with the arguments.
  void Start(const std::string& arguments) {
    ASSERT_TRUE(Child.Start("\"" + Exe + "\" " + arguments, Dir));
  }

  // Waits for the handler's question, checks its title and the file it names, and answers.
  // The question's text.
  std::string Answer(int button, const std::string& name) {
    HWND box = WaitForMessageBox(Child.Id());
    if (!box) {
      ADD_FAILURE() << "no question";
      return "";
    }
    EXPECT_EQ(WindowText(box), Program);
    const std::string text = MessageBoxText(box);
    EXPECT_NE(text.find(" Filename: " + name + "\r"), std::string::npos) << text;
    EXPECT_NE(text.find("'" + Desktop() + "')"), std::string::npos) << text;
    EXPECT_TRUE(PressButton(box, button));
    return text;
  }

  // Waits for the recorded address; empty when none came.
  // The recorder creates its file before it writes the line: the address counts once the
  // line is complete.
  std::string RecordedAddress() {
    std::string text;
    for (int i = 0; i < 200; i++) {
      text = Exists(Record) ? ReadFileBytes(Record) : std::string();
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
      Sleep(50);
    }
    return text;
  }

  static const char* const kSchemes[2];
  static std::string Saved[2];

  std::string Dir, Program, Exe, Tag, Prefix, Record;
  CHILDPROCESS Child;
};

const char* const CrashHandler::kSchemes[2] = {"http", "https"};
std::string CrashHandler::Saved[2];

struct DUMPCASE {
  const char* Arguments;
  const char* Kind;
  uint64_t Type;      // the dump type the minidump header records
  bool German;
  int Questions;      // boxes before the handler's own question (the assertion's)
};

class CrashDumpTest : public CrashHandler, public ::testing::WithParamInterface<DUMPCASE> {};

TEST_P(CrashDumpTest, YesWritesTheCompressedDumpAndOpensTheUploadPage) {
  const DUMPCASE& c = GetParam();
  Start(c.Arguments);
  for (int i = 0; i < c.Questions; i++) {
    HWND box = WaitForMessageBox(Child.Id());
    ASSERT_TRUE(box) << "no assertion question";
    ASSERT_EQ(WindowText(box).rfind("NuVex " + Program + " (0.00) / ", 0), 0u) << WindowText(box);
    ASSERT_TRUE(PressButton(box, IDNO));
    ASSERT_TRUE(TESTWIN::WaitGone(box));
  }
  const std::string name = DumpName("", c.Kind);
  const std::string text = Answer(IDYES, name);
  EXPECT_EQ(text.rfind(c.German ? "Das Programm " + Tag + " hat einen Fehler"
                                : "The program " + Tag + " has encountered an error",
                       0),
            0u)
      << text;
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);

  const std::string path = Desktop() + "\\" + name;
  EXPECT_FALSE(Exists(path)) << "the uncompressed dump stays";
  const std::string dump = Gunzip(path + ".gz");
  ASSERT_GE(dump.size(), 32u) << path << ".gz";
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  uint64_t flags;
  memcpy(&flags, dump.data() + 24, sizeof(flags));
  EXPECT_EQ(flags, c.Type);

  std::string address = NUVEX_CRASHREPORT_URL "/common/crashreport.php?filename=" + name;
  if (c.German) address += "&html=htm";
  EXPECT_EQ(RecordedAddress(), address);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CrashDumpTest,
    ::testing::Values(DUMPCASE{"/CRASHDUMP /FAULT", "NUVEX", 0x155, false, 0},
                      DUMPCASE{"/CRASHDUMP:5 /FAULT", "TINY", 0, false, 0},
                      DUMPCASE{"/CRASHDUMP:3 /CRASHDUMP:1 /FAULT", "MIDI", 0x325, false, 0},
                      DUMPCASE{"/LOGITHARD:hard.log /FAULT", "NUVEX", 0x155, false, 0},
                      DUMPCASE{"/CRASHDUMP:1 /LANG:GER /FAULT", "MINI", 0x150, true, 0},
                      DUMPCASE{"/CRASHDUMP:1 /WORKER", "MINI", 0x150, false, 0},
                      DUMPCASE{"/CRASHDUMP:6 /ASSERT", "MINI", 0x150, false, 1},
                      DUMPCASE{"/CRASHDUMP:7 /HOTKEY", "NUVEX", 0x155, false, 0}));

// A full-memory dump of even a small process is large and slow to compress under Wine: the
// level's kind is read from the question, which is answered No.
TEST_F(CrashHandler, LevelFourAsksForAFullMemoryDump) {
  Start("/CRASHDUMP:4 /FAULT");
  Answer(IDNO, DumpName("", "MAXI"));
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  EXPECT_TRUE(FilesBeginningWith(Desktop(), Prefix).empty());
}

// Earlier dumps, compressed or not, keep their names: the next number is taken.
TEST_F(CrashHandler, EarlierFilesGetTheNextNumber) {
  const std::string desktop = Desktop() + "\\";
  ASSERT_TRUE(TESTWIN::WriteFileBytes(desktop + DumpName("", "MINI") + ".gz", "earlier"));
  ASSERT_TRUE(TESTWIN::WriteFileBytes(desktop + DumpName("1", "MINI"), "earlier"));
  Start("/CRASHDUMP:1 /FAULT");
  const std::string name = DumpName("2", "MINI");
  Answer(IDYES, name);
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  EXPECT_EQ(Gunzip(desktop + name + ".gz").substr(0, 4), "MDMP");
  EXPECT_EQ(ReadFileBytes(desktop + DumpName("", "MINI") + ".gz"), "earlier");
  EXPECT_EQ(ReadFileBytes(desktop + DumpName("1", "MINI")), "earlier");
  EXPECT_EQ(RecordedAddress(), NUVEX_CRASHREPORT_URL "/common/crashreport.php?filename=" + name);
}

// The compressed copy cannot be completed: its drive is full at once, or after its first bytes
// (part of the first block written). The partial copy goes; the dump stays whole beside it for
// the upload page, which still opens, and the log says why.
class CrashArchiveTest : public CrashHandler, public ::testing::WithParamInterface<int> {};

TEST_P(CrashArchiveTest, DumpStaysWhenItsCompressedCopyCannotBeCompleted) {
  Start("/ARCHIVEFULL:" + std::to_string(GetParam()) + " /CRASHDUMP:1 /LOGIT:crash.log /FAULT");
  const std::string name = DumpName("", "MINI");
  Answer(IDYES, name);
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  const std::string path = Desktop() + "\\" + name;
  EXPECT_FALSE(Exists(path + ".gz")) << "the partial compressed copy stays";
  // Whole: the header, and the stream directory it points to, are in the file.
  const std::string dump = Exists(path) ? ReadFileBytes(path) : std::string();
  ASSERT_GE(dump.size(), 32u) << "the dump is gone: " << path;
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  uint32_t streams, directory;
  memcpy(&streams, dump.data() + 8, sizeof(streams));
  memcpy(&directory, dump.data() + 12, sizeof(directory));
  EXPECT_GE(dump.size(), static_cast<uint64_t>(directory) + 12ull * streams);
  const std::string log = ReadFileBytes(Dir + "\\crash.log");
  EXPECT_NE(log.find("compression failed, the dump stays uncompressed"), std::string::npos) << log;
  EXPECT_EQ(RecordedAddress(), NUVEX_CRASHREPORT_URL "/common/crashreport.php?filename=" + name);
}

INSTANTIATE_TEST_SUITE_P(FullDrive, CrashArchiveTest, ::testing::Values(0, 1500));

TEST_F(CrashHandler, NoWritesNothingAndStillEndsTheProcess) {
  Start("/CRASHDUMP /FAULT");
  Answer(IDNO, DumpName("", "NUVEX"));
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  EXPECT_TRUE(FilesBeginningWith(Desktop(), Prefix).empty());
  Sleep(500);  // a page opened in error would have been recorded by now
  EXPECT_FALSE(Exists(Record));
}

// Nobody answers an unattended run (/SILENT or /VERYSILENT): the question is logged, not
// shown, and taken as No; the process still ends.
TEST_F(CrashHandler, UnattendedRunIsNotAskedAndWritesNothing) {
  Start("/CRASHDUMP /SILENT /LOGIT:crash.log /FAULT");
  int code = -1;
  for (int i = 0; i < 3000 && (code = Child.Wait(20)) == -1; i++) {
    if (HWND box = WaitForMessageBox(Child.Id(), 0)) {
      ADD_FAILURE() << "an unattended run asked: " << MessageBoxText(box);
      PressButton(box, IDNO);
    }
  }
  EXPECT_EQ(static_cast<DWORD>(code), kAccessViolation);
  EXPECT_TRUE(FilesBeginningWith(Desktop(), Prefix).empty());
  const std::string log = ReadFileBytes(Dir + "\\crash.log");
  EXPECT_NE(log.find("WINNUVEX::YesNoMsgBox not shown, unattended run"), std::string::npos) << log;
  EXPECT_FALSE(Exists(Record));
}

// Four threads fault at once: one question, one dump, and the process ends with it.
TEST_F(CrashHandler, ThreadsFaultingTogetherGetOneReport) {
  Start("/CRASHDUMP:1 /WORKERS");
  const std::string name = DumpName("", "MINI");
  HWND box = WaitForMessageBox(Child.Id());
  ASSERT_NE(box, nullptr);
  Sleep(500);  // the other threads have faulted by now
  int boxes = 0;
  TESTWIN::FindTopWindow(Child.Id(), [&](HWND window) {
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (std::string(cls) == "#32770") boxes++;
    return false;
  });
  EXPECT_EQ(boxes, 1);
  Answer(IDYES, name);
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  EXPECT_EQ(Gunzip(Desktop() + "\\" + name + ".gz").substr(0, 4), "MDMP");
  EXPECT_EQ(FilesBeginningWith(Desktop(), Prefix).size(), 1u);
}

// Without the debugging library nothing is asked or written; the failure is logged. Wine is
// told to load no dbghelp.dll for this one program (its per-program library settings).
TEST_F(CrashHandler, MissingDebuggingLibraryEndsWithoutAQuestion) {
  const std::string key = "Software\\Wine\\AppDefaults\\" + Program + ".exe\\DllOverrides";
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "dbghelp", REG_SZ, "", 1), ERROR_SUCCESS);
  Start("/CRASHDUMP /LOGIT:crash.log /FAULT");
  const DWORD code = static_cast<DWORD>(Child.Wait(60000));
  RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + Program + ".exe").c_str());
  EXPECT_EQ(code, kAccessViolation);
  EXPECT_TRUE(FilesBeginningWith(Desktop(), Prefix).empty());
  const std::string log = ReadFileBytes(Dir + "\\crash.log");
  EXPECT_NE(log.find("NUVEXAPP::WriteDumpToFileHandler failed to load dll or proc address "
                     "(00000000/00000000)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("NUVEXAPP::WriteDumpToFileHandler finished"), std::string::npos) << log;
  EXPECT_EQ(log.find("YesNoMsgBox"), std::string::npos) << log;
}

// Without a crash level the handler stays out: the system ends the process, nothing is asked.
TEST_F(CrashHandler, WithoutALevelNothingIsAsked) {
  Start("/FAULT");
  EXPECT_EQ(static_cast<DWORD>(Child.Wait(60000)), kAccessViolation);
  EXPECT_TRUE(FilesBeginningWith(Desktop(), Prefix).empty());
}

}  // namespace
