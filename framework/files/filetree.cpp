// filetree: the operations on whole trees: ListFiles, CopyTree, CopyFileList and DeleteTree.
//
// Found names are joined to their directory literally (FINDFILE::Join): a file called
// "~$report.doc" or "%USERNAME%" is that file in that directory, never a shell string.
// Junctions and symbolic links (reparse points) are leaves: ListFiles lists them but does not
// enter them, CopyFileList copies nothing through them, neither from the source tree nor into
// a link found in the target tree, and DeleteTree removes the link itself,
// so neither operation ever reaches outside the tree it was given. DeleteTree also refuses a
// pattern that could name something outside its folder and a folder that is the root of a
// drive or share: such a call deletes nothing and returns 0.
#define NUVEX_SOURCE_NAME "osysfile"
#include <windows.h>

#include <cstring>

#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/files/findfile.h"
#include "framework/strings/tokenwalk.h"

#include "approot/logit.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"
#include "framework/strings/utf8.h"

namespace {

bool IsLinkAttributes(int attributes) {
  return attributes != -1 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// One directory level: dir as the log shows it, search = dir joined with the pattern.
int ListLevel(const char* dir, const FILENAME& search, const STRING& pattern, STRINGARRAY* list,
              bool recursive) {
  Logit("OSYS::ListFiles %s/%s\n", dir, pattern.CharPtr());
  int count = 0;
  for (FINDFILE find(search); find.Valid(); find.Next()) {
    if (!find.IsDirectory()) {
      count++;
      if (list) {
        Logit("OSYS::ListFiles %s/%s found '%s'\n", dir, pattern.CharPtr(), find.Name().CharPtr());
        list->Add(find.Path());
      }
    } else if (recursive && find.Name()[0] != '.') {
      if (find.IsLink()) {
        Logit("OSYS::ListFiles %s/%s does not enter the link '%s'\n", dir, pattern.CharPtr(),
              find.Name().CharPtr());
      } else {
        count += ListLevel(find.Path().CharPtr(), FINDFILE::Join(find.Path(), pattern), pattern,
                           list, recursive);
      }
      if (list) list->Add(find.Path());
      count++;
    }
  }
  Logit("OSYS::ListFiles %s/%s done, howmany= %d\n", dir, pattern.CharPtr(), count);
  return count;
}

// The top of a tree as the lister names its entries: expanded, normal form, in UTF-8, "." for
// none.
FILENAME TreeRoot(PATHTEXT dir) {
  FILENAME root(dir.Text);
  if (root.IsEmpty()) root = ".";
  root = Utf8FromPathText(root.Buffer);
  return root;
}

// True when a part made only of dots and blanks holds two dots or more ("..", "...", ".. "):
// the system may read any of them as the parent, so none counts as a name.
bool IsParentPart(const STRING& part) {
  int dots = 0;
  for (int i = 0; i < part.Length(); i++) {
    if (part[i] == '.') {
      dots++;
    } else if (part[i] != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

// True when a path below the root climbs out of it through a ".." part.
bool ClimbsOut(const STRING& rest) {
  STRING part;
  for (TOKENWALK walk(rest, "\\"); walk.Next(part);)
    if (IsParentPart(part)) return true;
  return false;
}

bool StartsWith(const STRING& s, const char* prefix) {
  return _strnicmp(s.CharPtr(), prefix, std::strlen(prefix)) == 0;
}

// True when a folder name is the root of a drive or of a share, in any spelling: "C:", "C:\",
// "\\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share", "\\.\C:". Deleting
// below such a root would take the whole drive or share with it.
bool IsRootName(const char* text) {
  STRING s("");
  for (const char* p = text; *p; p++) {
    char c = (*p == '/') ? '\\' : *p;
    // Repeated separators count as one, except the two that open a UNC name.
    if (c == '\\' && s.Length() > 1 && s[s.Length() - 1] == '\\') continue;
    s.AppendBytes(&c, 1);
  }
  for (;;) {
    const int n = s.Length();
    if (n > 0 && s[n - 1] == '\\') {
      s.Truncate(n - 1);
    } else if (n > 2 && s[n - 2] == '\\' && s[n - 1] == '.') {
      s.Truncate(n - 2);
    } else {
      break;
    }
  }
  bool device = false;
  if (StartsWith(s, "\\\\?\\UNC\\")) {
    s.CutLeft(6);
    s[0] = '\\';
    s[1] = '\\';
  } else if (StartsWith(s, "\\\\?\\") || StartsWith(s, "\\\\.\\")) {
    s.CutLeft(4);
    device = true;
  }
  if (s.IsEmpty()) return true;  // the root of the current drive
  // Behind "\\?\" or "\\.\" a name without a folder is a drive, a volume or a device.
  if (device && s.Pos("\\") < 0) return true;
  if (s.Length() == 2 && s[1] == ':') return true;
  if (StartsWith(s, "\\\\")) {
    const int share = s.Pos("\\", 2);
    return share < 0 || s.Pos("\\", share + 1) < 0;
  }
  return false;
}

// The folder as the system resolves it ("." and ".." parts applied, relative names made
// absolute); empty when it cannot be resolved.
STRING FullPath(const char* path) {
  STRING full("");
  const WIDEPATH wide(path);
  if (!wide.Text()) return full;
  DWORD size = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (size == 0) return full;
  BINARY buffer;
  buffer.Make((int)(size * sizeof(wchar_t)));
  wchar_t* units = reinterpret_cast<wchar_t*>(buffer.Buffer);
  if (!units) return full;
  DWORD length = GetFullPathNameW(wide, size, units, nullptr);
  if (length == 0 || length >= size) return full;
  return Utf8FromSystem(units, (int)length);
}

// True when a part of the target below the root (the target itself included) is a link: what
// is copied there would land wherever the link points.
bool BehindLink(const FILENAME& root, const STRING& rest) {
  STRING path(root);
  STRING part;
  TOKENWALK walk(rest, "\\");
  walk.Next(part);  // the first part is the root's own
  while (walk.Next(part)) {
    path = path || "\\" || part;
    FILENAME p;
    p = path;
    if (IsLinkAttributes(p.GetAttributes())) return true;
  }
  return false;
}

}  // namespace

// An absolute name (FILENAME takes it instead of the folder; "~" is the home folder), one with a
// ":" (a drive, drive-relative, or a stream) or one with a ".." part.
bool LeavesFolder(PATHTEXT relative) {
  STRING name(relative.Text);
  if (name.IsEmpty()) return false;
  name.Replace("/", "\\");
  if (name[0] == '\\' || name[0] == '~' || name.Find(":")) return true;
  return ClimbsOut(name);
}

int OSYS::ListFiles(const char* dirtext, const char* pattern, STRINGARRAY* list, bool recursive) {
  PATHTEXT dir(dirtext);
  STRING pat(pattern);
  if (pat.IsEmpty()) {
    // Without a pattern the search would find the directory itself, again and again.
    Logit("OSYS::ListFiles %s/%s no pattern, howmany= 0\n", dir.Text ? dir.Text : "<NULL>",
          pat.CharPtr());
    return 0;
  }
  pat.Replace("/", "\\");
  return ListLevel(dir.Text ? dir.Text : "<NULL>", FILENAME(dir, pattern), pat, list, recursive);
}

bool CopyFileList(PATHTEXT fromdir, PATHTEXT todir, const STRINGARRAY& list, bool keepexisting) {
  FILENAME from = TreeRoot(fromdir);
  FILENAME to = TreeRoot(todir);
  int fromlen = from.Length();
  bool ok = true;
  for (int i = list.NumItems() - 1; i >= 0; i--) {
    const STRING* item = list.Get(i);
    if (!item) continue;
    FILENAME source;
    source = *item;
    if (!ASSERTCHECKINFO(source.Left(fromlen)==from, "%s::%s", source.CharPtr(),
                         from.CharPtr())) {
      ok = false;
      continue;
    }
    STRING rest = source.Mid(fromlen);
    if (!rest.IsEmpty() && (rest[0] != '\\' || ClimbsOut(rest))) {
      Logit("FILENAME::CopyFileList %s is not inside %s, not copied\n", source.CharPtr(),
            from.CharPtr());
      ok = false;
      continue;
    }
    int attributes = source.GetAttributes();
    if (!rest.IsEmpty() && IsLinkAttributes(attributes)) {
      Logit("FILENAME::CopyFileList %s is a link, not copied\n", source.CharPtr());
      continue;
    }
    FILENAME target;
    target = to || rest;
    if (BehindLink(to, rest)) {
      Logit("FILENAME::CopyFileList %s lies behind a link, not copied\n", target.CharPtr());
      ok = false;
      continue;
    }
    if (attributes != -1 && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      MakeDirs(target);
    } else if (keepexisting && target.Exists()) {
      Logit("FILENAME::CopyFileList %s exists, kept\n", target.CharPtr());
    } else if (!source.CopyTo(target, !keepexisting)) {
      ok = false;
    }
  }
  Logit("FILENAME::CopyFileList %s -> %s, ok=%d\n", from.CharPtr(), to.CharPtr(), ok);
  return ok;
}

bool CopyTree(PATHTEXT from, PATHTEXT to, PATHTEXT pattern, bool recursive, bool keepexisting) {
  FILENAME root = TreeRoot(from);
  STRINGARRAY list(64);
  OSYS::ListFiles(root.Buffer, pattern.Text, &list, recursive);
  list.Add(root);
  return CopyFileList(root, to, list, keepexisting);
}

int DeleteTree(PATHTEXT dir, PATHTEXT pattern, bool recursive) {
  FILENAME root(dir.Text);
  if (!root.IsEmpty()) root = Utf8FromPathText(root.Buffer);
  if (root.IsEmpty()) {
    // An empty name would mean the current directory, which is the program's own folder.
    Logit("FILENAME::DeleteTree no directory given, nothing deleted\n");
    return 0;
  }
  // The folder may come from the registry: its text and what the system makes of it
  // ("C:\app\..") are both checked, and a name that cannot be resolved is refused as well.
  STRING full = FullPath(root.Buffer);
  if (IsRootName(root.Buffer) || full.IsEmpty() || IsRootName(full.CharPtr())) {
    Logit("FILENAME::DeleteTree %s is the root of a drive or share, nothing deleted\n",
          root.CharPtr());
    return 0;
  }
  if (LeavesFolder(pattern)) {
    Logit("FILENAME::DeleteTree %s/%s: the pattern reaches outside the folder, nothing deleted\n",
          root.CharPtr(), pattern.Text);
    return 0;
  }
  STRINGARRAY list(64);
  if (IsLinkAttributes(root.GetAttributes())) {
    Logit("FILENAME::DeleteTree %s is a link: only the link is removed\n", root.CharPtr());
  } else {
    OSYS::ListFiles(root.Buffer, pattern.Text, &list, recursive);
  }
  list.Add(root);

  for (int i = 0; i < list.NumItems();) {
    FILENAME entry;
    entry = *list.Get(i);
    if (entry.Exists() && !entry.IsDirectory()) {
      entry.Delete();
      list.DeleteItem(i);
    } else {
      i++;
    }
  }
  for (int i = 0; i < list.NumItems(); i++) {
    FILENAME entry;
    entry = *list.Get(i);
    entry.RmDir();
  }
  Logit("FILENAME::DeleteTree %s done, %d directories\n", root.CharPtr(), list.NumItems());
  return list.NumItems();
}
