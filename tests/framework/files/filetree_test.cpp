// Tests of the tree operations on real trees: ListFiles, CopyTree, CopyFileList, DeleteTree,
// names taken literally, links that point out of the tree, names of 259 characters and trees on
// Wine's C: drive.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "approot/logit.h"
#include "tests/support/filecase.h"
#include "framework/containers/stringarray.h"
#include "framework/files/filename.h"
#include "framework/osys/osys.h"
#include "framework/osys/widepath.h"

namespace {

// Keeps the list's order, so IndexOf on the result tells which of two entries ListFiles added
// first.
std::vector<std::string> Items(const STRINGARRAY& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.NumItems(); i++) out.push_back(list.Get(i)->CharPtr());
  return out;
}

// An absent item gives -1, which is less than every real position. An order check with EXPECT_LT
// therefore passes when its left item is missing, unless presence is asserted too.
int IndexOf(const std::vector<std::string>& items, const std::string& item) {
  auto it = std::find(items.begin(), items.end(), item);
  return it == items.end() ? -1 : (int)(it - items.begin());
}

// Works on its own copy and sorts by bytes, for tests that care which names are present but not in
// what order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A tree whose names must all be taken literally.
class FileTree : public FileCase {
 protected:
  // The tree has five files at the top, three further down and four folders below the root ("sub
  // one", "deeper", "$(APPDATA)", "empty"). The counts 5, 12, 13 and 3 in the tests follow from
  // this, so a name added here changes them.
  void SetUp() override {
    FileCase::SetUp();
    Tree = Path("tree");
    for (const char* f : {"a.txt", ".hidden", "~$lock.doc", "%USERNAME%.txt", "a..b.txt",
                          "sub one\\b.txt", "sub one\\deeper\\c.txt", "$(APPDATA)\\e.txt"}) {
      // Write also makes the missing parent folders, which is how Tree itself comes to exist. Each
      // file holds its own relative name, so a copy that mixed up two files would show.
      ASSERT_TRUE(Write(Tree + "\\" + f, std::string("content of ") + f));
    }
    // Write makes a folder only on the way to a file, so the one without files needs its own call.
    // It shows whether an operation forgets folders that hold nothing.
    ASSERT_TRUE(CreateDirectoryA((Tree + "\\empty").c_str(), nullptr));
  }
  // Joins the text as it is, without folding: T("..\\other\\x.txt") still begins with the tree's
  // path although it names a file outside.
  std::string T(const std::string& relative) const { return Tree + "\\" + relative; }
  std::string Tree;
};

TEST_F(FileTree, ListFilesWithoutRecursionCountsOnlyFiles) {
  STRINGARRAY list(64);
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.*", &list, false), 5);
  EXPECT_EQ(Sorted(Items(list)), Sorted({T("a.txt"), T(".hidden"), T("~$lock.doc"),
                                         T("%USERNAME%.txt"), T("a..b.txt")}));
  // Without a list the matches are only counted, and the count must not depend on whether a list
  // is given.
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.*", nullptr, false), 5);
}

// The order matters to a caller that removes entries as listed, since a folder can only be removed
// once it is empty.
TEST_F(FileTree, ListFilesRecursiveListsEachDirectoryAfterItsContents) {
  ASSERT_TRUE(Write(T(".dotdir\\d.txt"), "d"));
  STRINGARRAY list(64);
  // 8 files and 4 directories; ".dotdir" is neither entered nor counted.
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.*", &list, true), 12);
  std::vector<std::string> items = Items(list);
  EXPECT_EQ(items.size(), 12u);
  EXPECT_EQ(IndexOf(items, T(".dotdir")), -1);
  EXPECT_EQ(IndexOf(items, T(".dotdir\\d.txt")), -1);
  int c = IndexOf(items, T("sub one\\deeper\\c.txt"));
  int deeper = IndexOf(items, T("sub one\\deeper"));
  int b = IndexOf(items, T("sub one\\b.txt"));
  int sub = IndexOf(items, T("sub one"));
  // A missing c.txt would have position -1 and pass the next check. With c known to be found, the
  // chain c < deeper < sub also proves that both folders are in the list.
  ASSERT_GE(c, 0);
  EXPECT_LT(c, deeper);
  EXPECT_LT(deeper, sub);
  EXPECT_LT(b, sub);
  EXPECT_LT(IndexOf(items, T("$(APPDATA)\\e.txt")), IndexOf(items, T("$(APPDATA)")));
  EXPECT_GE(IndexOf(items, T("empty")), 0);
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.*", nullptr, true), 12);
}

