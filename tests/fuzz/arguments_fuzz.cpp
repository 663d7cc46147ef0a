// arguments_fuzz: feeds arbitrary command lines to SplitCommandLine and the argument queries.
// Checks that hold for every line: at most 255 slots, each a text inside the line's buffer;
// a query's value is never longer than the argument it came from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "approot/approot.h"
#include "approot/arguments.h"
#include "approot/logit.h"
#include "framework/containers/stringarray.h"
#include "framework/strings/strings.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = LogitSetup("/NOASSERT") != 0;
  (void)quiet;
  if (size > 1 << 16) return 0;
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  const size_t length = std::strlen(line.data());
  char* slots[NUVEX_ARGSLOTS] = {};
  const int count = SplitCommandLine(line.data(), slots);
  if (count < 0 || count > NUVEX_ARGSPLIT + 1) Fail("slot count out of range");
  gArgs = STRINGARRAY(NUVEX_ARGSLOTS);
  gArgs.Add(STRING("setup.exe"));
  for (int i = 0; i < count; i++) {
    if (!slots[i] || slots[i] < line.data() || slots[i] > line.data() + length)
      Fail("a slot points outside the line");
    gArgs.Add(STRING(slots[i]));
  }
  size_t longest = 0;
  for (int i = 0; i < count; i++) longest = std::max(longest, std::strlen(slots[i]));
  for (const char* name : {"LANG", "LOGIT", "D", "ADMIN", "WRITEREG"}) {
    TestArg(name);
    TestArgValue(name, 0);
    const STRING value = GetArgValue(name, 0);
    if (value.StrLen < 0 || static_cast<size_t>(value.StrLen) > longest)
      Fail("a value longer than its argument");
  }
  return 0;
}
