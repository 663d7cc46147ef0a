// setupsettings: the settings table gSettings, its readers with the defaults of the key index,
// and the merge of language variants and continuation keys (LocalizeSettings).
#include "setup/setupsettings.h"

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "lang/ids.h"

HASH gSettings;

namespace {

// Continuation keys run from key_0 to key_23.
constexpr int kContinuationKeys = 24;

}  // namespace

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

void LocalizeSettings(HASH& table, const STRING& suffix) {
  const int suffixlength = suffix.Length();
  int variants = 0, dropped = 0, parts = 0;

  // 1. Language variants: "key.suffix" becomes "key"; every key with a "." goes.
  STRINGARRAY keys = table.Keys();
  for (int i = 0; i < keys.NumItems(); i++) {
    const STRING key = *keys[i];
    if (key.Pos(".") < 0 || !table.Contains(key)) continue;
    // An empty suffix would name the key itself, which goes like every other.
    const int baselength = key.Length() - suffixlength;
    if (suffixlength > 0 && baselength >= 0 && key.Right(suffixlength) == suffix.CharPtr()) {
      STRING value = table[key];
      table[key.Left(baselength)] = value;
      variants++;
    }
    table.Remove(key);
    dropped++;
  }

  // 2. Continuation keys: "key_0" ... "key_23" are appended to "key" and removed.
  keys = table.Keys();
  for (int i = 0; i < keys.NumItems(); i++) {
    const STRING key = *keys[i];
    if (key.Pos("_") >= 0 || !table.Contains(key)) continue;
    for (int n = 0; n < kContinuationKeys; n++) {
      STRING part = key || "_";
      part.Append(STRING::FromInt(n));
      if (!table.Contains(part)) continue;
      STRING text = table[part];
      table[key].Append(text);
      table.Remove(part);
      parts++;
    }
  }
  Logit("SETUP::LocalizeSettings suffix=%s, variants=%d, removed=%d, parts=%d\n",
        suffix.CharPtr(), variants, dropped, parts);
}
