// zipreader: the installer's ZIP reader. It opens an archive once, reads its central directory
// once into a listing of members, and extracts any member by seeking to it, checking its size
// and CRC-32, into a sink (memory, or a file that replaces its target only when the member is
// sound). Stored and deflated members, data descriptors, ZIP64 and archive comments are
// understood; names arrive in code page 1252 and, exactly, in UTF-8: files are written under
// the exact name. Encrypted members are listed but refused.
#ifndef NUVEX_ARCHIVE_ZIPREADER_H
#define NUVEX_ARCHIVE_ZIPREADER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/archive/zipbuffer.h"
#include "framework/archive/zipinput.h"
#include "framework/archive/ziplzma.h"
#include "framework/archive/zipresult.h"
#include "framework/archive/zipsink.h"
#include "framework/strings/strings.h"

class ZIPSOLID;

// One member as the central directory lists it.
// The fields are ordered largest first: a listing holds one record per member.
struct ZIPMEMBER {
  STRING name;               // code page 1252, "/" between folders ("\" is turned into "/")
  STRING exact;              // the same name in UTF-8, without loss: the name on disk
  uint64_t size = 0;         // uncompressed size
  uint64_t compressedSize = 0;
  uint64_t localOffset = 0;  // where its local header lies in the archive
  uint32_t crc = 0;
  uint16_t method = 0;       // 0 stored, 8 deflated, 14 LZMA; others are listed, not extracted
  uint16_t dosDate = 0;      // MS-DOS date and time of the last change
  uint16_t dosTime = 0;
  uint16_t flags = 0;        // general-purpose flags
  bool isDirectory = false;  // the name ends in "/"
  bool encrypted = false;
  bool substituted = false;  // the name has characters outside code page 1252 ("_" in name)
};

// Called while a member is extracted: bytes written so far of the member's size.
typedef void (*ZIPPROGRESS)(void* context, uint64_t done, uint64_t size);

// What extracting one member into a folder changed on disk, for a caller that must be able to
// undo it: the folders it created (outermost first), whether the file is new or replaced an
// existing one, and where the replaced file was kept (Keep asks for that, see ZIPFILESINK).
// Every path is in UTF-8 (utf8.h): the folder given (a path text, Utf8FromPathText), then the
// member's exact name.
struct ZIPEXTRACTED {
  bool Keep = false;             // in: keep a replaced file instead of deleting it
  STRING KeepAs;                 // in: with Keep, the name to keep a replaced file under
                                 // (empty: a free temporary name beside it)
  bool NewOnly = false;          // in: write the file only when it can be created new
  bool Declined = false;         // out: with NewOnly, the file was not (it exists, or could
                                 // not be created): ZIP_OK, only the folders were made
  std::vector<STRING> Folders;   // out: folders created for the member
  STRING Target;                 // out: the file written (null for a folder member)
  uint64_t Size = 0;             // out: the bytes written to Target
  bool Replaced = false;         // out: the member replaced an existing file
  STRING Kept;                   // out: the replaced file's temporary name, with Keep
};

// What one extraction at a time needs: a view of the archive file of its own, zlib's state, the
// output buffer, the folder made last and the last result. The reader keeps one for its own
// calls; each worker of a parallel extraction (zipparallel.h) has its own, so that workers
// share only the reader's listing, which does not change between Open and Close.
class ZIPEXTRACTOR {
 public:
  // window: the size of the archive window (at most ZIPINPUT::WindowSize); out: the size of
  // the output buffer.
  explicit ZIPEXTRACTOR(size_t window = 256 * 1024, size_t out = 256 * 1024);
  ~ZIPEXTRACTOR();
  ZIPEXTRACTOR(const ZIPEXTRACTOR&) = delete;
  ZIPEXTRACTOR& operator=(const ZIPEXTRACTOR&) = delete;

