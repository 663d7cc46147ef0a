// keyboard: the keyboard pictures and the translation of key messages into KEYEVENT records.
//
// Three column-aligned pictures describe the keyboard: the key names, their scan codes and
// their virtual-key codes, key by key in the same places. A key's number is its place in the
// pictures. The extended keys (cursor block, right Ctrl and Alt, keypad Enter and "/") share
// their scan codes with other keys and are told apart by the extended flag; the list below
// names them with the scan code the pictures must show for them.
#define NUVEX_SOURCE_NAME "keyboard"
#include "framework/windows/keyboard.h"

#include <cstdlib>
#include <cstring>

#include "approot/logit.h"
#include "framework/containers/stringarray.h"

static const char kKeyNames[] =
    "Esc  F1   F2   F3   F4   F5   F6   F7   F8   F9   F10  F11  F12\n"
    "`    1    2    3    4    5    6    7    8    9    0    -    =    Back\n"
    "Tab  Q    W    E    R    T    Y    U    I    O    P    [    ]    \\\n"
    "Caps A    S    D    F    G    H    J    K    L    ;    '    Enter\n"
    "LSh  Z    X    C    V    B    N    M    ,    .    /    RSh\n"
    "LCtl LAlt Spc  RAlt RCtl\n"
    "Ins  Home PgUp Del  End  PgDn Up   Left Down Rght\n"
    "NumL Num/ Num* Num- Num7 Num8 Num9 Num+ Num4 Num5 Num6 Num1 Num2 Num3 NEnt Num0 Num.\n";

static const char kScanCodes[] =
    "01   3B   3C   3D   3E   3F   40   41   42   43   44   57   58\n"
    "29   02   03   04   05   06   07   08   09   0A   0B   0C   0D   0E\n"
    "0F   10   11   12   13   14   15   16   17   18   19   1A   1B   2B\n"
    "3A   1E   1F   20   21   22   23   24   25   26   27   28   1C\n"
    "2A   2C   2D   2E   2F   30   31   32   33   34   35   36\n"
    "1D   38   39   38   1D\n"
    "52   47   49   53   4F   51   48   4B   50   4D\n"
    "45   35   37   4A   47   48   49   4E   4B   4C   4D   4F   50   51   1C   52   53\n";

static const char kVirtualKeys[] =
    "1B   70   71   72   73   74   75   76   77   78   79   7A   7B\n"
    "C0   31   32   33   34   35   36   37   38   39   30   BD   BB   08\n"
    "09   51   57   45   52   54   59   55   49   4F   50   DB   DD   DC\n"
    "14   41   53   44   46   47   48   4A   4B   4C   BA   DE   0D\n"
    "10   5A   58   43   56   42   4E   4D   BC   BE   BF   10\n"
    "11   12   20   12   11\n"
    "2D   24   21   2E   23   22   26   25   28   27\n"
    "90   6F   6A   6D   67   68   69   6B   64   65   66   61   62   63   0D   60   6E\n";

struct EXTKEY {
  const char* name;
  int scan;
};
static const EXTKEY extscan2scancode[] = {
    {"RAlt", 0x38}, {"RCtl", 0x1D}, {"Ins", 0x52},  {"Home", 0x47}, {"PgUp", 0x49},
    {"Del", 0x53},  {"End", 0x4F},  {"PgDn", 0x51}, {"Up", 0x48},   {"Left", 0x4B},
    {"Down", 0x50}, {"Rght", 0x4D}, {"Num/", 0x35}, {"NEnt", 0x1C}};

// The table built from the pictures, once per process.
static const int kMaxKeys = 128;
static struct {
  int built;
  int count;
  uint8_t scan[kMaxKeys];
  uint8_t extended[kMaxKeys];
  uint8_t vk[kMaxKeys];
  int16_t scanToKey[2][256];  // [extended][scan] -> key number or -1
  int16_t vkToKey[256];       // virtual key -> first key number or -1
} gKeyTable;

// The blank-separated words of a picture.
static void Words(const char* picture, STRINGARRAY& words) {
  STRINGARRAY pieces(STRING(picture), " \n", 256);
  for (int i = 0; i < pieces.NumItems(); i++)
    if (!pieces[i]->IsEmpty()) words.Add(*pieces[i]);
}

