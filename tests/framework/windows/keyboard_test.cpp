// Tests of KEYBOARD: key and character messages become key event records; keys outside the
// keyboard pictures are not reported; the dispatcher hands reported keys to OnKey.
#include <windows.h>

#include "framework/windows/keyboard.h"
#include "tests/framework/windows/windowtest.h"

using namespace WINDOWTEST;

namespace {

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16
// and the extended flag in bit 24. KeyParam(0x48, true) gives 0x01480001.
LPARAM KeyParam(int scan, bool extended) { return 1 | (scan << 16) | (extended ? 1 << 24 : 0); }

TEST_F(WindowTest, TranslateReportsKnownKeysAndCharacters) {
  KEYBOARD* keyboard = KEYBOARD::Instance();
  KEYEVENT e;
  struct { UINT message; WPARAM vk; LPARAM lp; int reported; } cases[] = {
      {WM_KEYDOWN, 'A', KeyParam(0x1E, false), 1},
      {WM_KEYUP, VK_F12, KeyParam(0x58, false), 1},
      {WM_SYSKEYDOWN, VK_MENU, KeyParam(0x38, false), 1},
      {WM_KEYDOWN, VK_LWIN, KeyParam(0x5B, true), 0},
      {WM_KEYDOWN, VK_APPS, KeyParam(0x5D, true), 0},
      {WM_CHAR, 'x', KeyParam(0x2D, false), 1},
      {WM_SYSCHAR, 'f', KeyParam(0x21, false), 1},
  };
  for (const auto& c : cases) {
    // Filling the record with 0xAB first exposes each checked field that Translate fails to set,
    // also for keys it does not report.
    memset(&e, 0xAB, sizeof(e));
    EXPECT_EQ(keyboard->Translate(c.message, c.vk, c.lp, &e), c.reported) << c.vk;
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.wParam, (uint32_t)c.vk);
    EXPECT_EQ(e.lParam, (int32_t)c.lp);
    EXPECT_EQ(e.scan, (c.lp >> 16) & 0xFF);
    EXPECT_EQ(e.reserved, 0) << "the record starts cleared";
    bool isChar = c.message == WM_CHAR || c.message == WM_SYSCHAR;
    EXPECT_EQ(e.isChar, isChar ? 1 : 0);
    if (isChar) {
      EXPECT_EQ(e.character, (uint32_t)c.vk);
    }
    // The Windows and menu keys are outside the keyboard pictures, so only for reported keys must
    // the key number be valid, that is 0 or more.
    if (c.reported) {
      EXPECT_GE(e.keyNumber, 0) << c.vk;
    }
  }
}

TEST_F(WindowTest, ExtendedKeysAreOtherKeysThanTheirKeypadTwins) {
  KEYBOARD* keyboard = KEYBOARD::Instance();
  KEYEVENT up, num8, byVk;
  // The up arrow and keypad 8 share scan code 0x48; only the extended bit separates them. The
  // third call passes lParam 0, so there is no scan code to go by.
  ASSERT_EQ(keyboard->Translate(WM_KEYDOWN, VK_UP, KeyParam(0x48, true), &up), 1);
  ASSERT_EQ(keyboard->Translate(WM_KEYDOWN, VK_NUMPAD8, KeyParam(0x48, false), &num8), 1);
  ASSERT_EQ(keyboard->Translate(WM_KEYDOWN, VK_UP, 0, &byVk), 1);
  EXPECT_EQ(up.extended, 1);
  EXPECT_EQ(num8.extended, 0);
  EXPECT_NE(up.keyNumber, num8.keyNumber);
  EXPECT_EQ(byVk.keyNumber, up.keyNumber) << "without a scan code the virtual key decides";

  // The next Instance call builds a new object, which must number the keys as the old one did.
  KEYBOARD::Release();
  KEYEVENT again;
  ASSERT_EQ(KEYBOARD::Instance()->Translate(WM_KEYDOWN, VK_UP, KeyParam(0x48, true), &again), 1);
  EXPECT_EQ(again.keyNumber, up.keyNumber);
}

TEST_F(WindowTest, ModifierStateIsRecorded) {
  BYTE state[256], saved[256];
  GetKeyboardState(saved);
  memcpy(state, saved, sizeof(state));
  state[VK_SHIFT] = 0x80;
  state[VK_CONTROL] = 0;
  state[VK_MENU] = 0x80;
  SetKeyboardState(state);
  KEYEVENT e;
  KEYBOARD::Instance()->Translate(WM_KEYDOWN, 'A', KeyParam(0x1E, false), &e);
  // Restored right after the call, so the tests that follow do not run with Shift and Alt held
  // down.
  SetKeyboardState(saved);
  EXPECT_EQ(e.shift, 1);
  EXPECT_EQ(e.ctrl, 0);
  EXPECT_EQ(e.alt, 1);
}

TEST_F(WindowTest, DispatcherHandsReportedKeysToOnKey) {
  RECORDER<WINDOW> w;
  ASSERT_TRUE(w.Create(WS_POPUP, "keys", 0, 0, 50, 50, nullptr, 0, 0));
  Drain();
  w.calls.clear();
  SendMessageA(w.hWnd, WM_KEYDOWN, VK_F1, KeyParam(0x3B, false));
  SendMessageA(w.hWnd, WM_KEYDOWN, VK_LWIN, KeyParam(0x5B, true));
  SendMessageA(w.hWnd, WM_CHAR, 'q', KeyParam(0x10, false));
  // F1 is virtual key 112. The Windows key leaves no entry, and a character is recorded with
  // virtual key 0.
  EXPECT_EQ(w.Joined(), "OnKey(0100,112,0) OnKey(0102,0,0) ");
}

}  // namespace
