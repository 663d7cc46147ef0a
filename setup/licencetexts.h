// licencetexts: the built-in licence agreements (English and German), several pages each,
// for the licence page when the product ships no licence file at all. Both contain
// "$PROGRAM". setup.exe carries them deflated (licencepack.h); these plain texts are what the
// build deflates and what the tests compare the inflated ones with.
#ifndef NUVEX_SETUP_LICENCETEXTS_H
#define NUVEX_SETUP_LICENCETEXTS_H

namespace LICENCETEXT {

extern const char* const English;
extern const char* const German;

}  // namespace LICENCETEXT

#endif
