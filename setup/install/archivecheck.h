// archivecheck: the check of the installer's archives before the wizard starts. "setup.fil"
// must open with a sound central directory, and so must "custom.fil" when it is there; no two
// file members of one archive may land on the same file. What the check learns (the bytes the
// archives will write, the longest member name) serves the destination page's checks of free
// space and path length.
#ifndef NUVEX_SETUP_INSTALL_ARCHIVECHECK_H
#define NUVEX_SETUP_INSTALL_ARCHIVECHECK_H

#include <cstdint>

#include "framework/strings/strings.h"

struct ARCHIVEFACTS {
  int64_t Bytes = 0;       // sum of the members' uncompressed sizes, both archives
  int LongestName = 0;     // length of the longest member name, in 16-bit units
  STRING Longest = STRING("");  // that name, "\" between folders
  bool Unfit = false;      // a member's own path is longer than any folder could hold
};

namespace SETUP {

// Checks the archives in the current folder. 1 when they are usable; 0 with the message for
// the user (in the library's language) when one is missing, damaged or holds colliding names,
// or a member whose path alone passes the system's path limit (damaged too; facts' Unfit).
int CheckArchives(STRING& message);

// What the last CheckArchives learnt.
const ARCHIVEFACTS& ArchiveFacts();

}  // namespace SETUP

#endif
