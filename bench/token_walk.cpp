// token_walk: walks a "|"-list of 20,000 installed file names (as "UninstallFiles" holds them)
// field by field with STRING::Token(i), which rescans the list from its start for every field,
// and with TOKENWALK, which passes over it once. Prints the best of five runs of each, checks
// that both saw the same fields, and the ratio Token/TOKENWALK (above 1.0: the walk is faster).
//
//   token_walk [items]     (default 20000)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/osys/sysport.h"
#include "framework/strings/strings.h"
#include "framework/strings/tokenwalk.h"

namespace {

// A list like the one an installation of that many files records.
STRING MakeList(int items) {
  std::string list;
  for (int i = 0; i < items; i++) {
    if (i) list += '|';
    list += "bin\\module" + std::to_string(i % 97) + "\\file" + std::to_string(i) + ".dll";
  }
  return STRING(list.c_str());
}

// The number of fields and their total length, so that neither walk can be optimised away and
// both can be compared.
struct SEEN {
  long fields = 0;
  long bytes = 0;
};

SEEN ByToken(const STRING& list) {
  SEEN seen;
  for (int i = 0;; i++) {
    STRING field = list.Token(i, "|");
    if (!field.Buffer) break;
    seen.fields++;
    seen.bytes += field.Length();
  }
  return seen;
}

SEEN ByWalk(const STRING& list) {
  SEEN seen;
  STRING field;
  for (TOKENWALK walk(list, "|"); walk.Next(field);) {
    seen.fields++;
    seen.bytes += field.Length();
  }
  return seen;
}

template <class F>
double Best(F walk, const STRING& list, SEEN& seen) {
  double best = 1e30;
  for (int run = 0; run < 5; run++) {
    const double start = SYSPORT::Seconds();
    seen = walk(list);
    const double took = SYSPORT::Seconds() - start;
    if (took < best) best = took;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int items = argc > 1 ? std::atoi(argv[1]) : 20000;
  const STRING list = MakeList(items);
  SEEN token, walk;
  const double tokenTime = Best(ByToken, list, token);
  const double walkTime = Best(ByWalk, list, walk);
  std::printf("list of %d items, %d bytes\n", items, list.Length());
  std::printf("STRING::Token(i) loop  %10.6f s  (%ld fields)\n", tokenTime, token.fields);
  std::printf("TOKENWALK              %10.6f s  (%ld fields)\n", walkTime, walk.fields);
  if (token.fields != walk.fields || token.bytes != walk.bytes || token.fields != items) {
    std::printf("the two walks saw different fields\n");
    return 1;
  }
  std::printf("ratio Token/TOKENWALK  %10.1f\n", walkTime > 0 ? tokenTime / walkTime : 0.0);
  return 0;
}
