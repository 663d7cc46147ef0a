// programdir: the directory of the program file, as start-up and the language library see it.
// A program started from a build folder inside the source tree ("...\setup\Release\setup.exe"
// beside "...\setup\appmain.cpp") uses the source folder, where its side files lie.
#ifndef NUVEX_APPROOT_PROGRAMDIR_H
#define NUVEX_APPROOT_PROGRAMDIR_H

#include "framework/strings/strings.h"

// The directory of programpath without a trailing backslash. When its parent folder holds
// "appmain.cpp" or "approot.cpp" and the directory ends in "\Debug", "\Debug2", "\Release" or
// "\Release2" (tested in that order, ignoring case), that ending is removed.
STRING ProgramDirOf(const STRING& programpath);

#endif
