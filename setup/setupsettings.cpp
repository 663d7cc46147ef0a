// setupsettings: the settings table gSettings and its readers with the defaults of the key
// index.
#include "setup/setupsettings.h"

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"

HASH gSettings;

namespace SETUP {

int LoadSettings(const char* path) {
  int ok = gSettings.Load(path) ? 1 : 0;
  Logit("SETUP::LoadSettings file=%s, ok=%d, keys=%d\n", path ? path : "<NULL>", ok,
        gSettings.Keys().NumItems());
  return ok;
}

STRING GetSetting(const SETTINGKEY& key, HASH& table) {
  if (!key.Default && !table.Contains(key.Name)) return STRING();
  if (!table.Contains(key.Name)) table[key.Name] = STRING(key.Default);
  return table[key.Name];
}

int GetSettingInt(const SETTINGKEY& key, HASH& table) { return GetSetting(key, table).atoi(); }

bool HasSetting(const SETTINGKEY& key, const HASH& table) { return table.Contains(key.Name); }

STRING LanguageSuffix() { return OSYS::GetStringFromResource(IDS_LANGUAGE_SUFFIX); }

}  // namespace SETUP
