// setupsettings: the settings table gSettings and its readers with the defaults of the key
// index.
#include "setup/setupsettings.h"

#include <cstdio>
#include <cstring>

#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "lang/ids.h"

// Fills one shared table from a settings file and reads single values from it or from another
// table passed in. GetSettingInt goes through GetSetting, so both can write a default into the
// table; HasSetting only looks.
HASH gSettings;

namespace SETUP {

int LoadSettings(const char* path) {
  STRING bytes;
  const int ok = path && PROGRAMFILES::Read(path, bytes) == PROGRAMFILES::READ_OK ? 1 : 0;
  if (ok) gSettings.LoadBytes(bytes);
  Logit("SETUP::LoadSettings file=%s, ok=%d, keys=%d\n", path ? path : "<NULL>", ok,
        gSettings.Keys().NumItems());
  return ok;
}

bool SettingsAreUtf16(const char* path) {
  STRING bytes;
  if (!path || PROGRAMFILES::Read(path, bytes) != PROGRAMFILES::READ_OK) return false;
  unsigned char head[4] = {1, 1, 1, 1};
  const size_t n = bytes.Length() < 4 ? static_cast<size_t>(bytes.Length()) : 4;
  std::memcpy(head, bytes.Buffer, n);
  if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
    return true;
  // Without a mark: "A\0B\0" (little endian) or "\0A\0B" (big endian).
  return n == 4 && ((head[0] && !head[1] && head[2] && !head[3]) ||
                    (!head[0] && head[1] && !head[2] && head[3]));
}

STRING GetSetting(const SETTINGKEY& key, HASH& table) {
  // Returns before the look-ups below, whose [] would add the key.
  if (!key.Default && !table.Contains(key.Name)) return STRING();
  // Presence decides, not content: a key set to empty text keeps it.
  if (!table.Contains(key.Name)) table[key.Name] = STRING(key.Default);
  return table[key.Name];
}

int GetSettingInt(const SETTINGKEY& key, HASH& table) { return GetSetting(key, table).atoi(); }

bool HasSetting(const SETTINGKEY& key, const HASH& table) { return table.Contains(key.Name); }

STRING LanguageSuffix() { return OSYS::GetStringFromResource(IDS_LANGUAGE_SUFFIX); }

}  // namespace SETUP