TEST_F(FileTree, ListFilesEntersOnlyDirectoriesThatMatchThePattern) {
  STRINGARRAY list(64);
  // The pattern is applied to folders too: no folder name here ends in ".txt", so b.txt, c.txt and
  // e.txt further down are not reached although they match.
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.txt", &list, true), 3);
  EXPECT_EQ(Sorted(Items(list)), Sorted({T("a.txt"), T("%USERNAME%.txt"), T("a..b.txt")}));
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "sub*", &list, true), 1) << "the folder, not its contents";
  // A folder that does not exist gives a count of 0, the same as one without matches.
  EXPECT_EQ(OSYS::ListFiles(Path("missing").c_str(), "*.*", nullptr, true), 0);
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "", nullptr, true), 0) << "no pattern finds nothing";
}

TEST_F(FileTree, CopyTreeCopiesEveryFileIntoAFolderWithBlanks) {
  std::string copy = Path("copy of tree");
  EXPECT_TRUE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, false));
  // Listing ends the name of a folder with a backslash and lists folders as entries of their own,
  // so equal listings also prove that "empty" was made in the copy.
  EXPECT_EQ(Listing(copy), Listing(Tree));
  for (const std::string& entry : Listing(Tree)) {
    if (entry.back() != '\\') {
      EXPECT_EQ(Read(copy + "\\" + entry), Read(T(entry))) << entry;
    }
  }
}

TEST_F(FileTree, CopyTreeWithoutRecursionCopiesTheTopFiles) {
  std::string copy = Path("flat");
  // With recursion off, the copy holds neither the files of the subfolders nor the subfolders
  // themselves.
  EXPECT_TRUE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", false, false));
  EXPECT_EQ(Listing(copy), Sorted({".hidden", "%USERNAME%.txt", "a..b.txt", "a.txt",
                                   "~$lock.doc"}));
}

TEST_F(FileTree, CopyTreeKeepsOrReplacesExistingFiles) {
  std::string copy = Path("copy");
  ASSERT_TRUE(Write(copy + "\\a.txt", "old"));
  ASSERT_TRUE(Write(copy + "\\sub one\\b.txt", "old b"));
  // The last argument set to true keeps files that are already in the target. Here a.txt and b.txt
  // stay old, while c.txt, which the target lacks, is still copied. The second call passes false
  // and replaces both.
  EXPECT_TRUE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, true))
      << "a kept file is not a failed copy";
  EXPECT_EQ(Read(copy + "\\a.txt"), "old");
  EXPECT_EQ(Read(copy + "\\sub one\\b.txt"), "old b");
  EXPECT_EQ(Read(copy + "\\sub one\\deeper\\c.txt"), Read(T("sub one\\deeper\\c.txt")));
  EXPECT_TRUE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, false));
  EXPECT_EQ(Read(copy + "\\a.txt"), Read(T("a.txt")));
  EXPECT_EQ(Read(copy + "\\sub one\\b.txt"), Read(T("sub one\\b.txt")));
}

TEST_F(FileTree, CopyTreeReportsAFileThatCannotBeCopied) {
  std::string copy = Path("copy");
  ASSERT_TRUE(Write(copy + "\\a.txt", "locked"));
  // While this handle is open the copy cannot replace a.txt, which makes exactly one file of the
  // pass fail.
  FILE* lock = FILENAME::fsopen((copy + "\\a.txt").c_str(), "r");
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, false));
  std::fclose(lock);
  EXPECT_EQ(Read(copy + "\\a.txt"), "locked");
  EXPECT_EQ(Read(copy + "\\sub one\\b.txt"), Read(T("sub one\\b.txt"))) << "the pass goes on";
}

