// dyncalls: the look-up of each function of the table, once.
#include "framework/osys/dyncalls.h"

#include "framework/osys/systemlibrary.h"

namespace DYNCALL {

#define NUVEX_DYNCALL_DEFINE(library, function, result, parameters)                      \
  function##_TYPE function() {                                                            \
    static const function##_TYPE address = reinterpret_cast<function##_TYPE>(             \
        SYSTEMLIBRARY::Function(#library ".dll", #function));                             \
    return address;                                                                       \
  }
NUVEX_DYNCALLS(NUVEX_DYNCALL_DEFINE)
#undef NUVEX_DYNCALL_DEFINE

}  // namespace DYNCALL
