// programgroup: PROGRAMGROUP, the install actions of the program-group step, run on the main
// thread after the page's Next.
#define NUVEX_SOURCE_NAME "install"
#include "setup/install/programgroup.h"

#include <windows.h>

#include <optional>

#include "approot/logit.h"
#include "framework/files/filename.h"
#include "framework/firewall/firewall.h"
#include "framework/osys/comptr.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/strings/tokenwalk.h"
#include "lang/ids.h"
#include "setup/install/installlog.h"
#include "setup/install/shortcuts.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/placeholders.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "approot/unattended.h"

namespace {

// The next item of a "|" list, trimmed of blanks and tabs; false past the end.
bool NextItem(TOKENWALK& list, STRING& item) {
  if (!list.Next(item)) return false;
  item.Strip('B', " \t");
  return true;
}

// The uninstall shortcut: string 2998 ("$PROGRAM": AppName) running setup.exe of the
// installation folder with "-remove" and the entry key, with icon 1 of setup.exe. A key with
// blanks is quoted, so that it reaches the uninstaller as one argument. A per-user
// installation's shortcut carries /CURRENTUSER, as its entry's removal command does.
STRING UninstallItem(HASH& settings) {
  STRING name = OSYS::GetStringFromResource(IDS_UNINSTALL_SHORTCUT);
  SETUP::ReplacePlaceholder(name, PLACEHOLDER::Program, SETUP::GetSetting(SETUPKEY::AppName, settings));
  STRING key = SETUP::GetSetting(SETUPKEY::IniKey, settings);
  key.NonNull();
  if (key.Pos(" ") >= 0 || key.Pos("\t") >= 0) key = "\"" || key || "\"";
  return name || ";setup.exe;-remove " || key || SCOPE::RemovalSwitch() || ";setup.exe:1";
}

// The target of a "%PATH%\" entry: the full file name of the library or program found on the
// system's search path. The file is mapped only to learn its name; none of its code runs.
STRING ResolveSearchPath(const STRING& target) {
  const STRING file = target.Mid(7);
  HMODULE module = LoadLibraryExW(WIDEPATH(file), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) {
    Logit("PROGRAMGROUP::ResolveSearchPath %s not found, error=%lu\n", file.CharPtr(),
          GetLastError());
    return target;
  }
  wchar_t units[257];
  const DWORD n = GetModuleFileNameW(module, units, 257);
  FreeLibrary(module);
  if (n == 0 || n >= 257) return target;
  const STRING path = PathTextFromSystem(units, (int)n);
  Logit("PROGRAMGROUP::ResolveSearchPath %s -> %s\n", file.CharPtr(), path.CharPtr());
  return path;
}

// Creates the folder of a shortcut file with all its parents when it is missing.
void MakeFolderOf(const STRING& file) {
  FILENAME folder;
  folder = file;
  folder = folder.DirPart();
  if (!folder.IsDirectory()) {
    const bool ok = MakeDirs(folder);
    Logit("PROGRAMGROUP::MakeDirs %s, ok=%d\n", folder.CharPtr(), ok);
  }
}

}  // namespace

PROGRAMGROUP::PROGRAMGROUP(HASH& settings) : Settings(settings), Offer(0), MakeGroup(false) {
  const int offer = SETUP::GetSettingInt(SETUPKEY::DesktopIcon, settings);
  const STRING entries = SETUP::GetSetting(SETUPKEY::StartmenuOpts, settings);
  STRING item;
  for (TOKENWALK list(entries, "|"); NextItem(list, item);) {
    const SHORTCUTENTRY entry(item);
    if (entry.Target.Pos("*") != 0) continue;
    Offer = offer;
    // The desktop icon looks like the program-group shortcut: it carries the entry's icon.
    DesktopItem = entry.Name || ";#" || entry.Target.Mid(1) || ";" || entry.Arguments;
    if (!entry.Icon.IsEmpty()) DesktopItem = DesktopItem || ";" || entry.Icon;
  }
}

