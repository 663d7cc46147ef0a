// Tests of OSYS's process and thread services: real child processes (osys_child.exe records how
// it was started), the shell's "open" through a registered file type, threads, and the per-user
// autostart list in Wine's registry.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "framework/osys/osys.h"
#include "osys_test_support.h"
#include "tests/support/assertlog.h"
#include "tests/support/threadwindow.h"

namespace {

// Each search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: it would match at every
// position and the loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

std::string ScratchDir() {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(sizeof(buf), buf);
  return buf;
}

// Every test gets its own record file; the child finds it through the environment.
class CHILDFIXTURE : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so the folder and the copy may already be
  // there; MakeFolders accepts an existing folder and CopyFileA with FALSE overwrites the file.
  static void SetUpTestSuite() {
    // A copy of the child in a folder with blanks, under a file name with a blank.
    blankdir = ScratchDir() + "\\dir with blanks";
    blankchild = blankdir + "\\osys child.exe";
    MakeFolders(blankdir);
    CopyFileA(ChildPath().c_str(), blankchild.c_str(), FALSE);
  }
  void SetUp() override {
    record = ScratchDir() + "\\" + UniqueName("record") + ".txt";
    // A child inherits the environment as it is when it starts, so the variable has to be set
    // before the test calls StartProgram.
    SetEnvironmentVariableA("NUVEX_CHILD_RECORD", record.c_str());
    ASSERTLOG::Clear();
  }
  void TearDown() override {
    // A null value removes the variable, so programs started later do not inherit a stale record
    // path.
    SetEnvironmentVariableA("NUVEX_CHILD_RECORD", nullptr);
    DeleteFileA(record.c_str());
  }
  std::string Record() { return TESTFILES::ReadFileBytes(record); }
  // Tests for the file's existence only. Tests that expect no start delete the record first, so
  // that one from an earlier child cannot mislead them.
  bool Recorded() { return GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // $C: the child, $B: the child in the folder with blanks.
  std::string Expand(const std::string& s) {
    // $C is replaced first and $B in the result of that; text without either mark passes
    // unchanged.
    return Replace(Replace(s, "$C", ChildPath()), "$B", blankchild);
  }

  std::string record;
  static std::string blankdir, blankchild;
};
std::string CHILDFIXTURE::blankdir, CHILDFIXTURE::blankchild;

struct STARTCASE {
  // A leading '*' asks for a minimized window and '#' for a hidden one. The mark is not part of
  // the path and must not reach the child's command line.
  const char* program;
  // Null and "" both stand for no parameters.
  const char* params;
  // Bits as the table uses them: 1 waits for the end, 2 hides, 4 minimizes, 8 maximizes. With 2, 4
  // and 8 all set, hiding wins.
  int flags;
  const char* cmdline;  // as the child sees it
  int show;             // the child's show state, -1: none given
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside STARTCASE. Null
// parameters are replaced because a null char pointer must not be streamed.
void PrintTo(const STARTCASE& c, std::ostream* os) {
  *os << c.program << " [" << (c.params ? c.params : "<null>") << "] flags " << c.flags;
}

class STARTPROGRAMCASES : public CHILDFIXTURE, public ::testing::WithParamInterface<STARTCASE> {};

TEST_P(STARTPROGRAMCASES, CommandLineAndShowState) {
  const STARTCASE& c = GetParam();
  // A start value that no case expects, so the 0 checked below must have been written by
  // StartProgram.
  int code = 12345;
  std::string program = Expand(c.program);
  ASSERT_EQ(OSYS::StartProgram(program.c_str(), c.params, nullptr, nullptr, c.flags, nullptr,
                               &code),
            1);
  EXPECT_EQ(code, 0);
  std::string rec = Record();
  // The expected text goes through the same Expand as the program, so the table needs no knowledge
  // of where the tests are run.
  EXPECT_EQ(RecordField(rec, "cmdline"), Expand(c.cmdline));
  EXPECT_EQ(RecordField(rec, "show"), std::to_string(c.show));
}

// With parameters the program is put in quotes, unless it already has them: "$B" with "p q" gains
// no second pair. Without parameters a path free of blanks is passed bare. In the third case '#'
// beats the maximize bit 8: the child sees SW_HIDE.
INSTANTIATE_TEST_SUITE_P(
    Quoting, STARTPROGRAMCASES,
    ::testing::Values(
        STARTCASE{"$C", "a.txt exit=0", 1, "\"$C\" a.txt exit=0", -1},
        STARTCASE{"*$C", "a.txt", 1, "\"$C\" a.txt", SW_SHOWMINIMIZED},
        STARTCASE{"#$C", "x", 1 | 8, "\"$C\" x", SW_HIDE},
        STARTCASE{"\"$B\"", "p q", 1, "\"$B\" p q", -1},
        STARTCASE{"$B", "x y", 1 | 4, "\"$B\" x y", SW_SHOWMINIMIZED},
        STARTCASE{"$C", nullptr, 1, "$C", -1},
        STARTCASE{"$C", "", 1 | 2, "$C", SW_HIDE},
        STARTCASE{"$C", "m", 1 | 8, "\"$C\" m", SW_SHOWMAXIMIZED},
        STARTCASE{"$C", "h", 1 | 2 | 4 | 8, "\"$C\" h", SW_HIDE}));

TEST_F(CHILDFIXTURE, ExitCodes) {
  EXPECT_EQ(StartProgramExitCode(ChildPath().c_str(), "exit=3", nullptr, nullptr), 3);
  EXPECT_EQ(StartProgramExitCode(blankchild.c_str(), "exit=-2", nullptr, nullptr), -2);
  // Drops the record of the two children above; otherwise Recorded() below would be true without a
  // new start.
  DeleteFileA(record.c_str());
  std::string missing = ScratchDir() + "\\no such program.exe";
  // A program that cannot be started gives 1 here, not the 3 its parameters ask for.
  EXPECT_EQ(StartProgramExitCode(missing.c_str(), "exit=3", nullptr, nullptr), 1);
  EXPECT_FALSE(Recorded());
  // Starts at 0 so that the -8 of the failed start is seen to be written.
  int code = 0;
  EXPECT_EQ(OSYS::StartProgram(missing.c_str(), nullptr, nullptr, nullptr, 1, nullptr, &code), 0);
  EXPECT_EQ(code, -8);
}

// Unquoted, "...\dir with blanks\osys child.exe" would let the system try "...\dir.exe" first.
TEST_F(CHILDFIXTURE, ProgramWithBlanksAndNoParamsRunsItself) {
  // The decoy is a working child: if it were started by mistake it would write a record too, and
  // its "self" field would name dir.exe.
  const std::string planted = ScratchDir() + "\\dir.exe";
  ASSERT_TRUE(CopyFileA(ChildPath().c_str(), planted.c_str(), FALSE));
  // The cast gives both list elements the same type, which the deduced initializer list requires.
  for (const char* params : {(const char*)nullptr, ""}) {
    // Without this the second round could pass on the record of the first.
    DeleteFileA(record.c_str());
    EXPECT_EQ(OSYS::StartProgram(blankchild.c_str(), params, nullptr, nullptr, 1, nullptr, nullptr),
              1);
    std::string rec = Record();
    EXPECT_EQ(RecordField(rec, "self"), blankchild);
    EXPECT_EQ(RecordField(rec, "cmdline"), "\"" + blankchild + "\"");
  }
  DeleteFileA(planted.c_str());
}

TEST_F(CHILDFIXTURE, WorkingDirectoryAndTitle) {
  EXPECT_EQ(StartProgramExitCode(ChildPath().c_str(), "exit=7", blankdir.c_str(), "NuVex title"),
            7);
  std::string rec = Record();
  // blankdir differs from the test's own current directory, so a directory that was merely
  // inherited would fail here.
  EXPECT_EQ(RecordField(rec, "cwd"), blankdir);
  EXPECT_EQ(RecordField(rec, "title"), "NuVex title");
}

TEST_F(CHILDFIXTURE, ShortFormWaitsOnlyWhenAsked) {
  // The last argument asks for waiting. The result 1 means that the program was started; the
  // child's exit code 4 is not handed back by this form.
  EXPECT_EQ(OSYS::StartProgram(ChildPath().c_str(), "exit=4", "t", 1), 1);
  EXPECT_TRUE(Recorded());  // it has ended, so its record is there
  EXPECT_EQ(OSYS::StartProgram((ScratchDir() + "\\missing.exe").c_str(), nullptr, nullptr, 1), 0);
}

TEST_F(CHILDFIXTURE, WithoutWaitingReturnsAtOnceAndHandsOverTheProcess) {
  std::string name = UniqueName("NuVexOsysEvent");
  // Manual reset and not signalled at first. It exists before the child starts, because the child
  // is given only its name.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  PROCESS_INFORMATION pi = {};
  int code = 0;
  std::string params = "exit=6 wait=" + name;
  ASSERT_EQ(OSYS::StartProgram(ChildPath().c_str(), params.c_str(), nullptr, nullptr, 0, &pi,
                               &code),
            1);
  // Same value as after a failed start: -8 means that there is no exit code to report. Only the
  // return value tells the two apart.
  EXPECT_EQ(code, -8);
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_NE(pi.dwProcessId, 0u);
  // A timeout of 0 only polls the process.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);  // still waiting for us
  SetEvent(event);
  // Bounded, so a child that misses the event fails the test and does not hang it.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD exitcode = 0;
  GetExitCodeProcess(pi.hProcess, &exitcode);
  EXPECT_EQ(exitcode, 6u);
  // With a PROCESS_INFORMATION passed in, both handles belong to the caller and have to be closed
  // here.
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(event);
}

// A window whose handler lets the child end: the child only ends when StartProgram dispatches
// this thread's messages while it waits.
struct PUMPWINDOW : THREADWINDOW {
  // The event handle travels in lparam, so the handler needs no state of its own.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_APP + 1) {
      SetEvent(reinterpret_cast<HANDLE>(lparam));
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
  // The base is constructed before the member hwnd, so Handle() is called on a complete
  // THREADWINDOW.
  PUMPWINDOW() : THREADWINDOW("NuVexOsysPump", Proc), hwnd(Handle()) {}
  HWND hwnd;
};

TEST_F(CHILDFIXTURE, WaitingWithBit4DispatchesMessages) {
  PUMPWINDOW window;
  ASSERT_NE(window.hwnd, nullptr);
  std::string name = UniqueName("NuVexOsysPump");
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  // Posted, not sent: SendMessageA to a window of the same thread would call Proc at once and set
  // the event before the child even starts.
  ASSERT_TRUE(PostMessageA(window.hwnd, WM_APP + 1, 0, reinterpret_cast<LPARAM>(event)));
  int code = 0;
  std::string params = "wait=" + name;
  // 0x11 is 1 (wait) plus 16, which is bit 4 (dispatch messages while waiting).
  ASSERT_EQ(OSYS::StartProgram(ChildPath().c_str(), params.c_str(), nullptr, nullptr, 0x11,
                               nullptr, &code),
            1);
  EXPECT_EQ(code, 0);  // 99: the message was not dispatched within 10 s
  CloseHandle(event);
}

TEST_F(CHILDFIXTURE, WaitingWithoutBit4LeavesMessagesQueued) {
  PUMPWINDOW window;
  ASSERT_TRUE(PostMessageA(window.hwnd, WM_APP + 2, 0, 0));
  int code = 0;
  ASSERT_EQ(OSYS::StartProgram(ChildPath().c_str(), "exit=1", nullptr, nullptr, 1, nullptr,
                               &code),
            1);
  EXPECT_EQ(code, 1);
  MSG msg;
  // The filter admits just this one message. Finding it here shows that the wait neither
  // dispatched nor removed it.
  EXPECT_TRUE(PeekMessageA(&msg, window.hwnd, WM_APP + 2, WM_APP + 2, PM_REMOVE));
}

// 1023 characters of command line are passed whole; a longer one is refused, not cut.
TEST_F(CHILDFIXTURE, CommandLineLimit) {
  std::string head = "\"" + ChildPath() + "\" ";
  // 7 is the length of "exit=9 ". Head, these 7 and the filler add up to 1023, whatever the length
  // of the child's path.
  std::string params = "exit=9 " + std::string(1023 - head.size() - 7, 'p');
  ASSERT_EQ(head.size() + params.size(), 1023u);
  EXPECT_EQ(StartProgramExitCode(ChildPath().c_str(), params.c_str(), nullptr, nullptr), 9);
  EXPECT_EQ(RecordField(Record(), "cmdline").size(), 1023u);
  DeleteFileA(record.c_str());
  // One more character makes 1024, the first length that is refused. The child must not start at
  // all, hence the record deleted before.
  params += "p";
  int code = 0;
  EXPECT_EQ(OSYS::StartProgram(ChildPath().c_str(), params.c_str(), nullptr, nullptr, 1, nullptr,
                               &code),
            0);
  EXPECT_EQ(code, -8);
  EXPECT_FALSE(Recorded());
}

TEST_F(CHILDFIXTURE, ProgramPathOfTheLongestLength) {
  std::string dir = blankdir + "\\";
  std::string file = "\\c.exe";
  // The folder name is padded so that the folder takes 253 characters and "\c.exe" the other 6.
  // 259 characters and the final zero fill MAX_PATH, which is 260.
  dir += std::string(259 - dir.size() - file.size(), 'x');
  std::string path = dir + file;
  ASSERT_EQ(path.size(), 259u);
  ASSERT_TRUE(MakeFolders(dir));
  ASSERT_TRUE(CopyFileA(ChildPath().c_str(), path.c_str(), FALSE)) << GetLastError();
  EXPECT_EQ(StartProgramExitCode(path.c_str(), "exit=5", nullptr, nullptr), 5);
  EXPECT_EQ(RecordField(Record(), "cmdline"), "\"" + path + "\" exit=5");
  EXPECT_EQ(RecordField(Record(), "self"), path);  // OSYS::GetModuleFileName in the child
  // The file has to go first, since RemoveDirectoryA removes only empty folders.
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}

// A file type whose "open" runs the child with the document.
class DOCUMENTFIXTURE : public CHILDFIXTURE {
 protected:
  void SetUp() override {
    // The base comes first, so that the record path is in the environment before a document is
    // opened.
    CHILDFIXTURE::SetUp();
    ext = "." + UniqueName("nvxdoc");
    progid = UniqueName("NuVexOsysDoc");
    HKEY key;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, ext.c_str(), 0, nullptr, 0,
                    KEY_WRITE, nullptr, &key, nullptr);
    // The unnamed value of the extension's key names the program id, under which the shell looks
    // up the "open" command. The size counts the final zero, as REG_SZ data requires.
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)progid.c_str(), progid.size() + 1);
    RegCloseKey(key);
    // The quotes around %1 keep a document path with blanks together as one argument.
    std::string command = "\"" + ChildPath() + "\" \"%1\" exit=0";
    // Creates the missing keys on the way down as well; deleting the tree under progid removes
    // them all again.
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (progid + "\\shell\\open\\command").c_str(), 0,
                    nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)command.c_str(), command.size() + 1);
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ext.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, progid.c_str());
    CHILDFIXTURE::TearDown();
  }
  std::string ext, progid;
};

