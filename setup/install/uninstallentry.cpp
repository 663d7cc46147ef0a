// uninstallentry: writing the uninstall entry's installation and shortcut values, reading them
// back, and deleting the entry. Every write is logged by REGISTRY, each operation here once more
// with its outcome.
#include "setup/install/uninstallentry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "approot/approot.h"
#include "approot/logit.h"
#include "approot/programfiles.h"
#include "framework/archive/zipreader.h"
#include "framework/containers/nameset.h"
#include "framework/osys/osys.h"
#include "framework/osys/sysport.h"
#include "framework/strings/pathname.h"
#include "framework/strings/tokenwalk.h"
#include "framework/osys/widepath.h"
#include "framework/strings/utf8.h"
#include "setup/install/installlog.h"
#include "setup/install/removalrules.h"
#include "setup/installscope.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"

namespace {

// The key name of an entry: the name without surrounding backslashes, which would otherwise
// name the list of all entries itself. Empty when nothing else is left.
STRING KeyName(const STRING& name) {
  STRING key(name);
  key.NonNull().Strip('B', "\\");
  return key;
}

// Every value that WriteInstallValues may write.
const char* const kInstallValues[] = {
    UNINSTALLVALUE::DisplayName,     UNINSTALLVALUE::DisplayVersion,
    UNINSTALLVALUE::DisplayIcon,     UNINSTALLVALUE::Publisher,
    UNINSTALLVALUE::URLInfoAbout,    UNINSTALLVALUE::AppName,
    UNINSTALLVALUE::Version,         UNINSTALLVALUE::UninstallString,
    UNINSTALLVALUE::UninstallFiles,  UNINSTALLVALUE::UninstallPath,
    UNINSTALLVALUE::UninstallRootClasses, UNINSTALLVALUE::UninstallProtect,
    UNINSTALLVALUE::UninstallFirewall, UNINSTALLVALUE::UninstallEmail,
    UNINSTALLVALUE::HelpLink,        UNINSTALLVALUE::QuietUninstallString,
    UNINSTALLVALUE::InstallLocation, UNINSTALLVALUE::InstallDate,
    UNINSTALLVALUE::UninstallFolders};

// The numbers (REG_DWORD) that WriteInstallValues writes beside them; a failed update puts
// them back too, so the system's program list shows the earlier installation's size again.
const char* const kInstallNumbers[] = {UNINSTALLVALUE::EstimatedSize, UNINSTALLVALUE::NoModify,
                                       UNINSTALLVALUE::NoRepair};

// The saved table's name for a number value (the numbers are kept as decimal text beside
// the text values, under a name no value of the entry has).
STRING NumberSlot(const char* value) {
  STRING slot("#");
  slot.Append(value);
  return slot;
}

// The values that hold exact file names (UTF-8), which may lie outside the code page.
bool HoldsNames(const char* value) {
  return std::strcmp(value, UNINSTALLVALUE::UninstallFiles) == 0 ||
         std::strcmp(value, UNINSTALLVALUE::UninstallFolders) == 0;
}

// Writes one string value; a null text is written as an empty string.
int Put(REGISTRY& key, const char* value, const STRING& text) {
  return HoldsNames(value) ? key.WriteUtf8(value, text.CharPtr()) : key.Write(value, text.CharPtr());
}

// Names each file of a "|"-list of items (UTF-8) in dest in the /LOG record; folders ("help/") are no
// files and are left out, and "/" between folders becomes "\".
void RecordFiles(const STRING& dest, const STRING& items) {
  STRING item;
  for (TOKENWALK walk(items, "|"); walk.Next(item);) {
    item.Strip('B', " \t");
    if (item.IsEmpty() || item.Right(1) == "/" || item.Right(1) == "\\") continue;
    item.Replace("/", "\\");
    INSTALLLOG::Line("File %s\\%s", dest.CharPtr(), ShownFromUtf8(item.CharPtr()).CharPtr());
  }
}

// A folder as the system compares it: trailing separators dropped, then ZIPREADER::TargetKey
// (case ignored, "/" and "\\" alike) of its UTF-8 form.
STRING FolderKey(const STRING& folder) {
  STRING text(folder);
  text.NonNull().Strip('R', "\\/");
  return ZIPREADER::TargetKey(PATHNAME::FromText(text).CharPtr());
}

// The folder of the program a removal command line starts (quoted or not); empty when it names
// none.
STRING CommandFolder(const STRING& command) {
  STRING program(command);
  program.NonNull().Strip('L', " \t");
  if (program.Left(1) == "\"") {
    program.CutLeft(1);
    const int quote = program.Pos("\"");
    if (quote >= 0) program = program.Left(quote);
  } else {
    const int blank = program.Pos(" ");
    if (blank >= 0) program = program.Left(blank);
  }
  int slash = program.Length() - 1;
  while (slash >= 0 && program[slash] != '\\' && program[slash] != '/') slash--;
  return slash > 0 ? program.Left(slash) : STRING("");
}

// Whether a recorded item is still there in folder: the file, or for a folder item the folder.
bool StillThere(const STRING& folder, const STRING& item) {
  const STRING path = REMOVALRULES::ItemPath(folder, item);
  if (path.IsEmpty()) return false;
  if (item.Right(1) == "/" || item.Right(1) == "\\")
    return SYSPORT::IsFolderUtf8(path.CharPtr()) != 0;
  return SYSPORT::FileSizeUtf8(path.CharPtr()) >= 0;
}

}  // namespace

