// xavfamily: the operations the hook families of the main product line share.
#include "setup/hooks/xavfamily.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "approot/logit.h"
#include "framework/containers/hash.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/files/pathidentity.h"
#include "framework/files/removalscope.h"
#include "framework/osys/osys.h"
#include "framework/osys/registry.h"
#include "framework/osys/widepath.h"
#include "framework/strings/tokenwalk.h"
#include "framework/strings/unicode.h"
#include "framework/strings/utf8.h"
#include "framework/windows/control.h"
#include "lang/ids.h"
#include "setup/hooks/xavhooks.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setuphook.h"
#include "setup/setupsettings.h"
#include "setup/userquestions.h"

namespace XAVHOOK {

// Carries out the steps that the setup's hook families have in common: finding an earlier
// installation, judging the destination, writing and rewriting settings files, cleaning up older
// entries and offering the data folder for removal. PageFamilyCall maps each call type to one of
// these steps. The steps share a FAMILYSTATE that the caller owns: an early call fills in
// language, settings and previous home, and later calls read them. OlderGroup has to run before
// RemoveOlderEntries, which deletes the registry entries that the group folder is read from.
// Folders pass IsProtectedFolder before their tree is deleted.
const char kNuVexKey[] = "Software\\NuVex";
// The blank at the end is part of the key's name; trimming it would address a different key.
const char kQuillomatKey[] = "Quillomat ";
const char kExecOptionsKey[] = "Software\\Enterprise Alternatives\\REXX\\ExecOptions";

// Text members start as "" and not as null strings, so they can be tested and logged before any
// call has filled them. The codes are set in the body because they form an array.
FAMILYSTATE::FAMILYSTATE()
    : PreviousHome(""),
      PreviousWork(""),
      Marker(""),
      Language(kGerman),
      Settings(nullptr),
      EarlierData(false),
      Import(false),
      Preset("5"),
      ListValue("2"),
      Choice("1"),
      CustomFolder("%USERPROFILE%"),
      Destination(""),
      OlderGroup("") {
  Codes[0] = "111";
  Codes[1] = "111";
}

namespace {

STRING Text(int id) { return OSYS::GetStringFromResource(id); }

// The text of a registry value; "" when it cannot be read.
STRING ReadText(REGISTRY& key, const char* name) {
  STRING text = key.ReadText(name);
  return text.NonNull();
}

// A missing entry or value gives "", which SameFolder never matches, so callers need no separate
// test for an older version that is not installed.
STRING ReadUninstall(const char* key, const char* name) {
  REGISTRY entry(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, key, REGISTRY_READ);
  return ReadText(entry, name);
}

// A folder as what it is, for comparisons: expanded, resolved to its final path
// (framework/files/pathidentity.h).
std::wstring Resolved(const STRING& folder) {
  FILENAME name(folder);
  if (name.IsEmpty()) return std::wstring();
  const WSTRING wide(name.CharPtr(), -1, 1252);
  return PATHIDENTITY::Resolve(reinterpret_cast<const wchar_t*>(wide.Buffer));
}

bool SameFolder(const STRING& a, const STRING& b) {
  if (STRING(a).NonNull().IsEmpty() || STRING(b).NonNull().IsEmpty()) return false;
  // Compared as what the names are, not as they are spelled (short names, "\\?\" forms).
  return PATHIDENTITY::Same(Resolved(a), Resolved(b));
}

}  // namespace

// ---- Calls ------------------------------------------------------------------------------------

void LogCall(int type, int step, intptr_t datum) {
  // The format takes an unsigned int, so in a 64-bit process only the low 32 bits of a pointer are
  // logged.
  Logit("SETUP::NewSetupHookXAV %d %d %08x\n", type, step,
        static_cast<unsigned>(static_cast<uintptr_t>(datum)));
}

// The meaning of step and datum depends on the type. For the settings call, step is the language
// number and datum the settings table; after the program group, datum is the text of the new
// entry's key; at the start of a removal it is a flag. Types without a case here are ignored.
void PageFamilyCall(const FAMILYPAGES& family, int type, int step, HWND frame, HWND page,
                    intptr_t datum) {
  FAMILYSTATE& state = *family.State;
  switch (type) {
    case NEWHOOK_INSTALLSETTINGS:
      state.Language = step;
      // Only the pointer is kept. The table has to stay alive until the group call, where
      // OlderGroup reads IniKey from it.
      state.Settings = reinterpret_cast<HASH*>(datum);
      family.FindPrevious(state);
      break;
    case NEWHOOK_BEFORESTEP:
      if (step == STEPDESTINATION) DestinationNote(state, page, family.NoteId);
      break;
    case NEWHOOK_AFTERSTEP:
      if (step == STEPDESTINATION) CheckDestination(state, page, family.WithXfg);
      break;
    case NEWHOOK_GROUPBEFORE:
      // The older group has to be noted in this call: RemoveOlderEntries acts later on
      // state.OlderGroup and does not look the folder up again.
      OlderGroup(state, gDestDir);
      break;
    case NEWHOOK_GROUPAFTER:
      RemoveOlderEntries(state, gDestDir, reinterpret_cast<const char*>(datum));
      break;
    case NEWHOOK_REMOVESTART:
      OfferDataFolderRemoval(frame, family.Key, datum);
      break;
    case NEWHOOK_INSTALLFINISHED:
      StartProduct(gDestDir);
      break;
    default:
      break;
  }
}

// ---- Rules ------------------------------------------------------------------------------------

void SubsystemCodes(const STRING& preset, const STRING& listvalue, STRING codes[2]) {
  // Text that is no number counts as 0 and so falls into the last branch, as "5" does. The "#"
  // only holds the place of the third character, which the list's value decides below. Preset "2"
  // with list value "2" gives "122" and "112"; preset "4" with "0" gives "210" and "110".
  const int p = preset.atoi();
  if (p >= 1 && p <= 3) {
    codes[0] = "12#";
    codes[1] = "11#";
  } else if (p == 4) {
    codes[0] = "21#";
    codes[1] = "11#";
  } else {
    codes[0] = "11#";
    codes[1] = "11#";
  }
  const int list = listvalue.atoi();
  // The list's 0 and 2 are passed on; every other value, unreadable text included, becomes 1.
  const char third = list == 0 ? '0' : (list == 2 ? '2' : '1');
  codes[0][2] = third;
  codes[1][2] = third;
}

STRING AdminIniText(const STRING& datafolder, const STRING& scriptfolder, bool sharedinstall,
                    const STRING& preset, const STRING codes[2]) {
  STRING text("");
  text.AppendFormat("ConfigDataFolder=\"%s\"\n", STRING(datafolder).NonNull().CharPtr());
  // The test is for a null string, not for an empty one: an empty but non-null script folder still
  // writes the line, with nothing between the quotes.
  if (scriptfolder.Buffer) text.AppendFormat("DefaultScriptFolder=\"%s\"\n", scriptfolder.CharPtr());
  if (sharedinstall) text.Append("SharedInstall=yes\n");
  text.Append("SetupCreatedConfig=yes\n");
  text.AppendFormat("SetupDefaultConfig=\"%s\"\n", STRING(preset).NonNull().CharPtr());
  // Each code is cut to three characters and filled up with five zeros, so "122" and "112" become
  // "12200000.11200000". This last line has no line break.
  text.AppendFormat("SetupSubsystems=\"%.3s00000.%.3s00000\"", STRING(codes[0]).NonNull().CharPtr(),
                    STRING(codes[1]).NonNull().CharPtr());
  return text;
}

STRING DefaultAdminIniText() {
  STRING text("");
  // The placeholder is passed as an argument because its percent signs would be taken for a
  // conversion inside the format itself.
  text.AppendFormat("ConfigDataFolder=\"%s\"\n", "%XAV%");
  text.Append("InstallerConfig=yes\n");
  return text;
}

STRING LocalizedFolder(const FAMILYPAGES& family, int language) {
  return STRING(language == kGerman ? family.FolderGerman : family.FolderOther);
}

STRING UserfilesName(int language) {
  return STRING(language == kGerman ? "Benutzerdateien" : "Userfiles");
}

// The operator || joins strings here. Choice 3 with destination "C:\App" and a language other than
// German gives "C:\App\Userfiles". Choice 1 and every unknown value use the localized folder below
// the profile. Placeholders such as %USERPROFILE% stay in the result, so the caller must expand it
// before using it as a path.
STRING DataFolderFor(const FAMILYPAGES& family, const STRING& choice, const STRING& destination,
                     const STRING& customfolder, int language) {
  switch (choice.atoi()) {
    case 2:
      return STRING(family.AppDataFolder);
    case 3:
      return STRING(destination).NonNull() || "\\" || UserfilesName(language);
    case 4:
      return STRING(family.AllUsersFolder);
    case 5:
      return STRING(customfolder).NonNull();
    default:
      return STRING("%USERPROFILE%\\") || LocalizedFolder(family, language);
  }
}

// Text is replaced only directly behind the key and its opening quote, so the same folder
// elsewhere in the file stays. With key "Path=" and source "C:\Old\", the line Path="C:\Old\a.txt"
// becomes Path="%XAVFILES%\a.txt": the source loses its trailing separator first, so the one in
// the text survives. An empty source or a null text changes nothing.
int RewritePathText(STRING& text, const char* key, const STRING& source) {
  STRING folder = STRING(source).NonNull();
  while (folder.Length() > 0 &&
         (folder[folder.Length() - 1] == '\\' || folder[folder.Length() - 1] == '/'))
    folder.CutRight(1);
  if (folder.IsEmpty() || !text.Buffer) return 0;
  const STRING from = STRING(key) || "\"" || folder;
  const STRING to = STRING(key) || "\"%XAVFILES%";
  int count = 0;
  STRING result("");
  int start = 0;
  for (;;) {
    const int at = text.iPos(from.CharPtr(), start);
    if (at < 0) break;
    result.Append(text.CharPtr(start), at - start);
    result.Append(to);
    // The search goes on behind the match in the original text, so inserted text is never searched
    // again and the loop must end.
    start = at + from.Length();
    count++;
  }
  // The rest behind the last match is added only when something was replaced; otherwise text is
  // left untouched.
  if (count) {
    result.Append(text.CharPtr(start));
    text = result;
  }
  return count;
}

// Any number of trailing separators ends as exactly one, and an empty folder becomes "\".
// InsidePrevious therefore has to test for an empty previous folder before it calls this.
STRING WithSeparator(const STRING& folder) {
  STRING text = STRING(folder).NonNull();
  while (text.Length() > 0 && (text[text.Length() - 1] == '\\' || text[text.Length() - 1] == '/'))
    text.CutRight(1);
  return text || "\\";
}

bool InsidePrevious(const STRING& newfolder, const STRING& previous) {
  if (STRING(previous).NonNull().IsEmpty()) return false;
  const STRING n = WithSeparator(newfolder);
  const STRING p = WithSeparator(previous);
  // Both sides end in a separator, so a common beginning of two names is not enough: "C:\App5\"
  // does not begin with "C:\App\", while "C:\App\Data\" does.
  return n == p || (n.Length() >= p.Length() && n.Left(p.Length()) == p);
}

STRING FormatOneString(const STRING& format, const STRING& argument) {
  // Either may need UTF-8 (a Hungarian text, a folder's name): they meet in UTF-8.
  STRING text("");
  const STRING f = Utf8FromPathText(STRING(format).NonNull().Buffer);
  const STRING a = Utf8FromPathText(STRING(argument).NonNull().Buffer);
  for (const char* p = f.CharPtr(); *p; p++) {
    if (p[0] == '%' && p[1] == 's') {
      text.Append(a);
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      text.Append("%");
      p++;
    } else {
      text.Append(p, 1);
    }
  }
  return TextFromUtf8(text.Buffer);
}

int InsertSteps(SETUPSTEP* steps, SETUPPAGEPROC subsystems, SETUPPAGEPROC datafolder,
                int* idend, int* idadv) {
  int end = 0;
  int adv = -1;
  // The scan stops at the terminating record or at the table's last index, whichever comes first.
  // If the advertisement step occurred twice, the later one would count.
  while (end < SETUPSTEP_TABLESIZE - 1 && steps[end].idstep != 0) {
    if (steps[end].idstep == STEPADV) adv = end;
    end++;
  }
  // Room: the moved terminator must stay in front of the guard record.
  if (adv < 0 || end + 2 >= SETUPSTEP_TABLESIZE - 1) {
    Logit("SETUP::NewSetupHookXAV no room for the product steps (end=%d, adv=%d)\n", end, adv);
    // Indices the caller's checks can read: they report that nothing was inserted.
    *idend = end < SETUPSTEP_TABLESIZE - 2 ? end : SETUPSTEP_TABLESIZE - 2;
    *idadv = adv < 0 ? 0 : adv;
    return 0;
  }
  *idend = end;
  // The records move from the end backwards because the ranges overlap; going forwards would
  // overwrite records not yet moved. With adv=3 and end=5, records 5, 4 and 3 go to 7, 6 and 5,
  // the new steps take 3 and 4, and the results are *idend=5 and *idadv=5.
  for (int i = end; i >= adv; i--) steps[i + 2] = steps[i];
  // The slot still holds the record that was moved away, so it is emptied first; fields not set
  // below would otherwise keep that step's values.
  steps[adv] = SETUPSTEP{};
  steps[adv].idstep = STEPSUBSYSTEMS;
  steps[adv].idtitle = IDS_SUBSYSTEMS_TITLE;
  steps[adv].iddesc = IDS_SUBSYSTEMS_DESC;
  steps[adv].iddialog = IDD_PAGE_SUBSYSTEMS;
  steps[adv].pfnPage = subsystems;
  steps[adv + 1] = SETUPSTEP{};
  steps[adv + 1].idstep = STEPDATAFOLDER;
  steps[adv + 1].idtitle = IDS_DATAFOLDER_TITLE;
  steps[adv + 1].iddesc = IDS_DATAFOLDER_DESC;
  steps[adv + 1].iddialog = IDD_PAGE_DATAFOLDER;
  steps[adv + 1].pfnPage = datafolder;
  *idadv = adv + 2;
  return 1;
}

// ---- Folder safety ----------------------------------------------------------------------------

bool IsProtectedFolder(const STRING& folder) {
  // Shell strings ("%APPDATA%") expanded as the folder is used.
  const FILENAME name(STRING(folder).NonNull());
  const WSTRING wide(name.CharPtr() ? name.CharPtr() : "", -1, 1252);
  const std::wstring place =
      PATHIDENTITY::ProtectedPlace(reinterpret_cast<const wchar_t*>(wide.Buffer));
  if (place.empty()) return false;
  Logit("SETUP::NewSetupHookXAV %s is, holds or lies above %s\n", folder.CharPtr(),
        PATHIDENTITY::ToUtf8(place).c_str());
  return true;
}

// ---- Registry ---------------------------------------------------------------------------------

STRING ReadNuVex(const char* subkey, const char* name) {
  REGISTRY key(HKEY_CURRENT_USER, kNuVexKey, subkey, REGISTRY_READ);
  return ReadText(key, name);
}

// Nothing is returned: a failed write appears only in the log, and the setup goes on.
void WriteNuVexNumber(const char* subkey, const char* name, int value) {
  REGISTRY key(HKEY_CURRENT_USER, kNuVexKey, subkey, REGISTRY_CREATE);
  const int ok = key.Write(name, value);
  Logit("SETUP::NewSetupHookXAV HKCU %s\\%s %s=%d, ok=%d\n", kNuVexKey, subkey, name, value, ok);
}

void WriteUninstallValue(const char* keyname, const char* name, const STRING& value) {
  REGISTRY key(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, keyname, REGISTRY_CREATE);
  const int ok = key.Write(name, value.CharPtr());
  Logit("SETUP::NewSetupHookXAV HKLM uninstall %s %s=%s, ok=%d\n", keyname, name,
        value.CharPtr(), ok);
}

void ResetGlobalScbs() {
  REGISTRY key(HKEY_CURRENT_USER, kExecOptionsKey, nullptr, REGISTRY_CREATE);
  const int ok = key.Write("GlobalSCBs", 0);
  Logit("SETUP::NewSetupHookXAV GlobalSCBs=0, ok=%d\n", ok);
}

void FindPreviousHome4(FAMILYSTATE& state) {
  state.PreviousHome = ReadNuVex("XAV4", "HomePath");
  Logit("SETUP::NewSetupHookXAV previous home=%s\n", state.PreviousHome.CharPtr());
}

// The version 4 key has precedence; the version 5 key is read only when that one names no home.
void FindPreviousHome5(FAMILYSTATE& state) {
  state.PreviousHome = ReadNuVex("XAV4", "HomePath");
  if (state.PreviousHome.IsEmpty()) state.PreviousHome = ReadNuVex("XAV5", "%XAV%");
  Logit("SETUP::NewSetupHookXAV previous home=%s\n", state.PreviousHome.CharPtr());
}

// Looks from the newest version to the oldest and stops at the first that names a home. The marker
// tells which layout was found. It stays "" when no home is found, and also for a version 4 home
// without a work path.
void FindPrevious6(FAMILYSTATE& state) {
  STRING home("");
  STRING work("");
  STRING marker("");
  REGISTRY v5(HKEY_CURRENT_USER, kNuVexKey, "XAV5", REGISTRY_READ);
  if (v5.IsOpen()) {
    home = ReadText(v5, "%XAV%");
    if (!home.IsEmpty()) {
      work = ReadText(v5, "%XAVFILES%");
      if (work.IsEmpty()) {
        // A version 5 entry without its data folder does not count. Clearing home lets the search
        // go on with version 4.
        home = "";
      } else {
        marker = "V5";
      }
    }
  }
  if (home.IsEmpty()) {
    REGISTRY v4(HKEY_CURRENT_USER, kNuVexKey, "XAV4", REGISTRY_READ);
    home = ReadText(v4, "HomePath");
    if (!home.IsEmpty()) {
      const STRING workpath = ReadText(v4, "WorkPath");
      if (!workpath.IsEmpty()) {
        work = workpath;
        marker = "V4";
      } else {
        // Without a work path, the data is taken to lie in the home folder itself; the marker
        // stays empty to tell this case from a separate work folder.
        work = home;
      }
    }
  }
  if (home.IsEmpty()) {
    REGISTRY v3(HKEY_CURRENT_USER, "Software", kQuillomatKey, REGISTRY_READ);
    home = ReadText(v3, "HomePath");
    // Work stays "" here, so a "V3" result names only a home.
    if (!home.IsEmpty()) marker = "V3";
  }
  state.PreviousHome = home;
  state.PreviousWork = work;
  state.Marker = marker;
  Logit("SETUP::NewSetupHookXAV previous home=%s, work=%s, marker=%s\n", home.CharPtr(),
        work.CharPtr(), marker.CharPtr());
}

// ---- Destination ------------------------------------------------------------------------------

void DestinationNote(const FAMILYSTATE& state, HWND page, int textid) {
  if (state.PreviousHome.IsEmpty() || gInstallMode != INSTALLMODE_NEW) return;
  CONTROL(page, IDC_PAGE_TEXT2).SetText(Text(textid).CharPtr());
}

// The folder on the destination page: its edit's text, or, for a page without a window (a
// wizard that shows nothing), the destination the page kept.
static STRING PageDestination(HWND page) {
  return page ? CONTROL(page, IDC_PAGE_TEXT).GetText() : STRING(gDestDir);
}

void CheckDestination(FAMILYSTATE& state, HWND page, bool withxfg) {
  const STRING dest = PageDestination(page);
  if (dest.IsEmpty()) return;
  const FILENAME phonebk(dest, "phonebk");
  const FILENAME admin(dest, "admin.ini");
  const FILENAME cfg(dest, "options", "standard.cfg");
  const FILENAME sxav(dest, "options", "standard.xav");
  const FILENAME xfg(dest, "options", "standard.xfg");
  if (gInstallMode == INSTALLMODE_NEW && admin.Exists()) FILENAME(dest, "admin.ini.bak").Delete();
  state.EarlierData = phonebk.Exists() || admin.Exists() || cfg.Exists() ||
                      (withxfg && xfg.Exists()) || sxav.Exists();
  Logit("SETUP::NewSetupHookXAV destination %s holds earlier data=%d\n", dest.CharPtr(),
        state.EarlierData ? 1 : 0);
}

void CheckDestination4(FAMILYSTATE& state, HWND page) {
  const STRING dest = PageDestination(page);
  if (dest.IsEmpty()) return;
  state.Destination = dest;
  if (FILENAME(dest, "xav.exe").Exists() || FILENAME(dest, "phonebk").Exists()) {
    state.EarlierData = true;
    state.Import = false;
  } else if (!state.PreviousHome.IsEmpty() && FILENAME(state.PreviousHome).Exists() &&
             !(state.PreviousHome == dest)) {
    const STRING question = FormatOneString(Text(IDS_XAV_IMPORT_QUESTION), state.PreviousHome);
    state.Import =
        SETUP::AskYesNo(QUESTION_IMPORT, GetParent(page), Text(IDS_SETUP_TITLE), question) == 1;
    state.EarlierData = false;
  }
  Logit("SETUP::NewSetupHookXAV destination %s, earlier data=%d, import=%d\n", dest.CharPtr(),
        state.EarlierData ? 1 : 0, state.Import ? 1 : 0);
}

// ---- Files ------------------------------------------------------------------------------------

void WriteAdminIni(const STRING& destination, const STRING& text) {
  const FILENAME admin(destination, "admin.ini");
  // The backup has to be made before Save, which replaces the contents of admin.ini.
  if (admin.Exists()) admin.CopyTo(FILENAME(destination, "admin.ini.bak"), false);
  const bool ok = text.Save(admin.CharPtr(), "w");
  Logit("SETUP::NewSetupHookXAV %s written, ok=%d\n", admin.CharPtr(), ok ? 1 : 0);
}

bool CopyOne(const STRING& file, const STRING& target) {
  FILENAME source;
  source = file;
  if (!source.Exists()) {
    Logit("SETUP::NewSetupHookXAV %s is missing, not copied\n", source.CharPtr());
    return false;
  }
  FILENAME to;
  to = target;
  // The folders come from values the user can write: never into a place of the system.
  if (IsProtectedFolder(to.DirPart())) {
    Logit("SETUP::NewSetupHookXAV %s lies in a folder of the system, not copied\n", to.CharPtr());
    return false;
  }
  MakeDirs(to.DirPart());
  return source.CopyTo(to, true);
}

void CopyFolder(const STRING& folder, const STRING& target) {
  FILENAME source;
  source = folder;
  if (!source.IsDirectory()) {
    Logit("SETUP::NewSetupHookXAV %s is no folder, not copied\n", source.CharPtr());
    return;
  }
  if (IsProtectedFolder(target)) {
    Logit("SETUP::NewSetupHookXAV %s is a folder of the system, not copied into\n",
          target.CharPtr());
    return;
  }
  // CopyTree goes on after a failed file and never works through a link.
  CopyTree(source, target, "*.*", true, false);
}

void RewritePathFile(const STRING& file, const char* key, const STRING& source) {
  STRING text;
  // A file that cannot be loaded is skipped without a log entry, so callers may name files that an
  // installation does not have.
  if (!text.Load(file.CharPtr(), "r")) return;
  const int count = RewritePathText(text, key, source);
  Logit("SETUP::NewSetupHookXAV %s: %d %s lines rewritten\n", file.CharPtr(), count, key);
  // With no match, the file is not written at all and keeps its contents and time stamp.
  if (count) text.Save(file.CharPtr(), "w");
}

// ---- Older versions ---------------------------------------------------------------------------

namespace {

struct OLDERENTRY {
  const char* Key;
  STRING Path;
  STRING Startmenu;
};

// The older entries in the order in which a match is looked for.
void ReadOlderEntries(OLDERENTRY (&entries)[3]) {
  static const char* const kKeys[] = {"XAV5", "XAV4", "XAV"};
  for (int i = 0; i < 3; i++) {
    entries[i].Key = kKeys[i];
    entries[i].Path = ReadUninstall(kKeys[i], "UninstallPath");
    entries[i].Startmenu = ReadUninstall(kKeys[i], "UninstallStartmenu");
  }
}

}  // namespace

void OlderGroup(FAMILYSTATE& state, const STRING& destination) {
  OLDERENTRY entries[3];
  ReadOlderEntries(entries);
  const STRING own = state.Settings ? SETUP::GetSetting(SETUPKEY::IniKey, *state.Settings)
                                    : SETUP::GetSetting(SETUPKEY::IniKey);
  for (const OLDERENTRY& e : entries) {
    // When a version is installed over itself, its own entry would match the destination. Skipping
    // it keeps the current program group from being noted as an older one.
    if (own == e.Key) continue;
    if (!e.Path.IsEmpty() && SameFolder(e.Path, destination)) {
      // The first match ends the search even when it names no group; state.OlderGroup then keeps
      // its value.
      if (!e.Startmenu.IsEmpty()) state.OlderGroup = e.Startmenu;
      Logit("SETUP::NewSetupHookXAV older version %s in %s, program group %s\n", e.Key,
            destination.CharPtr(), e.Startmenu.CharPtr());
      return;
    }
  }
}

// Unlike OlderGroup, this goes through all matching entries, since several older versions may be
// registered for the same folder. With a null inikey, no entry is treated as the installation's
// own.
void RemoveOlderEntries(FAMILYSTATE& state, const STRING& destination, const char* inikey) {
  OLDERENTRY entries[3];
  ReadOlderEntries(entries);
  bool oldgroup = false;
  REGISTRY uninstall(HKEY_LOCAL_MACHINE, UninstallEntry::KeyPath, nullptr, REGISTRY_WRITE);
  for (const OLDERENTRY& e : entries) {
    if (e.Path.IsEmpty() || !SameFolder(e.Path, destination)) continue;
    if (inikey && STRING(e.Key) == inikey) {
      Logit("SETUP::NewSetupHookXAV uninstall entry %s is this installation's own, kept\n", e.Key);
      continue;
    }
    const int ok = uninstall.DeleteKey(e.Key, 1);
    Logit("SETUP::NewSetupHookXAV uninstall entry %s deleted=%d\n", e.Key, ok);
    // Only a deleted XAV4 or XAV entry releases the old program group. If XAV5 is the only entry
    // deleted, the group folder stays.
    if (ok && !(STRING(e.Key) == "XAV5")) oldgroup = true;
  }
  if (!oldgroup || state.OlderGroup.IsEmpty()) return;
  FILENAME group;
  group = state.OlderGroup;
  if (!group.IsDirectory()) return;
  // An older group of the same name is the new group now: its shortcuts are the new ones.
  if (SameFolder(group, gProgramGroupDir)) {
    Logit("SETUP::NewSetupHookXAV program group %s is the new one, kept\n", group.CharPtr());
    return;
  }
  if (IsProtectedFolder(group)) {
    Logit("SETUP::NewSetupHookXAV program group %s is a system folder, not deleted\n",
          group.CharPtr());
    return;
  }
  DeleteTree(group, "*.*", false);
}

// ---- Removal ----------------------------------------------------------------------------------

void OfferDataFolderRemoval(HWND owner, const char* key, intptr_t removeuserdata) {
  if (!removeuserdata) return;
  const FILENAME user(ReadNuVex(key, "%XAVFILES%"));
  const FILENAME machine(ReadUninstall(key, "%XAVFILES%"));
  Logit("SETUP::NewSetupHookXAV data folder %s (uninstall entry: %s)\n", user.CharPtr(),
        machine.CharPtr());
  if (user.IsEmpty() || !user.IsDirectory() || !user.iFind(XAV_PRODUCTKEY)) return;
  if (IsProtectedFolder(user)) {
    Logit("SETUP::NewSetupHookXAV %s is a root, a profile or a system folder: not offered\n",
          user.CharPtr());
    return;
  }
  STRING question = Text(IDS_XAV_REMOVE_DATA1) || Text(IDS_XAV_REMOVE_DATA2);
  question.Replace("$PROGRAM", XAV_PRODUCTKEY);
  question.Replace("$DIR", user.CharPtr());
  const int yes = SETUP::AskYesNo(QUESTION_REMOVEDATA, owner, Text(IDS_UNINSTALL_TITLE), question);
  Logit("SETUP::NewSetupHookXAV remove data folder %s: %s\n", user.CharPtr(), yes ? "yes" : "no");
  if (yes == 1) {
    // Deleted as REMOVALSCOPE deletes: below the folder itself, links removed as links.
    const WSTRING wide(user.CharPtr(), -1, 1252);
    REMOVALSCOPE scope(reinterpret_cast<const wchar_t*>(wide.Buffer));
    const bool gone = scope.DeleteTree();
    Logit("SETUP::NewSetupHookXAV data folder %s gone=%d\n", user.CharPtr(), gone ? 1 : 0);
  }
}

// ---- End --------------------------------------------------------------------------------------

void StartProduct(const STRING& destination) {
  const FILENAME program(destination, "xav.exe");
  if (!program.Exists()) {
    Logit("SETUP::NewSetupHookXAV %s is missing, not started\n", program.CharPtr());
    return;
  }
  HINSTANCE rc = ShellExecuteW(nullptr, L"open", WIDEPATH(program), nullptr,
                               WIDEPATH(destination), SW_SHOWNORMAL);
  Logit("SETUP::NewSetupHookXAV started %s, ok=%d\n", program.CharPtr(),
        reinterpret_cast<INT_PTR>(rc) > 32 ? 1 : 0);
}

}  // namespace XAVHOOK