void PROGRAMGROUP::Make(const PROGRAMGROUPCHOICE& choice) {
  MakeGroup = choice.MakeGroup;
  GroupNames = "";
  DesktopNames = "";
  {
    // The shell's link objects need COM, whose start costs a window of its own and tens of
    // milliseconds: it is started only when there is a link to make.
    std::optional<COMSCOPE> com;
    const STRING& base = choice.AllUsers ? choice.CommonBase : choice.UserBase;
    gAllUsers = choice.AllUsers;
    // /GROUP names the program group in place of StartmenuName (the entry keeps its name); a
    // name that would lead out of the Programs folder is not taken.
    STRING group = UNATTENDED::Run().Group;
    if (!group.IsEmpty() && !SHORTCUTENTRY::StaysInside(group)) {
      Logit("PROGRAMGROUP::Make /GROUP=%s leaves the Programs folder, not taken\n", group.CharPtr());
      INSTALLLOG::Line("Program group \"%s\" not taken: it leads out of the Programs folder",
                       group.CharPtr());
      group = STRING();
    }
    gProgramGroupDir =
        FILENAME(base, group.IsEmpty() ? SETUP::GetSetting(SETUPKEY::StartmenuName, Settings) : group);
    Logit("PROGRAMGROUP::Make group=%s, make=%d, allusers=%d, desktop=%d\n",
          gProgramGroupDir.CharPtr(), MakeGroup, choice.AllUsers, choice.DesktopIcon);
    RenameEarlierGroup();
    SETUP::CallNewSetupHook(NEWHOOK_GROUPBEFORE, 0, nullptr, nullptr, nullptr,
                            reinterpret_cast<intptr_t>(&gProgramGroupDir));
    const STRING entries = EntriesToMake(choice.DesktopIcon);
    if (!entries.IsEmpty()) com.emplace();
    STRING item;
    for (TOKENWALK list(entries, "|"); NextItem(list, item);)
      if (!item.IsEmpty()) MakeEntry(SHORTCUTENTRY(item));
  }
  UninstallEntry::WriteShortcutValues(Settings, gProgramGroupDir, GroupNames, DesktopNames);
  const STRING key = SETUP::GetSetting(SETUPKEY::IniKey, Settings);
  SETUP::CallNewSetupHook(NEWHOOK_GROUPAFTER, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<intptr_t>(key.CharPtr()));
  AddToFirewall();
}

// The folder of an earlier installation under another name is renamed in place to the new
// folder's name, so its shortcuts follow; an existing folder of that name is never replaced.
void PROGRAMGROUP::RenameEarlierGroup() {
  UninstallEntry entry(SETUP::GetSetting(SETUPKEY::IniKey, Settings));
  const STRING earlier = entry.Read(UNINSTALLVALUE::UninstallStartmenu);
  if (earlier.IsEmpty() || earlier == gProgramGroupDir) return;
  FILENAME old;
  old = earlier;
  FILENAME group;
  group = gProgramGroupDir;
  old.Rename(group.NamePart(), false);
}

STRING PROGRAMGROUP::EntriesToMake(bool desktopIcon) {
  STRING entries("");
  if (MakeGroup) {
    FILENAME group;
    group = gProgramGroupDir;
    if (!group.IsDirectory()) {
      const bool ok = group.MkDir();
      Logit("PROGRAMGROUP::MkDir %s, ok=%d\n", group.CharPtr(), ok);
    }
    entries = SETUP::GetSetting(SETUPKEY::StartmenuOpts, Settings);
    entries.NonNull();
    if (SETUP::GetSettingInt(SETUPKEY::StartmenuUninstall, Settings) != 0)
      entries = entries || "|" || UninstallItem(Settings);
  }
  if (desktopIcon && !DesktopItem.IsEmpty()) entries = entries || "|" || DesktopItem;
  return entries;
}

void PROGRAMGROUP::MakeEntry(const SHORTCUTENTRY& entry) {
  if (!entry.HasSafeName()) {
    Logit("PROGRAMGROUP::MakeEntry name \"%s\" leaves its folder, entry skipped\n",
          entry.Name.CharPtr());
    return;
  }
  if (entry.IsInternetShortcut())
    MakeInternetShortcut(entry);
  else
    MakeShellLink(entry);
}