UninstallEntry::UninstallEntry(const STRING& name)
    : Name(KeyName(name)), Key(SCOPE::EntryRoot(), KeyPath, Name.CharPtr(), REGISTRY_READ) {
  if (Name.IsEmpty()) Key.Close();
  Logit("UninstallEntry::Open key=%s, exists=%d\n", Name.CharPtr(), Exists());
}

STRING UninstallEntry::Read(const char* value) {
  return HoldsNames(value) ? Key.ReadTextUtf8(value) : Key.ReadText(value);
}

int UninstallEntry::Has(const char* value) {
  BINARY data;
  DWORD type = 0;
  return Key.IsOpen() && Key.Read(value, data, &type) ? 1 : 0;
}

int UninstallEntry::ReadNumber(const char* value, DWORD& number) {
  BINARY data;
  DWORD type = 0;
  if (!Key.Read(value, data, &type) || type != REG_DWORD || data.Length() != (int)sizeof number)
    return 0;
  std::memcpy(&number, data.Buffer, sizeof number);
  return 1;
}

STRINGARRAY UninstallEntry::ReadList(const char* value) {
  // Split in one pass rather than splitting into one array and filtering into another: every
  // item added to an array takes its lock, and a large installation's lists hold thousands.
  STRINGARRAY items;
  const STRING text = Read(value);
  for (const char* p = text.Buffer; p && *p;) {
    const size_t n = std::strcspn(p, "|");
    if (n > 0) {
      STRING item;
      item.Make((int)n, p);
      items.Add(item);
    }
    p += n;
    if (*p) p++;
  }
  return items;
}

