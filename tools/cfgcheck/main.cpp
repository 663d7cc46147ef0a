// cfgcheck: the command-line checker of a product's settings file, run by tools/package before
// it packs anything.
//   cfgcheck [--advertisement] FILE
//   cfgcheck --files FOLDER FILE
//     checks a setup.cfg, or with --advertisement the advertisement file it names, or with
//     --files also that every file it names inside the installation is one of FOLDER (the
//     product's files/) or CopyToDest; prints one line per problem ("FILE: problem"); exits 0
//     when the file is sound, 1 when it has problems;
//   cfgcheck --reference [--advertisement]
//     prints the Markdown table of the keys of setup.cfg (or of the advertisement file), as
//     docs/setup-cfg.md holds it; exits 0;
//   cfgcheck --entries KEY SETUPCFG
//     prints the entries of KEY that any language reads, each ended by a zero byte, so that
//     scripts take them literally; exits 0.
//   cfgcheck --value KEY SETUPCFG
//     prints the value of KEY as the English installer reads it (no line end added); exits 0,
//     or 3 when the file does not set the key.
// Both exit 2 when the file cannot be read or the arguments are wrong. The languages are those
// of the installer's language libraries (lang/*.rc, IDS_LANGUAGE_SUFFIX).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <initializer_list>

#include "tools/cfgcheck/cfgcheck.h"
#include "tools/cfgcheck/languagesuffixes.h"

namespace {
// The language whose texts the package manager's default locale (en-US) describes.
const char kEnglishSuffix[] = ".eng";
// The exit code of --value for a key the file does not set.
constexpr int kKeyNotSet = 3;
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--reference") == 0) {
    const bool advert = argc == 3 && std::strcmp(argv[2], "--advertisement") == 0;
    if (argc > 3 || (argc == 3 && !advert)) {
      std::fprintf(stderr, "usage: cfgcheck --reference [--advertisement]\n");
      return 2;
    }
    std::fputs(CFGCHECK::Reference(advert ? CFGFILE_ADVERTISEMENT : CFGFILE_SETTINGS).CharPtr(),
               stdout);
    return 0;
  }
  const bool entries = argc == 4 && std::strcmp(argv[1], "--entries") == 0;
  const bool value = argc == 4 && std::strcmp(argv[1], "--value") == 0;
  const bool advertisement = argc == 3 && std::strcmp(argv[1], "--advertisement") == 0;
  const bool files = argc == 4 && std::strcmp(argv[1], "--files") == 0;
  if (argc != 2 && !entries && !value && !advertisement && !files) {
    std::fprintf(stderr,
                 "usage: cfgcheck [--advertisement] FILE | cfgcheck --files FOLDER SETUPCFG | "
                 "cfgcheck --entries KEY SETUPCFG | cfgcheck --value KEY SETUPCFG | "
                 "cfgcheck --reference [--advertisement]\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  STRINGARRAY suffixes;
  for (const char* suffix : {CFGCHECK_LANGUAGE_SUFFIXES}) suffixes.Add(STRING(suffix));
  STRING text;
  if (!CFGCHECK::Read(path, text)) {
    std::fprintf(stderr, "%s: cannot read the file\n", path);
    return 2;
  }
  if (entries) {
    const STRINGARRAY list = CFGCHECK::Entries(text, argv[2], suffixes);
    for (int i = 0; i < list.NumItems(); i++)
      std::fwrite(list.Get(i)->CharPtr(), 1, (size_t)list.Get(i)->Length() + 1, stdout);
    return 0;
  }
  if (value) {
    STRING found;
    if (!CFGCHECK::Value(text, argv[2], STRING(kEnglishSuffix), found)) return kKeyNotSet;
    std::fwrite(found.CharPtr(), 1, (size_t)found.Length(), stdout);
    return 0;
  }
  STRINGARRAY report =
      CFGCHECK::Check(text, suffixes, advertisement ? CFGFILE_ADVERTISEMENT : CFGFILE_SETTINGS);
  if (files) {
    STRINGARRAY present;
    std::error_code error;
    const std::filesystem::path folder(argv[2]);
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      present.Add(STRING(it->path().lexically_relative(folder).generic_string().c_str()));
    if (error) {
      std::fprintf(stderr, "%s: cannot read the folder\n", argv[2]);
      return 2;
    }
    const STRINGARRAY targets = CFGCHECK::CheckTargets(text, suffixes, present);
    for (int i = 0; i < targets.NumItems(); i++) report.Add(*targets.Get(i));
  }
  for (int i = 0; i < report.NumItems(); i++)
    std::printf("%s: %s\n", path, report.Get(i)->CharPtr());
  return report.NumItems() ? 1 : 0;
}
