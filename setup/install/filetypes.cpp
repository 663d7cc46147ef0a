// filetypes: registering the product's file types under HKEY_CLASSES_ROOT and deleting the
// registered classes again. Every key written or deleted is logged.
#include "setup/install/filetypes.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/osys/registry.h"
#include "setup/install/installlog.h"
#include "setup/programcommand.h"

namespace {

// Sets the default value of the key path below HKEY_CLASSES_ROOT, creating the key.
int SetDefault(const STRING& path, const STRING& text) {
  REGISTRY key(HKEY_CLASSES_ROOT, path.CharPtr(), nullptr, REGISTRY_CREATE);
  return key.Write(nullptr, text.CharPtr());
}

// A field that must name one key of HKEY_CLASSES_ROOT directly, never a path below another.
bool OneKey(const STRING& name) { return !name.IsEmpty() && name.Pos("\\") < 0; }

}  // namespace

STRING FILETYPES::OpenCommand(const STRING& base, const STRING& command) {
  return PROGRAMCOMMAND(command).In(base);
}

STRING FILETYPES::Register(const STRING& list, const STRING& destdir) {
  STRING classes("");
  STRING base(destdir);
  base.NonNull().Strip('R', "\\/").Append("\\");
  const STRINGARRAY entries(list, "|");
  for (int i = 0; i < entries.NumItems(); i++) {
    STRING entry(*entries[i]);
    entry.Strip('B', " \t");
    if (entry.IsEmpty()) continue;
    const STRING extension = entry.Token(0, ";", TOKEN_NONULL);
    const STRING names = entry.Token(1, ";", TOKEN_NONULL);
    const STRING open = entry.Token(2, ";", TOKEN_NONULL);
    const STRING icon = entry.Token(3, ";", TOKEN_NONULL);
    const STRING options = entry.Token(4, ";", TOKEN_NONULL);
    const STRING classname = names.Token(0, "=", TOKEN_NONULL);
    const STRING description = names.Token(1, "=", TOKEN_NONULL);
    if (extension.IsEmpty() || classname.IsEmpty() || description.IsEmpty() || open.IsEmpty() ||
        icon.IsEmpty()) {
      Logit("FILETYPES::Register incomplete entry skipped: %s\n", entry.CharPtr());
      continue;
    }
    // The extension and the class are deleted with all their sub-keys at removal: each must be
    // one key of its own, and the extension begins with its dot.
    if (extension[0] != '.' || !OneKey(extension) || !OneKey(classname)) {
      Logit("FILETYPES::Register entry with an invalid extension or class skipped: %s\n",
            entry.CharPtr());
      continue;
    }
    int ok = SetDefault(extension, classname);
    ok &= SetDefault(classname, description);
    ok &= SetDefault(classname || "\\DefaultIcon", base || icon);
    if (!(open == "{null}")) ok &= SetDefault(classname || "\\Shell\\open\\command", OpenCommand(base, open));
    if (options.Pos("{textedit}") >= 0)
      ok &= SetDefault(classname || "\\Shell\\edit\\command", STRING("notepad %1"));
    classes.Append(extension).Append("|").Append(classname).Append("|");
    Logit("FILETYPES::Register extension=%s, class=%s, ok=%d\n", extension.CharPtr(),
          classname.CharPtr(), ok);
    INSTALLLOG::Line("File type %s (%s) %s", extension.CharPtr(), classname.CharPtr(),
                     ok ? "registered" : "NOT completely registered");
  }
  return classes;
}

int FILETYPES::Unregister(const STRINGARRAY& classes) {
  REGISTRY root(HKEY_CLASSES_ROOT, "", nullptr, REGISTRY_READ);
  int deleted = 0;
  for (int i = 0; i < classes.NumItems(); i++) {
    const STRING* item = classes[i];
    if (!item || item->IsEmpty()) continue;
    int ok = OneKey(*item) ? root.DeleteKey(item->CharPtr(), 1) : 0;
    deleted += ok;
    Logit("FILETYPES::Unregister key=%s, ok=%d\n", item->CharPtr(), ok);
  }
  return deleted;
}
