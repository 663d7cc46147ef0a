// Tests of FILENAME: normal form, special names, joining, name parts, and the operations on one
// file (sharing, status, rename, copy, MakeDirs, ChDir) on real files under Wine.
#include <windows.h>
#include <share.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "tests/support/filecase.h"
#include "framework/files/filename.h"

namespace {

// A null Buffer reads as "<null>", so a null name and an empty one cannot pass for each other in a
// comparison.
std::string Text(const STRING& s) { return s.Buffer ? std::string(s.Buffer) : "<null>"; }

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a signed char above 0x7F would
  // give, hence the cast to unsigned char first.
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

struct NORMALCASE {
  const char* input;
  const char* expected;
};

TEST(FilenameNormalForm, ConstructorAndAssignmentGiveBackslashesWithoutTrailingOne) {
  // Slashes turn into backslashes and every trailing one goes, also when there are two. A drive
  // root therefore loses its backslash, "C:\" becoming "C:", and the case of the drive letter
  // stays as given.
  const NORMALCASE cases[] = {
      {"C:/x/y/", "C:\\x\\y"},
      {"C:\\", "C:"},
      {"z:/", "z:"},
      {"a/b\\c\\\\", "a\\b\\c"},
      {"relative", "relative"},
      {"Z:\\tmp\\folder with blanks\\", "Z:\\tmp\\folder with blanks"},
      {"", ""},
  };
  // Both constructors and the assignment must agree on the same normal form.
  for (const NORMALCASE& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Text(FILENAME(c.input)), c.expected);
    EXPECT_EQ(Text(FILENAME(STRING(c.input))), c.expected);
    FILENAME assigned;
    assigned = c.input;
    EXPECT_EQ(Text(assigned), c.expected);
  }
  // A null name stays null and does not turn into an empty one. The cast selects the const char*
  // constructor by type.
  EXPECT_EQ(FILENAME(static_cast<const char*>(nullptr)).Buffer, nullptr);
  EXPECT_EQ(FILENAME(STRING()).Buffer, nullptr);
}

TEST(FilenameNormalForm, AssignmentTakesTheTextUnexpanded) {
  FILENAME f;
  // Assignment brings the text into normal form but replaces no special names, whereas the
  // constructors turn "<self>" into a path. Tests below that need a name kept exactly as written
  // therefore default-construct a FILENAME and then assign to it.
  f = "%APPDATA%\\x";
  EXPECT_EQ(Text(f), "%APPDATA%\\x");
  f = STRING("<self>");
  EXPECT_EQ(Text(f), "<self>");
  f = "~/a/b/";
  EXPECT_EQ(Text(f), "~\\a\\b");
  FILENAME g;
  g = f;
  EXPECT_EQ(Text(g), "~\\a\\b");
}

TEST(FilenameSpecialNames, SelfIsTheProgramFile) {
  char own[MAX_PATH];
  // A null module handle asks for the path of the running program, the value "<self>" must give in
  // whatever case it is written.
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  EXPECT_EQ(Text(FILENAME("<self>")), own);
  EXPECT_EQ(Text(FILENAME("<SELF>")), own);
  EXPECT_EQ(Text(FILENAME(STRING("<Self>"))), own);
}

TEST(FilenameSpecialNames, TmpAndTempGiveNewNamesInTheTempFolder) {
  const char* temp = std::getenv("TEMP");
  ASSERT_NE(temp, nullptr);
  FILENAME tempdir;
  // Assigned so that the folder gets the same normal form as DirPart's result, without a trailing
  // backslash. The comparison below also ignores case, as Windows paths do.
  tempdir = temp;
  std::set<std::string> seen;
  for (const char* name : {"<tmp>", "<temp>", "<TMP>", "<tmp>", "<Temp>"}) {
    FILENAME f(name);
    SCOPED_TRACE(Text(f));
    EXPECT_EQ(Upper(Text(f.DirPart())), Upper(Text(tempdir)));
    EXPECT_FALSE(f.NamePart().IsEmpty());
    // insert reports false for a name already in the set. The set spans all five rounds, so
    // "<tmp>" and "<temp>" may not hand out the same name either.
    EXPECT_TRUE(seen.insert(Text(f)).second) << "the same name twice";
  }
}

// dir may be null, but name may not: the trace text appends it without a check.
struct JOINCASE {
  const char* dir;
  const char* name;
  const char* expected;
};

