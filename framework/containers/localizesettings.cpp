// localizesettings: LocalizeSettings, the merge of a settings table's language variants and
// continuation keys. It works on the table alone, so the installer and the native settings
// checker (tools/cfgcheck) merge alike.
#include "framework/containers/localizesettings.h"

#include "approot/logit.h"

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
    for (int n = 0; n < SETTINGS_CONTINUATION_PARTS; n++) {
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