TEST_F(FileTree, CopyFileListCopiesOnlyWhatLiesInsideTheTree) {
  ASSERT_TRUE(Write(Path("other\\x.txt"), "outside"));
  ASSERT_TRUE(Write(Path("treeX\\y.txt"), "neighbour"));
  STRINGARRAY list(64);
  // Only the first item lies inside the tree. The third begins with the tree's path but climbs out
  // through "..", the fourth shares only the leading characters "tree", and the last is the tree
  // itself.
  for (const std::string& item :
       {T("a.txt"), Path("other\\x.txt"), T("..\\other\\x.txt"), Path("treeX\\y.txt"), Tree}) {
    list.Add(STRING(item.c_str()));
  }
  std::string copy = Path("copy");
  EXPECT_FALSE(CopyFileList(Tree.c_str(), copy.c_str(), list, false));
  // Of the five items only other\x.txt does not begin with the text of Tree, which fits the single
  // expression expected here. The other unwanted items pass a plain comparison of prefixes and
  // have to be turned away by other means.
  EXPECT_EQ(ASSERTLOG::Expressions(), std::vector<std::string>{"source.Left(fromlen)==from"});
  EXPECT_EQ(Listing(copy), std::vector<std::string>{"a.txt"});
  // Swapping the prefix "tree" for "copy" in treeX\y.txt would give copyX\y.txt, so this folder
  // would appear if the comparison ignored the separator.
  EXPECT_FALSE(IsDir(Path("copyX")));
  EXPECT_EQ(Read(Path("other\\x.txt")), "outside");
}

TEST_F(FileTree, DeleteTreeLeavesNothingAndTakesNamesLiterally) {
  // A file of the same name beside the tree and one in the current directory must survive.
  ASSERT_TRUE(Write(Path("~$lock.doc"), "beside"));
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  // From here a bare "~$lock.doc", used without its folder, would name the file beside the tree,
  // so a deletion that lost the folder part would show.
  SetCurrentDirectoryA(Dir.c_str());
  int directories = DeleteTree(Tree.c_str(), "*.*", true);
  // The current directory belongs to the whole process, so it is put back before the checks.
  SetCurrentDirectoryA(before);
  EXPECT_EQ(directories, 5) << "sub one, deeper, $(APPDATA), empty and the tree";
  EXPECT_FALSE(IsDir(Tree));
  EXPECT_EQ(Read(Path("~$lock.doc")), "beside");
}

TEST_F(FileTree, DeleteTreeWithAPatternDeletesOnlyMatchingFiles) {
  // Three files match and are deleted, yet the result is 1: it counts folders, and the folder
  // itself counts even though it stays because other entries are left in it.
  EXPECT_EQ(DeleteTree(Tree.c_str(), "*.txt", false), 1);
  EXPECT_EQ(Listing(Tree), Sorted({"$(APPDATA)\\", "$(APPDATA)\\e.txt", ".hidden", "empty\\",
                                   "sub one\\", "sub one\\b.txt", "sub one\\deeper\\",
                                   "sub one\\deeper\\c.txt", "~$lock.doc"}));
}

TEST_F(FileTree, DeleteTreeWithoutADirectoryDeletesNothing) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  // If an empty or null folder name were taken as the current directory, the call would empty this
  // tree, and the two checks at the end would find the files gone.
  SetCurrentDirectoryA(Tree.c_str());
  EXPECT_EQ(DeleteTree("", "*.*", true), 0);
  EXPECT_EQ(DeleteTree(static_cast<const char*>(nullptr), "*.*", true), 0);
  SetCurrentDirectoryA(before);
  EXPECT_TRUE(IsFile(T("a.txt")));
  EXPECT_TRUE(IsFile(T("sub one\\deeper\\c.txt")));
}

// What DeleteTree logs while it runs, and what it returns.
struct Deletion {
  // A count of folders, not of files; 0 means that the call refused or had no folder to work on.
  int Result;
  std::string Log;
};

// The refusals are told apart from the normal run by the result (the normal run counts at least
// the folder itself) and by the log line.
class FileTreeRefusal : public FileTree {
 protected:
  // Runs one DeleteTree with a log of its own. The old log is removed first, so the text belongs
  // to this call alone, and the log lies beside the tree, so it does not alter Listing(Tree).
  Deletion Delete(const std::string& dir, const std::string& pattern, bool recursive) {
    std::string log = Path("deltree.log");
    DeleteFileA(log.c_str());
    EXPECT_EQ(LogitSetup(("/LOGIT:" + log).c_str()), 1);
    int result = DeleteTree(dir.c_str(), pattern.c_str(), recursive);
    // The log is closed before it is read, so that its last lines are in the file.
    LogitSetup("/LOGITCLOSE");
    return {result, Read(log)};
  }
  // A drive letter that names no drive here, so that even a broken guard finds nothing there.
  static std::string FreeDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; letter++) {
      // Bit 0 of the mask stands for A:, so Q: is bit 16. A clear bit means that no drive has the
      // letter.
      if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    }
    // Q to Y are all taken; the caller has to check for the empty string, because the names built
    // from it would otherwise lose their drive.
    return "";
  }
};

