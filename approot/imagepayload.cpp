// imagepayload: the stamp in the program and the layout of its file (imagepayload.h).
#include "approot/imagepayload.h"

#include <windows.h>

#include <cstring>

#include "framework/osys/handleowner.h"

namespace {

// The stamp: a mark that occurs once in the program file, then the kind, its complement (a
// stamp half written is no stamp) and the length, little endian. tools/package finds the mark
// followed by sixteen zero bytes and writes the three numbers there.
struct STAMP {
  char Mark[24];
  uint32_t Kind;
  uint32_t Complement;
  uint64_t Length;
};
__attribute__((used)) const volatile STAMP kStamp = {"NuVex appended data v1", 0, 0, 0};

constexpr WORD kDosMagic = 0x5A4D;        // "MZ"
constexpr DWORD kPeSignature = 0x00004550;  // "PE\0\0"
constexpr WORD kOptionalMagic32 = 0x10B;
constexpr DWORD kSecurityDirectory = 4;   // IMAGE_DIRECTORY_ENTRY_SECURITY: a file offset

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &got, nullptr) &&
         got == size;
}

IMAGEPAYLOAD Broken(IMAGEPAYLOAD payload, const char* problem) {
  payload.Sound = false;
  payload.Problem = problem;
  return payload;
}

}  // namespace

PAYLOADKIND StampedKind() {
  const uint32_t kind = kStamp.Kind;
  const uint32_t complement = kStamp.Complement;
  if (kind == PAYLOAD_NONE || (kind != PAYLOAD_ARCHIVE && kind != PAYLOAD_LIST) || complement != ~kind)
    return PAYLOAD_NONE;
  return static_cast<PAYLOADKIND>(kind);
}

uint64_t StampedLength() { return StampedKind() == PAYLOAD_NONE ? 0 : kStamp.Length; }

IMAGEPAYLOAD FindImagePayload(const wchar_t* path) {
  IMAGEPAYLOAD payload;
  payload.Kind = StampedKind();
  payload.Length = StampedLength();
  if (payload.Kind == PAYLOAD_NONE) return payload;
  FILEHANDLE file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Broken(payload, "the program file cannot be read");
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return Broken(payload, "the program file cannot be read");
  const uint64_t filesize = static_cast<uint64_t>(size.QuadPart);

  IMAGE_DOS_HEADER dos;
  if (!ReadAt(file.Get(), 0, &dos, sizeof dos) || dos.e_magic != kDosMagic)
    return Broken(payload, "no program header");
  IMAGE_NT_HEADERS32 nt;
  const uint64_t ntat = static_cast<uint32_t>(dos.e_lfanew);
  if (!ReadAt(file.Get(), ntat, &nt, sizeof nt) || nt.Signature != kPeSignature ||
      nt.OptionalHeader.Magic != kOptionalMagic32)
    return Broken(payload, "no program header");
  // The end of the last section's data in the file.
  const uint64_t sections = ntat + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                            nt.FileHeader.SizeOfOptionalHeader;
  uint64_t end = 0;
  for (WORD i = 0; i < nt.FileHeader.NumberOfSections; i++) {
    IMAGE_SECTION_HEADER section;
    if (!ReadAt(file.Get(), sections + i * sizeof section, &section, sizeof section))
      return Broken(payload, "the section table is cut short");
    if (section.SizeOfRawData == 0) continue;
    const uint64_t last = static_cast<uint64_t>(section.PointerToRawData) + section.SizeOfRawData;
    if (last > end) end = last;
  }
  payload.Start = end;
  if (end > filesize) return Broken(payload, "the program itself is cut short");
  uint64_t limit = filesize;
  if (nt.OptionalHeader.NumberOfRvaAndSizes > kSecurityDirectory) {
    const IMAGE_DATA_DIRECTORY& certificates = nt.OptionalHeader.DataDirectory[kSecurityDirectory];
    if (certificates.VirtualAddress != 0 || certificates.Size != 0) {
      const uint64_t at = certificates.VirtualAddress;
      if (at < end) return Broken(payload, "the certificate table lies inside the program");
      if (at + certificates.Size > filesize) return Broken(payload, "the certificate table is cut short");
      limit = at;
    }
  }
  if (limit - end < payload.Length) return Broken(payload, "the appended data is cut short");
  return payload;
}
