// pathidentity: what a path is, as opposed to how it is spelled. One folder has many spellings
// (short 8.3 names, "\\?\" and "\\.\" forms, trailing dots and blanks, any case, links), so every
// guard that decides whether something may be deleted, copied into or installed to compares
// final paths: the name the system gives the opened object (GetFinalPathNameByHandleW), with
// "\\?\" taken off, no trailing separator, compared without regard to case.
//
// The protected places are the folders no deletion may take with it and no installation may
// be pointed at: drive and share roots; the Windows, system and SysWOW64 folders; both Program
// Files and Common Files folders; ProgramData; the folder of all profiles and every profile in
// it (any folder directly in it counts as one); every known folder of the current user (Desktop, Documents, Downloads, Music, Pictures,
// Videos, Saved Games, Favorites, Links, Contacts, Searches, Start Menu and Programs, Startup,
// AppData Roaming, Local and LocalLow, Templates, OneDrive, ...), the same folders in every
// other profile, the folders of all users; and the temporary folder. A folder that is, holds
// or lies above one of them is protected.
//
// Paths are UTF-16 (the system's exact names); Utf8 helpers convert at the edges.
#ifndef NUVEX_FILES_PATHIDENTITY_H
#define NUVEX_FILES_PATHIDENTITY_H

#include <string>
#include <vector>

namespace PATHIDENTITY {

// The final path of path (absolute or relative to the current folder): "C:\Program Files\Acme",
// "\\server\share\x", a drive root as "C:". The longest part that exists is opened without
// following a link at its end and named by the system; a missing rest is appended in the
// system's normal form (".", ".." applied, trailing dots and blanks dropped). Empty when
// nothing can be resolved (an empty or malformed name).
std::wstring Resolve(const std::wstring& path);

// True when two resolved paths name the same place (case ignored).
bool Same(const std::wstring& a, const std::wstring& b);
// True when inner lies strictly below outer (both resolved): outer is followed by a separator
// in inner, so "C:\App" holds "C:\App\x" but not "C:\AppData".
bool IsBelow(const std::wstring& inner, const std::wstring& outer);
// Same or IsBelow.
bool IsWithin(const std::wstring& inner, const std::wstring& outer);
// True when a resolved path is the root of a drive, a share or a volume.
bool IsRoot(const std::wstring& resolved);

// The protected places named by the system for this session, each resolved (and as spelled,
// resolved without following links, when that differs). Gathered anew on every call.
std::vector<std::wstring> ProtectedFolders();

// The protected place that folder is, holds or lies above, resolved ("C:" for a root); empty
// when folder is none of them. A folder that cannot be resolved is reported as itself.
// protectedset: ProtectedFolders(), when the caller checks many folders. Without it the places
// are gathered anew, unless a PROTECTEDRUN of this thread lives: then it gathers them once.
std::wstring ProtectedPlace(const std::wstring& folder);
std::wstring ProtectedPlace(const std::wstring& folder,
                            const std::vector<std::wstring>& protectedset);

// While one lives, ProtectedPlace(folder) asks the system for the protected places only once
// (on its first use) and keeps them: a removal asks about many folders within a few seconds,
// and gathering them opens a hundred folders. It serves the thread that made it (other threads
// gather their own); holders may nest, the outermost one's set serves them all.
class PROTECTEDRUN {
 public:
  PROTECTEDRUN();
  ~PROTECTEDRUN();
  PROTECTEDRUN(const PROTECTEDRUN&) = delete;
  PROTECTEDRUN& operator=(const PROTECTEDRUN&) = delete;

  // Starts gathering the protected places on a thread of their own (once per process), so
  // that the gathering passes while other work runs: the first run that needs its set on any
  // thread takes that one (waiting for the thread when it is not done) instead of gathering.
  static void Prefetch();
};

// The absolute name of path in normal form (as Resolve gives it, but not looked up on disk:
// nothing is opened); empty for an empty or malformed name.
std::wstring Absolute(const std::wstring& path);

// What is found at one name, looked at without following a link at its end.
enum ENTRYKIND {
  ENTRY_MISSING = 0,   // nothing there
  ENTRY_FILE = 1,      // a file that is itself
  ENTRY_FOLDER = 2,    // a folder that is itself
  ENTRY_LINK = 3,      // a symbolic link, junction or mount point: remove the link only
  ENTRY_FOLLOWED = 4   // the system opens something else under this name (a link it follows
                       // even when told not to, as Wine does with a Unix link): never touched
};
struct ENTRY {
  ENTRYKIND Kind;
  std::wstring Final;   // the resolved path of what was opened
  unsigned long Attributes;
};
ENTRY Inspect(const std::wstring& path);
// The same for the entry name in a folder given by its resolved path (a folder listing's
// entries): the entry is itself when the system names what it opens parent\name.
ENTRY InspectIn(const std::wstring& resolvedparent, const std::wstring& name);

// path in the form that the system takes literally, for the calls on a resolved path
// ("\\?\C:\...", "\\?\UNC\server\share\..."): no part is dropped or reinterpreted.
std::wstring Literal(const std::wstring& resolved);

// UTF-8 <-> UTF-16 at the edges.
std::wstring FromUtf8(const char* text);
std::string ToUtf8(const std::wstring& text);

}  // namespace PATHIDENTITY

#endif
