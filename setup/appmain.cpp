// appmain: AppMain, the installer's main routine, called by the application root with the
// argument list (element 0: the program's full path). It loads the language library, on
// "AUTODIR" changes to the folder of the program file, loads the external hook library
// "SETUPHOOK.dll" from the program directory when there is one, and then does exactly one of:
// a command verb, the removal (REMOVE:key), the installation. "ORDER" with a value runs
// neither driver. An installation's result is the exit code (setup/exitcodes.h). /? and /HELP
// only list the command-line switches.
#include <initializer_list>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/programdir.h"
#include "approot/programfiles.h"
#include "framework/files/filename.h"
#include "framework/osys/dllinterface.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "framework/strings/strings.h"
#include "setup/commandverbs.h"
#include "setup/install/installdriver.h"
#include "setup/install/uninstalldriver.h"
#include "setup/setuphook.h"
#include "setup/userquestions.h"
#include "approot/unattended.h"

int AppMain(int argc, char** argv, char** envp) {
  const STRING programpath(argv[0]);
  LoadLanguageLibrary(programpath, STRING("setup"), STRING("1.00"));

  if (TestArg("AUTODIR")) ChDir(FILENAME("<self>").DirPart());

  // Only the library beside the program is taken, by its full path, never one found through
  // the system's search order; and only in the plain folder form: a one-file or signed
  // installer runs no code that its signature does not cover.
  FILENAME hookpath(ProgramDirOf(programpath), "SETUPHOOK.dll");
  const bool hookallowed = PROGRAMFILES::Form() == PROGRAMFILES::FOLDER;
  DLLINTERFACE hooklibrary(hookallowed ? hookpath.CharPtr() : nullptr);
  if (hooklibrary.Library) {
    fpSetupHook = reinterpret_cast<SETUPHOOKPROC>(hooklibrary.GetFunction("SetupHook"));
    ASSERTCHECK(fpSetupHook);
    NewSetupHook = reinterpret_cast<NEWSETUPHOOKPROC>(hooklibrary.GetFunction("NewSetupHook"));
  }
  SETUP::SetExternalHooks(hooklibrary.Library != nullptr);
  Logit("SETUP::AppMain hook library %s %s\n", hookpath.CharPtr(),
        hooklibrary.Library ? "loaded" : "not loaded, built-in hooks");

  int exitcode = 0;
  if (UNATTENDED::Run().Help) {
    // /? and /HELP list the switches and do nothing else: one indented line each (the box keeps
    // the break before an indented line), the exit codes as a paragraph of their own.
    // Joined with "||", so that a line in UTF-8 (utf8.h) takes the others along.
    STRING text("");
    for (int id : {IDS_SWITCHES_HELP1, IDS_SWITCHES_HELP2, IDS_SWITCHES_HELP5, IDS_SWITCHES_HELP3,
                   IDS_SWITCHES_HELP4})
      text = text || (id == IDS_SWITCHES_HELP1 ? "" : id == IDS_SWITCHES_HELP4 ? "\n\n" : "\n") ||
             OSYS::GetStringFromResource(id);
    SETUP::Tell(nullptr, OSYS::GetStringFromResource(IDS_SETUP_TITLE), text);
  } else if (!RunCommandVerbs(exitcode) && !TestArgValue("ORDER", 0)) {
    if (TestArgValue("REMOVE", 0))
      exitcode = SETUP::Uninstall(programpath);
    else
      exitcode = SETUP::Install();
  }

  if (hooklibrary.Library) {
    hooklibrary.Unload();
    // Neither holder may point into the freed library.
    fpSetupHook = nullptr;
    NewSetupHook = nullptr;
    SETUP::SetExternalHooks(false);
  }
  return exitcode;
}