  // The last extraction's result and a text naming the archive, the member and the problem.
  int LastError() const { return error; }
  const char* ErrorText() const { return errorText.Buffer ? errorText.Buffer : ""; }
  // The system's error code behind the last ZIP_ERR_WRITE (0 for other results).
  int SystemError() const { return systemError; }
  // Once *stop is true, a member being extracted ends at its next piece of data with
  // ZIP_ERR_CANCELLED (its file removed, an earlier file untouched); null: never.
  void CancelWhen(const std::atomic<bool>* stop) { cancel = stop; }

 private:
  friend class ZIPREADER;
  struct INFLATER;

  bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

  ZIPINPUT input;
  INFLATER* inflater = nullptr;
  ZIPLZMA* lzma = nullptr;  // made for the first LZMA member
  ZIPBUFFER out;
  size_t outSize;
  STRING lastFolder;  // the folder made last, with its parents: none of them is made again
  int error = 0;
  int systemError = 0;
  STRING errorText;
  const std::atomic<bool>* cancel = nullptr;
  int claim = -1;  // the claim on a solid archive's stream while a member is read
};

class ZIPREADER {
 public:
  ZIPREADER();
  ~ZIPREADER();
  ZIPREADER(const ZIPREADER&) = delete;
  ZIPREADER& operator=(const ZIPREADER&) = delete;

  // Opens an archive (path in code page 1252) and reads its listing. ZIP_OK or an error, which
  // ErrorText describes; on error the listing is empty.
  int Open(const char* path) { return Open(path, 0, ZIPINPUT::WholeFile, nullptr); }
  // The same for an archive that is the stretch of length bytes at start of the file path (a
  // stored member of another archive, or the data appended to a program); offsets inside it
  // count from start. name (may be null: path) is how texts and the log call the archive.
  int Open(const char* path, uint64_t start, uint64_t length, const char* name);
  void Close();

  size_t Count() const { return members_.size(); }
  // The member of that index; an empty member (no name, size 0) for an index past the end.
  const ZIPMEMBER& Member(size_t index) const;
  // Sum of the members' uncompressed sizes.
  uint64_t TotalSize() const { return total_; }
  // The archive comment in code page 1252 ("" when none).
  const char* Comment() const { return comment_.Buffer ? comment_.Buffer : ""; }
  // Index of the member of that name ("\" and "/" alike, ASCII case ignored), or -1: Find
  // looks at the code page 1252 names, FindExact at the exact ones (UTF-8).
  long Find(const char* name) const;
  long FindExact(const char* name) const;
  // Whether two file members would land on one file of a Windows folder (exact names compared
  // as Windows does: case of letters ignored, Greek and Cyrillic ones too, trailing dots and
  // blanks dropped); first and second (may be null) receive such a pair, in archive order.
  bool FindCollision(size_t* first, size_t* second) const;
  // The key of the file an exact name (UTF-8) lands on, by which FindCollision compares: "\"
  // read as "/", every letter in its capital, the trailing dots and blanks of every part of
  // the path dropped ("dir./a.txt" is "dir/a.txt"). Two names of one key name one file of a
  // Windows folder.
  static STRING TargetKey(const STRING& exact);

  // Extracts one member into a sink: the sink gets Finish when size and CRC-32 matched, Discard
  // otherwise. Never more than the declared size is inflated. progress may be null.
  int Extract(size_t index, ZIPSINK& sink, ZIPPROGRESS progress, void* context) {
    return Extract(own_, index, sink, progress, context);
  }

  // Extracts one member below folder (code page 1252), creating the folder and the member's
  // sub-folders and replacing an existing file only once the member is complete and checked;
  // the file and its folders get the member's exact name. The name must pass ZipNameCheck. A
  // folder member just creates its folder. done (may be null) records what was changed, also
  // when the member fails (the folders made before the failure).
  int ExtractTo(size_t index, const char* folder, ZIPPROGRESS progress, void* context,
                ZIPEXTRACTED* done = nullptr) {
    return ExtractTo(own_, index, folder, progress, context, done);
  }