TEST_F(DOCUMENTFIXTURE, OpenRunsTheAssociatedProgram) {
  std::string doc = blankdir + "\\my document" + ext;
  FILE* f = fopen(doc.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(OSYS::OpenDocument(doc.c_str(), nullptr), 1) << GetLastError();
  // The shell returns once the program runs; its record appears when it has started.
  for (DWORD start = GetTickCount(); !Recorded() && GetTickCount() - start < 10000;) Sleep(20);
  std::string rec = Record();
  // Only the file name is looked for, not the full path or the exact command line.
  EXPECT_NE(RecordField(rec, "cmdline").find("my document" + ext), std::string::npos) << rec;
  // The child is expected to run in the test's current directory, not in the document's folder.
  EXPECT_EQ(RecordField(rec, "cwd"), ScratchDir()) << rec;
  DeleteFileA(doc.c_str());
}

TEST_F(DOCUMENTFIXTURE, OpenOfAMissingFileFails) {
  // The type is registered, so the failure comes from the missing file and not from a missing
  // association.
  EXPECT_EQ(OSYS::OpenDocument((blankdir + "\\missing" + ext).c_str(), nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Threads

struct THREADDATA {
  // Null lets the worker run straight through; otherwise it is held until the event is set, for 10
  // seconds at most.
  HANDLE go;
  DWORD tid;
  int value;
};

unsigned __stdcall Worker(void* argument) {
  OSYS::ThreadInit();
  THREADDATA* data = static_cast<THREADDATA*>(argument);
  data->tid = GetCurrentThreadId();
  if (data->go) WaitForSingleObject(data->go, 10000);
  // Changed without a lock: the tests read the value only after WaitThread has returned 1.
  data->value *= 2;
  return 0;
}

TEST(OsysThreads, ThreadRunsWithItsArgumentAndIsJoined) {
  THREADDATA data = {nullptr, 0, 21};
  HANDLE h = OSYS::CreateThread(Worker, &data);
  ASSERT_NE(h, nullptr);
  // -1 waits without a limit. The join also has to come before data, which lives on this stack,
  // goes away.
  EXPECT_EQ(OSYS::WaitThread(h, -1), 1);
  EXPECT_EQ(data.value, 42);
  EXPECT_NE(data.tid, GetCurrentThreadId());
  DWORD flags;
  EXPECT_FALSE(GetHandleInformation(h, &flags));  // closed by WaitThread
}

TEST(OsysThreads, TimeoutsLeaveTheHandleOpen) {
  THREADDATA data = {CreateEventA(nullptr, TRUE, FALSE, nullptr), 0, 1};
  HANDLE h = OSYS::CreateThread(Worker, &data);
  ASSERT_NE(h, nullptr);
  // The worker is held by the event, so both waits must run out. They return 0 and leave the
  // handle usable for the final wait.
  EXPECT_EQ(OSYS::WaitThread(h, 0), 0);
  EXPECT_EQ(OSYS::WaitThread(h, 20), 0);
  DWORD flags;
  EXPECT_TRUE(GetHandleInformation(h, &flags));
  SetEvent(data.go);
  EXPECT_EQ(OSYS::WaitThread(h, 10000), 1);
  EXPECT_EQ(data.value, 2);
  CloseHandle(data.go);
}

TEST(OsysThreads, NullHandleIsReported) {
  ASSERTLOG::Clear();
  // A null handle gives 0, the same result as a timeout; only the assert report tells them apart.
  EXPECT_EQ(OSYS::WaitThread(nullptr, 100), 0);
  auto asserts = ASSERTLOG::Reports();
  ASSERT_EQ(asserts.size(), 1u);
  EXPECT_EQ(asserts[0].Expression, "hthread!=NULL");
  EXPECT_EQ(asserts[0].SourceFile, "osys_win32");
}

// ---------------------------------------------------------------------------------------------
// Autostart

class AUTOSTARTFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override { name = UniqueName("NuVexTestAutostart"); }
  void TearDown() override {
    HKEY key;
    // Deletes the entry if the test left one; that it may already be gone does not matter.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, name.c_str());
      RegCloseKey(key);
    }
  }
  // The stored value and its type and size, read directly.
  bool Stored(std::string* text, DWORD* type, DWORD* size) {
    char buf[1024] = "";
    *size = sizeof(buf);
    // RRF_NOEXPAND returns the text as it is stored. The size goes in as the buffer's capacity and
    // comes out as the bytes of the data, final zero included.
    if (RegGetValueA(HKEY_CURRENT_USER, kRun, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, type, buf,
                     size) != ERROR_SUCCESS)
      return false;
    *text = buf;
    return true;
  }
  static constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::string name;
};

TEST_F(AUTOSTARTFIXTURE, OwnProgramValuesStoreTheQuotedOwnPath) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string upper = self;
  CharUpperA(&upper[0]);
  const std::string quoted = "\"" + std::string(self) + "\"";
  // Four ways to name the running program: two words, the bare pointer value 1, which is not the
  // address of a text, and the own path in capitals.
  for (const char* value : {"<SELF>", "<ownfile>", reinterpret_cast<const char*>(1),
                            static_cast<const char*>(upper.c_str())}) {
    ASSERT_EQ(OSYS::SetAutostart(name.c_str(), value), 1);
    std::string text;
    DWORD type = 0, size = 0;
    ASSERT_TRUE(Stored(&text, &type, &size));
    // The capitals are not kept: what is stored is the path as the system reports it, in quotes.
    EXPECT_EQ(text, quoted);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(size, quoted.size() + 1);
  }
}

TEST_F(AUTOSTARTFIXTURE, OtherValuesAreStoredAsGivenAndNullRemoves) {
  const char* command = "C:\\Program Files\\NuVex\\tray.exe /min";
  ASSERT_EQ(OSYS::SetAutostart(name.c_str(), command), 1);
  std::string text;
  DWORD type = 0, size = 0;
  ASSERT_TRUE(Stored(&text, &type, &size));
  // Another program's command is not quoted, even though its path contains a blank.
  EXPECT_EQ(text, command);
  EXPECT_EQ(size, strlen(command) + 1);
  EXPECT_EQ(OSYS::SetAutostart(name.c_str(), nullptr), 1);
  EXPECT_FALSE(Stored(&text, &type, &size));
  EXPECT_EQ(OSYS::SetAutostart(name.c_str(), nullptr), 0);  // nothing left to remove
}

}  // namespace
