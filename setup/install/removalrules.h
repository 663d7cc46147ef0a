// removalrules: the rules that every deletion of installed things obeys, for the uninstaller
// and for the copy step when it takes back what it made:
//   - a recorded item ("UninstallFiles", members with "/" between folders) is deleted only
//     inside the folder it was installed into: an absolute item, one with a drive or a ":", or
//     one that climbs out with ".." names nothing;
//   - nothing is deleted through a junction or symbolic link: when the folder itself, or any
//     folder between it and the item, is a link, the item stays;
//   - a whole tree is deleted only when it neither is nor contains a folder of the system or
//     of a user: a drive or share root, the Windows or system folder, a Program Files folder,
//     a user profile or the folder of all profiles, a shell folder (Desktop, Documents,
//     AppData, Start menu, ...) or the temporary folder;
//   - folders left empty are removed deepest first, never through a link, only below the
//     installed folder and, where the entry lists them, only the folders the installation
//     created;
//   - every deletion goes through REMOVALSCOPE (framework/files/removalscope.h): resolved,
//     checked to lie below the folder, links removed as links, never followed;
//   - a file that ProtectedFiles protected when it was installed is kept.
#ifndef NUVEX_SETUP_INSTALL_REMOVALRULES_H
#define NUVEX_SETUP_INSTALL_REMOVALRULES_H

#include "framework/files/filename.h"
#include "framework/files/removalscope.h"
#include "framework/strings/pathname.h"
#include "framework/strings/strings.h"

class STRINGARRAY;

namespace REMOVALRULES {

// What became of one recorded item.
enum {
  REMOVED_DELETED = 0,  // the file was deleted
  REMOVED_MISSING = 1,  // there was no such file (already gone, or a folder)
  REMOVED_OUTSIDE = 2,  // the item names something outside the folder: refused
  REMOVED_LINK = 3,     // the item lies behind a junction or symbolic link: refused
  REMOVED_FAILED = 4    // the file exists but could not be deleted (in use, access denied)
};

// Folders (installed folder, shell folders) are in code page 1252; recorded items and the paths
// made of them in UTF-8 (utf8.h), the exact names of the files, which reach the system through
// its 16-bit calls.
//
// The file of a recorded item inside folder ("/" becomes "\\"), in UTF-8; a null string when the
// item is empty, absolute, holds a ":" or a ".." part, or the folder is empty.
STRING ItemPath(const STRING& folder, const STRING& item);
// True when folder itself (unless shellfolder), or a folder between it and path (which lies
// inside it), is a junction or a symbolic link; both in UTF-8. The last part of path is not
// looked at: deleting a link itself touches nothing behind it. A shell folder of the system
// (Desktop, Programs) may itself be a link, as the system arranged it (Wine links the Desktop
// to the user's own one).
bool BehindLink(const STRING& folder, const STRING& path, bool shellfolder = false);
// Deletes the file of a recorded item inside folder, clearing its read-only attribute first;
// shellfolder as for BehindLink. One of the REMOVED_* codes; every outcome but REMOVED_MISSING
// is logged.
int DeleteItem(const STRING& folder, const STRING& item, bool shellfolder = false);
// DeleteItem for many items of one folder: the folder is resolved once and what is learnt of its
// folders is kept for the run (REMOVALSCOPE), every deletion still checked at the object itself.
class ITEMREMOVER {
 public:
  explicit ITEMREMOVER(const STRING& folder, bool shellfolder = false);
  ITEMREMOVER(const ITEMREMOVER&) = delete;
  ITEMREMOVER& operator=(const ITEMREMOVER&) = delete;

  // As DeleteItem(folder, item, shellfolder).
  int Delete(const STRING& item);
  // As RemoveItemFolders(folder, items, created).
  int RemoveFolders(const STRINGARRAY& items, const STRINGARRAY* created);
  // As RemoveEmptyFolders(folder, created).
  int RemoveEmpty(const STRINGARRAY* created);

 private:
  STRING Folder;
  REMOVALSCOPE Scope;
};

// Removes the folders of the recorded items inside folder (the folders they lie in, and the
// items that are folders: "docs/") when they are empty, deepest first; never a link nor through
// one, never folder itself. With created (the folders the installation made, relative to
// folder, "/" between folders, "." for folder itself; null when the entry has no such list)
// only those and the folder items themselves (the archive's own folders). The number of
// folders removed.
int RemoveItemFolders(const STRING& folder, const STRINGARRAY& items,
                      const STRINGARRAY* created = nullptr);

// Schedules the file, or the empty folder, to be deleted when the system starts next
// (the system's delayed move without a target). 1 when the system took it; 0 also in a per-user
// run, which leaves the system's list (below HKEY_LOCAL_MACHINE) alone and logs what stays.
int DeleteAtRestart(const PATHNAME& path);

// True when folder is, or contains, a drive or share root, the Windows or system folder, a
// Program Files folder, a user profile or the folder of all profiles, a shell folder or the
// temporary folder, compared as the system resolves the names. A folder that cannot be
// resolved counts as such a folder too.
bool HoldsSystemFolder(const STRING& folder);
// Deletes folder with everything in it (DeleteTree, "*.*", recursive) unless HoldsSystemFolder
// says no. 1 when the folder is gone afterwards (or was never there), 0 otherwise.
int DeleteFolderTree(const STRING& folder);
// Removes the empty folders below folder, deepest first, then folder itself when it is empty;
// links are neither entered nor removed, and nothing is done when folder is a link or is, holds
// or lies above a folder of the system or its users. With created (as for RemoveItemFolders)
// only the folders the installation made. The number of folders removed.
int RemoveEmptyFolders(const STRING& folder, const STRINGARRAY* created = nullptr);

// True when the protection list (ProtectedFiles: "|"-separated entries, each a pattern
// optionally followed by ";" and text that is ignored) protects the recorded member (UTF-8,
// compared in its code page 1252 form, as the copy step saw it): the member's bare file name
// equals a whole entry (case ignored), or the entry's pattern matches the member as the copy
// step matched it ("*" and "?" as wildcards, otherwise the whole member name; case ignored,
// "\" read as "/").
bool IsProtected(const STRING& member, const STRING& protect);

}  // namespace REMOVALRULES

#endif
