// hashpairs: see the header.
#include "tests/support/hashpairs.h"

namespace HASHPAIRS {

// Converts between HASH tables and sorted maps, so that a test can compare whole tables with ==.
HASH MakeTable(const PAIRS& pairs) {
  HASH table;
  for (const auto& pair : pairs) table[pair.first.c_str()] = STRING(pair.second.c_str());
  return table;
}

PAIRS Contents(const HASH& source) {
  HASH table(source);
  PAIRS pairs;
  STRINGARRAY keys = table.Keys();
  for (int i = 0; i < keys.NumItems(); i++) {
    const STRING& value = table[*keys[i]];
    // A null Buffer cannot initialize a std::string, so it gets a visible marker.
    pairs[keys[i]->CharPtr()] = value.Buffer ? value.Buffer : "<null>";
  }
  return pairs;
}

}  // namespace HASHPAIRS
