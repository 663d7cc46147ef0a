// keyboard: KEYBOARD, the process-wide translator of key messages into key event records.
//
// The dispatcher of WINDOW hands it every key message; it relates the key's scan code, its
// virtual-key code and its key number (its place in the keyboard pictures held in keyboard.cpp)
// and fills a 32-byte KEYEVENT. It is made on first use and released in the exit sequence.
#ifndef NUVEX_WINDOWS_KEYBOARD_H
#define NUVEX_WINDOWS_KEYBOARD_H

#include <windows.h>

#include <cstdint>

struct KEYEVENT {
  uint32_t message;     // WM_KEYDOWN, WM_CHAR, ...
  uint32_t wParam;
  int32_t lParam;
  uint16_t scan;        // scan code (bits 16 to 23 of lParam)
  uint8_t extended;     // extended-key flag (bit 24 of lParam)
  uint8_t shift;        // Shift, Ctrl, Alt down when the message was translated
  uint8_t ctrl;
  uint8_t alt;
  uint8_t isChar;       // a character message: character holds the character code
  uint8_t reserved;
  int32_t keyNumber;    // the key's number in the keyboard pictures, -1 when unknown
  int32_t virtualKey;   // for key messages, 0 for character messages
  uint32_t character;
};
static_assert(sizeof(KEYEVENT) == 32, "KEYEVENT is a 32-byte record");

class KEYBOARD {
 public:
  // The process object, made on first use.
  static KEYBOARD* Instance();
  // Deletes the process object (exit sequence).
  static void Release();

  // Clears the record and fills it from the message. 1 when a key is reported: every
  // character message and the key messages of the keys in the pictures.
  int Translate(UINT message, WPARAM wparam, LPARAM lparam, KEYEVENT* event);

  KEYBOARD(const KEYBOARD&) = delete;
  KEYBOARD& operator=(const KEYBOARD&) = delete;

 private:
  KEYBOARD();
  ~KEYBOARD();
  int KeyOfScan(int scan, int extended) const;

  static KEYBOARD* instance;
};

#endif
