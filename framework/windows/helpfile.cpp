// helpfile: the help-file object and its requests to the system's help viewer.
#include "framework/windows/helpfile.h"

#include "approot/logit.h"

// Keeps one lazily made help-file object and passes topic requests to WinHelp. Release deletes it
// and clears the pointer, so a later Instance call makes a new one.
HELPFILE* HELPFILE::instance = nullptr;

HELPFILE* HELPFILE::Instance() {
  if (!instance) instance = new HELPFILE();
  return instance;
}

void HELPFILE::Release() {
  delete instance;
  instance = nullptr;
}

HELPFILE::HELPFILE() : defaultTopic(-1) {
  Logit("HELPFILE::HELPFILE\n");
  Logit("HELPFILE::HELPFILE done\n");
}

HELPFILE::~HELPFILE() {
  Logit("HELPFILE::~HELPFILE\n");
  // Sent even when no topic was ever shown.
  WinHelpA(nullptr, helpFile.Buffer, HELP_QUIT, 0);
  Logit("HELPFILE::~HELPFILE done\n");
}

int HELPFILE::ShowTopic(HWND owner, int topic) {
  if (!HasHelpFile()) return 0;
  return WinHelpA(owner, helpFile.CharPtr(), HELP_CONTEXT, (ULONG_PTR)topic) ? 1 : 0;
}
