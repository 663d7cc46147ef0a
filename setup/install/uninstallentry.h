// uninstallentry: UninstallEntry, the product's entry in the system's list of installed
// programs. It puts the product into that list and records everything the uninstaller must
// undo. The copy step writes the installation values, the program-group step the shortcut
// values; the welcome page, the drivers, the removal and the feedback mail read them back.
//
// The entry is the key named by the settings' IniKey (on the removal side the REMOVE switch,
// gRemoveKey: the same name) below the key UninstallEntry::KeyPath of HKEY_LOCAL_MACHINE, or of
// HKEY_CURRENT_USER for a per-user installation (gInstallScope, installscope.h), whose removal
// command carries /CURRENTUSER.
// All values are strings, except the three numbers the system's program list reads as
// numbers (EstimatedSize, NoModify, NoRepair); lists separate their items by "|".
// setup.exe is a 32-bit program: on 64-bit Windows (and in a 64-bit Wine prefix) its
// HKLM\Software is the 32-bit view, so the entry lands below
// HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall, which is where the
// system's program list looks for the entries of 32-bit installers.
#ifndef NUVEX_SETUP_INSTALL_UNINSTALLENTRY_H
#define NUVEX_SETUP_INSTALL_UNINSTALLENTRY_H

#include <cstdint>

#include "framework/containers/hash.h"
#include "framework/containers/nameset.h"
#include "framework/containers/stringarray.h"
#include "framework/osys/registry.h"
#include "framework/strings/strings.h"

// The names of the entry's values.
namespace UNINSTALLVALUE {
inline constexpr const char* DisplayName = "DisplayName";      // StartmenuName
inline constexpr const char* DisplayVersion = "DisplayVersion";  // AppVersion
inline constexpr const char* DisplayIcon = "DisplayIcon";      // destination\UninstallIcon
inline constexpr const char* Publisher = "Publisher";          // Publisher (the vendor's name)
inline constexpr const char* URLInfoAbout = "URLInfoAbout";    // URLInfoAbout (the vendor's)
inline constexpr const char* HelpLink = "HelpLink";            // HelpLink, when set
inline constexpr const char* InstallLocation = "InstallLocation";  // destination folder
inline constexpr const char* InstallDate = "InstallDate";      // yyyymmdd of the installation
inline constexpr const char* EstimatedSize = "EstimatedSize";  // KiB unpacked (REG_DWORD)
inline constexpr const char* NoModify = "NoModify";            // 1: no change command (REG_DWORD)
inline constexpr const char* NoRepair = "NoRepair";            // 1: no repair command (REG_DWORD)
inline constexpr const char* AppName = "AppName";              // AppName
inline constexpr const char* Version = "Version";              // AppVersion
inline constexpr const char* UninstallString = "UninstallString";  // the removal command line
inline constexpr const char* QuietUninstallString = "QuietUninstallString";  // the same, /SILENT
inline constexpr const char* UninstallFiles = "UninstallFiles";    // extracted archive members
inline constexpr const char* UninstallPath = "UninstallPath";      // destination folder
inline constexpr const char* UninstallRootClasses = "UninstallRootClasses";  // HKCR keys made
inline constexpr const char* UninstallProtect = "UninstallProtect";    // ProtectedFiles
inline constexpr const char* UninstallFirewall = "UninstallFirewall";  // AddToFirewall
inline constexpr const char* UninstallEmail = "UninstallEmail";  // feedback receiver;relay
inline constexpr const char* UninstallStartmenu = "UninstallStartmenu";  // program-group folder
inline constexpr const char* UninstallStartmenuFiles = "UninstallStartmenuFiles";  // its shortcuts
inline constexpr const char* UninstallDesktopFiles = "UninstallDesktopFiles";  // desktop shortcuts
inline constexpr const char* UninstallFolders = "UninstallFolders";  // folders the copies created
}  // namespace UNINSTALLVALUE

class UninstallEntry {
 public:
  // The key below HKEY_LOCAL_MACHINE (and HKEY_CURRENT_USER) that holds the entries of the
  // installed programs.
  static constexpr const char* KeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  // Sizes of files by their UTF-8 paths.
  typedef NAMESET FILESIZES;

  // Opens the entry of that name for reading. A missing entry is not created: it stays closed
  // and every value reads as missing. An empty name names no entry.
  explicit UninstallEntry(const STRING& name);
  UninstallEntry(const UninstallEntry&) = delete;
  UninstallEntry& operator=(const UninstallEntry&) = delete;

