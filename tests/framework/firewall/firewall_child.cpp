// firewall_child: a small program the FIREWALL tests start where the system's firewall objects
// cannot be used (library disabled, or an older Windows version reported). It logs to the file
// named by its first argument, runs one FIREWALL through its three operations on the program
// named by its second argument, and writes what they returned to the file named by its third:
//   up=<0|1> isenabled=<result> flag=<flag, 7 before the call> add=<0|1> remove=<0|1>
//   asserts=<the failed checks' expressions, separated by ";">
#include <windows.h>

#include <cstdio>
#include <string>

#include "approot/logit.h"
#include "framework/firewall/firewall.h"

namespace {

std::string gAsserts;

void Record(const char* expression, const char*, int, const char*) {
  gAsserts += std::string(expression ? expression : "") + ";";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  LogitSetup("/NOASSERT");
  SetAssertObserver(&Record);
  LogitSetup((std::string("/LOGIT:") + argv[1]).c_str());
  int flag = 7;
  long isenabled = 0;
  bool up = false, add = false, remove = false;
  {
    FIREWALL firewall;
    up = firewall.UpAndRunning();
    isenabled = firewall.IsAppEnabled(argv[2], &flag);
    add = firewall.AddApplication(argv[2], "NuVex child");
    remove = firewall.RemoveApplication(argv[2]);
  }
  LogitSetup("/LOGITCLOSE");
  FILE* f = std::fopen(argv[3], "wb");
  if (!f) return 3;
  std::fprintf(f, "up=%d isenabled=%ld flag=%d add=%d remove=%d asserts=%s", up ? 1 : 0,
               isenabled, flag, add ? 1 : 0, remove ? 1 : 0, gAsserts.c_str());
  std::fclose(f);
  return 0;
}