TEST_F(FileTreeRefusal, PatternsThatReachOutsideTheFolderDeleteNothing) {
  // Every pattern names only the sentinels, so that even without the guard nothing else could
  // be hit; the drive-relative one is read against the current directory, made this test's.
  ASSERT_TRUE(Write(Path("nuvexkeep.txt"), "beside"));
  ASSERT_TRUE(Write(Path("outside\\nuvexkeep.txt"), "outside"));
  ASSERT_TRUE(Write(T("sub one\\nuvexkeep.txt"), "inside"));
  // Taken after the sentinel in "sub one" is written, so the comparison in the loop also covers
  // that file.
  std::vector<std::string> before = Listing(Tree);
  std::string drive = Dir.substr(0, 2);
  // The patterns cut Dir at fixed places: for "D:\t" the drive is "D:", substr(2) gives the rooted
  // "\t" and substr(3) gives "t". That works only if Dir starts with a letter and a colon.
  ASSERT_EQ(drive[1], ':') << Dir;
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  ASSERT_TRUE(SetCurrentDirectoryA(Dir.c_str()));
  // The list mixes parent parts with both kinds of slash, absolute, rooted and drive-relative
  // paths, a "\\?\" form and a stream name. "sub one\..\nuvexkeep*" leads back into the tree
  // itself and is refused all the same: a ".." part is enough.
  for (const std::string& pattern : {
           std::string("..\\nuvexkeep*"),
           std::string("../nuvexkeep*"),
           std::string("..\\outside\\nuvexkeep*"),
           std::string("sub one\\..\\..\\nuvexkeep*"),
           std::string("sub one\\\\..\\..\\nuvexkeep*"),
           std::string("sub one\\..\\nuvexkeep*"),
           std::string("...\\nuvexkeep*"),
           Path("outside\\nuvexkeep*"),
           Dir.substr(2) + "\\outside\\nuvexkeep*",
           "/" + Dir.substr(3) + "/outside/nuvexkeep*",
           drive + "nuvexkeep*",
           "\\\\?\\" + Path("outside\\nuvexkeep*"),
           std::string("~\\nuvexkeep*"),
           std::string("a.txt:stream"),
       }) {
    for (bool recursive : {true, false}) {
      // Written again each round, so that every case shows what it alone would have deleted.
      ASSERT_TRUE(Write(Path("nuvexkeep.txt"), "beside"));
      ASSERT_TRUE(Write(Path("outside\\nuvexkeep.txt"), "outside"));
      Deletion d = Delete(Tree, pattern, recursive);
      EXPECT_EQ(d.Result, 0) << pattern;
      EXPECT_NE(d.Log.find("FILENAME::DeleteTree " + Tree + "/" + pattern +
                           ": the pattern reaches outside the folder, nothing deleted\r\n"),
                std::string::npos)
          << pattern << "\n" << d.Log;
      EXPECT_EQ(Read(Path("nuvexkeep.txt")), "beside") << pattern;
      EXPECT_EQ(Read(Path("outside\\nuvexkeep.txt")), "outside") << pattern;
      EXPECT_EQ(Listing(Tree), before) << pattern;
    }
  }
  SetCurrentDirectoryA(cwd);
}