// Internet shortcuts go into the program group only.
void PROGRAMGROUP::MakeInternetShortcut(const SHORTCUTENTRY& entry) {
  if (!MakeGroup) return;
  STRING file;
  file.Format("%s\\%s.URL", gProgramGroupDir.CharPtr(), entry.Name.CharPtr());
  if (file.StrLen <= SETUP::SHORTCUT_MAXPATH) {
    MakeFolderOf(file);
    const int saved = SETUP::SaveInternetShortcut(entry.Target, file);
    if (saved == SETUP::SHORTCUT_NOOBJECT) return;
    INSTALLLOG::Line("Internet shortcut %s %s", file.CharPtr(),
                     saved == SETUP::SHORTCUT_SAVED ? "created" : "NOT created");
  } else {
    Logit("PROGRAMGROUP::MakeEntry %s: path too long, not saved\n", file.CharPtr());
  }
  GroupNames = GroupNames || entry.Name || "|";
}

void PROGRAMGROUP::MakeShellLink(const SHORTCUTENTRY& entry) {
  STRING iconfile, iconindex("0");
  if (!entry.Icon.IsEmpty()) {
    iconfile = entry.Icon.Token(0, ":", TOKEN_NONULL);
    const STRING index = entry.Icon.Token(1, ":");
    if (index.Buffer) iconindex = index;
  }
  STRING target = entry.Target;
  const bool desktop = target.Pos("#") == 0;
  STRING folder;
  if (desktop) {
    folder = GetSystemPath(SYSPATH_DESKTOP);
    folder.NonNull().Strip('R', "\\");
    if (folder.IsEmpty()) {
      Logit("PROGRAMGROUP::MakeEntry %s: no Desktop folder, entry skipped\n", entry.Name.CharPtr());
      return;
    }
  } else {
    folder = gProgramGroupDir;
    if (target.iPos("%PATH%\\") == 0) target = ResolveSearchPath(target);
  }
  target.Strip('L', "*#");
  if (!desktop && !MakeGroup) return;

  SHELLLINKDATA link;
  link.Path = FILENAME(gDestDir, target);
  link.Arguments = entry.Arguments;
  link.WorkingDir = gDestDir;
  link.Description = entry.Description();
  if (!entry.Icon.IsEmpty()) link.IconFile = gDestDir || "\\" || iconfile;
  link.IconIndex = iconindex.atoi();

  STRING file;
  file.Format("%s\\%s.LNK", folder.CharPtr(), entry.Name.CharPtr());
  if (file.StrLen <= SETUP::SHORTCUT_MAXPATH) {
    MakeFolderOf(file);
    const int saved = SETUP::SaveShellLink(link, file);
    if (saved == SETUP::SHORTCUT_NOOBJECT) return;
    INSTALLLOG::Line("Shortcut %s %s", file.CharPtr(),
                     saved == SETUP::SHORTCUT_SAVED ? "created" : "NOT created");
  } else {
    Logit("PROGRAMGROUP::MakeEntry %s: path too long, not saved\n", file.CharPtr());
  }
  STRING& list = desktop ? DesktopNames : GroupNames;
  list = list || entry.Name || "|";
}

// The programs of AddToFirewall, relative to the installation folder, go on the exception list
// under the name of the shortcut that starts them, or under AppName.
void PROGRAMGROUP::AddToFirewall() {
  if (!SETUP::HasSetting(SETUPKEY::AddToFirewall, Settings)) return;
  // The exception list needs administrator rights: a per-user installation leaves it alone.
  if (SCOPE::PerUser()) {
    Logit("PROGRAMGROUP::AddToFirewall per-user installation: no firewall exceptions\n");
    return;
  }
  FIREWALL firewall;
  if (!firewall.UpAndRunning()) return;
  const STRING programs = SETUP::GetSetting(SETUPKEY::AddToFirewall, Settings);
  const STRING entries = SETUP::GetSetting(SETUPKEY::StartmenuOpts, Settings);
  STRING program, item;
  for (TOKENWALK list(programs, "|"); NextItem(list, program);) {
    if (program.IsEmpty()) continue;
    STRING name = SETUP::GetSetting(SETUPKEY::AppName, Settings);
    for (TOKENWALK shortcuts(entries, "|"); NextItem(shortcuts, item);) {
      const SHORTCUTENTRY entry(item);
      const STRING target = entry.Target.Pos("*") == 0 ? entry.Target.Mid(1) : entry.Target;
      if (target == program) {
        name = entry.Name;
        break;
      }
    }
    const STRING path = gDestDir || "\\" || program;
    const bool ok = firewall.AddApplication(path.CharPtr(), name.CharPtr());
    Logit("PROGRAMGROUP::AddToFirewall %s as %s, ok=%d\n", path.CharPtr(), name.CharPtr(), ok);
  }
}
