// licencetexts: the built-in licence agreements (English and German), several pages each,
// used by the licence page when the product ships no licence file at all. Both contain
// "$PROGRAM".
#ifndef NUVEX_SETUP_LICENCETEXTS_H
#define NUVEX_SETUP_LICENCETEXTS_H

namespace LICENCETEXT {

extern const char* const English;
extern const char* const German;

}  // namespace LICENCETEXT

#endif
