// licencepack: the built-in licence agreements as setup.exe carries them. licencetexts.cpp is
// deflated at build time (tools/packtexts); the licence page inflates the one it shows.
#ifndef NUVEX_SETUP_LICENCEPACK_H
#define NUVEX_SETUP_LICENCEPACK_H

#include "framework/strings/strings.h"

namespace LICENCETEXT {

// The German or the English agreement, byte for byte as in licencetexts.cpp; an empty string
// (logged) when it cannot be inflated, which only a lack of memory causes.
STRING Unpacked(bool german);

}  // namespace LICENCETEXT

#endif
