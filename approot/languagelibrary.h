// languagelibrary: the module that holds every text and dialog template of the program.
// LoadLanguageLibrary (approot.h) loads it into gResourceInstance; the application root frees
// it at exit.
#ifndef NUVEX_APPROOT_LANGUAGELIBRARY_H
#define NUVEX_APPROOT_LANGUAGELIBRARY_H

// Frees the language library when one is loaded; gResourceInstance returns to gInstance.
void ReleaseLanguageLibrary();

#endif
