// zipresult: the result codes of the ZIP reader and their texts. Every reader operation answers
// one of these; nothing is thrown across the reader's interface.
#ifndef NUVEX_ARCHIVE_ZIPRESULT_H
#define NUVEX_ARCHIVE_ZIPRESULT_H

enum ZIPRESULT {
  ZIP_OK = 0,
  ZIP_ERR_OPEN,         // the archive cannot be opened
  ZIP_ERR_READ,         // reading the archive failed
  ZIP_ERR_NOTZIP,       // no end-of-central-directory record: not an archive, or cut short
  ZIP_ERR_TRUNCATED,    // a record or a member's data lies beyond the end of the archive
  ZIP_ERR_FORMAT,       // a record is damaged or inconsistent
  ZIP_ERR_OVERLAP,      // members share or overlap their data, or point into the directory
  ZIP_ERR_ENCRYPTED,    // the member is encrypted; encrypted members are refused
  ZIP_ERR_METHOD,       // the member's compression method is not stored, deflated or LZMA
  ZIP_ERR_DATA,         // the compressed data is damaged
  ZIP_ERR_SIZE,         // the data does not give the declared size
  ZIP_ERR_CRC,          // the data does not give the declared CRC-32
  ZIP_ERR_NAME,         // the member's name would write outside the destination folder
  ZIP_ERR_WRITE,        // writing the extracted data failed
  ZIP_ERR_NOTFOUND,     // no member of that index or name
  ZIP_ERR_MEMORY,       // out of memory
  ZIP_ERR_STATE,        // no archive is open
  ZIP_ERR_CANCELLED     // the extraction was stopped before its end
};

// A short English text for a result code; "unknown error" for codes outside the list.
const char* ZipResultText(int code);

#endif