int UninstallEntry::WriteInstallValues(HASH& settings, const STRING& destdir, const STRING& files,
                                       const STRING& classes, const FILESIZES* written) {
  const STRING inikey = SETUP::GetSetting(SETUPKEY::IniKey, settings);
  const STRING name = KeyName(inikey);
  if (name.IsEmpty()) {
    Logit("UninstallEntry::WriteInstallValues no IniKey, no entry written\n");
    return 0;
  }
  REGISTRY key(SCOPE::EntryRoot(), KeyPath, name.CharPtr(), REGISTRY_CREATE);
  if (!key.IsOpen()) {
    Logit("UninstallEntry::WriteInstallValues key=%s cannot be created\n", name.CharPtr());
    return 0;
  }
  STRING dest(destdir);
  dest.NonNull();
  const STRING version = SETUP::GetSetting(SETUPKEY::AppVersion, settings);
  STRING uninstall("\"");
  uninstall.Append(dest).Append("\\Setup.exe\" -remove \"").Append(inikey).Append("\"");
  // A per-user entry's command names its scope, so that the removal reads this entry.
  uninstall.Append(SCOPE::RemovalSwitch());
  STRING classlist(classes);
  classlist.NonNull().Strip('R', "|");

  int ok = 1;
  ok &= Put(key, UNINSTALLVALUE::DisplayName, SETUP::GetSetting(SETUPKEY::StartmenuName, settings));
  ok &= Put(key, UNINSTALLVALUE::DisplayVersion, version);
  ok &= Put(key, UNINSTALLVALUE::DisplayIcon,
            (dest || "\\").Append(SETUP::GetSetting(SETUPKEY::UninstallIcon, settings)));
  ok &= Put(key, UNINSTALLVALUE::Publisher, SETUP::GetSetting(SETUPKEY::Publisher, settings));
  ok &= Put(key, UNINSTALLVALUE::URLInfoAbout, SETUP::GetSetting(SETUPKEY::URLInfoAbout, settings));
  const STRING help = SETUP::GetSetting(SETUPKEY::HelpLink, settings);
  if (!help.IsEmpty()) ok &= Put(key, UNINSTALLVALUE::HelpLink, help);
  ok &= Put(key, UNINSTALLVALUE::AppName, SETUP::GetSetting(SETUPKEY::AppName, settings));
  ok &= Put(key, UNINSTALLVALUE::Version, version);
  ok &= Put(key, UNINSTALLVALUE::UninstallString, uninstall);
  ok &= Put(key, UNINSTALLVALUE::QuietUninstallString, uninstall || " /SILENT");
  ok &= Put(key, UNINSTALLVALUE::UninstallFiles, files);
  ok &= Put(key, UNINSTALLVALUE::UninstallPath, dest);
  ok &= Put(key, UNINSTALLVALUE::UninstallRootClasses, classlist);
  ok &= Put(key, UNINSTALLVALUE::UninstallProtect,
            SETUP::GetSetting(SETUPKEY::ProtectedFiles, settings));
  if (SETUP::HasSetting(SETUPKEY::AddToFirewall, settings) && !SCOPE::PerUser())
    ok &= Put(key, UNINSTALLVALUE::UninstallFirewall,
              SETUP::GetSetting(SETUPKEY::AddToFirewall, settings));
  const STRING email = SETUP::GetSetting(SETUPKEY::UninstallEmail, settings);
  if (email.Pos(";") >= 0) ok &= Put(key, UNINSTALLVALUE::UninstallEmail, email);
  // What the system's program list shows beside the name.
  STRING date = OSYS::DateString();
  date.Replace("-", "");
  ok &= Put(key, UNINSTALLVALUE::InstallLocation, dest);
  ok &= Put(key, UNINSTALLVALUE::InstallDate, date);
  ok &= key.Write(UNINSTALLVALUE::EstimatedSize,
                  InstalledKiB(dest, files, SETUP::GetSetting(SETUPKEY::CopyToDest, settings),
                               written));
  ok &= key.Write(UNINSTALLVALUE::NoModify, 1);
  ok &= key.Write(UNINSTALLVALUE::NoRepair, 1);
  key.Close();
  Logit("UninstallEntry::WriteInstallValues key=%s, path=%s, ok=%d\n", name.CharPtr(),
        dest.CharPtr(), ok);
  // The /LOG record names every installed file, the loose ones beside the product too.
  if (!UNATTENDED::Run().LogFile.IsEmpty()) {
    RecordFiles(dest, files);
    RecordFiles(dest,
                PATHNAME::FromSetting(SETUP::GetSetting(SETUPKEY::CopyToDest, settings)).Utf8());
  }
  INSTALLLOG::Line("Uninstall entry %s\\%s\\%s %s", SCOPE::EntryRootName(), KeyPath, name.CharPtr(),
                   ok ? "written" : "NOT completely written");
  return ok;
}

