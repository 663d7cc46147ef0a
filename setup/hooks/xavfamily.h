// xavfamily: what the three hook families of the main product line share: the state each
// family keeps for the life of the process, the description of a family's pages and folders,
// and the operations that are the same for several families (the rules of the subsystems and
// data-folder pages, "admin.ini", the path rewrites, finding the previous installation, the
// clean-up of older entries, the data-folder removal offer and the start of the product).
// The family files (xavsetuphook4/5/6.cpp) hold what is their own and the hook entry points.
#ifndef NUVEX_SETUP_HOOKS_XAVFAMILY_H
#define NUVEX_SETUP_HOOKS_XAVFAMILY_H

#include <windows.h>

#include "framework/strings/strings.h"
#include "setup/setupstep.h"

class HASH;
class SETUPDIALOGBOX;
class DATADIALOG;

namespace XAVHOOK {

// Registry locations.
extern const char kNuVexKey[];       // HKCU "Software\NuVex"
extern const char kQuillomatKey[];   // HKCU "Software" subkey "Quillomat "
extern const char kExecOptionsKey[]; // HKCU, holds "GlobalSCBs"

// The language number that selects German folder names.
constexpr int kGerman = 7;

// The state of one family, kept for the life of the process.
struct FAMILYSTATE {
  STRING PreviousHome;     // folder of an earlier version, "" when none was found
  STRING PreviousWork;     // version 6: the earlier version's user-data folder
  STRING Marker;           // version 6: "", "V3", "V4" or "V5"
  int Language;            // language number of the initialisation call; 7 is German
  HASH* Settings;          // the settings table of the initialisation call
  bool EarlierData;        // the destination holds an earlier version's data
  bool Import;             // the user takes the earlier settings over
  STRING Preset;           // data-folder preset of the subsystems page, "1" to "5"
  STRING Codes[2];         // the two subsystem codes, three characters each
  STRING ListValue;        // the subsystems list's choice
  STRING Choice;           // the data-folder page's choice, "1" to "5"
  STRING CustomFolder;     // the data-folder page's own folder (choice 5)
  STRING Destination;      // version 4: the destination as the destination page left it
  STRING OlderGroup;       // program-group folder of an older version in the destination