TEST(FilenameJoining, DirAndName) {
  // An absolute name wins and the folder is dropped, also for "\b" and the drive-relative "c:x".
  // An empty or null folder counts as ".", and an empty name leaves the folder alone, with no
  // separator behind it.
  const JOINCASE cases[] = {
      {"C:\\a", "D:\\b", "D:\\b"},      {"", "b", ".\\b"},
      {nullptr, "b", ".\\b"},           {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:/a/", "b/c/", "C:\\a\\b\\c"}, {"C:\\a", "\\b", "\\b"},
      {"C:\\a", "c:x", "c:x"},          {"Z:\\", "x", "Z:\\x"},
      {"C:\\a", "", "C:\\a"},           {"C:\\a b", "c d.txt", "C:\\a b\\c d.txt"},
      {"x", "a..b", "x\\a..b"},
  };
  for (const JOINCASE& c : cases) {
    SCOPED_TRACE(std::string(c.dir ? c.dir : "<null>") + " + " + c.name);
    EXPECT_EQ(Text(FILENAME(c.dir, c.name)), c.expected);
    EXPECT_EQ(Text(FILENAME(STRING(c.dir), STRING(c.name))), c.expected);
  }
}

TEST(FilenameJoining, DirSubAndNameLeaveNoDotFolders) {
  // The middle part may be null or empty and is then left out. Its "." parts vanish wherever they
  // stand, so "s/./t" adds "s\t" and ".\." adds nothing. The "." that stands for an empty folder
  // does stay, as in ".\x".
  struct {
    const char *dir, *sub, *name, *expected;
  } cases[] = {
      {"C:\\a", "sub", "x.txt", "C:\\a\\sub\\x.txt"},
      {"C:\\a", ".", "x.txt", "C:\\a\\x.txt"},
      {"C:\\a", "", "x", "C:\\a\\x"},
      {"C:\\a", nullptr, "x", "C:\\a\\x"},
      {"C:\\a", ".\\.", "y", "C:\\a\\y"},
      {"C:\\a", "s/./t", "y", "C:\\a\\s\\t\\y"},
      {"", "", "x", ".\\x"},
      {"C:\\a", "sub", "", "C:\\a\\sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + (c.sub ? c.sub : "<null>") + " + " + c.name);
    EXPECT_EQ(Text(FILENAME(c.dir, c.sub, c.name)), c.expected);
  }
}

TEST(FilenameParts, NamePartAndDirPart) {
  // The name starts after the last separator, after a drive colon or after a leading "~". A path
  // without any of these has "." as its folder, so DirPart does not come back empty here. Two dots
  // inside a name, as in "x..y", do not split it.
  struct {
    const char *path, *name, *dir;
  } cases[] = {
      {"C:\\a\\b.txt", "b.txt", "C:\\a"}, {"C:\\b.txt", "b.txt", "C:"},
      {"C:b", "b", "C:"},                 {"b.txt", "b.txt", "."},
      {"~x", "x", "~"},                   {"a/b/c", "c", "a\\b"},
      {"..\\x..y", "x..y", ".."},         {"C:\\a\\%APPDATA%", "%APPDATA%", "C:\\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FILENAME f;
    f = c.path;
    EXPECT_EQ(Text(f.NamePart()), c.name);
    EXPECT_EQ(Text(f.DirPart()), c.dir);
  }
}

TEST(FilenameParts, IsAbsolute) {
  // A leading separator, a drive letter with colon or a leading "~" makes a path absolute. "C:x"
  // counts too, although Windows reads it against the current directory of that drive.
  struct {
    const char* path;
    bool absolute;
  } cases[] = {{"\\x", true},  {"/x", true},    {"C:x", true}, {"~\\x", true},
               {"~x", true},   {"x\\y", false}, {"", false},   {".\\x", false}};
  for (const auto& c : cases) {
    FILENAME f;
    f = c.path;
    EXPECT_EQ(f.IsAbsolute(), c.absolute) << c.path;
  }
}

class FilenameFile : public FileCase {};

TEST_F(FilenameFile, FsopenDefaultSharingFollowsTheMode) {
  std::string p = Path("shared.txt");
  ASSERT_TRUE(Write(p, "content"));

  // Without a share flag the mode decides: modes that can write shut out every other opener, and
  // plain reading lets in further readers but no writer. Each stage closes its files before the
  // next begins, since an open one would cause refusals of its own.
  FILE* writer = FILENAME::fsopen(p.c_str(), "w");
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "w"), nullptr) << "second writer";
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "a"), nullptr);
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "r"), nullptr) << "a writer denies reading";
  std::fclose(writer);

  FILE* reader = FILENAME::fsopen(p.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  FILE* second = FILENAME::fsopen(p.c_str(), "rb");
  EXPECT_NE(second, nullptr) << "readers share";
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "w"), nullptr) << "a reader denies writing";
  // EXPECT_NE lets the test go on after a failure, and fclose must not be given a null pointer.
  if (second) std::fclose(second);
  std::fclose(reader);

  // "r+" starts with r but can also write, so it gets the sharing of a writer.
  FILE* updater = FILENAME::fsopen(p.c_str(), "r+");
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "r"), nullptr) << "an updater denies reading";
  std::fclose(updater);

  // Nothing has the file open any more, so these refusals come from the mode itself and not from
  // sharing.
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "x"), nullptr) << "a mode without r, w or a";
  EXPECT_EQ(FILENAME::fsopen(p.c_str(), "b"), nullptr);
  EXPECT_EQ(FILENAME::fsopen(nullptr, "r"), nullptr);
  EXPECT_EQ(FILENAME::fsopen(Path("missing.txt").c_str(), "r"), nullptr);
}