  // 1 when the entry exists (and is open).
  int Exists() const { return Key.IsOpen(); }
  // A value's text; a null string when the entry or the value is missing. "UninstallFiles"
  // holds the exact names of the files in UTF-8 (utf8.h): it is written and read through the
  // system's 16-bit calls (the same stored text as before for names inside the code page).
  STRING Read(const char* value);
  // 1 when the entry has the value (also an empty one).
  int Has(const char* value);
  // A number value (REG_DWORD): 1 and the number when the value exists and is one.
  int ReadNumber(const char* value, DWORD& number);
  // A list value split at "|" into its nonempty items, taken as they stand; a missing or
  // empty value gives an empty list.
  STRINGARRAY ReadList(const char* value);
  // Closes the entry; later reads find nothing.
  void Close() { Key.Close(); }

  // Writes the installation values of the entry named by the settings' IniKey, creating it
  // when missing: display values, the removal command line, the extracted-files list (exact
  // member names in UTF-8, "/" between folders), the destination, the registered-classes list (trailing "|"
  // removed), the protected files, and the firewall programs and feedback address when the
  // settings hold them. 0 when IniKey is empty (no entry is written) or a value could not be
  // written.
  // Beside them the values the system's program list shows: Publisher, URLInfoAbout and
  // HelpLink (when set) from the settings, InstallLocation, InstallDate (today, yyyymmdd),
  // EstimatedSize (InstalledKiB), and NoModify and NoRepair (1: the list offers no change or
  // repair command, as the installer has none).
  // written: see InstalledKiB.
  static int WriteInstallValues(HASH& settings, const STRING& destdir, const STRING& files,
                                const STRING& classes, const FILESIZES* written = nullptr);
  // What the installation put into destdir, in KiB rounded up: the files of the list files
  // (UninstallFiles: "|"-separated UTF-8 members, "/" between folders) and the loose files of
  // copytodest (CopyToDest, code page 1252) as they are on disk, each file once. written, when
  // given, holds the sizes of files the caller has just written, by their UTF-8 paths (destdir,
  // "\\", the name with "\\" between folders): those are not looked at on disk, which costs
  // about as much as writing a small file.
  static int InstalledKiB(const STRING& destdir, const STRING& files, const STRING& copytodest,
                          const FILESIZES* written = nullptr);
  // Records the shortcuts the program-group step made in the entry named by the settings'
  // IniKey: "|" is trimmed from both ends of both lists; the program-group folder and its list
  // are written when that list is not empty, the desktop list when it is not empty. Values of
  // an earlier installation stay when a list is empty. 0 when IniKey is empty or a write failed.
  static int WriteShortcutValues(HASH& settings, const STRING& groupdir, const STRING& grouplist,
                                 const STRING& desktoplist);
  // The installation values of the entry of that name as they are now (missing values are
  // missing from the table), and whether the entry exists, for RestoreInstallValues.
  static HASH SaveInstallValues(const STRING& name, int& existed);
  // The extracted-files list of an update: files (this run's list, unchanged) followed by the
  // items of the earlier list (saved, as SaveInstallValues found it) that files does not name
  // (exact names compared as the system compares file names) and that are still there in
  // destdir: a file that exists, a folder item ("docs/") whose folder exists. An item that
  // names nothing inside destdir is not kept. Only when the entry existed and its folder
  // ("UninstallPath", or the folder of "UninstallString") is destdir, compared as the system
  // does (case ignored, trailing separator ignored); files alone otherwise. kept receives the
  // number of earlier items kept.
  static STRING UpdateFiles(HASH& saved, int existed, const STRING& destdir, const STRING& files,
                            int& kept);
  // Records in the entry of that name the folders the installations created in destdir (the
  // copy journal's list: relative, "/" between folders, "." for destdir itself): with the
  // earlier list when an update goes into the earlier installation's folder. An entry that
  // existed for that folder without such a list (written by an earlier version) gets none, so
  // that its removal stays as it was. 0 when a write failed.
  static int WriteFolders(const STRING& name, HASH& saved, int existed, const STRING& destdir,
                          const STRING& created);
  // Puts the installation values back as SaveInstallValues found them (the text values and the
  // numbers WriteInstallValues writes): an entry that did not exist is deleted, values that
  // were missing are deleted. 0 when a write failed.
  static int RestoreInstallValues(const STRING& name, HASH& saved, int existed);
  // Deletes the entry of that name with everything below it. 0 when the name is empty or the
  // entry could not be deleted.
  static int Delete(const STRING& name);

  const STRING Name;  // the entry's key name

 private:
  REGISTRY Key;
};

#endif