TEST_F(FileTreeRefusal, TheRootOfADriveOrShareIsNeverDeleted) {
  // Only a drive that does not exist and a server that does not exist: a root that is really
  // there is never handed to DeleteTree, not even to see it refused.
  std::string q = FreeDrive();
  ASSERT_FALSE(q.empty()) << "no free drive letter";
  // Each spelling comes out at a root or at a bare server. "Q:\sub\.." folds back to "Q:\", and
  // "Q:sub\..\..\.." has more ".." parts than the folder it names, so comparing the text with
  // "Q:\" would not be enough.
  for (const std::string& dir : {
           q, q + "\\", q + "/", q + "\\\\", q + "\\.", q + "\\sub\\..", q + "sub\\..\\..\\..",
           "\\\\?\\" + q + "\\", "\\\\.\\" + q, std::string("\\\\nuvex-no-server\\share"),
           std::string("\\\\nuvex-no-server\\share\\"), std::string("//nuvex-no-server/share/"),
           std::string("\\\\nuvex-no-server"), std::string("\\\\?\\UNC\\nuvex-no-server\\share\\"),
       }) {
    Deletion d = Delete(dir, "*.*", true);
    EXPECT_EQ(d.Result, 0) << dir;
    EXPECT_NE(d.Log.find(" is the root of a drive or share, nothing deleted\r\n"),
              std::string::npos)
        << dir << "\n" << d.Log;
    EXPECT_EQ(d.Log.find("OSYS::ListFiles"), std::string::npos) << dir << ": nothing is listed";
  }
}

TEST_F(FileTreeRefusal, FolderNamesWithATrailingSeparatorStillDeleteTheTree) {
  ASSERT_TRUE(Write(Path("nuvexkeep.txt"), "beside"));
  std::vector<std::string> before = Listing(Tree);
  // A separator at the end is also how a root is written, so these two forms check that the guard
  // does not take an ordinary folder for one.
  for (const std::string& dir : {Tree + "\\", Tree + "/"}) {
    Deletion d = Delete(dir, "*.*", true);
    EXPECT_EQ(d.Result, 5) << dir << "\n" << d.Log;
    EXPECT_FALSE(IsDir(Tree)) << dir;
    EXPECT_EQ(d.Log.find("nothing deleted"), std::string::npos) << dir;
    EXPECT_EQ(Read(Path("nuvexkeep.txt")), "beside") << dir;
    // The next form gets the same tree again.
    for (const std::string& entry : before) {
      if (entry.back() == '\\') {
        // The result is not checked. Entries come sorted, so "$(APPDATA)\" is first, while the
        // tree itself is still missing, and the call fails; the Write of e.txt then makes both
        // folders. "empty\" has no file to do that, but by its turn the tree is there again.
        CreateDirectoryA(T(entry).c_str(), nullptr);
      } else {
        ASSERT_TRUE(Write(T(entry), "again"));
      }
    }
  }
}

TEST_F(FileTreeRefusal, PatternsThatStayInsideTheFolderStillWork) {
  ASSERT_TRUE(Write(Path("b.txt"), "beside"));
  // A pattern may have folder parts of its own as long as they lead downwards. Without recursion
  // it takes b.txt and leaves deeper\c.txt; the b.txt beside the tree would be hit if the folder
  // part were lost.
  Deletion d = Delete(Tree, "sub one\\*.txt", false);
  EXPECT_EQ(d.Log.find("nothing deleted"), std::string::npos) << d.Log;
  EXPECT_FALSE(IsFile(T("sub one\\b.txt")));
  EXPECT_TRUE(IsFile(T("sub one\\deeper\\c.txt")));
  EXPECT_TRUE(IsFile(T("a..b.txt")));
  EXPECT_EQ(Read(Path("b.txt")), "beside");
  d = Delete(Tree, "a..b.txt", false);
  EXPECT_FALSE(IsFile(T("a..b.txt"))) << "a name with two dots in it is no \"..\" part";
  EXPECT_TRUE(IsFile(T("a.txt")));
}

