// zipreader: the installer's ZIP reader. It opens an archive once, reads its central directory
// once into a listing of members, and extracts any member by seeking to it, checking its size
// and CRC-32, into a sink (memory, or a file that replaces its target only when the member is
// sound). Stored and deflated members, data descriptors, ZIP64 and archive comments are
// understood; names arrive in code page 1252. Encrypted members are listed but refused.
#ifndef NUVEX_ARCHIVE_ZIPREADER_H
#define NUVEX_ARCHIVE_ZIPREADER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/archive/zipbuffer.h"
#include "framework/archive/zipinput.h"
#include "framework/archive/zipresult.h"
#include "framework/archive/zipsink.h"
#include "framework/strings/strings.h"

// One member as the central directory lists it.
struct ZIPMEMBER {
  STRING name;               // code page 1252, "/" between folders ("\" is turned into "/")
  uint64_t size = 0;         // uncompressed size
  uint64_t compressedSize = 0;
  uint16_t method = 0;       // 0 stored, 8 deflated; others are listed but not extracted
  uint32_t crc = 0;
  uint16_t dosDate = 0;      // MS-DOS date and time of the last change
  uint16_t dosTime = 0;
  uint16_t flags = 0;        // general-purpose flags
  bool isDirectory = false;  // the name ends in "/"
  bool encrypted = false;
  bool substituted = false;  // the name had characters outside code page 1252 (now "_")
  uint64_t localOffset = 0;  // where its local header lies in the archive
};

// What extracting one member into a folder changed on disk, for a caller that must be able to
// undo it: the folders it created (outermost first), whether the file is new or replaced an
// existing one, and where the replaced file was kept (Keep asks for that, see ZIPFILESINK).
struct ZIPEXTRACTED {
  bool Keep = false;             // in: keep a replaced file instead of deleting it
  std::vector<STRING> Folders;   // out: folders created for the member
  STRING Target;                 // out: the file written (null for a folder member)
  bool Replaced = false;         // out: the member replaced an existing file
  STRING Kept;                   // out: the replaced file's temporary name, with Keep
};

// Called while a member is extracted: bytes written so far of the member's size.
typedef void (*ZIPPROGRESS)(void* context, uint64_t done, uint64_t size);

class ZIPREADER {
 public:
  ZIPREADER();
  ~ZIPREADER();
  ZIPREADER(const ZIPREADER&) = delete;
  ZIPREADER& operator=(const ZIPREADER&) = delete;

  // Opens an archive (path in code page 1252) and reads its listing. ZIP_OK or an error, which
  // ErrorText describes; on error the listing is empty.
  int Open(const char* path);
  void Close();

  size_t Count() const { return members_.size(); }
  // The member of that index; an empty member (no name, size 0) for an index past the end.
  const ZIPMEMBER& Member(size_t index) const;
  // Sum of the members' uncompressed sizes.
  uint64_t TotalSize() const { return total_; }
  // The archive comment in code page 1252 ("" when none).
  const char* Comment() const { return comment_.Buffer ? comment_.Buffer : ""; }
  // Index of the member of that name ("\" and "/" alike, ASCII case ignored), or -1.
  long Find(const char* name) const;
  // Whether two file members would land on one file of a Windows folder (names compared as
  // Windows does: case of code page 1252 letters ignored, trailing dots and blanks dropped);
  // first and second (may be null) receive such a pair, in archive order.
  bool FindCollision(size_t* first, size_t* second) const;

  // Extracts one member into a sink: the sink gets Finish when size and CRC-32 matched, Discard
  // otherwise. Never more than the declared size is inflated. progress may be null.
  int Extract(size_t index, ZIPSINK& sink, ZIPPROGRESS progress, void* context);

  // Extracts one member below folder, creating the folder and the member's sub-folders and
  // replacing an existing file only once the member is complete and checked. The name must
  // pass ZipNameCheck. A folder member just creates its folder.
  int ExtractTo(size_t index, const char* folder, ZIPPROGRESS progress, void* context,
                ZIPEXTRACTED* done = nullptr);

  // The last operation's result and a text naming the archive, the member and the problem.
  // Failures are logged too (class ZIPREADER).
  int LastError() const { return error_; }
  const char* ErrorText() const { return errorText_.Buffer ? errorText_.Buffer : ""; }
  // The system's error code behind the last ZIP_ERR_WRITE (0 for other results).
  int SystemError() const { return systemError_; }

 private:
  struct INFLATER;

  int Fail(int code, const ZIPMEMBER* member, const char* detail);
  int FailWrite(const ZIPMEMBER& member, const char* what);
  int ExtractMember(size_t index, ZIPSINK& sink, ZIPPROGRESS progress, void* context);
  int ExtractToFolder(size_t index, const char* folder, ZIPPROGRESS progress, void* context,
                      ZIPEXTRACTED* done);
  int ReadDirectory();
  int ParseDirectory(const ZIPBUFFER& cd, uint64_t declared, uint64_t cdStart);
  int CheckLayout(uint64_t cdStart);
  int CopyData(const ZIPMEMBER& m, uint64_t pos, ZIPSINK& sink, ZIPPROGRESS progress, void* ctx);
  int MakeFolders(const STRING& path, int end, int from, std::vector<STRING>* created);

  ZIPINPUT input_;
  STRING path_;
  std::vector<ZIPMEMBER> members_;
  std::vector<uint64_t> limits_;  // per member: where the next record begins
  uint64_t total_ = 0;
  STRING comment_;
  int error_ = ZIP_OK;
  int systemError_ = 0;
  STRING errorText_;
  std::unique_ptr<INFLATER> inflater_;
  ZIPBUFFER out_;
  mutable std::vector<uint32_t> byName_;  // member indexes in the order of their lookup keys
  STRING lastFolder_;  // the folder made last, with its parents: none of them is made again
};

#endif
