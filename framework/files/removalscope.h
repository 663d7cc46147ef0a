// removalscope: REMOVALSCOPE, deletion that cannot leave one folder. The folder is resolved
// once (pathidentity.h); every file or folder is resolved and checked to lie below it before it
// is touched, and is then deleted through a handle whose own final path is checked again, so
// that no spelling (short names, "\\?\" forms, best-fit characters read by an 8-bit call) and no
// link swapped in between reaches outside. Links are removed as links and never entered; a
// name the system follows although told not to (Wine with a Unix link) is left as it is.
//
// Whether the folder itself may be deleted as a tree or swept is the protected-place rule of
// pathidentity.h; REMOVALSCOPE reports it (Refusal) and its tree operations obey it.
//
// One scope serves a whole run: what it learns of the folders below the root (each one's final
// path, and that it is a folder of its own and no link) is kept, so that the many files of one
// folder cost one look at the folder. What is kept never decides a deletion alone: the object
// is opened (a link at the end not followed) and deleted through that handle only when the
// system names it exactly as the kept folder's final path and the name asked for; a folder
// that became a link since names it otherwise, and the full inspection decides anew.
#ifndef NUVEX_FILES_REMOVALSCOPE_H
#define NUVEX_FILES_REMOVALSCOPE_H

#include <string>
#include <vector>

class REMOVALSCOPE {
 public:
  // root: the folder everything lies in, in any spelling. A root that is itself a link is
  // refused (nothing is deleted through it) unless linkedroot: a shell folder of the system
  // may be a link the system made (Wine links the Desktop to the user's own one).
  explicit REMOVALSCOPE(const std::wstring& root, bool linkedroot = false);
  REMOVALSCOPE(const REMOVALSCOPE&) = delete;
  REMOVALSCOPE& operator=(const REMOVALSCOPE&) = delete;

  // The resolved root; empty when it cannot be resolved (then nothing is ever deleted).
  const std::wstring& Root() const { return Resolved; }
  // True when the root was refused for being a link.
  bool RootIsLink() const { return RootLink; }
  // The protected place the root is, holds or lies above (empty when none): the root is then
  // never deleted as a tree nor swept. Asked once, on the first call.
  const std::wstring& Refusal();

  // What became of one deletion.
  enum RESULT {
    DONE = 0,      // deleted
    MISSING = 1,   // nothing there, or a folder where a file was asked for
    OUTSIDE = 2,   // it does not lie below the root: refused
    FOLLOWED = 3,  // a link the system follows: left as it is
    FAILED = 4     // it is there but could not be deleted (in use, access denied)
  };
  // Deletes the file, or the link (to a file or a folder), at path below the root, clearing its
  // read-only attribute first; never through a link on the way (FOLLOWED when path's spelling
  // passes one below the root, OUTSIDE when it leads out of the root).
  RESULT Delete(const std::wstring& path);
  // Removes the folder at path below the root (or the root itself when allowroot) when it is
  // empty; never a link nor a folder reached through one.
  RESULT RemoveFolder(const std::wstring& path, bool allowroot = false);
  // Deletes the root with everything in it, unless Refusal() names a place: links are removed
  // as links, followed names are left. True when the root is gone (or was never there).
  bool DeleteTree();
  // Removes the empty folders below the root, deepest first, then the root itself when
  // withroot and it is empty; only folders whose resolved path is in only (when given).
  // Nothing when Refusal() names a place. The number of folders removed.
  int SweepEmpty(bool withroot, const std::vector<std::wstring>* only = nullptr);

  // True when a folder between the root and path (spelled below the root's spelling) is a link
  // or a name the system follows; neither the root nor the last part of path is looked at.
  bool ThroughLink(const std::wstring& path);
  // True when path (spelled below the root's spelling) is a folder of its own below the root,
  // reached through no link; final receives its resolved path.
  bool OwnFolder(const std::wstring& path, std::wstring& final);

 private:
  // What one folder level is.
  enum LEVEL { LEVEL_FOLDER, LEVEL_LINK, LEVEL_MISSING, LEVEL_ELSEWHERE };
  // A folder below the root, as spelled (absolute), and its resolved path.
  struct KNOWNFOLDER {
    std::wstring Spelled;
    std::wstring Final;
  };

  LEVEL Level(const std::wstring& spelled, std::wstring& final);
  bool ThroughFreshLink(const std::wstring& path);
  bool QuickDelete(const std::wstring& path, RESULT& result);
  RESULT InspectedDelete(const std::wstring& path);
  RESULT DeleteEntry(const std::wstring& final, bool folder);
  void Walk(const std::wstring& folder, bool deletefiles, std::vector<std::wstring>& folders,
            int& left);
  bool Listed(const std::wstring& folder, const std::vector<std::wstring>* only) const;

  std::wstring Spelled;
  std::wstring Resolved;
  std::wstring Refused;
  bool Asked;
  bool RootLink;
  std::vector<KNOWNFOLDER> Known;
};

#endif