int UninstallEntry::InstalledKiB(const STRING& destdir, const STRING& files,
                                 const STRING& copytodest, const FILESIZES* written) {
  NAMESET counted;
  uint64_t bytes = 0;
  int count = 0, looked = 0;
  const std::string folder = Utf8FromPathText(STRING(destdir).NonNull().Buffer).CharPtr();
  // Plain strings: a list of tens of thousands of names goes through here.
  auto add = [&](const char* text, size_t length) {
    while (length > 0 && (*text == ' ' || *text == '\t')) text++, length--;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) length--;
    std::string item(text, length);
    for (char& c : item)
      if (c == '/') c = '\\';
    // A folder, or a name that could lead outside the folder, adds nothing.
    if (item.empty() || item.back() == '\\' || item.front() == '\\' ||
        item.find(':') != std::string::npos || item.find("..") != std::string::npos)
      return;
    std::string key(item);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (!counted.Add(key.c_str())) return;
    const std::string path = folder + "\\" + item;
    uint64_t known = 0;
    if (written && written->Find(path.c_str(), &known)) {
      bytes += known;
      count++;
      return;
    }
    looked++;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WIDEPATH(path.c_str()), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return;
    bytes += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    count++;
  };
  for (const char* p = files.Buffer; p && *p;) {
    const size_t n = std::strcspn(p, "|");
    add(p, n);
    p += n;
    if (*p) p++;
  }
  STRING entry;
  for (TOKENWALK walk(STRING(copytodest).NonNull(), "|"); walk.Next(entry);) {
    const STRING item = Utf8FromCp1252(entry.CharPtr());
    add(item.CharPtr(), (size_t)item.Length());
  }
  const uint64_t kib = (bytes + 1023) / 1024;
  Logit("UninstallEntry::InstalledKiB files=%d, looked at=%d, bytes=%lu, KiB=%lu\n", count, looked,
        (unsigned long)bytes, (unsigned long)kib);
  return kib > 0x7FFFFFFF ? 0x7FFFFFFF : (int)kib;
}

int UninstallEntry::WriteShortcutValues(HASH& settings, const STRING& groupdir,
                                        const STRING& grouplist, const STRING& desktoplist) {
  const STRING name = KeyName(SETUP::GetSetting(SETUPKEY::IniKey, settings));
  if (name.IsEmpty()) {
    Logit("UninstallEntry::WriteShortcutValues no IniKey, nothing written\n");
    return 0;
  }
  STRING group(grouplist), desktop(desktoplist);
  group.NonNull().Strip('B', "|");
  desktop.NonNull().Strip('B', "|");
  if (group.IsEmpty() && desktop.IsEmpty()) return 1;
  REGISTRY key(SCOPE::EntryRoot(), KeyPath, name.CharPtr(), REGISTRY_CREATE);
  int ok = key.IsOpen();
  if (!group.IsEmpty()) {
    ok &= Put(key, UNINSTALLVALUE::UninstallStartmenu, groupdir);
    ok &= Put(key, UNINSTALLVALUE::UninstallStartmenuFiles, group);
  }
  if (!desktop.IsEmpty()) ok &= Put(key, UNINSTALLVALUE::UninstallDesktopFiles, desktop);
  Logit("UninstallEntry::WriteShortcutValues key=%s, group=%s, desktop=%s, ok=%d\n",
        name.CharPtr(), group.CharPtr(), desktop.CharPtr(), ok);
  return ok;
}

HASH UninstallEntry::SaveInstallValues(const STRING& name, int& existed) {
  HASH saved;
  UninstallEntry entry(name);
  existed = entry.Exists();
  for (const char* value : kInstallValues) {
    const STRING text = entry.Read(value);
    if (text.Buffer) saved[value] = text;
  }
  for (const char* value : kInstallNumbers) {
    DWORD number = 0;
    if (entry.ReadNumber(value, number)) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%lu", (unsigned long)number);
      saved[NumberSlot(value).CharPtr()] = STRING(digits);
    }
  }
  return saved;
}

STRING UninstallEntry::UpdateFiles(HASH& saved, int existed, const STRING& destdir,
                                   const STRING& files, int& kept) {
  kept = 0;
  STRING list(files);
  list.NonNull();
  if (!existed || !saved.Contains(UNINSTALLVALUE::UninstallFiles)) return list;
  const STRING earlier = saved.Contains(UNINSTALLVALUE::UninstallPath)
                             ? saved[UNINSTALLVALUE::UninstallPath]
                             : CommandFolder(saved[UNINSTALLVALUE::UninstallString]);
  const STRING key = FolderKey(destdir);
  if (STRING(earlier).NonNull().IsEmpty() || !(FolderKey(earlier) == key)) {
    Logit("UninstallEntry::UpdateFiles earlier folder %s is not %s, kept 0 items of the "
          "earlier installation\n", STRING(earlier).NonNull().CharPtr(), destdir.CharPtr());
    return list;
  }
  // This run's names by their keys.
  NAMESET listed;
  STRING item;
  for (TOKENWALK walk(list, "|"); walk.Next(item);)
    if (!item.IsEmpty()) listed.Add(ZIPREADER::TargetKey(item));
  int dropped = 0;
  for (TOKENWALK walk(saved[UNINSTALLVALUE::UninstallFiles], "|"); walk.Next(item);) {
    if (item.IsEmpty() || listed.Contains(ZIPREADER::TargetKey(item))) continue;
    if (!StillThere(destdir, item)) {
      dropped++;
      continue;
    }
    if (!list.IsEmpty()) list.Append("|");
    list.Append(item);
    kept++;
  }
  Logit("UninstallEntry::UpdateFiles %s kept %d items of the earlier installation, %d no "
        "longer there\n", destdir.CharPtr(), kept, dropped);
  return list;
}

