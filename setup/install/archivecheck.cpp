// archivecheck: opening both archives once before the wizard and what that tells.
#include "setup/install/archivecheck.h"

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/archive/zipreader.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "lang/ids.h"
#include "setup/placeholders.h"
#include "setup/setupsettings.h"

namespace {

// Filled by CheckArchives and handed out by reference, so a later check changes what earlier
// callers see. If "custom.fil" fails, the figures of "setup.fil" remain.
ARCHIVEFACTS gFacts;

// The system's limit of a path (MAX_PATH, its terminating zero included) and the shortest
// folder a member could go into ("C:\x"), with the separator after it.
constexpr int kPathLimit = 260;
constexpr int kShortestFolder = 5;

// The reason is inserted last, so member names or error text in it are not searched for the other
// placeholders.
STRING Message(int id, const char* archive, const STRING& reason) {
  STRING text = OSYS::GetStringFromResource(id);
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::File, STRING(archive));
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Program, SETUP::GetSetting(SETUPKEY::AppName));
  SETUP::ReplacePlaceholder(text, PLACEHOLDER::Reason, reason);
  return text;
}

// Checks one archive and adds what it holds to the facts. 1 when it is usable.
int CheckArchive(const char* name, STRING& message) {
  ZIPREADER reader;
  const int rc = PROGRAMFILES::OpenArchive(name, reader);
  Logit("SETUP::CheckArchives %s result=%d, members=%lu, bytes=%llu%s%s\n", name, rc,
        (unsigned long)reader.Count(), (unsigned long long)reader.TotalSize(),
        rc == ZIP_OK ? "" : ", ", reader.ErrorText());
  if (rc != ZIP_OK) {
    message = Message(rc == ZIP_ERR_OPEN ? IDS_ARCHIVE_MISSING : IDS_ARCHIVE_DAMAGED, name,
                      STRING(*reader.ErrorText() ? reader.ErrorText() : ZipResultText(rc)));
    return 0;
  }
  size_t first = 0, second = 0;
  if (reader.FindCollision(&first, &second)) {
    STRING both;
    both.Format("%s\n%s", reader.Member(first).name.CharPtr(), reader.Member(second).name.CharPtr());
    Logit("SETUP::CheckArchives %s: %s and %s land on one file\n", name,
          reader.Member(first).name.CharPtr(), reader.Member(second).name.CharPtr());
    message = Message(IDS_ARCHIVE_COLLISION, name, both);
    return 0;
  }
  gFacts.Bytes += (int64_t)reader.TotalSize();
  for (size_t i = 0; i < reader.Count(); i++) {
    const STRING& member = reader.Member(i).name;
    // The system counts a path in 16-bit units: a character beyond U+FFFF takes two.
    const int length = WSTRING(reader.Member(i).exact.CharPtr(), -1, CODEPAGE_UTF8).StrLen / 2;
    if (kShortestFolder + length >= kPathLimit) {
      // No folder can take it: the package is damaged, whatever folder the user chooses.
      Logit("SETUP::CheckArchives %s: member %s is %d units long, no folder can hold it\n", name,
            member.CharPtr(), length);
      STRING reason = OSYS::GetStringFromResource(IDS_ARCHIVE_MEMBERLONG);
      SETUP::ReplacePlaceholder(reason, PLACEHOLDER::File, member);
      message = Message(IDS_ARCHIVE_DAMAGED, name, reason);
      gFacts.Unfit = true;
      return 0;
    }
    if (length <= gFacts.LongestName) continue;
    gFacts.LongestName = length;
    gFacts.Longest = STRING(member.CharPtr());
    gFacts.Longest.Replace("/", "\\");
  }
  return 1;
}

}  // namespace

namespace SETUP {

int CheckArchives(STRING& message) {
  gFacts = ARCHIVEFACTS();
  if (!CheckArchive("setup.fil", message)) return 0;
  return !PROGRAMFILES::Exists("custom.fil") || CheckArchive("custom.fil", message);
}

const ARCHIVEFACTS& ArchiveFacts() { return gFacts; }

}  // namespace SETUP
