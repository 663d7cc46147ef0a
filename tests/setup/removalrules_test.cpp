// removalrules_test: the deletion rules on real files and folders under Wine: recorded items
// only inside their folder and never behind a link, the tree deletion refusing the folders of
// the system and its users, empty folders removed deepest first, and the protection list read
// as the copy step read it.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/containers/stringarray.h"
#include "setup/install/copyjournal.h"
#include "setup/install/removalrules.h"
#include "tests/support/filecase.h"

namespace {

using namespace REMOVALRULES;

class RemovalRules : public FileCase {
 protected:
  void SetUp() override {
    FileCase::SetUp();
    Folder = Path("installed");
    Outside = Path("outside");
    ASSERT_TRUE(Write(Outside + "\\precious.txt", "keep me"));
    ASSERT_TRUE(Write(Folder + "\\readme.txt", "r"));
  }
  std::string Folder, Outside;
};

TEST_F(RemovalRules, ItemsOutsideTheFolderNameNothing) {
  const struct {
    const char* Item;
    bool Inside;
  } cases[] = {
      {"readme.txt", true},
      {"docs/demo.ini", true},
      {"docs\\demo.ini", true},
      {"a..b.txt", true},
      {"", false},
      {"../outside/precious.txt", false},
      {"docs/../../outside/precious.txt", false},
      {"..\\outside\\precious.txt", false},
      {"docs/. ./x", false},
      {"docs/.../x", false},
      {"C:/windows/win.ini", false},
      {"C:win.ini", false},
      {"\\windows\\win.ini", false},
      {"/windows/win.ini", false},
      {"\\\\server\\share\\x", false},
      {"~/x.txt", false},
      {"readme.txt:stream", false},
  };
  for (const auto& c : cases) {
    const FILENAME path = ItemPath(STRING(Folder.c_str()), STRING(c.Item));
    EXPECT_EQ(!path.IsEmpty(), c.Inside) << c.Item << " -> " << path.CharPtr();
    if (c.Inside) {
      EXPECT_EQ(std::string(path.CharPtr()).rfind(Folder + "\\", 0), 0u) << c.Item;
    }
  }
  EXPECT_TRUE(ItemPath(STRING(""), STRING("readme.txt")).IsEmpty());
  // An outside item is refused and leaves the file it names alone.
  EXPECT_EQ(DeleteItem(STRING(Folder.c_str()), STRING("../outside/precious.txt")),
            REMOVED_OUTSIDE);
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
}

TEST_F(RemovalRules, DeleteItemReportsEachOutcome) {
  ASSERT_TRUE(Write(Folder + "\\docs\\demo.ini", "i"));
  ASSERT_TRUE(Write(Folder + "\\locked.txt", "l"));
  ASSERT_TRUE(Write(Folder + "\\readonly.txt", "ro"));
  ASSERT_TRUE(SetFileAttributesA((Folder + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE locked = CreateFileA((Folder + "\\locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  const STRING folder(Folder.c_str());
  EXPECT_EQ(DeleteItem(folder, STRING("docs/demo.ini")), REMOVED_DELETED);
  EXPECT_FALSE(IsFile(Folder + "\\docs\\demo.ini"));
  EXPECT_TRUE(IsDir(Folder + "\\docs")) << "folders are not the item's";
  EXPECT_EQ(DeleteItem(folder, STRING("readonly.txt")), REMOVED_DELETED);
  EXPECT_FALSE(IsFile(Folder + "\\readonly.txt"));
  EXPECT_EQ(DeleteItem(folder, STRING("gone.txt")), REMOVED_MISSING);
  EXPECT_EQ(DeleteItem(folder, STRING("docs")), REMOVED_MISSING);
  EXPECT_EQ(DeleteItem(folder, STRING("locked.txt")), REMOVED_FAILED);
  EXPECT_TRUE(IsFile(Folder + "\\locked.txt"));
  CloseHandle(locked);
}

TEST_F(RemovalRules, NothingIsDeletedThroughALink) {
  // A folder inside the installation that is a link to a folder outside it.
  ASSERT_TRUE(MakeFolderLink(Folder + "\\data", Outside)) << "no link could be made";
  const STRING folder(Folder.c_str());
  EXPECT_EQ(DeleteItem(folder, STRING("data/precious.txt")), REMOVED_LINK);
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  // The installed folder itself a link: nothing below it is touched.
  const std::string linked = Path("linked");
  ASSERT_TRUE(MakeFolderLink(linked, Outside)) << "no link could be made";
  EXPECT_TRUE(BehindLink(STRING(linked.c_str()), STRING((linked + "\\precious.txt").c_str())));
  EXPECT_EQ(DeleteItem(STRING(linked.c_str()), STRING("precious.txt")), REMOVED_LINK);
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  EXPECT_FALSE(BehindLink(folder, STRING((Folder + "\\readme.txt").c_str())));
  // A shell folder may itself be a link the system made (Wine's Desktop is one): a shortcut
  // in it goes, but a link below it still stops the deletion.
  ASSERT_TRUE(Write(Outside + "\\App.LNK", "shortcut"));
  EXPECT_EQ(DeleteItem(STRING(linked.c_str()), STRING("App.LNK"), true), REMOVED_DELETED);
  EXPECT_FALSE(IsFile(Outside + "\\App.LNK"));
  EXPECT_EQ(DeleteItem(folder, STRING("data/precious.txt"), true), REMOVED_LINK);
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  // Removing empty folders neither enters nor removes the link.
  RemoveEmptyFolders(folder);
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  EXPECT_NE(GetFileAttributesA((Folder + "\\data").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RemovalRules, EmptyFoldersGoDeepestFirstAndOthersStay) {
  ASSERT_TRUE(CreateDirectoryA((Folder + "\\a").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((Folder + "\\a\\b").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((Folder + "\\a\\b\\c").c_str(), nullptr));
  ASSERT_TRUE(Write(Folder + "\\kept\\user.txt", "u"));
  const STRING folder(Folder.c_str());
  EXPECT_EQ(RemoveEmptyFolders(folder), 3);
  EXPECT_FALSE(IsDir(Folder + "\\a"));
  EXPECT_EQ(Read(Folder + "\\kept\\user.txt"), "u");
  EXPECT_TRUE(IsDir(Folder)) << "a folder that still holds files stays";
  // Once empty, the folder itself goes as well.
  ASSERT_TRUE(DeleteFileA((Folder + "\\kept\\user.txt").c_str()));
  ASSERT_TRUE(DeleteFileA((Folder + "\\readme.txt").c_str()));
  EXPECT_EQ(RemoveEmptyFolders(folder), 2);
  EXPECT_FALSE(IsDir(Folder));
  EXPECT_EQ(RemoveEmptyFolders(folder), 0);
}

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return "";
  return path;
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('\\')); }

TEST_F(RemovalRules, TreeDeletionRefusesTheFoldersOfTheSystemAndItsUsers) {
  char windows[MAX_PATH] = "", temp[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, sizeof(windows));
  GetTempPathA(sizeof(temp), temp);
  const std::string profile = ShellFolder(CSIDL_PROFILE);
  const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
  const std::string appdata = ShellFolder(CSIDL_APPDATA);
  const std::string programfiles = ShellFolder(CSIDL_PROGRAM_FILES);
  const std::string documents = ShellFolder(CSIDL_PERSONAL);
  const std::string commondata = ShellFolder(CSIDL_COMMON_APPDATA);
  for (const std::string& f : {profile, desktop, appdata, programfiles, documents, commondata})
    ASSERT_FALSE(f.empty());
  const struct {
    std::string Folder;
    bool Refused;
  } cases[] = {
      {"C:\\", true},
      {"C:", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\", true},
      {windows, true},
      {std::string(windows) + "\\system32", true},
      {std::string(windows) + "\\", true},
      {programfiles, true},
      {programfiles + "\\", true},
      {programfiles + "\\NuVex Demo\\..", true},
      {Parent(programfiles), true},  // the drive holding it
      {profile, true},
      {Parent(profile), true},  // the folder of all profiles
      {desktop, true},
      {Parent(desktop), true},
      {appdata, true},
      {documents, true},
      {commondata, true},
      {temp, true},
      {"", true},
      {programfiles + "\\NuVex Demo", false},
      {appdata + "\\NuVex\\NuVexDemo", false},
      {commondata + "\\NuVex\\NuVexDemo", false},
      {desktop + "\\My Product", false},
      {std::string(temp) + "nuvex-removal-test", false},
      {Folder, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HoldsSystemFolder(STRING(c.Folder.c_str())), c.Refused) << c.Folder;

  // A refused tree keeps everything; an ordinary one goes with its sub-folders.
  EXPECT_EQ(DeleteFolderTree(STRING(appdata.c_str())), 0);
  EXPECT_TRUE(IsDir(appdata));
  ASSERT_TRUE(Write(Folder + "\\sub\\deep\\x.txt", "x"));
  EXPECT_EQ(DeleteFolderTree(STRING(Folder.c_str())), 1);
  EXPECT_FALSE(IsDir(Folder));
  EXPECT_EQ(DeleteFolderTree(STRING(Folder.c_str())), 1) << "a missing folder is gone";
}

TEST_F(RemovalRules, TreeDeletionNeverTouchesWhatALinkPointsTo) {
  ASSERT_TRUE(MakeFolderLink(Folder + "\\data", Outside)) << "no link could be made";
  const int gone = DeleteFolderTree(STRING(Folder.c_str()));
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  EXPECT_FALSE(IsFile(Folder + "\\readme.txt"));
  // Wine cannot remove a Unix link through Win32, so there the folder keeps the link.
  EXPECT_EQ(gone, OnWine() ? 0 : 1);
}

TEST_F(RemovalRules, ProtectionMatchesAsTheCopyStepMatched) {
  const struct {
    const char* Member;
    const char* Protect;
    bool Kept;
  } cases[] = {
      {"docs/demo.ini", "demo.ini", true},          // the bare name equals an entry
      {"docs/demo.ini", "DEMO.INI", true},
      {"docs/demo.ini", "docs/demo.ini", true},     // the whole member, as at install time
      {"docs/demo.ini", "docs\\demo.ini", true},
      {"docs/demo.ini", "*.ini", true},
      {"docs/demo.ini", "docs/*", true},
      {"docs/demo.ini", "docs/dem?.ini;settings", true},
      {"docs/demo.ini", "readme.txt| *.INI ", true},
      {"docs/demo.ini", "other/demo.ini", false},
      {"docs/demo.ini", "demo", false},
      {"docs/demo.ini", "*.txt", false},
      {"docs/demo.ini", "", false},
      {"readme.txt", "readme.txt;note", true},       // the pattern before ";"
      {"readme.txt", "read*.doc", false},
      {"sub/readme.txt", "readme.txt;note", false},  // neither the bare name nor the member
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsProtected(STRING(c.Member), STRING(c.Protect)), c.Kept)
        << c.Member << " with " << c.Protect;
  EXPECT_FALSE(IsProtected(STRING("readme.txt"), STRING()));
}

// A folder whose name begins with a protected folder's name is no protected folder: the
// comparison stops at a separator ("...\App" beside "...\AppData").
TEST_F(RemovalRules, APrefixOfAProtectedNameIsNoProtectedFolder) {
  const std::string appdata = Parent(ShellFolder(CSIDL_APPDATA));  // the profile's AppData
  ASSERT_EQ(appdata.substr(appdata.size() - 8), "\\AppData");
  const std::string app = appdata.substr(0, appdata.size() - 4);  // "...\App"
  ASSERT_TRUE(Write(app + "\\nuvex-removalrules.txt", "x"));
  EXPECT_FALSE(HoldsSystemFolder(STRING(app.c_str())));
  EXPECT_EQ(DeleteFolderTree(STRING(app.c_str())), 1);
  EXPECT_FALSE(IsDir(app));
  EXPECT_TRUE(IsDir(appdata));
}

// An installed folder that is a link stays a link: neither it nor the empty folder it names
// goes with the installation's empty folders.
TEST_F(RemovalRules, AFolderThatIsALinkIsNotRemoved) {
  ASSERT_TRUE(CreateDirectoryA((Outside + "\\empty").c_str(), nullptr));
  ASSERT_TRUE(MakeFolderLink(Folder + "\\data", Outside + "\\empty"));
  STRINGARRAY items(4);
  items.Add(STRING("data/"));
  items.Add(STRING("data/x.txt"));
  RemoveItemFolders(STRING(Folder.c_str()), items);
  RemoveEmptyFolders(STRING(Folder.c_str()));
  EXPECT_NE(GetFileAttributesA((Folder + "\\data").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(IsDir(Outside + "\\empty"));
}

// Only the folders the installation made go, when the entry lists them; one that was there
// before stays, empty as it is.
TEST_F(RemovalRules, OnlyTheFoldersTheInstallationMadeGo) {
  for (const char* folder : {"\\made", "\\made\\deeper", "\\mine", "\\docs", "\\docs\\mysub"})
    ASSERT_TRUE(CreateDirectoryA((Folder + folder).c_str(), nullptr)) << folder;
  STRINGARRAY items(4), created(4);
  items.Add(STRING("docs/"));
  items.Add(STRING("made/deeper/"));
  created.Add(STRING("made"));
  created.Add(STRING("made/deeper"));
  created.Add(STRING("docs"));
  EXPECT_EQ(RemoveItemFolders(STRING(Folder.c_str()), items, &created), 2);
  EXPECT_EQ(RemoveEmptyFolders(STRING(Folder.c_str()), &created), 0);
  EXPECT_FALSE(IsDir(Folder + "\\made"));
  EXPECT_TRUE(IsDir(Folder + "\\mine"));
  EXPECT_TRUE(IsDir(Folder + "\\docs\\mysub")) << "docs holds the user's folder";
  EXPECT_TRUE(IsDir(Folder)) << "the folder was there before: not listed";
  ASSERT_TRUE(DeleteFileA((Folder + "\\readme.txt").c_str()));
  created.Add(STRING("."));
  EXPECT_EQ(RemoveEmptyFolders(STRING(Folder.c_str()), &created), 0) << "it still holds mine";
  EXPECT_TRUE(IsDir(Folder + "\\mine"));
}

// The rollback of a copy into "...\Acme" leaves what it recorded in "...\Acme2" alone, though
// its name begins with the destination's: a file it would delete, a file it would give its
// original back, a folder it would remove; nor does the entry list that folder as created.
TEST_F(RemovalRules, RollbackStaysInsideItsDestination) {
  const std::string acme = Path("t\\Acme");
  const std::string other = acme + "2";
  ASSERT_TRUE(Write(other + "\\created.txt", "another product's"));
  ASSERT_TRUE(Write(other + "\\replaced.txt", "another product's"));
  ASSERT_TRUE(Write(other + "\\original.tmp", "an original"));
  ASSERT_TRUE(CreateDirectoryA((other + "\\empty").c_str(), nullptr));
  ASSERT_TRUE(Write(acme + "\\mine.txt", "this run's"));
  ASSERT_TRUE(CreateDirectoryA((acme + "\\made").c_str(), nullptr));
  COPYJOURNAL journal{PATHNAME::FromText(acme.c_str())};
  journal.RecordFolder(PATHNAME::FromText((other + "\\empty").c_str()));
  journal.RecordFolder(PATHNAME::FromText((acme + "\\made").c_str()));
  journal.RecordFile(PATHNAME::FromText((other + "\\created.txt").c_str()), false, PATHNAME());
  journal.RecordFile(PATHNAME::FromText((other + "\\replaced.txt").c_str()), true,
                     PATHNAME::FromText((other + "\\original.tmp").c_str()));
  journal.RecordFile(PATHNAME::FromText((acme + "\\mine.txt").c_str()), false, PATHNAME());
  EXPECT_STREQ(journal.CreatedFolders().CharPtr(), "made");
  journal.Rollback();
  EXPECT_EQ(Listing(other), (std::vector<std::string>{"created.txt", "empty\\", "original.tmp",
                                                      "replaced.txt"}));
  EXPECT_EQ(Read(other + "\\created.txt"), "another product's");
  EXPECT_EQ(Read(other + "\\replaced.txt"), "another product's");
  EXPECT_FALSE(IsFile(acme + "\\mine.txt"));
  EXPECT_FALSE(IsDir(acme + "\\made"));
}

// The rollback gives an original back and removes a created folder only where both are
// themselves below the destination: an original kept behind a folder that became a link, a
// target that became a link to a file outside, a created folder that became a link to an empty
// folder outside. Each link stays, and what it names stays as it was.
TEST_F(RemovalRules, RollbackNeverMovesNorRemovesThroughALink) {
  const std::string acme = Path("Acme");
  ASSERT_TRUE(Write(acme + "\\replaced.txt", "new"));
  ASSERT_TRUE(Write(acme + "\\target.txt.tmp", "original of target"));
  ASSERT_TRUE(Write(Outside + "\\other.txt", "other"));
  ASSERT_TRUE(CreateDirectoryA((Outside + "\\empty").c_str(), nullptr));
  ASSERT_TRUE(MakeFolderLink(acme + "\\linked", Outside)) << "no link could be made";
  ASSERT_TRUE(MakeFolderLink(acme + "\\made", Outside + "\\empty")) << "no link could be made";
  ASSERT_TRUE(MakeFileLink(acme + "\\target.txt", Outside + "\\other.txt"));
  COPYJOURNAL journal{PATHNAME::FromText(acme.c_str())};
  journal.RecordFolder(PATHNAME::FromText((acme + "\\made").c_str()));
  journal.RecordFile(PATHNAME::FromText((acme + "\\replaced.txt").c_str()), true,
                     PATHNAME::FromText((acme + "\\linked\\precious.txt").c_str()));
  journal.RecordFile(PATHNAME::FromText((acme + "\\target.txt").c_str()), true,
                     PATHNAME::FromText((acme + "\\target.txt.tmp").c_str()));
  EXPECT_EQ(journal.Rollback(), 0) << "what it left is not undone";
  EXPECT_EQ(Read(Outside + "\\precious.txt"), "keep me");
  EXPECT_EQ(Read(acme + "\\replaced.txt"), "new");
  EXPECT_EQ(Read(Outside + "\\other.txt"), "other");
  EXPECT_EQ(Read(acme + "\\target.txt.tmp"), "original of target");
  EXPECT_TRUE(IsDir(Outside + "\\empty"));
  EXPECT_NE(GetFileAttributesA((acme + "\\made").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A created folder that is a protected place (here the temporary folder, made by the run above
// its destination) is never removed by a rollback, though it is empty again; the destination
// below it goes.
TEST_F(RemovalRules, RollbackKeepsAProtectedFolderItCreated) {
  const std::string temp = Path("temp");
  const std::string acme = temp + "\\Acme";
  ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(acme.c_str(), nullptr));
  char savedtemp[MAX_PATH] = "", savedtmp[MAX_PATH] = "";
  const bool hadtemp = GetEnvironmentVariableA("TEMP", savedtemp, sizeof(savedtemp)) > 0;
  const bool hadtmp = GetEnvironmentVariableA("TMP", savedtmp, sizeof(savedtmp)) > 0;
  ASSERT_TRUE(SetEnvironmentVariableA("TEMP", temp.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableA("TMP", temp.c_str()));
  COPYJOURNAL journal{PATHNAME::FromText(acme.c_str())};
  journal.RecordFolder(PATHNAME::FromText(temp.c_str()));
  journal.RecordFolder(PATHNAME::FromText(acme.c_str()));
  const int ok = journal.Rollback();
  SetEnvironmentVariableA("TEMP", hadtemp ? savedtemp : nullptr);
  SetEnvironmentVariableA("TMP", hadtmp ? savedtmp : nullptr);
  EXPECT_EQ(ok, 0);
  EXPECT_FALSE(IsDir(acme));
  EXPECT_TRUE(IsDir(temp));
}

}  // namespace