  // The same with the state of an extractor of the caller's, after the reader's Open: calls
  // with different extractors may run at the same time on different threads.
  int Extract(ZIPEXTRACTOR& x, size_t index, ZIPSINK& sink, ZIPPROGRESS progress,
              void* context) const;
  int ExtractTo(ZIPEXTRACTOR& x, size_t index, const char* folder, ZIPPROGRESS progress,
                void* context, ZIPEXTRACTED* done = nullptr) const;

  // The last operation's result and a text naming the archive, the member and the problem.
  // Failures are logged too (class ZIPREADER).
  int LastError() const { return own_.LastError(); }
  const char* ErrorText() const { return own_.ErrorText(); }
  int SystemError() const { return own_.SystemError(); }

  // A solid archive (docs/solid-archive.md): the listing is the stored archive's inside the
  // stream, whose members are best read in archive order (reading one again decodes the stream
  // from its start once more). Solid gives the stream's state (null for another archive).
  const ZIPSOLID* Solid() const { return solid_.get(); }
  // For a parallel extraction that hands members out and takes their results in archive
  // order: while ordered, a member not read yet keeps its data until Settled says that the
  // members up to it are done with (a member left to the caller, perhaps never extracted).
  // Nothing for another archive.
  void SolidOrdered(bool ordered) const;
  void Settled(size_t index) const;

 private:
  int Fail(ZIPEXTRACTOR& x, int code, const ZIPMEMBER* member, const char* detail) const;
  int FailWrite(ZIPEXTRACTOR& x, const ZIPMEMBER& member, const char* what) const;
  int ExtractMember(ZIPEXTRACTOR& x, size_t index, ZIPSINK& sink, ZIPPROGRESS progress,
                    void* context) const;
  int ExtractToFolder(ZIPEXTRACTOR& x, size_t index, const char* folder, ZIPPROGRESS progress,
                      void* context, ZIPEXTRACTED* done) const;
  int ReadDirectory();
  int FindEnd(uint64_t from, uint64_t size, bool adjacent, uint64_t& count, uint64_t& cdSize,
              uint64_t& cdOffset, uint64_t& cdEnd, STRING* comment);
  static bool IsSolidComment(const char* comment);
  int DataOffset(size_t index, uint64_t* data);
  int OpenSolid();
  int VerifySolid(ZIPEXTRACTOR& x, const ZIPMEMBER& m) const;
  const unsigned char* Fetch(ZIPEXTRACTOR& x, uint64_t offset, size_t need, size_t* avail,
                             int* error) const;
  int ParseDirectory(uint64_t cdStart, uint64_t cdSize, uint64_t declared, uint64_t shift);
  int CheckLayout(uint64_t cdStart);
  int CopyData(ZIPEXTRACTOR& x, const ZIPMEMBER& m, uint64_t pos, ZIPSINK& sink,
               ZIPPROGRESS progress, void* ctx) const;
  int Unlzma(ZIPEXTRACTOR& x, const ZIPMEMBER& m, uint64_t pos, ZIPSINK& sink,
             ZIPPROGRESS progress, void* ctx, uint32_t& crc, uint64_t& done) const;
  int MakeFolders(ZIPEXTRACTOR& x, const STRING& path, int end, int from,
                  std::vector<STRING>* created) const;

  std::unique_ptr<ZIPSOLID> solid_;  // a solid archive's stream
  ZIPEXTRACTOR own_;  // the state of the reader's own calls; its file stays open until Close
  STRING path_;
  STRING name_;       // the archive as texts name it
  uint64_t start_ = 0;
  uint64_t length_ = ZIPINPUT::WholeFile;
  std::vector<ZIPMEMBER> members_;
  std::vector<uint64_t> limits_;  // per member: where the next record begins
  uint64_t total_ = 0;
  STRING comment_;
  mutable std::vector<uint32_t> byName_;  // member indexes in the order of their lookup keys
  mutable std::vector<uint32_t> byExact_;  // the same for the exact names
};

#endif
