// appglobals: the process-wide state of the application root, with its initial values. Kept
// apart from the start-up code so that the platform-neutral parts (argument queries, log)
// find it in either build. The module handles exist only on Windows (approot.cpp).
#include "approot/approot.h"

#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

STRINGARRAY gArgs(64);
int gLocale = NUVEX_LANG_ENGLISH;
uint32_t gMainThreadId = 0;
STRING gProgramName("Application");
STRING gProgramVersion("0.00");
STRING gVendorName("NuVex");
APPMAINPROC pfnAppMain = nullptr;
int gUnattended = 0;

int IsGermanLocale() { return gLocale == NUVEX_LANG_GERMAN ? 1 : 0; }