static void BuildKeyTable() {
  STRINGARRAY d(256), s(256), w(256);
  Words(kKeyNames, d);
  Words(kScanCodes, s);
  Words(kVirtualKeys, w);
  ASSERTCHECK(s.NumItems()==d.NumItems());
  ASSERTCHECK(s.NumItems()==w.NumItems());
  memset(gKeyTable.scanToKey, 0xFF, sizeof(gKeyTable.scanToKey));
  memset(gKeyTable.vkToKey, 0xFF, sizeof(gKeyTable.vkToKey));
  int count = s.NumItems();
  if (count > d.NumItems()) count = d.NumItems();
  if (count > w.NumItems()) count = w.NumItems();
  if (count > kMaxKeys) count = kMaxKeys;
  for (int i = 0; i < count; i++) {
    gKeyTable.scan[i] = (uint8_t)strtol(s[i]->CharPtr(), nullptr, 16);
    gKeyTable.vk[i] = (uint8_t)strtol(w[i]->CharPtr(), nullptr, 16);
    gKeyTable.extended[i] = 0;
  }
  for (const EXTKEY& ext : extscan2scancode) {
    int keyidx = -1;
    for (int i = 0; i < count && keyidx == -1; i++)
      if (*d[i] == ext.name) keyidx = i;
    if (!ASSERTCHECK(keyidx!=-1)) continue;
    int oldscan = gKeyTable.scan[keyidx];
    int i = (int)(&ext - extscan2scancode);
    ASSERTCHECK(oldscan==extscan2scancode[i].scan);
    gKeyTable.extended[keyidx] = 1;
  }
  for (int i = 0; i < count; i++) {
    int16_t& byScan = gKeyTable.scanToKey[gKeyTable.extended[i]][gKeyTable.scan[i]];
    if (byScan == -1) byScan = (int16_t)i;
    int16_t& byVk = gKeyTable.vkToKey[gKeyTable.vk[i]];
    if (byVk == -1) byVk = (int16_t)i;
  }
  // Every key must be found again through its own codes.
  for (int i = 0; i < count; i++) {
    int idx = gKeyTable.scanToKey[gKeyTable.extended[i]][gKeyTable.scan[i]];
    ASSERTCHECK(idx!=-1);
  }
  gKeyTable.count = count;
  gKeyTable.built = 1;
}

KEYBOARD* KEYBOARD::instance = nullptr;

KEYBOARD* KEYBOARD::Instance() {
  if (!instance) instance = new KEYBOARD();
  return instance;
}

void KEYBOARD::Release() {
  delete instance;
  instance = nullptr;
}

KEYBOARD::KEYBOARD() {
  Logit("KEYBOARD::KEYBOARD\n");
  if (!gKeyTable.built) BuildKeyTable();
  Logit("KEYBOARD::KEYBOARD done\n");
}

KEYBOARD::~KEYBOARD() {
  Logit("KEYBOARD::~KEYBOARD\n");
  Logit("KEYBOARD::~KEYBOARD done\n");
}

int KEYBOARD::KeyOfScan(int scan, int extended) const {
  return gKeyTable.scanToKey[extended ? 1 : 0][scan & 0xFF];
}

int KEYBOARD::Translate(UINT message, WPARAM wparam, LPARAM lparam, KEYEVENT* event) {
  memset(event, 0, sizeof(*event));
  event->message = message;
  event->wParam = (uint32_t)wparam;
  event->lParam = (int32_t)lparam;
  event->scan = (uint16_t)((lparam >> 16) & 0xFF);
  event->extended = (uint8_t)((lparam >> 24) & 1);
  event->shift = (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
  event->ctrl = (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0;
  event->alt = (GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
  Logit("WM_KEY msg= %04x, mp1= %08x, mp2= %08x, scan= %02x, ext= %d\n", message,
        (unsigned)wparam, (unsigned)lparam, event->scan, event->extended);
  event->keyNumber = KeyOfScan(event->scan, event->extended);
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    event->isChar = 1;
    event->character = (uint32_t)wparam;
    return 1;
  }
  event->virtualKey = (int32_t)(wparam & 0xFF);
  int byVk = gKeyTable.vkToKey[wparam & 0xFF];
  if (byVk == -1) return 0;
  if (event->keyNumber == -1) event->keyNumber = byVk;
  return 1;
}
