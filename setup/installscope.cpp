// installscope: the scope of an installation from the settings and the switches, and the places
// each scope writes to.
#include "setup/installscope.h"

#include <shellapi.h>

#include "approot/logit.h"
#include "framework/osys/handleowner.h"
#include "lang/ids.h"
#include "setup/exitcodes.h"
#include "setup/placeholders.h"
#include "setup/userquestions.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "setup/install/installlog.h"
#include "setup/installstate.h"
#include "setup/setupsettings.h"

namespace {

// The user's own programs folder below the local application data.
const char kUserPrograms[] = "Programs";

bool gChoice = false;
// Stays -1 until RestartElevated stores a result, whether the elevated run's own code or the one
// chosen for a failed start.
int gElevatedExit = -1;

// This run's command line without the program.
const wchar_t* Arguments() {
  // Skips the program name, quoted or bare, and the blanks after it, leaving the rest unparsed so
  // that its quoting survives. For "C:\My Files\setup.exe" /LOG a, with the path in quotes, the
  // result is /LOG a; with no arguments it points at the terminating zero.
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    line++;
    while (*line && *line != L'"') line++;
    if (*line) line++;
  } else {
    while (*line && *line != L' ' && *line != L'\t') line++;
  }
  while (*line == L' ' || *line == L'\t') line++;
  return line;
}

// The arguments of the elevated run: this run's and "/ALLUSERS".
constexpr size_t kMaxArguments = 32768;

bool IsSwitch(const STRING& argument, const char* name) {
  // A lone "/" or "-" is too short to be a switch, and the length test also keeps the index below
  // within the text.
  if (argument.Length() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  return argument.Mid(1) == name;
}

}  // namespace

