// installlog: INSTALLLOG, the readable record of an installation that /LOG=file asks for (an
// administrator's record of what was done: the destination, every file, the uninstall entry,
// file types, shortcuts, the answers a silent run gave in place of the user, and the result).
// The diagnostic log of the log switches (/LOGIT, ...) is a different thing and stays as it is.
//
// Lines are "yyyy-mm-dd  hh:mm:ss text" with "\r\n", appended to the file, which is opened on
// the first line and stays open for the run; any thread may write. Without /LOG nothing is
// written.
#ifndef NUVEX_SETUP_INSTALL_INSTALLLOG_H
#define NUVEX_SETUP_INSTALL_INSTALLLOG_H

class INSTALLLOG {
 public:
  INSTALLLOG() = delete;

  // Writes one line (printf-style); 1 when it was written, 0 without /LOG or when the file
  // cannot be written (the first failure is logged, later lines are dropped).
  static int Line(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 1, 2)))
#endif
      ;
};

#endif