TEST_F(FileTree, LogLinesNameEachStep) {
  std::string log = Path("files.log");
  ASSERT_EQ(LogitSetup(("/LOGIT:" + log).c_str()), 1);
  STRINGARRAY list(64);
  OSYS::ListFiles(Tree.c_str(), "*.txt", &list, false);
  FILE* f = FILENAME::fsopen(T("a.txt").c_str(), "r");
  if (f) std::fclose(f);
  FILENAME(T("missing.txt").c_str()).Exists();
  // Made only for the line it logs: the two parts are joined with a backslash to C:\a\b.
  FILENAME("C:\\a", "b");
  LogitSetup("/LOGITCLOSE");
  std::string text = Read(log);  // the log ends its lines with CR LF
  // The entry that ends in "returns f= " stops before the value of the pointer, which can differ
  // from run to run. The others include the CR LF, so nothing may follow them on the line.
  for (const std::string& line : {
           "OSYS::ListFiles " + Tree + "/*.txt\r\n",
           "OSYS::ListFiles " + Tree + "/*.txt found 'a..b.txt'\r\n",
           "OSYS::ListFiles " + Tree + "/*.txt done, howmany= 3\r\n",
           "FILENAME::fsopen(" + T("a.txt") + ", r, -1)\r\n",
           "FILENAME::fsopen(" + T("a.txt") + ", r, -1) returns f= ",
           "FILENAME::Exists '" + T("missing.txt") + "' returns No such file or directory\r\n",
           std::string("FILENAME::FILENAME returns C:\\a\\b\r\n"),
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// A link inside the tree that points at a folder outside it.
class FileTreeLink : public FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    Outside = Path("outside");
    // The two files lie at different depths, so both a pass over the link's direct entries and one
    // that goes deeper would leave a trace.
    ASSERT_TRUE(Write(Outside + "\\secret.txt", "keep me"));
    ASSERT_TRUE(Write(Outside + "\\inner\\deep.txt", "keep me too"));
    ASSERT_TRUE(MakeFolderLink(T("link"), Outside)) << "no link could be made";
  }
  // Compares the contents, so a file that was overwritten shows as well as one that was deleted.
  void ExpectOutsideIntact() {
    EXPECT_EQ(Read(Outside + "\\secret.txt"), "keep me");
    EXPECT_EQ(Read(Outside + "\\inner\\deep.txt"), "keep me too");
  }
  std::string Outside;
};

TEST_F(FileTreeLink, ListFilesListsTheLinkWithoutEnteringIt) {
  STRINGARRAY list(64);
  // The 12 entries of the plain tree and the link itself, which counts as one entry.
  EXPECT_EQ(OSYS::ListFiles(Tree.c_str(), "*.*", &list, true), 13);
  std::vector<std::string> items = Items(list);
  EXPECT_GE(IndexOf(items, T("link")), 0);
  for (const std::string& item : items) EXPECT_EQ(item.find(T("link\\")), std::string::npos);
}

TEST_F(FileTreeLink, CopyTreeCopiesNothingThroughALink) {
  std::string copy = Path("copy");
  // A link that is left out does not count as a failed copy, so the result is still true; the
  // target gets not even an empty folder in its place.
  EXPECT_TRUE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, false));
  EXPECT_FALSE(IsFile(copy + "\\link\\secret.txt"));
  EXPECT_FALSE(IsDir(copy + "\\link"));
  EXPECT_TRUE(IsFile(copy + "\\sub one\\deeper\\c.txt"));
  ExpectOutsideIntact();
}

TEST_F(FileTreeLink, CopyTreeWritesNothingThroughALinkInTheTarget) {
  std::string copy = Path("copy");
  ASSERT_TRUE(CreateDirectoryA(copy.c_str(), nullptr));
  // Now the link is in the target: writing sub one\b.txt by its name would create Outside\b.txt,
  // and the folder "deeper" would appear in Outside too. Those entries must fail, while the rest
  // of the tree is still copied.
  ASSERT_TRUE(MakeFolderLink(copy + "\\sub one", Outside)) << "no link could be made";
  EXPECT_FALSE(CopyTree(Tree.c_str(), copy.c_str(), "*.*", true, false));
  EXPECT_FALSE(IsFile(Outside + "\\b.txt"));
  EXPECT_FALSE(IsDir(Outside + "\\deeper"));
  ExpectOutsideIntact();
  EXPECT_TRUE(IsFile(copy + "\\a.txt"));
  EXPECT_TRUE(IsFile(copy + "\\$(APPDATA)\\e.txt"));
}

TEST_F(FileTreeLink, DeleteTreeNeverTouchesWhatALinkPointsTo) {
  DeleteTree(Tree.c_str(), "*.*", true);
  ExpectOutsideIntact();
  EXPECT_FALSE(IsFile(T("a.txt")));
  EXPECT_FALSE(IsDir(T("sub one")));
  // On Wine the link may be left over and keep its folder from being removed, so the tree is
  // expected to be gone only on Windows.
  if (!OnWine()) {
    EXPECT_FALSE(IsDir(Tree)) << "Windows removes the link itself";
  }
}