int UninstallEntry::WriteFolders(const STRING& name, HASH& saved, int existed,
                                 const STRING& destdir, const STRING& created) {
  const STRING key = KeyName(name);
  if (key.IsEmpty()) return 0;
  STRING list(created);
  list.NonNull();
  if (existed) {
    const STRING earlier = saved.Contains(UNINSTALLVALUE::UninstallPath)
                               ? saved[UNINSTALLVALUE::UninstallPath]
                               : CommandFolder(saved[UNINSTALLVALUE::UninstallString]);
    const bool samefolder = !STRING(earlier).NonNull().IsEmpty() &&
                            FolderKey(earlier) == FolderKey(destdir);
    if (samefolder && !saved.Contains(UNINSTALLVALUE::UninstallFolders)) {
      Logit("UninstallEntry::WriteFolders %s was installed without a list of its folders: "
            "none is written\n", destdir.CharPtr());
      return 1;
    }
    if (samefolder) {
      const STRING before = STRING(saved[UNINSTALLVALUE::UninstallFolders]).NonNull();
      if (!before.IsEmpty()) list = list.IsEmpty() ? before : list || "|" || before;
    }
  }
  REGISTRY entry(SCOPE::EntryRoot(), KeyPath, key.CharPtr(), REGISTRY_WRITE);
  const int ok = entry.IsOpen() && Put(entry, UNINSTALLVALUE::UninstallFolders, list);
  Logit("UninstallEntry::WriteFolders %s, ok=%d\n", key.CharPtr(), ok);
  return ok;
}

int UninstallEntry::RestoreInstallValues(const STRING& name, HASH& saved, int existed) {
  const STRING key = KeyName(name);
  if (key.IsEmpty()) return 0;
  if (!existed) {
    REGISTRY list(SCOPE::EntryRoot(), KeyPath, nullptr, REGISTRY_READ);
    UninstallEntry probe(key);
    const int ok = !probe.Exists() || list.DeleteKey(key.CharPtr(), 1);
    Logit("UninstallEntry::RestoreInstallValues key=%s removed again, ok=%d\n", key.CharPtr(), ok);
    return ok;
  }
  REGISTRY entry(SCOPE::EntryRoot(), KeyPath, key.CharPtr(), REGISTRY_CREATE);
  int ok = entry.IsOpen();
  for (const char* value : kInstallValues) {
    if (!ok) break;
    if (saved.Contains(value))
      ok &= Put(entry, value, saved[value]);
    else
      entry.DeleteValue(value);
  }
  for (const char* value : kInstallNumbers) {
    if (!ok) break;
    const STRING slot = NumberSlot(value);
    if (saved.Contains(slot.CharPtr()))
      ok &= entry.Write(value, (int)std::strtoul(saved[slot.CharPtr()].CharPtr(), nullptr, 10));
    else
      entry.DeleteValue(value);
  }
  Logit("UninstallEntry::RestoreInstallValues key=%s, ok=%d\n", key.CharPtr(), ok);
  return ok;
}

int UninstallEntry::Delete(const STRING& name) {
  const STRING key = KeyName(name);
  int ok = 0;
  if (!key.IsEmpty()) {
    REGISTRY list(SCOPE::EntryRoot(), KeyPath, nullptr, REGISTRY_READ);
    ok = list.DeleteKey(key.CharPtr(), 1);
  }
  Logit("UninstallEntry::Delete key=%s, ok=%d\n", key.CharPtr(), ok);
  return ok;
}
