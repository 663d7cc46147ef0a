// The log lines of OSYS, REGISTRY and DLLINTERFACE, as written to a real log file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "osys_test_support.h"
#include "tests/support/logcapture.h"

namespace {

// Searches for a piece of text anywhere in the captured log and prints the whole log when it is
// absent. Each test runs its calls inside LogOf and checks afterwards, so objects local to the
// lambda have already been destroyed and their closing lines are in the log too. Pieces that vary
// between machines or runs, such as handles and system texts, are left out by ending the expected
// text before them.
#define EXPECT_LOGGED(log, text) EXPECT_NE((log).find(text), std::string::npos) << (log)

TEST(OsysLog, RegistryLinesCarryNamesAndReturnCodes) {
  // A key name of its own keeps the test apart from leftovers of other runs, which could otherwise
  // make the value "missing" exist.
  std::string base = "Software\\" + UniqueName("NuVexTest");
  std::string log = LogOf([&] {
    REGISTRY reg(nullptr, base.c_str(), 1);
    reg.Write("s", "text");
    reg.Write("d", 7);
    reg.Write("b", "xy", 2);
    BINARY out;
    reg.Read("s", out);
    reg.Read("missing", out);
    reg.DeleteValue("s");
    reg.DeleteKey("nokey", 0);
    // Adding 77 to a predefined root gives a handle that is no registry key, so the constructor
    // has to fail and log it.
    REGISTRY bad("app", "Software", reinterpret_cast<intptr_t>(HKEY_LOCAL_MACHINE) + 77);
  }, 15);
  // Comes after LogOf because the REGISTRY object, gone by then, was still working on this key
  // inside the lambda.
  RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
  EXPECT_LOGGED(log, "REGISTRY::Write String value= s; data=text, error=00000000\n");
  EXPECT_LOGGED(log, "REGISTRY::Write DWORD value= d; data=7, error=00000000\n");
  EXPECT_LOGGED(log, "REGISTRY::Write binary value= b, error=00000000\n");
  EXPECT_LOGGED(log, "REGISTRY::Read key=s, ok=1, error=0\n");
  // Error 2 is the system's "file not found", which the registry also returns for an absent value
  // or key.
  EXPECT_LOGGED(log, "REGISTRY::Read key=missing, ok=0, error=2\n");
  EXPECT_LOGGED(log, "REGISTRY::delete value= s, error=0\n");
  EXPECT_LOGGED(log, "REGISTRY::delete key= nokey, error=2\n");
  EXPECT_LOGGED(log, "REGISTRY::Constructor failed for app=app, basekey=Software, user=");
}

TEST(OsysLog, StartProgramLines) {
  std::string child = ChildPath();
  std::string log = LogOf([&] {
    // The child program ends with the number in its argument, so the 3 in the log has travelled
    // through a real process.
    StartProgramExitCode(child.c_str(), "exit=3", nullptr, nullptr);
    StartProgramExitCode("nuvex_no_such_program.exe", nullptr, nullptr, nullptr);
  }, 15);
  EXPECT_LOGGED(log, "OSYS::StartProgram " + child + " exit=3 (sync= 1)\n");
  EXPECT_LOGGED(log, "OSYS::StartProgram rc= 1\n");
  EXPECT_LOGGED(log, "StartProgram done ok= 1\n");
  EXPECT_LOGGED(log, "StartProgramExitCode returns 3\n");
  EXPECT_LOGGED(log, "OSYS::StartProgram nuvex_no_such_program.exe <NULL> (sync= 1)\n");
  EXPECT_LOGGED(log, "OSYS::StartProgram rc= 0\n");
  EXPECT_LOGGED(log, "OSYS::StartProgram getlasterrorstring returned ");
  EXPECT_LOGGED(log, "StartProgram done ok= 0\n");
  // A program that could not be started also yields an exit code, 1, so the number alone does not
  // tell it from a child that ended with 1; the "ok= 0" line does.
  EXPECT_LOGGED(log, "StartProgramExitCode returns 1\n");
}

TEST(OsysLog, LibraryAndResourceLines) {
  std::string log = LogOf([] {
    DLLINTERFACE dll("kernel32", "GetTickCount");
    dll.GetFunction(nullptr);
    OSYS::GetStringFromResource(4713, GetModuleHandleA(nullptr));
    OSYS::GetOSType();
  }, 15);
  EXPECT_LOGGED(log, "DLLINTERFACE::DLLINTERFACE dllname= kernel32\n");
  EXPECT_LOGGED(log, "DLLINTERFACE::Load kernel32 GetTickCount\n");
  EXPECT_LOGGED(log, "DLLINTERFACE::Load returns 1\n");
  // The call passed a null name, yet the log shows GetTickCount, the default function from the
  // constructor.
  EXPECT_LOGGED(log, "DLLINTERFACE::GetFunction GetTickCount from kernel32\n");
  EXPECT_LOGGED(log, "DLLINTERFACE::~DLLINTERFACE this->DllName= kernel32\n");
  EXPECT_LOGGED(log, "DLLINTERFACE::Unload free library ");
  EXPECT_LOGGED(log, "OSYS::GetStringFromResource 4713 returns <STR-ERR>\n");
  EXPECT_LOGGED(log, "OSYS::GetOSType ");
}

// Stays alive until the event is set, so a short wait for the thread is bound to run out. The
// limit of 10 seconds lets the thread end even if nobody sets the event.
unsigned __stdcall WaitForEvent(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(event), 10000);
  return 0;
}

TEST(OsysLog, ThreadLines) {
  std::string log = LogOf([] {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE h = OSYS::CreateThread(WaitForEvent, event);
    OSYS::WaitThread(h, 0);  // silent
    // Runs out because the event is not set yet, which produces the "failed" line. The order
    // matters: after SetEvent the thread could end in time and that line would be missing.
    OSYS::WaitThread(h, 1);
    SetEvent(event);
    // Waits without a limit for the thread to end, and thus has to come before CloseHandle, as the
    // thread is using the event until then.
    OSYS::WaitThread(h, -1);
    CloseHandle(event);
  }, 15);
  EXPECT_LOGGED(log, "OSYS::CreateThread returned hthread= ");
  EXPECT_LOGGED(log, ", timeout= 1\n");
  EXPECT_LOGGED(log, " timeout= 1 failed ");
  EXPECT_LOGGED(log, ", timeout= -1\n");
  EXPECT_EQ(log.find(", timeout= 0"), std::string::npos) << log;
}

}  // namespace
