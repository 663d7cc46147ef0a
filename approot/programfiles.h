// programfiles: the one source of the files that come with the program (its settings, archives,
// language libraries, licence and advertisement texts, loose files and argument side files).
// Everything after start-up reads them through here, never by a path of its own, so that no
// later code knows which form the program runs from:
//   FOLDER   the files lie beside the program (the folder form);
//   ONEFILE  they are members of the ZIP archive appended to the program: texts are read from
//            it in place, archives stored in it are windows into the program file, a library
//            is unpacked into a folder of the program's own under TEMP; nothing is read from
//            the folder the program lies in;
//   LISTED   they lie beside the program, and a list appended to the program (covered by its
//            signature) holds the SHA-256 of each: a file is used only when it matches, a file
//            the list does not name is not one of the program's files.
// Names are relative to the program's folder ("setup.cfg", "docs\readme.txt"), "\" and "/"
// alike, ASCII case ignored, in code page 1252.
#ifndef NUVEX_APPROOT_PROGRAMFILES_H
#define NUVEX_APPROOT_PROGRAMFILES_H

#include <cstdint>

#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"

class ZIPREADER;

namespace PROGRAMFILES {

enum FORM { FOLDER, ONEFILE, LISTED };

// What reading one of the files gave.
enum READRESULT {
  READ_OK = 0,
  READ_MISSING = 1,  // not one of the program's files
  READ_REFUSED = 2,  // there, but damaged or different from what the program carries
};

// Looks at the program file once (AppRootMain calls it before anything is read). A payload or
// list that is cut short or unsound leaves the form it announces and Damaged() true: nothing
// is to be read then. It also removes the folders under TEMP that earlier runs unpacked into
// and could not remove, once the run that made each is gone.
void Open();
FORM Form();
// The form found, in a line for the log (the log is set up only after Open).
const STRING& Description();
bool Damaged();
// Why the payload or list is unusable, or the file refused last, for the log.
const STRING& Problem();
// The program file's full path (code page 1252) and its name ("setup.exe").
const STRING& ProgramFile();
STRING ProgramName();

// Whether the file is one of the program's files.
bool Exists(const char* name);
// The whole content of the file into bytes (binary; STRING's length is the file's).
READRESULT Read(const char* name, STRING& bytes);
// Where the archive of that name lies for the ZIP reader: path (code page 1252), start and
// length (ZIPINPUT::WholeFile for a whole file) and how texts name it. In the one-file form the
// member must be stored (not compressed); it is a window into the program file.
READRESULT Archive(const char* name, STRING& path, uint64_t& start, uint64_t& length,
                   STRING& shown);
// Opens the archive of that name with reader (through Archive): the reader's result, ZIP_ERR_OPEN
// when it is not one of the program's files, ZIP_ERR_READ when it is refused.
int OpenArchive(const char* name, ZIPREADER& reader);
// The full path (UTF-16) of a library to load as resources only; AsData() tells
// whether it must be loaded as an image resource (the one-file and the listed forms) or may be
// loaded as before. In the one-file form the member is unpacked into the program's own folder
// under TEMP, which Close removes.
READRESULT Library(const char* name, PATHNAME& path);
bool AsData();

// The check before any page: in the one-file form every member (but the archives named in
// windows, null-ended, which are only looked at as windows) is read and its CRC-32 checked; in
// the listed form every listed file is hashed. READ_OK, or READ_REFUSED (READ_MISSING for a
// listed file that is not there) with the file's name in culprit.
READRESULT CheckAll(const char* const* windows, STRING& culprit);

// Releases what Open and Library hold: the unpacked folder is removed (when a file in it cannot
// be removed now, at the system's next start).
void Close();

}  // namespace PROGRAMFILES

#endif
