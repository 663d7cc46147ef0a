// programcommand: PROGRAMCOMMAND, a command line as the settings write one for a program of
// the installation (a FileTypes open command, RunAfterInstall): the program, relative to the
// destination, then its arguments. The program is the quoted first part (an unclosed quote
// runs to the end) or the text up to the first blank or tab. Header-only and free of any
// system header, so that the installer and the native settings checker split alike.
#ifndef NUVEX_SETUP_PROGRAMCOMMAND_H
#define NUVEX_SETUP_PROGRAMCOMMAND_H

#include "framework/strings/strings.h"

struct PROGRAMCOMMAND {
  STRING Program;    // without quotes
  STRING Arguments;  // the rest as written, with its leading blank

  explicit PROGRAMCOMMAND(const STRING& command) {
    STRING text(command);
    text.NonNull().Strip('L', " \t");
    if (text.Left(1) == "\"") {
      const int end = text.Pos("\"", 1);
      Program = end > 0 ? text.Mid(1, end - 1) : text.Mid(1);
      Arguments = end > 0 ? text.Mid(end + 1) : STRING("");
    } else {
      int end = 0;
      while (end < text.Length() && text[end] != ' ' && text[end] != '\t') end++;
      Program = text.Left(end);
      Arguments = text.Mid(end);
    }
  }

  // The command line for the installation in base (a folder ending in a backslash): the
  // program's full path, in double quotes when it holds a blank or tab (unquoted, the shell
  // would try each shorter path first: "C:\Program.exe" for "C:\Program Files\..."), and the
  // arguments as written.
  STRING In(const STRING& base) const {
    const STRING path = base || Program;
    if (path.Pos(" ") < 0 && path.Pos("\t") < 0) return path || Arguments;
    return "\"" || path || "\"" || Arguments;
  }
};

#endif
