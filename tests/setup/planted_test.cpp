// The installer folder as a download folder a web page has written into: libraries named like
// system ones (nuvex_planted.dll as dbghelp.dll and uxtheme.dll) lie beside setup.exe and the
// demo product. setup.exe starts (loading the common controls, which import uxtheme.dll),
// shows its wizard and, on the crash-test hot key, runs the crash handler, which loads the
// debugging library; a planted library that is mapped leaves a marker file beside itself.
//
// Wine takes its own library for a system name before one beside the program unless told
// otherwise; the program's library settings in the prefix (AppDefaults\setup.exe) tell it to
// take native ones first, as Windows would. Names that Wine's own system libraries among
// setup.exe's imports import or load as they start (version.dll and imm32.dll by user32,
// msimg32.dll, shcore.dll) are mapped by Wine with them, before setup.exe runs any code of its
// own, when a native copy is preferred, and never otherwise: no program can change that, so
// they are not planted here.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/support/testwin.h"
#include "tests/setup/wizardtest.h"

namespace {

const DWORD kAccessViolation = 0xC0000005;
const char kSettings[] = "Software\\Wine\\AppDefaults\\setup.exe";
const char* const kPlanted[] = {"dbghelp.dll", "uxtheme.dll"};

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class PlantedLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TESTWIN::FreshDir("planted");
    const std::string installer = TESTWIN::WindowsPath(NUVEX_DEMO_INSTALLER);
    for (const char* name : {"setup.cfg", "setup.fil", "LICENSE.TXT", "advert.cfg"})
      ASSERT_TRUE(TESTWIN::CopyInto(installer + "\\" + name, Dir)) << name;
    for (const char* name : {"setup.exe", "setupenglish.dll", "setupgerman.dll",
                             "setupfrench.dll", "setuphungarian.dll"})
      ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::BinDir() + "\\" + name, Dir)) << name;
    for (const char* name : kPlanted)
      ASSERT_TRUE(TESTWIN::CopyInto(TESTWIN::WindowsPath(NUVEX_PLANTED), Dir, name)) << name;
    const std::string overrides = std::string(kSettings) + "\\DllOverrides";
    for (const char* name : kPlanted) {
      const std::string library = std::string(name).substr(0, strlen(name) - 4);
      ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, overrides.c_str(), library.c_str(), REG_SZ,
                                "native,builtin", sizeof("native,builtin")),
                ERROR_SUCCESS);
    }
    Log = Dir + "\\run.log";
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kSettings); }

  // Presses Ctrl+Shift+F9 in the frame of another process: this thread shares that thread's
  // input state for the moment, so that the frame's hot-key check sees Control and Shift down.
  static bool PressCrashKey(HWND frame) {
    const DWORD thread = GetWindowThreadProcessId(frame, nullptr);
    if (!AttachThreadInput(GetCurrentThreadId(), thread, TRUE)) return false;
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    keys[VK_MENU] = 0;
    const bool set = SetKeyboardState(keys) != 0;
    // The handler does not return: the send ends by its time limit, after the frame's thread
    // has read the key state.
    if (set) SendMessageTimeoutA(frame, WM_KEYDOWN, VK_F9, 1, SMTO_NORMAL, 500, nullptr);
    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    return set;
  }

  std::string Dir, Log;
};

TEST_F(PlantedLibraries, NeitherStartUpNorTheCrashHandlerTakesThem) {
  TESTWIN::CHILDPROCESS setup;
  ASSERT_TRUE(setup.Start("\"" + Dir + "\\setup.exe\" /LOGIT:" + Log + " /CRASHDUMP /LANG:ENGL", Dir));
  HWND frame = nullptr;
  ASSERT_TRUE(WIZARDTEST::WaitFor([&] { return (frame = WIZARDTEST::FindFrame(setup.Id())) != nullptr; }))
      << TESTWIN::LogLines(Log);
  ASSERT_TRUE(PressCrashKey(frame));
  // The question comes only when the debugging library loaded has MiniDumpWriteDump: the
  // planted one has not.
  HWND box = TESTWIN::WaitForMessageBox(setup.Id());
  EXPECT_NE(box, nullptr) << "no question: the debugging library has no MiniDumpWriteDump";
  if (box) {
    EXPECT_EQ(TESTWIN::WindowText(box), "Setup");
    EXPECT_TRUE(TESTWIN::PressButton(box, IDNO));
  }
  EXPECT_EQ(static_cast<DWORD>(setup.Wait(20000)), kAccessViolation);

  const std::string log = TESTWIN::LogLines(Log);
  EXPECT_NE(log.find("NUVEXAPP library search restricted to the system folder"), std::string::npos)
      << log;
  EXPECT_NE(log.find("NUVEXAPP::WriteDumpToFileHandler entered"), std::string::npos) << log;
  for (const char* name : kPlanted)
    EXPECT_FALSE(Exists(Dir + "\\" + name + ".loaded")) << name << " was loaded";
}

}  // namespace
