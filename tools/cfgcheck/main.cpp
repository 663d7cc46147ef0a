// cfgcheck: the command-line checker of a product's settings file, run by tools/package before
// it packs anything.
//   cfgcheck SETUPCFG
// prints one line per problem ("SETUPCFG: problem") and exits 0 when the file is sound, 1 when
// it has problems, 2 when it cannot be read or the arguments are wrong. The languages checked
// are those of the installer's language libraries (lang/*.rc, IDS_LANGUAGE_SUFFIX).
#include <cstdio>
#include <initializer_list>

#include "tools/cfgcheck/cfgcheck.h"
#include "tools/cfgcheck/languagesuffixes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cfgcheck SETUPCFG\n");
    return 2;
  }
  STRINGARRAY suffixes;
  for (const char* suffix : {CFGCHECK_LANGUAGE_SUFFIXES}) suffixes.Add(STRING(suffix));
  STRINGARRAY report;
  bool read = CFGCHECK::CheckFile(argv[1], suffixes, report);
  for (int i = 0; i < report.NumItems(); i++)
    std::printf("%s: %s\n", argv[1], report.Get(i)->CharPtr());
  if (!read) return 2;
  return report.NumItems() ? 1 : 0;
}
