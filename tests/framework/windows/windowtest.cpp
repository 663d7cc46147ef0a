// windowtest: process set-up and shared helpers of the windowing tests.
#include "tests/framework/windows/windowtest.h"

#include <commctrl.h>

#include "approot/approot.h"
#include "approot/logit.h"
#include "tests/framework/windows/screenshot.h"

namespace WINDOWTEST {

std::vector<std::string>& FailedAssertions() {
  static std::vector<std::string> failed;
  return failed;
}

void ClearAssertions() { FailedAssertions().clear(); }

bool Asserted(const std::string& expression) {
  for (const std::string& e : FailedAssertions())
    if (e == expression) return true;
  return false;
}

static void Observe(const char* expression, const char*, int, const char*) {
  FailedAssertions().push_back(expression ? expression : "");
}

void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::string ScratchDir() {
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(dir), dir);
  std::string d = dir;
  if (d.empty() || d.back() != '\\') d += '\\';
  return d;
}

bool Shot(HWND window, const std::string& name) {
  return SCREENSHOT::Save(window, ScratchDir() + name + ".bmp");
}

// Resources come from this test program; failed assertions are recorded, never asked.
class ENVIRONMENT : public ::testing::Environment {
 public:
  void SetUp() override {
    gInstance = gResourceInstance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), 0x7FF};
    InitCommonControlsEx(&icc);
    LogitSetup("/NOASSERT");
    SetAssertObserver(Observe);
  }
};

static ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ENVIRONMENT);

}  // namespace WINDOWTEST