TEST_F(FileTreeLink, DeleteTreeOfALinkRemovesAtMostTheLink) {
  // The link counts as the one folder of this call; nothing behind it is counted or removed.
  EXPECT_EQ(DeleteTree(T("link").c_str(), "*.*", true), 1);
  ExpectOutsideIntact();
}

// 259 characters are the longest path that fits a buffer of MAX_PATH (260) with its closing null,
// so a buffer one too short anywhere in these calls would show here.
TEST_F(FileTree, NamesOfExactly259Characters) {
  std::string folder = Path(std::string(std::max<int>(1, 200 - (int)Dir.size()), 'd'));
  std::string copyfolder = folder;
  // Only the last letter changes, so the copy's folder is as long as the original and the copied
  // file also has 259 characters.
  copyfolder[copyfolder.size() - 1] = 'c';
  // Fills up whatever the folder leaves: with a folder path of 201 characters, the separator and
  // 57 letters bring the file to 259.
  std::string file = folder + "\\" + std::string(258 - folder.size(), 'f');
  ASSERT_EQ(file.size(), 259u);
  ASSERT_TRUE(MakeDirs(folder.c_str()));
  EXPECT_TRUE(FILENAME(T("a.txt").c_str()).CopyTo(file.c_str(), false));
  FILENAME name(file.c_str());
  EXPECT_EQ(name.Length(), 259);
  EXPECT_TRUE(name.Exists());
  EXPECT_EQ(name.Size(), (int64_t)Read(T("a.txt")).size());
  STRINGARRAY list(64);
  EXPECT_EQ(OSYS::ListFiles(folder.c_str(), "*.*", &list, true), 1);
  EXPECT_EQ(Items(list), std::vector<std::string>{file});
  EXPECT_TRUE(CopyTree(folder.c_str(), copyfolder.c_str(), "*.*", true, false));
  std::string copied = copyfolder + file.substr(folder.size());
  EXPECT_EQ(copied.size(), 259u);
  EXPECT_EQ(Read(copied), Read(file));
  // The 1 is the folder itself; the file in it is deleted but not counted.
  EXPECT_EQ(DeleteTree(folder.c_str(), "*.*", true), 1);
  EXPECT_FALSE(IsDir(folder));
}

TEST_F(FileTree, TreesOnTheCDrive) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  // The test is about this drive, so a temp folder elsewhere ends it instead of letting it pass
  // without a meaning.
  ASSERT_EQ(toupper(temp[0]), 'C') << temp;
  // GetTempPathA ends its result with a backslash, so none is added. The process number keeps runs
  // at the same time apart, and the blanks make the name need careful handling.
  std::string ctree = std::string(temp) + "nuvex files " + std::to_string(GetCurrentProcessId());
  EXPECT_TRUE(CopyTree(Tree.c_str(), ctree.c_str(), "*.*", true, false));
  EXPECT_EQ(Listing(ctree), Listing(Tree));
  std::string back = Path("back");
  EXPECT_TRUE(CopyTree(ctree.c_str(), back.c_str(), "*.*", true, false));
  EXPECT_EQ(Listing(back), Listing(Tree));
  // Checks the count of five folders again and also clears the temp folder.
  EXPECT_EQ(DeleteTree(ctree.c_str(), "*.*", true), 5);
  EXPECT_FALSE(IsDir(ctree));
}

