// licencepage: SETUP::LicencePage, step 2 of the install wizard. It shows the licence agreement
// of the user's language (a file beside the program, or the built-in text), lets the user print
// it, and lets the wizard go on only while the acceptance box is ticked. A reinstallation of the
// installed version skips it.
#ifndef NUVEX_SETUP_LICENCEPAGE_H
#define NUVEX_SETUP_LICENCEPAGE_H

#include <windows.h>

#include <cstdint>

#include "framework/strings/strings.h"
#include "setup/setupstep.h"

// Licence languages (language string 2984 and the user's country).
constexpr int LICENCE_GERMAN = 49;
constexpr int LICENCE_FRENCH = 12;

namespace SETUP {

// The page handler (frame, page) -> navigation code; -1 in installation mode 1.
int __stdcall LicencePage(SETUPDIALOGBOX* frame, DATADIALOG* page);

// The licence language: language string 2984, or German for a user in Austria, Germany or
// Switzerland (the system's nation of the user, where the system can tell).
int LicenceLanguage();
// "LIZENZ.TXT" for German, "LICENSEFR.TXT" for French, "LICENSE.TXT" for any other language.
const char* LicenceFileName(int language);
// The text the page shows for the language: the licence file read in text mode from the
// program directory, else the built-in German (49) or English text; every "$PROGRAM" becomes
// product, and every line ends in "\r\n".
STRING LicenceText(int language, const STRING& product);

// Push action of the print button: prints the text on a printer the user chooses.
int PrintLicence(intptr_t userDatum, intptr_t parameter, HWND page, STRING& text);
// The page's hook procedure: the frame's Next button is enabled exactly while the acceptance
// box is ticked. Returns 0, so normal processing goes on.
LRESULT CALLBACK LicenceAcceptHook(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace SETUP

#endif
