// approot_probe: a program on the application root with a main routine that reports what it
// was given. The start-up tests copy it into folders of their own, start it with command lines
// and side files, and read its report: one "key=value" line each for the argument count, every
// argument, the language, the program name and the working directory. With
// NUVEX_PROBE_LANGUAGE=1 in its environment it loads the language library first, as the
// installer does, and reports the language and two of its texts. It returns 7. With
// NUVEX_PROBE_NOMAIN=1 it hands no main routine to the application root.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "approot/approot.h"
#include "framework/osys/osys.h"
#include "framework/strings/strings.h"
#include "lang/ids.h"

namespace {

// The value of name in the environment array the main routine received.
const char* EnvValue(char** envp, const char* name) {
  size_t n = strlen(name);
  for (; envp && *envp; ++envp)
    if (strncmp(*envp, name, n) == 0 && (*envp)[n] == '=') return *envp + n + 1;
  return nullptr;
}

int ProbeMain(int argc, char** argv, char** envp) {
  const char* language = EnvValue(envp, "NUVEX_PROBE_LANGUAGE");
  if (language && strcmp(language, "1") == 0)
    LoadLanguageLibrary(STRING(argv[0]), STRING("setup"), STRING("1.00"));
  const char* report = EnvValue(envp, "NUVEX_PROBE_REPORT");
  if (!report) return 3;
  FILE* out = fopen(report, "wb");
  if (!out) return 4;
  fprintf(out, "argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) fprintf(out, "arg%d=%s\n", i, argv[i]);
  fprintf(out, "terminated=%d\n", argv[argc] == nullptr ? 1 : 0);
  fprintf(out, "locale=%d\n", gLocale);
  fprintf(out, "program=%s\n", gProgramName.CharPtr());
  fprintf(out, "version=%s\n", gProgramVersion.CharPtr());
  fprintf(out, "cwd=%s\n", OSYS::GetCurrentDir().CharPtr());
  fprintf(out, "text10001=%s\n", OSYS::GetStringFromResource(IDS_MSGBOX_TITLE).CharPtr());
  fprintf(out, "text3300=%s\n", OSYS::GetStringFromResource(IDS_PRINTER_ADDED).CharPtr());
  fclose(out);
  return 7;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // NUVEX_PROBE_NOMAIN=1: start without a main routine.
  char nomain[4] = "";
  GetEnvironmentVariableA("NUVEX_PROBE_NOMAIN", nomain, sizeof(nomain));
  return AppRootMain(instance, strcmp(nomain, "1") == 0 ? nullptr : ProbeMain);
}