TEST_F(FilenameFile, FsopenWithAnExplicitShareFlag) {
  std::string p = Path("open.txt");
  FILE* a = FILENAME::fsopen(p.c_str(), "w", _SH_DENYNO);
  ASSERT_NE(a, nullptr);
  // The explicit flag replaces the default chosen from the mode, under which this second writer
  // would be refused.
  FILE* b = FILENAME::fsopen(p.c_str(), "a", _SH_DENYNO);
  EXPECT_NE(b, nullptr) << "both allow sharing";
  if (b) std::fclose(b);
  std::fclose(a);
}

TEST_F(FilenameFile, StatusOperationsOnFilesAndDirectories) {
  FILENAME missing(Path("missing.txt").c_str());
  EXPECT_FALSE(missing.Exists());
  EXPECT_FALSE(missing.IsDirectory());
  EXPECT_EQ(missing.Size(), -1);
  // The value -1 is what INVALID_FILE_ATTRIBUTES becomes as an int.
  EXPECT_EQ(missing.GetAttributes(), -1);
  EXPECT_FALSE(missing.SetReadOnly(true));
  EXPECT_FALSE(missing.Delete());

  FILENAME file(Path("data.bin").c_str());
  ASSERT_TRUE(Write(file.CharPtr(), std::string(5000, 'x')));
  EXPECT_TRUE(file.Exists());
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_EQ(file.Size(), 5000);
  EXPECT_TRUE(file.SetReadOnly(true));
  EXPECT_TRUE(file.GetAttributes() & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(file.Delete()) << "a read-only file stays";
  EXPECT_TRUE(IsFile(file.CharPtr()));
  // The read-only flag must go before the Delete further down can succeed. The hidden flag set
  // next does not hinder it.
  EXPECT_TRUE(file.SetReadOnly(false));
  EXPECT_FALSE(file.GetAttributes() & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(file.SetAttributes(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(file.GetAttributes() & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(file.Delete());
  EXPECT_FALSE(IsFile(file.CharPtr()));

  FILENAME dir(Path("new folder").c_str());
  EXPECT_TRUE(dir.MkDir());
  EXPECT_FALSE(dir.MkDir()) << "exists already";
  EXPECT_TRUE(dir.IsDirectory());
  EXPECT_TRUE(dir.Exists());
  // A folder exists but has no size, so -1 does not by itself mean that the path is missing.
  EXPECT_EQ(dir.Size(), -1);
  EXPECT_FALSE(dir.Delete()) << "Delete removes files only";
  EXPECT_TRUE(dir.RmDir());
  EXPECT_FALSE(IsDir(dir.CharPtr()));
  EXPECT_FALSE(dir.RmDir());
}

// Returns void because the ASSERT macros leave the function with a plain return.
static void SetModTime(const std::string& path, int64_t unixseconds) {
  // The right to write attributes is enough for SetFileTime, and OPEN_EXISTING makes a missing
  // file an error instead of creating it.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // File times count steps of 100 nanoseconds from the year 1601, and 11644473600 seconds lie
  // between that and 1970. For 1000000000 the sum is 12644473600 seconds, or 126444736000000000
  // steps, which needs the 64-bit type.
  ULONGLONG t = (ULONGLONG)(unixseconds + 11644473600LL) * 10000000ULL;
  FILETIME ft = {(DWORD)t, (DWORD)(t >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
}

TEST_F(FilenameFile, ModTimeIsCachedUntilRefreshOrANewPath) {
  std::string p = Path("dated.txt");
  ASSERT_TRUE(Write(p, "x"));
  SetModTime(p, 1000000000);
  FILENAME f(p.c_str());
  EXPECT_EQ(f.ModTime(), 1000000000);
  // The file changes behind the object's back. f and its copy go on giving the first time, because
  // ModTime asks the disk only once per path unless it is called with true.
  SetModTime(p, 1200000000);
  EXPECT_EQ(f.ModTime(), 1000000000) << "from the cache";
  FILENAME copy(f);
  EXPECT_EQ(copy.ModTime(), 1000000000) << "the copy keeps the cache";
  EXPECT_EQ(f.ModTime(true), 1200000000);
  // The path is the same text as before, yet assigning it drops the stored time, so the next call
  // reads the new one.
  copy = p.c_str();
  EXPECT_EQ(copy.ModTime(), 1200000000) << "assignment clears the cache";
  EXPECT_EQ(FILENAME(Path("missing").c_str()).ModTime(), -1);
}

TEST_F(FilenameFile, RenameStaysInTheSameDirectory) {
  FILENAME a(Path("a.txt").c_str());
  ASSERT_TRUE(Write(a.CharPtr(), "A"));
  EXPECT_TRUE(a.Rename("b.txt", false));
  EXPECT_EQ(Read(Path("b.txt")), "A");
  EXPECT_FALSE(IsFile(Path("a.txt")));

  // Each step builds its FILENAME afresh from the path, so the test does not depend on whether an
  // object follows its own rename.
  FILENAME b(Path("b.txt").c_str());
  ASSERT_TRUE(IsDir(Dir));
  // The folder "elsewhere" does not exist. The call succeeds because that part is dropped and the
  // file lands beside its old place.
  EXPECT_TRUE(b.Rename("elsewhere\\c.txt", false)) << "only the name part counts";
  EXPECT_EQ(Read(Path("c.txt")), "A");

  FILENAME c(Path("c.txt").c_str());
  ASSERT_TRUE(Write(Path("d.txt"), "D"));
  // With false an existing target stops the rename and both files keep their contents; with true,
  // below, the target is replaced.
  EXPECT_FALSE(c.Rename("d.txt", false));
  EXPECT_EQ(Read(Path("c.txt")), "A");
  EXPECT_EQ(Read(Path("d.txt")), "D");
  EXPECT_TRUE(c.Rename("d.txt", true));
  EXPECT_EQ(Read(Path("d.txt")), "A");
  EXPECT_FALSE(IsFile(Path("c.txt")));
}

TEST_F(FilenameFile, RenameToItsOwnNameKeepsTheFile) {
  for (const char* newname : {"same.txt", "SAME.TXT", "other\\same.txt"}) {
    SCOPED_TRACE(newname);
    FILENAME f(Path("same.txt").c_str());
    ASSERT_TRUE(Write(f.CharPtr(), "keep"));
    // Clearing the way by deleting the target first would delete the source, as both are one file
    // here. Only the contents are checked, so the result of the call is left open.
    f.Rename(newname, true);
    EXPECT_EQ(Read(Path("same.txt")), "keep");
    DeleteFileA(Path("same.txt").c_str());
  }
}

TEST_F(FilenameFile, CopyToCopiesEveryByte) {
  // The sizes sit on and around multiples of 4096, where a copy in blocks could lose or repeat a
  // byte, and include the empty file.
  for (int size : {0, 1, 4095, 4096, 4097, 8192, 70001}) {
    SCOPED_TRACE(size);
    std::string bytes;
    // The i / 251 term keeps the blocks apart: i * 7 alone repeats every 256 bytes, but byte 4096
    // becomes 16 where byte 0 is 0, so swapped or repeated blocks are noticed.
    for (int i = 0; i < size; i++) bytes += (char)(i * 7 + i / 251);
    std::string src = Path("src.bin"), dst = Path("dst.bin");
    ASSERT_TRUE(Write(src, bytes));
    // The old target is longer than the largest source, 100000 against 70001 bytes, so a tail left
    // behind would fail the comparison.
    ASSERT_TRUE(Write(dst, std::string(100000, 'o')));
    EXPECT_TRUE(FILENAME(src.c_str()).CopyTo(dst.c_str(), true));
    EXPECT_EQ(Read(dst), bytes);
  }
}

TEST_F(FilenameFile, CopyToFailuresLeaveTheTargetAlone) {
  std::string src = Path("src.txt"), dst = Path("dst.txt");
  ASSERT_TRUE(Write(dst, "target"));
  EXPECT_FALSE(FILENAME(src.c_str()).CopyTo(dst.c_str(), true)) << "missing source";
  EXPECT_EQ(Read(dst), "target");

  ASSERT_TRUE(Write(src, "source"));
  EXPECT_FALSE(FILENAME(src.c_str()).CopyTo(dst.c_str(), false)) << "target exists";
  EXPECT_EQ(Read(dst), "target");

  // An open reader denies writing, so the copy cannot open its target, which must then keep its
  // text.
  FILE* lock = FILENAME::fsopen(dst.c_str(), "r");
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(FILENAME(src.c_str()).CopyTo(dst.c_str(), true)) << "target in use";
  std::fclose(lock);
  EXPECT_EQ(Read(dst), "target");

  EXPECT_FALSE(FILENAME(src.c_str()).CopyTo(src.c_str(), true)) << "onto itself";
  EXPECT_EQ(Read(src), "source") << "a copy onto itself must not empty the file";

  // Appending shuts out other readers without emptying the file, so the copy fails at its source.
  FILE* busy = FILENAME::fsopen(src.c_str(), "a");
  ASSERT_NE(busy, nullptr);
  std::string fresh = Path("fresh.txt");
  EXPECT_FALSE(FILENAME(src.c_str()).CopyTo(fresh.c_str(), true)) << "source in use";
  EXPECT_FALSE(IsFile(fresh)) << "the target is only made after the source opened";
  std::fclose(busy);
}

TEST_F(FilenameFile, MakeDirsCreatesEveryMissingFolder) {
  std::string deep = Path("a\\b c\\d");
  EXPECT_TRUE(MakeDirs(deep.c_str()));
  EXPECT_TRUE(IsDir(Path("a")));
  EXPECT_TRUE(IsDir(Path("a\\b c")));
  EXPECT_TRUE(IsDir(deep));
  // Folders that exist already count as success, so a repeated call gives true.
  EXPECT_TRUE(MakeDirs(STRING(deep.c_str()))) << "all there already";

  ASSERT_TRUE(Write(Path("file.txt"), "x"));
  EXPECT_FALSE(MakeDirs(Path("file.txt\\x").c_str())) << "a file in the way";
  EXPECT_FALSE(IsDir(Path("file.txt\\x")));
}

TEST_F(FilenameFile, ChDirChangesTheCurrentDirectory) {
  char before[MAX_PATH];
  // The current directory belongs to the whole process. It is saved here and put back at the end,
  // because later tests would inherit it and Windows does not remove a folder that is in use as
  // one.
  GetCurrentDirectoryA(MAX_PATH, before);
  EXPECT_FALSE(ChDir(Path("missing").c_str()));
  ASSERT_TRUE(MakeDirs(Path("here and there").c_str()));
  EXPECT_TRUE(ChDir(Path("here and there").c_str()));
  char now[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, now);
  EXPECT_EQ(Upper(now), Upper(Path("here and there")));
  SetCurrentDirectoryA(before);
}

// A drive root in normal form ("Z:") is the root, not the drive's current directory.
TEST_F(FilenameFile, ChDirToADriveRootInNormalForm) {
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_TRUE(MakeDirs(Path("deeper").c_str()));
  // The process stands in a subfolder of the same drive. Were "Z:" passed on to Windows as it is,
  // it would mean this very folder and the change would seem to succeed without moving.
  ASSERT_TRUE(SetCurrentDirectoryA(Path("deeper").c_str()));
  FILENAME root(Dir.substr(0, 3).c_str());
  ASSERT_EQ(Text(root), Dir.substr(0, 2));
  EXPECT_TRUE(ChDir(root));
  char now[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, now);
  // Windows reports a drive root with its backslash, so three characters are compared here,
  // although the FILENAME holds two.
  EXPECT_EQ(Upper(now), Upper(Dir.substr(0, 3)));
  SetCurrentDirectoryA(before);
}

TEST_F(FilenameFile, DriveLettersOfWine) {
  // The name held is "C:" without a backslash, and it must still count as the root folder.
  EXPECT_TRUE(FILENAME("C:\\").IsDirectory());
  EXPECT_TRUE(FILENAME("C:\\", "windows").IsDirectory());
  EXPECT_EQ(Text(FILENAME("C:\\", "windows")), "C:\\windows");
  // The scratch folder is reached through its own drive letter (Z: on Wine).
  ASSERT_EQ(Dir[1], ':');
  FILENAME root(Dir.substr(0, 3).c_str());
  EXPECT_EQ(Text(root), Dir.substr(0, 2));
  EXPECT_TRUE(root.IsDirectory());
  std::string lower = Dir;
  // The other case of the drive letter must lead to the same file, shown by the size of the one
  // byte just written.
  lower[0] = (char)tolower((unsigned char)lower[0]);
  ASSERT_TRUE(Write(Path("drive.txt"), "d"));
  EXPECT_EQ(FILENAME(lower.c_str(), "drive.txt").Size(), 1);
}

}  // namespace
