// filetypes: registering the product's file types under HKEY_CLASSES_ROOT and deleting the
// registered classes again. Every key written or deleted is logged.
#include "setup/install/filetypes.h"

#include <windows.h>

#include "approot/logit.h"
#include "framework/osys/registry.h"
#include "setup/install/installlog.h"
#include "setup/installscope.h"
#include "setup/programcommand.h"

namespace {

// The key path in the classes of the installation's scope: below HKEY_CLASSES_ROOT, or for a
// per-user installation below HKCU\Software\Classes.
STRING ClassPath(const STRING& path) {
  return SCOPE::ClassesKey() ? STRING(SCOPE::ClassesKey()) || "\\" || path : path;
}

// Sets the default value of the key path in the scope's classes, creating the key.
int SetDefault(const STRING& path, const STRING& text) {
  REGISTRY key(SCOPE::ClassesRoot(), ClassPath(path).CharPtr(), nullptr, REGISTRY_CREATE);
  return key.Write(nullptr, text.CharPtr());
}

// A field that must name one key of HKEY_CLASSES_ROOT directly, never a path below another.
bool OneKey(const STRING& name) { return !name.IsEmpty() && name.Pos("\\") < 0; }

}  // namespace

STRING FILETYPES::OpenCommand(const STRING& base, const STRING& command) {
  return PROGRAMCOMMAND(command).In(base);
}

namespace {

// One definition of FileTypes, its fields trimmed.
struct DEFINITION {
  STRING Extension, ClassName, Description, Open, Icon, Options;
};

// Reads one entry of the list; false (logged) for an entry that registers nothing.
bool ReadDefinition(const STRING& item, DEFINITION& d) {
  STRING entry(item);
  entry.Strip('B', " \t");
  if (entry.IsEmpty()) return false;
  d.Extension = entry.Token(0, ";", TOKEN_NONULL);
  const STRING names = entry.Token(1, ";", TOKEN_NONULL);
  d.Open = entry.Token(2, ";", TOKEN_NONULL);
  d.Icon = entry.Token(3, ";", TOKEN_NONULL);
  d.Options = entry.Token(4, ";", TOKEN_NONULL);
  d.ClassName = names.Token(0, "=", TOKEN_NONULL);
  d.Description = names.Token(1, "=", TOKEN_NONULL);
  if (d.Extension.IsEmpty() || d.ClassName.IsEmpty() || d.Description.IsEmpty() ||
      d.Open.IsEmpty() || d.Icon.IsEmpty()) {
    Logit("FILETYPES::Register incomplete entry skipped: %s\n", entry.CharPtr());
    return false;
  }
  // The extension and the class are deleted with all their sub-keys at removal: each must be
  // one key of its own, and the extension begins with its dot.
  if (d.Extension[0] != '.' || !OneKey(d.Extension) || !OneKey(d.ClassName)) {
    Logit("FILETYPES::Register entry with an invalid extension or class skipped: %s\n",
          entry.CharPtr());
    return false;
  }
  return true;
}

}  // namespace

STRING FILETYPES::Classes(const STRING& list) {
  STRING classes("");
  const STRINGARRAY entries(list, "|");
  DEFINITION d;
  for (int i = 0; i < entries.NumItems(); i++)
    if (ReadDefinition(*entries[i], d)) classes.Append(d.Extension).Append("|").Append(d.ClassName).Append("|");
  return classes;
}

STRING FILETYPES::Register(const STRING& list, const STRING& destdir) {
  STRING classes("");
  STRING base(destdir);
  base.NonNull().Strip('R', "\\/").Append("\\");
  const STRINGARRAY entries(list, "|");
  DEFINITION d;
  for (int i = 0; i < entries.NumItems(); i++) {
    if (!ReadDefinition(*entries[i], d)) continue;
    int ok = SetDefault(d.Extension, d.ClassName);
    ok &= SetDefault(d.ClassName, d.Description);
    ok &= SetDefault(d.ClassName || "\\DefaultIcon", base || d.Icon);
    if (!(d.Open == "{null}"))
      ok &= SetDefault(d.ClassName || "\\Shell\\open\\command", OpenCommand(base, d.Open));
    if (d.Options.Pos("{textedit}") >= 0)
      ok &= SetDefault(d.ClassName || "\\Shell\\edit\\command", STRING("notepad %1"));
    classes.Append(d.Extension).Append("|").Append(d.ClassName).Append("|");
    Logit("FILETYPES::Register extension=%s, class=%s, in %s, ok=%d\n", d.Extension.CharPtr(),
          d.ClassName.CharPtr(), SCOPE::ClassesRootName(), ok);
    INSTALLLOG::Line("File type %s (%s) %s", d.Extension.CharPtr(), d.ClassName.CharPtr(),
                     ok ? "registered" : "NOT completely registered");
  }
  return classes;
}

int FILETYPES::Unregister(const STRINGARRAY& classes) {
  REGISTRY root(SCOPE::ClassesRoot(), SCOPE::ClassesKey() ? SCOPE::ClassesKey() : "", nullptr,
                REGISTRY_READ);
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