  FAMILYSTATE();
};

// What differs between the families that show the two pages (versions 5 and 6).
struct FAMILYPAGES {
  int Version;               // 5 or 6
  const char* Key;           // "XAV5", "XAV6": the HKCU and uninstall keys
  const char* FolderOther;   // "XAV6 Files": localized data-folder name, not German
  const char* FolderGerman;  // "XAV6 Dateien"
  const char* AppDataFolder; // choice 2
  const char* AllUsersFolder;// choice 4
  bool SharedInstallLine;    // choice 4 writes "SharedInstall=yes"
  FAMILYSTATE* State;
  // Asks whether the earlier settings are taken over (owner: the page); the answer.
  bool (*AskImport)(FAMILYSTATE& state, HWND owner, const STRING& destination);
  // Takes the earlier settings over into the expanded data folder when state.Import is set
  // (and may clear it).
  void (*Migrate)(FAMILYSTATE& state, const STRING& datafolder);
  // Finds the earlier version (type 1).
  void (*FindPrevious)(FAMILYSTATE& state);
  int NoteId;    // the destination note (type 5)
  bool WithXfg;  // the destination check looks for "options\standard.xfg" too
};

// Logs a family's call as every family does on entry.
void LogCall(int type, int step, intptr_t datum);
// The calls of the families 5 and 6 other than type 0 (which inserts each family's own pages).
void PageFamilyCall(const FAMILYPAGES& family, int type, int step, HWND frame, HWND page,
                    intptr_t datum);

// ---- Rules without side effects ----

// The subsystem codes from the preset and the subsystems list's value.
void SubsystemCodes(const STRING& preset, const STRING& listvalue, STRING codes[2]);
// The "admin.ini" of the data-folder page: the data folder, the script folder (a null
// string: no such line), the shared-install line, the preset and the two codes.
STRING AdminIniText(const STRING& datafolder, const STRING& scriptfolder, bool sharedinstall,
                    const STRING& preset, const STRING codes[2]);
// The "admin.ini" written when the data-folder page does not apply.
STRING DefaultAdminIniText();
// The localized data-folder name and the name of the user-files folder.
STRING LocalizedFolder(const FAMILYPAGES& family, int language);
STRING UserfilesName(int language);
// The data folder of a choice, placeholders unexpanded.
STRING DataFolderFor(const FAMILYPAGES& family, const STRING& choice, const STRING& destination,
                     const STRING& customfolder, int language);
// Every key + '"' + source (ignoring case; source without its trailing separator) becomes
// key + '"' + "%XAVFILES%". The number of replacements.
int RewritePathText(STRING& text, const char* key, const STRING& source);
// Trailing "/" and "\" removed, one "\" appended.
STRING WithSeparator(const STRING& folder);
// True when the new folder is the previous one or lies inside it (both compared normalized).
bool InsidePrevious(const STRING& newfolder, const STRING& previous);
// A language-library text used as a format with one string argument: each "%s" is the
// argument and "%%" a percent sign; anything else stays as it is.
STRING FormatOneString(const STRING& format, const STRING& argument);
// Inserts the steps 16 and 15 in front of the advertisement step; *idend is the index the
// terminating record had, *idadv the advertisement step's index afterwards. 0 when nothing
// could be inserted (no advertisement step, or no room in front of the guard record); the
// indices then still lie inside the table.
int InsertSteps(SETUPSTEP* steps, SETUPPAGEPROC subsystems, SETUPPAGEPROC datafolder,
                int* idend, int* idadv);

// ---- Folder safety ----

// True when deleting the folder's tree would take a drive or share root, a user profile, the
// folder of all profiles, a shell folder or a system folder with it (the folder is one of
// them or holds one).
bool IsProtectedFolder(const STRING& folder);

// ---- Operations on the system ----

// Reads a string value of HKCU "Software\NuVex" subkey; "" when missing.
STRING ReadNuVex(const char* subkey, const char* name);
// Sets a DWORD value below HKCU "Software\NuVex" subkey.
void WriteNuVexNumber(const char* subkey, const char* name, int value);
// Sets the uninstall entry's value (HKLM, below the uninstall key).
void WriteUninstallValue(const char* key, const char* name, const STRING& value);
// "GlobalSCBs" of the script engine's options becomes 0.
void ResetGlobalScbs();
// The previous installation for the version 4 and 5 families (version 6: its own file).
void FindPreviousHome4(FAMILYSTATE& state);
void FindPreviousHome5(FAMILYSTATE& state);
void FindPrevious6(FAMILYSTATE& state);

// Destination note (type 5, step 3): control 202 of the page shows the text.
void DestinationNote(const FAMILYSTATE& state, HWND page, int textid);
// Destination check of the families 5 and 6 (type 6, step 3).
void CheckDestination(FAMILYSTATE& state, HWND page, bool withxfg);
// Destination check of the version 4 family.
void CheckDestination4(FAMILYSTATE& state, HWND page);

// Writes the text as the destination's "admin.ini" (text mode); an existing one is kept as
// "admin.ini.bak" first, unless a backup exists already.
void WriteAdminIni(const STRING& destination, const STRING& text);
// Copies file to target (replacing it); logged; true on success.
bool CopyOne(const STRING& file, const STRING& target);
// Copies the folder's whole tree into target; failures of single files are logged and skipped.
void CopyFolder(const STRING& folder, const STRING& target);
// Loads the file, applies RewritePathText and saves it when anything changed.
void RewritePathFile(const STRING& file, const char* key, const STRING& source);

// Older-version clean-up (types 9 and 10) for the destination.
// The settings' IniKey (the installation's own entry) is no older version.
void OlderGroup(FAMILYSTATE& state, const STRING& destination);
// The entry named inikey is the new installation's own and stays.
void RemoveOlderEntries(FAMILYSTATE& state, const STRING& destination, const char* inikey);

// Data-folder removal offer (type 11) for the family's key ("XAV5", "XAV6").
void OfferDataFolderRemoval(HWND owner, const char* key, intptr_t removeuserdata);

// Starts destination\xav.exe (type 13).
void StartProduct(const STRING& destination);

// The take-over of the earlier settings: version 4 into the destination after copying, versions
// 5 and 6 into the expanded data folder; each ends by resetting "GlobalSCBs".
void TakeOver4(FAMILYSTATE& state, const STRING& destination);
void Migrate5(FAMILYSTATE& state, const STRING& datafolder);
void Migrate6(FAMILYSTATE& state, const STRING& datafolder);

// The two pages of the families 5 and 6.
int SubsystemsPage(FAMILYSTATE& state, SETUPDIALOGBOX* frame, DATADIALOG* page);
int DataFolderPage(const FAMILYPAGES& family, SETUPDIALOGBOX* frame, DATADIALOG* page);

}  // namespace XAVHOOK

#endif