// Names that the system's best-fit table would turn into separators and dots (FULLWIDTH
// REVERSE SOLIDUS, FULLWIDTH FULL STOP, FULLWIDTH COLON), beside a victim folder that such a
// name, once mapped, would reach: "x\..\..\victim" from inside the product folder.
class FileTreeExactNames : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    Product = Path("product");
    ASSERT_TRUE(Write(Path("victim\\keep.txt"), "the user's"));
    ASSERT_TRUE(Write(Product + "\\plain.txt", "product"));
    // Once mapped, "x" and the first ".." cancel out and the second ".." leaves the product
    // folder, so the name would end at the victim folder.
    ASSERT_TRUE(MakeDir(Product + "\\" + kClimb));
    ASSERT_TRUE(MakeFile(Product + "\\" + kClimb + "\\inner.txt"));
    ASSERT_TRUE(MakeFile(Product + "\\" + kDots));
    ASSERT_TRUE(MakeFile(Product + "\\" + kColon));
  }
  static bool MakeDir(const std::string& utf8) {
    // The wide call takes the name as it is, where an 8-bit call could map it. The converted text
    // lives in a temporary that lasts until the call has returned.
    return CreateDirectoryW(WIDEPATH(utf8.c_str()), nullptr) != 0;
  }
  static bool MakeFile(const std::string& utf8) {
    // CREATE_NEW fails if the name exists, so a name that fell onto another file would fail the
    // set-up instead of overwriting that file.
    HANDLE h = CreateFileW(WIDEPATH(utf8.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
    return written == 1;
  }
  static bool Present(const std::string& utf8) {
    return GetFileAttributesW(WIDEPATH(utf8.c_str())) != INVALID_FILE_ATTRIBUTES;
  }
  // "x＼．．＼．．＼victim", "．．" and "c：stream.txt" in UTF-8.
  static constexpr const char* kClimb =
      "x\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBCvictim";
  static constexpr const char* kDots = "\xEF\xBC\x8E\xEF\xBC\x8E";
  static constexpr const char* kColon = "c\xEF\xBC\x9Astream.txt";
  std::string Product;
};

TEST_F(FileTreeExactNames, ListFilesGivesEachNameAsItIsOnDisk) {
  STRINGARRAY list(16);
  // Three files at the top, the odd folder and the file inside it.
  EXPECT_EQ(OSYS::ListFiles(Product.c_str(), "*", &list, true), 5);
  const std::string p = Product + "\\";
  EXPECT_EQ(Sorted(Items(list)), Sorted({p + "plain.txt", p + kClimb, p + kClimb + "\\inner.txt",
                                         p + kDots, p + kColon}));
  for (const std::string& item : Items(list)) {
    EXPECT_EQ(item.find("\\..\\"), std::string::npos) << item;
    // Looks each listed name up again through the wide call, which proves that the list gives
    // names that really reach the entries on disk.
    EXPECT_TRUE(Present(item)) << item;
  }
}

TEST_F(FileTreeExactNames, FileOperationsReachTheNameItself) {
  FILENAME inner;
  inner = (Product + "\\" + kClimb + "\\inner.txt").c_str();
  EXPECT_TRUE(inner.Exists());
  // MakeFile writes a single byte, so any other size would belong to a different file.
  EXPECT_EQ(inner.Size(), 1);
  EXPECT_TRUE(inner.SetReadOnly(true));
  EXPECT_NE(inner.GetAttributes() & FILE_ATTRIBUTE_READONLY, 0);
  // Has to come before Delete, because Windows refuses to delete a file that is read-only.
  EXPECT_TRUE(inner.SetReadOnly(false));
  EXPECT_TRUE(inner.Delete());
  EXPECT_FALSE(Present(inner.CharPtr()));
  FILENAME folder;
  folder = (Product + "\\" + kClimb).c_str();
  EXPECT_TRUE(folder.IsDirectory());
  // Works only now that inner.txt is gone, since a folder must be empty to be removed.
  EXPECT_TRUE(folder.RmDir());
  EXPECT_FALSE(Present(folder.CharPtr()));
  EXPECT_EQ(Read(Path("victim\\keep.txt")), "the user's");
}

TEST_F(FileTreeExactNames, DeleteTreeRemovesTheProductAndNothingBeside) {
  EXPECT_EQ(DeleteTree(Product.c_str(), "*.*", true), 2) << "the odd folder and the product";
  EXPECT_FALSE(IsDir(Product));
  EXPECT_EQ(Read(Path("victim\\keep.txt")), "the user's");
  EXPECT_TRUE(IsDir(Path("victim")));
}

TEST_F(FileTreeExactNames, CopyTreeCopiesTheNamesExactly) {
  // The copy lies beside the victim folder just as the product does, so a mapped name would climb
  // out of the target and reach the victim from there as well.
  const std::string copy = Path("copy");
  EXPECT_TRUE(CopyTree(Product.c_str(), copy.c_str(), "*.*", true, false));
  for (const std::string& name :
       {std::string(kClimb) + "\\inner.txt", std::string(kDots), std::string(kColon)})
    EXPECT_TRUE(Present(copy + "\\" + name)) << name;
  EXPECT_EQ(Read(Path("victim\\keep.txt")), "the user's");
  EXPECT_FALSE(IsDir(Path("victim\\inner.txt")));
}

}  // namespace
