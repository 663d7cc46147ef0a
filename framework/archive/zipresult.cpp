// Texts of the ZIP reader's result codes.
#include "framework/archive/zipresult.h"

// Maps a result code to a string literal, so the caller gets a pointer that stays valid for the
// whole run and must not free it. Codes are matched by name, not by position, so the cases need
// not follow the order of the enum.
const char* ZipResultText(int code) {
  switch (code) {
    case ZIP_OK: return "no error";
    case ZIP_ERR_OPEN: return "cannot open the archive";
    case ZIP_ERR_READ: return "cannot read the archive";
    case ZIP_ERR_NOTZIP: return "not a ZIP archive, or the archive is cut short";
    case ZIP_ERR_TRUNCATED: return "the archive is cut short";
    case ZIP_ERR_FORMAT: return "the archive is damaged";
    case ZIP_ERR_OVERLAP: return "archive members overlap";
    case ZIP_ERR_ENCRYPTED: return "the member is encrypted";
    case ZIP_ERR_METHOD: return "unsupported compression method";
    case ZIP_ERR_DATA: return "the compressed data is damaged";
    case ZIP_ERR_SIZE: return "the member's size does not match";
    case ZIP_ERR_CRC: return "the member's CRC-32 does not match";
    case ZIP_ERR_NAME: return "the member's name is not allowed";
    case ZIP_ERR_WRITE: return "cannot write the extracted file";
    case ZIP_ERR_NOTFOUND: return "no such member";
    case ZIP_ERR_MEMORY: return "out of memory";
    case ZIP_ERR_CANCELLED: return "the extraction was stopped";
    case ZIP_ERR_STATE: return "no archive is open";
  }
  // A value without a case, such as -1 or 18, leaves the switch and ends here, so the result is
  // never null.
  return "unknown error";
}
