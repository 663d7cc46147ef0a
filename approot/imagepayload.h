// imagepayload: what the packer appended to this program's file, as the file's own layout and a
// stamp inside the program tell it. The packer writes the stamp (which kind of data follows
// the program and how many bytes) into the program and appends the data after its last
// section, before the program is signed: the signature then covers both. A signature's
// certificate table, when there is one, follows the data. The stamp lets a file that was cut
// short anywhere, even right after the program, be told from a program that carries nothing.
#ifndef NUVEX_APPROOT_IMAGEPAYLOAD_H
#define NUVEX_APPROOT_IMAGEPAYLOAD_H

#include <cstdint>

#include "framework/strings/strings.h"

// The kinds of appended data, as the stamp records them (tools/package writes the same numbers).
enum PAYLOADKIND : uint32_t {
  PAYLOAD_NONE = 0,     // a plain program: its files lie beside it
  PAYLOAD_ARCHIVE = 1,  // a ZIP archive holding all of the installer's files
  PAYLOAD_LIST = 2,     // the SHA-256 list of the files beside the program ("<hex> <name>" lines)
};

struct IMAGEPAYLOAD {
  PAYLOADKIND Kind = PAYLOAD_NONE;
  uint64_t Start = 0;   // where the data begins: the end of the program's last section
  uint64_t Length = 0;  // its length as stamped
  bool Sound = true;    // false: the file ends before the data does, or its layout is broken
  STRING Problem;       // what is wrong, for the log ("" when sound)
};

// The layout of the program file path (UTF-16): its stamp, where the data lies and whether the
// file holds all of it (and all of its certificate table).
IMAGEPAYLOAD FindImagePayload(const wchar_t* path);

// The stamp as the packer left it in this program (PAYLOAD_NONE and 0 in a plain program).
PAYLOADKIND StampedKind();
uint64_t StampedLength();

#endif
