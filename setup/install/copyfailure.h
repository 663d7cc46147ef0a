// copyfailure: why a file of the copy step could not be written, told apart by its cause, and
// the one message each cause gets. Only a file in use is offered another try; every other
// cause ends the copy step, which then undoes what it had written.
#ifndef NUVEX_SETUP_INSTALL_COPYFAILURE_H
#define NUVEX_SETUP_INSTALL_COPYFAILURE_H

#include "framework/strings/strings.h"

enum COPYFAILURE {
  COPYFAIL_NONE,
  COPYFAIL_SPACE,    // the drive is full
  COPYFAIL_DENIED,   // access denied: read-only file, folder or medium
  COPYFAIL_PATH,     // the path is too long for the system
  COPYFAIL_DAMAGED,  // the archive is damaged (data, CRC, records, names)
  COPYFAIL_INUSE,    // another program holds the file
  COPYFAIL_MISSING,  // an archive or loose file of the package is missing or unreadable
  COPYFAIL_OTHER,
};

// The cause of a failure from the ZIP reader's result (framework/archive/zipresult.h) and the
// system's error code behind it (0 when none).
COPYFAILURE CopyFailureOf(int zipresult, int systemerror);

namespace SETUP {

// The message for a failure of file: the cause's text with "$FILE", "$PROGRAM" (AppName) and
// "$REASON" (reason) filled in. For COPYFAIL_INUSE it is the retry question.
STRING CopyFailureText(COPYFAILURE cause, const STRING& file, const STRING& reason);

}  // namespace SETUP

#endif
