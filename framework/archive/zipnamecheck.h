// zipnamecheck: decides whether an archive member's name may be written below a destination
// folder on Windows. The reader applies it before every extraction to a folder; the installer
// may call it too, e.g. before asking the user about a member.
#ifndef NUVEX_ARCHIVE_ZIPNAMECHECK_H
#define NUVEX_ARCHIVE_ZIPNAMECHECK_H

// Checks a member name in code page 1252, folders separated by "/" (or "\"), a trailing "/"
// marking a folder. ZIP_OK when the name stays inside the destination; ZIP_ERR_NAME for an
// empty name, an absolute path, a ".." or dots-only folder, a ":" (drive letter or alternate
// data stream), a character Windows refuses in names, or a Windows device name (CON, NUL,
// COM1, ..., also with an extension). *reason (if given) receives a short English text of the
// problem, or "" for a good name.
int ZipNameCheck(const char* name, const char** reason);

#endif
