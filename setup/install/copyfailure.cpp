// copyfailure: the causes of the copy step's failures and their messages.
#include "setup/install/copyfailure.h"

#include <windows.h>

#include "framework/archive/zipresult.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"
#include "setup/placeholders.h"
#include "setup/setupsettings.h"

// The archive result decides first, and the system error is consulted only for ZIP_ERR_WRITE. A
// write failure with ERROR_DISK_FULL gives COPYFAIL_SPACE, while ZIP_ERR_OPEN gives
// COPYFAIL_MISSING whatever the system error says.
COPYFAILURE CopyFailureOf(int zipresult, int systemerror) {
  switch (zipresult) {
    case ZIP_OK: return COPYFAIL_NONE;
    case ZIP_ERR_OPEN: return COPYFAIL_MISSING;
    case ZIP_ERR_MEMORY: return COPYFAIL_OTHER;
    case ZIP_ERR_WRITE: break;
    // Results not named above count as damage to the archive, including codes added later.
    default: return COPYFAIL_DAMAGED;
  }
  switch (systemerror) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return COPYFAIL_SPACE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return COPYFAIL_DENIED;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return COPYFAIL_INUSE;
    case ERROR_FILENAME_EXCED_RANGE: return COPYFAIL_PATH;
    case ERROR_FILE_NOT_FOUND: return COPYFAIL_MISSING;
  }
  // A write failure whose system error is zero or not listed ends here.
  return COPYFAIL_OTHER;
}

namespace SETUP {

STRING CopyFailureText(COPYFAILURE cause, const STRING& file, const STRING& reason) {
  // Stays in force for COPYFAIL_OTHER, COPYFAIL_NONE and unknown causes, so a message is chosen
  // for every value.
  int id = IDS_FAIL_OTHER;
  switch (cause) {
    case COPYFAIL_SPACE: id = IDS_FAIL_SPACE; break;
    case COPYFAIL_DENIED: id = IDS_FAIL_DENIED; break;
    case COPYFAIL_PATH: id = IDS_FAIL_PATH; break;
    case COPYFAIL_DAMAGED: id = IDS_FAIL_DAMAGED; break;
    case COPYFAIL_INUSE: id = IDS_COPY_RETRY; break;
    case COPYFAIL_MISSING: id = IDS_FAIL_MISSING; break;
    default: break;
  }
  STRING text = OSYS::GetStringFromResource(id);
  ReplacePlaceholder(text, PLACEHOLDER::File, file);
  ReplacePlaceholder(text, PLACEHOLDER::Program, GetSetting(SETUPKEY::AppName));
  // Replaced last, so the reason's own text is not searched for the file and program placeholders.
  ReplacePlaceholder(text, PLACEHOLDER::Reason, reason);
  return text;
}

}  // namespace SETUP
