// hashpairs: settings tables as ordinary maps, for tests that build a table from pairs and
// compare a whole table with the pairs they expect.
#ifndef NUVEX_TESTS_SUPPORT_HASHPAIRS_H
#define NUVEX_TESTS_SUPPORT_HASHPAIRS_H

#include <map>
#include <string>

#include "framework/containers/hash.h"

namespace HASHPAIRS {

using PAIRS = std::map<std::string, std::string>;

// A table with these pairs.
HASH MakeTable(const PAIRS& pairs);
// The whole table as key -> value, keys spelt as they are stored, a null value as "<null>".
PAIRS Contents(const HASH& table);

}  // namespace HASHPAIRS

#endif