namespace SCOPE {

SCOPESETTING Setting(HASH& settings) {
  STRING value = SETUP::GetSetting(SETUPKEY::InstallScope, settings);
  value.NonNull().Strip('B', " \t");
  if (value == "user") return SCOPESETTING::User;
  if (value == "ask") return SCOPESETTING::Ask;
  if (!value.IsEmpty() && !(value == "machine"))
    Logit("SCOPE::Setting InstallScope=%s is none of machine, user, ask: machine\n",
          value.CharPtr());
  return SCOPESETTING::Machine;
}

// Each match overwrites the one before, so the last switch wins. RestartElevated relies on this
// when it appends its own switch behind the arguments given.
INSTALLSCOPE FromSwitches(const STRINGARRAY& args, bool& chosen) {
  chosen = false;
  INSTALLSCOPE scope = INSTALLSCOPE::Machine;
  for (int i = 1; i < args.NumItems(); i++) {
    const STRING& argument = *args.Get(i);
    if (IsSwitch(argument, kCurrentUserSwitch)) {
      scope = INSTALLSCOPE::User;
      chosen = true;
    } else if (IsSwitch(argument, kAllUsersSwitch)) {
      scope = INSTALLSCOPE::Machine;
      chosen = true;
    }
  }
  return scope;
}

// Only the Ask setting lets a switch decide. With User set and /ALLUSERS given, the result is
// still User and the switch is merely logged.
INSTALLSCOPE ForInstall(SCOPESETTING setting, bool chosen, INSTALLSCOPE switched) {
  const INSTALLSCOPE fixed =
      setting == SCOPESETTING::User ? INSTALLSCOPE::User : INSTALLSCOPE::Machine;
  if (setting != SCOPESETTING::Ask) {
    if (chosen && switched != fixed)
      Logit("SCOPE::ForInstall /%s ignored: the product is installed %s\n",
            switched == INSTALLSCOPE::User ? kCurrentUserSwitch : kAllUsersSwitch,
            fixed == INSTALLSCOPE::User ? "per user" : "for all users");
    return fixed;
  }
  return chosen ? switched : INSTALLSCOPE::User;
}

// Reads gInstallScope at every call, so the roots, key names and removal switch derived from it
// are right only once the scope has been set.
bool PerUser() { return gInstallScope == INSTALLSCOPE::User; }

HKEY EntryRoot() { return PerUser() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

const char* EntryRootName() { return PerUser() ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// HKEY_CLASSES_ROOT is a merged view of machine and user classes, so a per-user installation names
// the user's own branch explicitly.
HKEY ClassesRoot() { return PerUser() ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT; }

const char* ClassesKey() { return PerUser() ? "Software\\Classes" : nullptr; }

const char* ClassesRootName() {
  return PerUser() ? "HKEY_CURRENT_USER\\Software\\Classes" : "HKEY_CLASSES_ROOT";
}

STRING UserProgramsFolder() {
  STRING local = GetSystemPath(SYSPATH_LOCALAPPDATA);
  if (local.IsEmpty()) return STRING();
  local.Strip('R', "\\");
  return local || "\\" || kUserPrograms;
}

// Examples: "*C:\Apps\Tool\" loses the star and the trailing backslash, the search stops at index
// 7, and "Tool" is put below the user's programs folder. "*D:\" shrinks to "D:", the colon stops
// the search, nothing is left, and the programs folder itself is the result. A null string comes
// back when that folder is unknown.
STRING UserDestination(const STRING& installpath) {
  STRING folder(installpath);
  folder.NonNull().Strip('B', " \t");
  if (folder.Left(1) == "*") {
    // A full path: its last folder.
    folder = folder.Mid(1);
    folder.Strip('R', "\\/");
    int slash = folder.Length() - 1;
    while (slash >= 0 && folder[slash] != '\\' && folder[slash] != '/' && folder[slash] != ':')
      slash--;
    folder = folder.Mid(slash + 1);
  }
  folder.Strip('B', "\\/");
  const STRING base = UserProgramsFolder();
  if (base.IsEmpty()) return STRING();
  return folder.IsEmpty() ? base : base || "\\" || folder;
}

void LogLeftOut() {
  static const char kLeftOut[] =
      "Installed for the current user only: firewall exceptions, services, the all-users "
      "folders and the machine-wide uninstall entry need administrator rights and are not "
      "attempted";
  Logit("SCOPE::LogLeftOut %s\n", kLeftOut);
  INSTALLLOG::Line("%s", kLeftOut);
}

void SetChoice(bool offered) { gChoice = offered; }

bool Choice() { return gChoice; }

// Failure to open or query the token counts as not elevated.
bool Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  KERNELHANDLE owner;
  owner.Reset(token);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

int RestartElevated(HWND owner) {
  wchar_t program[MAX_PATH + 1] = L"";
  wchar_t folder[MAX_PATH + 1] = L"";
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  GetCurrentDirectoryW(MAX_PATH, folder);
  // Static because 32768 wide characters take 64 KB, a large share of a thread's stack.
  static wchar_t arguments[kMaxArguments];
  const wchar_t* given = Arguments();
  size_t n = 0;
  // The 16 places held back cover what follows: a blank, the slash, the eight letters of ALLUSERS
  // and the terminating zero, 11 in all.
  for (; given[n] && n < kMaxArguments - 16; n++) arguments[n] = given[n];
  if (n) arguments[n++] = L' ';
  arguments[n++] = L'/';
  for (const char* c = kAllUsersSwitch; *c; c++) arguments[n++] = (wchar_t)*c;
  arguments[n] = 0;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS makes the call hand back the process handle that the wait and the exit code
  // need; the handle is then ours to close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.hwnd = owner;
  info.lpVerb = L"runas";
  info.lpFile = program;
  info.lpParameters = arguments;
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  const BOOL started = ShellExecuteExW(&info);
  // Taken before Logit, whose own system calls could change the last error.
  const DWORD error = started ? 0 : GetLastError();
  Logit("SCOPE::RestartElevated for all users, started=%d, error=%lu\n", started ? 1 : 0,
        (unsigned long)error);
  if (!started || !info.hProcess) {
    STRING text = OSYS::GetStringFromResource(IDS_SCOPE_NOELEVATION);
    SETUP::ReplacePlaceholder(text, PLACEHOLDER::Program,
                              SETUP::GetSetting(SETUPKEY::AppName));
    INSTALLLOG::Line("Not installed: setup.exe could not be started with administrator rights");
    SETUP::ReportFailure(owner, OSYS::GetStringFromResource(IDS_SETUP_TITLE), text);
    // ERROR_CANCELLED is what the system reports when the user declines the elevation prompt; any
    // other error counts as a failed start.
    gElevatedExit = error == ERROR_CANCELLED ? SETUPEXIT::Cancelled : SETUPEXIT::CouldNotStart;
    return gElevatedExit;
  }
  KERNELHANDLE process;
  process.Reset(info.hProcess);
  // The wizard's window stays answerable while the elevated copy runs.
  while (MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT) ==
         WAIT_OBJECT_0 + 1) {
    MSG msg;
    // The queue is emptied completely before waiting again, because MsgWaitForMultipleObjects
    // wakes only for input that arrived since the queue was last looked at. The outer loop ends
    // when the process handle is signalled.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Preset so that a failed query of the exit code reads as a failed start, not as success.
  DWORD code = SETUPEXIT::CouldNotStart;
  GetExitCodeProcess(info.hProcess, &code);
  // The buffer starts zeroed and its last byte is withheld from the conversion, so the logged text
  // is terminated even if the arguments don't fit.
  char shown[2048] = "";
  WideCharToMultiByte(CP_UTF8, 0, arguments, -1, shown, sizeof shown - 1, nullptr,
                      nullptr);
  Logit("SCOPE::RestartElevated the elevated installation (%s) ended with %lu\n", shown,
        (unsigned long)code);
  INSTALLLOG::Line("Installed for all users by setup.exe with administrator rights, exit code %lu",
                   (unsigned long)code);
  gElevatedExit = (int)code;
  return gElevatedExit;
}

int ElevatedExitCode() { return gElevatedExit; }

// The leading blank lets the result be appended directly to a command, and the empty text leaves a
// machine-wide command unchanged.
const char* RemovalSwitch() { return PerUser() ? " /CURRENTUSER" : ""; }

}  // namespace SCOPE
