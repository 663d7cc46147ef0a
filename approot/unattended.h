// unattended: UNATTENDED, the switches of an installation or removal that runs without the
// user: /SILENT (no questions; only the wizard's progress shows while copying), /VERYSILENT (no
// window at all), and with them /DIR=folder, /GROUP=name, /NOICONS, /LOG=file and, for a
// removal, /REMOVEUSERDATA. /? and /HELP ask for the list of switches.
//
// A value is written /DIR=value or /DIR:value, the switch's name in any case, "-" in place of
// "/" allowed. The command line splits at blanks outside an argument that begins with a double
// quote, so /DIR="C:\Program Files\Acme" arrives in pieces: a value that opens a double quote
// runs on through the following arguments to the one that closes it, and the quotes are
// dropped ("/DIR=C:\Program Files\Acme", quoted as a whole, arrives as one argument anyway).
//
// Every part of the installer that would ask or show something asks Level() first: a silent
// run takes the wizard's defaults and the safe answer to every question, and logs them. The
// switches are read once, here, for the whole program: the application root's boxes, its
// assertion reports and its start-up messages (gUnattended) take them from Run() too.
#ifndef NUVEX_APPROOT_UNATTENDED_H
#define NUVEX_APPROOT_UNATTENDED_H

#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

// How much of the installer shows.
enum UNATTENDEDLEVEL {
  UNATTENDED_NO = 0,          // the wizard, as the user drives it
  UNATTENDED_SILENT = 1,      // no questions; the progress of the copy step shows
  UNATTENDED_VERYSILENT = 2,  // no window at all
};

struct UNATTENDED {
  int Level = UNATTENDED_NO;
  STRING Destination;   // /DIR; null when not given
  STRING Group;         // /GROUP; null when not given
  bool NoIcons = false;        // /NOICONS
  STRING LogFile;       // /LOG=file; null when not given (/LOG:number is the diagnostic level)
  bool RemoveUserData = false;  // /REMOVEUSERDATA
  bool Help = false;            // /? or /HELP

  // The switches among args (element 0, the program, is not looked at).
  static UNATTENDED FromArguments(const STRINGARRAY& args);
  // The switches of this run (gArgs), read once.
  static const UNATTENDED& Run();
  // Run().Level: nonzero when nobody answers.
  static int Silent() { return Run().Level; }
};

#endif
