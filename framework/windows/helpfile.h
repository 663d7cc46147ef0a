// helpfile: HELPFILE, the process-wide help-file object behind the default context help of
// WINDOW::OnHelp. It starts without a help file; while it has none every help request is
// reported as not handled. Made on the first help request and released in the exit sequence.
#ifndef NUVEX_WINDOWS_HELPFILE_H
#define NUVEX_WINDOWS_HELPFILE_H

#include <windows.h>

#include "framework/strings/strings.h"

class HELPFILE {
 public:
  static HELPFILE* Instance();
  static void Release();

  int HasHelpFile() const { return !helpFile.IsEmpty(); }
  int DefaultTopic() const { return defaultTopic; }  // -1 when there is none
  // Shows the topic of the help file; 1 when the help system showed it.
  int ShowTopic(HWND owner, int topic);

  HELPFILE(const HELPFILE&) = delete;
  HELPFILE& operator=(const HELPFILE&) = delete;

 private:
  HELPFILE();
  ~HELPFILE();

  STRING helpFile;
  int defaultTopic;
  static HELPFILE* instance;
};

#endif
