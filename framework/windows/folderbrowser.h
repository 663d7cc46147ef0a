// folderbrowser: the folder chooser behind the browse action of the data dialogs, the shell's
// folder dialog opened on an initial folder.
#ifndef NUVEX_WINDOWS_FOLDERBROWSER_H
#define NUVEX_WINDOWS_FOLDERBROWSER_H

#include <windows.h>

#include "framework/strings/strings.h"

// The chosen folder without a trailing "\", or a null string when the user cancelled. The
// dialog is owned by the top-level ancestor of owner.
STRING BrowseForFolder(HWND owner, const char* title, const char* initialFolder);

#endif
