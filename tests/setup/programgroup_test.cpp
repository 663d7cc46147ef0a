// programgroup_test: PROGRAMGROUP's install actions under Wine, against the Wine user's real
// Start-menu and Desktop folders and Wine's ShellLink and InternetShortcut objects: shell links
// read back through IShellLinkA, internet shortcuts, the desktop-icon rules, user and all-users
// groups, the renaming of an earlier group, the uninstall shortcut, the shortcut values of the
// uninstall entry, hooks 9 and 10, names that would leave their folder, and the firewall calls.
//
// Wine 8's firewall objects keep no list, so the firewall is observed through the log: which
// program is added under which name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/filename.h"
#include "setup/install/programgroup.h"
#include "setup/install/shortcuts.h"
#include "setup/install/uninstallentry.h"
#include "setup/installstate.h"
#include "setup/setupsettings.h"
#include "tests/support/testwin.h"
#include "tests/setup/grouptest.h"

namespace GROUPTEST {
namespace {

// Runs PROGRAMGROUP against real folders and judges it by what it leaves behind: links and files
// on disk, values in the uninstall entry, hook calls and log lines. A test first fills gSettings
// through Set, then calls Make with a PROGRAMGROUPCHOICE from Choice, then reads the results back.
// The order matters because Make builds its PROGRAMGROUP from gSettings as they stand at that
// moment. Tests that run Make more than once share the disk and the uninstall entry between runs,
// so what one run leaves is input to the next unless the test clears it.
class ProgramGroupTest : public GroupTest {
 protected:
  PROGRAMGROUPCHOICE Choice(bool makeGroup = true, bool allUsers = false, bool desktop = false) {
    PROGRAMGROUPCHOICE choice;
    choice.MakeGroup = makeGroup;
    choice.AllUsers = allUsers;
    choice.DesktopIcon = desktop;
    choice.UserBase = UserBase.c_str();
    // Where no common folder is known, the user's folder stands in, so an all-users choice still
    // has a base. Both operands are members, so the conditional makes no temporary string whose
    // characters would be gone after this line.
    choice.CommonBase = (CommonBase.empty() ? UserBase : CommonBase).c_str();
    return choice;
  }
  // Runs the actions on a fresh PROGRAMGROUP; its log.
  std::string Make(const PROGRAMGROUPCHOICE& choice) {
    // The object lives wholly inside the lambda, so the returned log also covers its construction
    // and destruction.
    return LogOf([&] {
      PROGRAMGROUP group(gSettings);
      group.Make(choice);
    });
  }
  // The folder expected for a current-user group with no hook interfering. All-users and
  // redirected groups lie elsewhere, and their tests build the path themselves.
  std::string Group() const { return UserBase + "\\" + Product; }
};

// An entry is "name;target;arguments;icon", and fields left off at the end read as empty strings,
// not null. The description is the last part of the name, so "Tools\Helper" gives "Helper".
TEST(ShortcutEntryTest, FieldsNamesAndKinds) {
  const SHORTCUTENTRY full(STRING("Tools\\Helper;*bin\\helper.exe;-a b;h.ico:2"));
  EXPECT_STREQ(full.Name.CharPtr(), "Tools\\Helper");
  EXPECT_STREQ(full.Target.CharPtr(), "*bin\\helper.exe");
  EXPECT_STREQ(full.Arguments.CharPtr(), "-a b");
  EXPECT_STREQ(full.Icon.CharPtr(), "h.ico:2");
  EXPECT_STREQ(full.Description().CharPtr(), "Helper");
  const SHORTCUTENTRY bare(STRING("Only"));
  EXPECT_STREQ(bare.Target.CharPtr(), "");
  EXPECT_STREQ(bare.Arguments.CharPtr(), "");
  EXPECT_STREQ(bare.Description().CharPtr(), "Only");

  const struct {
    const char* Target;
    bool Internet;
  } kinds[] = {{"http://x.org", true},   {"HTTPS://X.ORG/a", true}, {"httpx://x", false},
               {"*http://x.org", false}, {"ftp://x.org", false},    {"app.exe", false}};
  // STRING's || joins text here and is no logical or: "N;" and "app.exe" become the entry
  // "N;app.exe".
  for (const auto& k : kinds)
    EXPECT_EQ(SHORTCUTENTRY(STRING("N;") || k.Target).IsInternetShortcut(), k.Internet)
        << k.Target;

  // A name may go down into sub-folders but never up or to a root. Empty parts are refused too
  // ("Sub\\App", "Sub\"), as are "/" used as a separator around ".." and dots spaced apart as in
  // ". .". A dot inside a part, as in "App 2.0", does no harm.
  const struct {
    const char* Name;
    bool Safe;
  } names[] = {{"App", true},          {"Sub\\App", true},  {"App 2.0", true},
               {"", false},            {"..\\Out", false},  {"Sub\\..\\..\\Out", false},
               {"\\Root", false},      {"C:\\Out", false},  {"Sub\\\\App", false},
               {"Sub/../Out", false},  {". .\\Out", false}, {"Sub\\", false}};
  for (const auto& n : names)
    EXPECT_EQ(SHORTCUTENTRY(STRING(n.Name) || ";app.exe").HasSafeName(), n.Safe) << n.Name;
}

// "*" marks a candidate, and DesktopEntry returns it with "#" in place of the "*". With
// DesktopIcon unset a candidate is offered as 1; a set value is passed on, so "5" gives 5 and "0"
// gives 0 while the entry is still returned. In the last row nothing carries "*", so the offer is
// 0 and the entry empty although DesktopIcon is 2.
TEST_F(ProgramGroupTest, DesktopCandidateIsTheLastMarkedEntryOfferedByDesktopIcon) {
  const struct {
    const char* Opts;
    const char* DesktopIcon;  // null: not set
    int Offer;
    const char* Entry;
  } cases[] = {
      {"A;a.exe|B;*b.exe;-x;b.ico:1", nullptr, 1, "B;#b.exe;-x;b.ico:1"},
      {"A;*a.exe|B;*b.exe", "2", 2, "B;#b.exe;"},
      {" A;*a.exe;-q | ", "5", 5, "A;#a.exe;-q"},
      {"A;*a.exe", "0", 0, "A;#a.exe;"},
      {"A;a.exe|B;#b.exe", "2", 0, ""},
  };
  for (const auto& c : cases) {
    // Starts each row with empty settings, so that a DesktopIcon set by one row cannot reach the
    // next.
    gSettings = HASH();
    Set("StartmenuOpts", c.Opts);
    if (c.DesktopIcon) Set("DesktopIcon", c.DesktopIcon);
    const PROGRAMGROUP group(gSettings);
    EXPECT_EQ(group.DesktopOffer(), c.Offer) << c.Opts;
    EXPECT_STREQ(STRING(group.DesktopEntry()).NonNull().CharPtr(), c.Entry) << c.Opts;
  }
}

TEST_F(ProgramGroupTest, ShellLinksReadBackWithTheirFields) {
  char found[MAX_PATH];
  // Finds the path Windows itself would pick, which the "%PATH%\notepad.exe" target below must
  // resolve to.
  ASSERT_TRUE(SearchPathA(nullptr, "notepad.exe", nullptr, MAX_PATH, found, nullptr));
  // The blanks around "|" must not end up in names or targets. "Note" has the icon ":", with
  // neither file nor number, and "Lost" names a file that no search finds.
  Set("StartmenuOpts",
      "App;app.exe;-x \"1 2\";app.ico:3| Tools\\Helper;bin\\helper.exe |"
      "Note;C:\\windows\\notepad.exe;doc.txt;:|Search;%PATH%\\notepad.exe|"
      "Lost;%PATH%\\nuvex_no_such.dll;;icons\\x.ico");
  for (const char* file : {"app.exe", "app.ico", "bin\\helper.exe"}) MakeDestFile(file);
  Make(Choice());

  // A relative target or icon is taken below Dest, an absolute one stays. A %PATH% target that is
  // not found falls back to the relative rule with its text unexpanded, hence
  // Dest\%PATH%\nuvex_no_such.dll. The icon ":" yields Dest plus a bare backslash and index 0.
  const struct {
    const char* Name;
    std::string Path, Arguments, Description, IconFile;
    int IconIndex;
  } links[] = {
      {"App", Dest + "\\app.exe", "-x \"1 2\"", "App", Dest + "\\app.ico", 3},
      {"Tools\\Helper", Dest + "\\bin\\helper.exe", "", "Helper", "", 0},
      {"Note", "C:\\windows\\notepad.exe", "doc.txt", "Note", Dest + "\\", 0},
      {"Search", found, "", "Search", "", 0},
      {"Lost", Dest + "\\%PATH%\\nuvex_no_such.dll", "", "Lost", Dest + "\\icons\\x.ico", 0},
  };
  for (const auto& l : links) {
    const LINK link = ReadLink(Group() + "\\" + l.Name + ".LNK");
    ASSERT_TRUE(link.Loaded) << l.Name;
    EXPECT_TRUE(SameText(link.Path, l.Path)) << l.Name << ": " << link.Path;
    EXPECT_EQ(link.Arguments, l.Arguments) << l.Name;
    // The working folder is Dest even for programs that lie outside it, such as notepad.
    EXPECT_TRUE(SameText(link.WorkingDir, Dest)) << l.Name << ": " << link.WorkingDir;
    EXPECT_EQ(link.Description, l.Description) << l.Name;
    EXPECT_TRUE(SameText(link.IconFile, l.IconFile)) << l.Name << ": " << link.IconFile;
    EXPECT_EQ(link.IconIndex, l.IconIndex) << l.Name;
  }
  EXPECT_EQ(EntryValue("UninstallStartmenu"), Group());
  // Names are recorded in the order of the settings, with their sub-folder and without an
  // extension.
  EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), "App|Tools\\Helper|Note|Search|Lost");
  EXPECT_EQ(EntryValue("UninstallDesktopFiles"), "<missing>");
}

TEST_F(ProgramGroupTest, InternetShortcutsGoIntoTheGroupOnly) {
  Set("StartmenuOpts", "Home;https://example.com/nuvex|Web\\Docs;HTTP://EXAMPLE.ORG/docs|"
                       "Site;*http://example.net/");
  Set("DesktopIcon", "2");
  const std::string made = Make(Choice(true, false, true));
  // Wine has the InternetShortcut object: the files below are its work.
  EXPECT_NE(made.find("-> https://example.com/nuvex, 0x00000000"), std::string::npos) << made;

  const struct {
    const char* Name;
    const char* Url;
  } urls[] = {{"Home", "https://example.com/nuvex"},
              {"Web\\Docs", "HTTP://EXAMPLE.ORG/docs"}};
  for (const auto& u : urls) {
    const std::string file = Group() + "\\" + u.Name + ".URL";
    const std::string text = TESTWIN::ReadFileBytes(file);
    EXPECT_NE(text.find("[InternetShortcut]"), std::string::npos) << file << ":\n" << text;
    EXPECT_NE(text.find(std::string("URL=") + u.Url), std::string::npos) << file << ":\n" << text;
  }
  // A marked address is no internet shortcut (its target begins with "*"): it is made as a shell
  // link, on the desktop too, and never as an internet shortcut there.
  DesktopFiles.push_back("Site.LNK");
  // Both .URL checks are needed: the first would catch the desktop copy, the second the one in the
  // group.
  EXPECT_FALSE(IsFile(Desktop + "\\Site.URL"));
  EXPECT_FALSE(IsFile(Group() + "\\Site.URL"));
  EXPECT_TRUE(IsFile(Desktop + "\\Site.LNK"));
  // The list does not tell .URL from .LNK, so an internet shortcut and a shell link are recorded
  // alike.
  EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), "Home|Web\\Docs|Site");
  EXPECT_EQ(EntryValue("UninstallDesktopFiles"), "Site");

  // Without a program group no internet shortcut is made at all.
  const std::string log = Make(Choice(false));
  EXPECT_EQ(log.find("SETUP::SaveInternetShortcut"), std::string::npos) << log;
}

TEST_F(ProgramGroupTest, DesktopIconOnlyWhenTicked) {
  const struct {
    bool MakeGroup, Desktop;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    // Closes the fixture gtest opened, or the previous row's, and opens a new one. Otherwise a
    // link or entry value left by one row could make the "<missing>" checks of the next fail. The
    // last row's fixture is closed by gtest.
    TearDown();
    SetUp();
    Set("StartmenuOpts", "App;*app.exe;-d;app.ico:1|Other;other.exe");
    DesktopFiles.push_back("App.LNK");
    MakeDestFile("app.exe");
    Make(Choice(c.MakeGroup, false, c.Desktop));
    const std::string where = std::string("group=") + (c.MakeGroup ? "1" : "0") +
                              " desktop=" + (c.Desktop ? "1" : "0");
    EXPECT_EQ(IsDir(Group()), c.MakeGroup) << where;
    EXPECT_EQ(IsFile(Group() + "\\App.LNK"), c.MakeGroup) << where;
    // Reading a link that does not exist is fine here: Loaded is then false, which is what the
    // unticked row expects.
    const LINK link = ReadLink(Desktop + "\\App.LNK");
    EXPECT_EQ(link.Loaded, c.Desktop) << where;
    if (c.Desktop) {
      EXPECT_TRUE(SameText(link.Path, Dest + "\\app.exe")) << link.Path;
      EXPECT_EQ(link.Arguments, "-d");
      EXPECT_TRUE(SameText(link.IconFile, Dest + "\\app.ico")) << "the entry's icon: " << link.IconFile;
      EXPECT_EQ(link.IconIndex, 1);
    }
    // Group and desktop are recorded independently. With only the desktop ticked, "App" stands in
    // UninstallDesktopFiles while both Startmenu values are missing.
    EXPECT_EQ(EntryValue("UninstallDesktopFiles"), c.Desktop ? "App" : "<missing>") << where;
    EXPECT_EQ(EntryValue("UninstallStartmenu"), c.MakeGroup ? Group() : "<missing>") << where;
    EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), c.MakeGroup ? "App|Other" : "<missing>")
        << where;
  }
}

TEST_F(ProgramGroupTest, CurrentUserOrAllUsersFolder) {
  // Without a common folder Choice would fall back to UserBase, and the two rows would test the
  // same place.
  ASSERT_FALSE(CommonBase.empty()) << "Wine records the common Programs folder";
  Set("StartmenuOpts", "App;app.exe");
  const struct {
    bool AllUsers;
    std::string Base;
  } cases[] = {{true, CommonBase}, {false, UserBase}};
  for (const auto& c : cases) {
    Make(Choice(true, c.AllUsers));
    const std::string group = c.Base + "\\" + Product;
    EXPECT_TRUE(SameText(gProgramGroupDir.CharPtr(), group)) << gProgramGroupDir.CharPtr();
    EXPECT_EQ(gAllUsers, c.AllUsers);
    EXPECT_TRUE(ReadLink(group + "\\App.LNK").Loaded) << group;
    EXPECT_TRUE(SameText(EntryValue("UninstallStartmenu"), group));
    // The folder and the entry must both go before the next row. An entry still naming the
    // all-users group would be taken for an earlier group, which Make tries to rename.
    DeleteTree(group.c_str(), "*", true);
    UninstallEntry::Delete(Key.c_str());
  }
}

TEST_F(ProgramGroupTest, EarlierGroupIsRenamedInPlace) {
  const std::string old = UserBase + "\\" + Product + "Old";
  ExtraFolders.push_back(old);
  ASSERT_TRUE(CreateDirectoryA(old.c_str(), nullptr));
  ASSERT_TRUE(TESTWIN::WriteFileBytes(old + "\\Kept.LNK", "x"));
  // Plays the part of an earlier installation: Make learns of the old folder from the entry, not
  // by searching for it.
  ASSERT_TRUE(UninstallEntry::WriteShortcutValues(gSettings, STRING(old.c_str()), "Kept", ""));
  Set("StartmenuOpts", "App;app.exe");
  Make(Choice());
  EXPECT_FALSE(IsDir(old));
  EXPECT_TRUE(IsFile(Group() + "\\Kept.LNK")) << "the old group's files moved with it";
  EXPECT_TRUE(ReadLink(Group() + "\\App.LNK").Loaded);
  EXPECT_EQ(EntryValue("UninstallStartmenu"), Group());

  // An existing folder of the new name is never replaced: the old one stays as it was.
  ASSERT_TRUE(CreateDirectoryA(old.c_str(), nullptr));
  ASSERT_TRUE(TESTWIN::WriteFileBytes(old + "\\Old.LNK", "x"));
  // The entry points to the old folder again, but Group() now exists from the first run, so the
  // rename has no free name to move to.
  ASSERT_TRUE(UninstallEntry::WriteShortcutValues(gSettings, STRING(old.c_str()), "Old", ""));
  Make(Choice());
  EXPECT_TRUE(IsFile(old + "\\Old.LNK"));
  EXPECT_FALSE(IsFile(Group() + "\\Old.LNK"));
}

TEST_F(ProgramGroupTest, UninstallShortcutRunsSetupWithTheEntryKey) {
  const struct {
    const char* IniKey;
    const char* Arguments;
  } cases[] = {{nullptr, nullptr}, {"Demo Key", "-remove \"Demo Key\""}};
  for (const auto& c : cases) {
    if (c.IniKey) {
      // Must come before Key changes, since afterwards nothing here names the first entry any
      // more.
      UninstallEntry::Delete(Key.c_str());
      Key = c.IniKey;
      Set("IniKey", Key);
    }
    Set("StartmenuUninstall", "1");
    Set("AppName", "Group Demo");
    Make(Choice());
    const LINK link = ReadLink(Group() + "\\Uninstall Group Demo.LNK");
    ASSERT_TRUE(link.Loaded) << Key;
    EXPECT_TRUE(SameText(link.Path, Dest + "\\setup.exe")) << link.Path;
    // The key is quoted when it holds a blank: "Demo Key" must arrive as one argument. The
    // fixture's own key is expected bare.
    EXPECT_EQ(link.Arguments, c.Arguments ? std::string(c.Arguments) : "-remove " + Key);
    EXPECT_TRUE(SameText(link.IconFile, Dest + "\\setup.exe")) << link.IconFile;
    EXPECT_EQ(link.IconIndex, 1);
    EXPECT_TRUE(SameText(link.WorkingDir, Dest));
    EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), "Uninstall Group Demo");
  }
  // Without StartmenuUninstall there is none.
  DeleteTree(Group().c_str(), "*", true);
  // The group was emptied just above, so a link found below could only come from this run.
  Set("StartmenuUninstall", "0");
  Make(Choice());
  EXPECT_FALSE(IsFile(Group() + "\\Uninstall Group Demo.LNK"));
}

TEST_F(ProgramGroupTest, HookNineMovesTheGroupAndHookTenFollowsTheValues) {
  const std::string elsewhere = UserBase + "\\" + Product + "Hooked";
  ExtraFolders.push_back(elsewhere);
  Redirect = elsewhere;
  Set("StartmenuOpts", "App;app.exe");
  std::string atTen;
  // Reads the entry while the hook is running. A look after Make could not show whether the values
  // were written before the call or after it.
  OnCall = [&](int type) {
    if (type == NEWHOOK_GROUPAFTER) atTen = EntryValue("UninstallStartmenuFiles");
  };
  Make(Choice());
  // Stops the test here if the count is wrong, as the lines below index both calls.
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Type, NEWHOOK_GROUPBEFORE);
  // Type 9 is given the folder as planned, before the redirection; type 10 is given the key of the
  // entry.
  EXPECT_TRUE(SameText(Calls[0].Datum, Group())) << Calls[0].Datum;
  EXPECT_EQ(Calls[1].Type, NEWHOOK_GROUPAFTER);
  EXPECT_EQ(Calls[1].Datum, Key);
  EXPECT_EQ(atTen, "App") << "type 10 comes after the shortcut values are written";
  EXPECT_TRUE(ReadLink(elsewhere + "\\App.LNK").Loaded);
  EXPECT_FALSE(IsDir(Group()));
  // The entry must record the folder really used, or an uninstall would look in the planned one.
  EXPECT_EQ(EntryValue("UninstallStartmenu"), elsewhere);
}

TEST_F(ProgramGroupTest, NamesThatLeaveTheirFolderAreSkipped) {
  // Where faulty code would leave the shortcuts: outside the folders the fixture tidies, so they
  // are removed before and after, and a wrong run cannot fail the next one.
  struct STRAYLINKS {
    std::vector<std::string> Paths;
    void Remove() const {
      for (const std::string& path : Paths) DeleteFileA(path.c_str());
    }
    // Cleans up on leaving the test. The paths are where the names would lead if followed: from
    // the group, "..\Escaped" ends in UserBase, and so does "Sub\..\..\Escaped2".
    ~STRAYLINKS() { Remove(); }
  } strays{{UserBase + "\\Escaped.LNK", UserBase + "\\Escaped2.LNK",
            Desktop + "\\..\\DeskOut.LNK", UserBase.substr(0, 3) + "Rooted.LNK", "C:\\Drive.LNK"}};
  strays.Remove();
  // One good entry stands among the bad ones, to show that a refused name is skipped and does not
  // end the run. The last entry has a "#" target, so its name is tried against the desktop folder.
  Set("StartmenuOpts", "..\\Escaped;app.exe|Sub\\..\\..\\Escaped2;app.exe|\\Rooted;app.exe|"
                       "C:\\Drive;app.exe|Fine;app.exe|..\\DeskOut;#app.exe");
  const std::string log = Make(Choice());
  for (const std::string& path : strays.Paths) EXPECT_FALSE(IsFile(path)) << path;
  EXPECT_TRUE(IsFile(Group() + "\\Fine.LNK"));
  EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), "Fine");
  EXPECT_EQ(EntryValue("UninstallDesktopFiles"), "<missing>");
  EXPECT_NE(log.find("PROGRAMGROUP::MakeEntry name \"..\\Escaped\" leaves its folder"),
            std::string::npos)
      << log;
}

TEST_F(ProgramGroupTest, OverlongLinkPathIsNotWrittenButCounted) {
  // Whatever the group's length, the full path comes to 265 characters: with a group of 60, the
  // name has 200, and 60 + 1 + 200 + 4 = 265.
  const std::string name(260 - Group().size(), 'n');  // folder + "\" + name + ".LNK" > 259
  Set("StartmenuOpts", name + ";app.exe|Short;app.exe");
  const std::string log = Make(Choice());
  EXPECT_NE(log.find("path too long, not saved"), std::string::npos) << log;
  EXPECT_TRUE(IsFile(Group() + "\\Short.LNK"));
  // The name is recorded although no file was written, so an entry in this list does not prove
  // that the link exists.
  EXPECT_EQ(EntryValue("UninstallStartmenuFiles"), name + "|Short");
}

TEST_F(ProgramGroupTest, FirewallExceptionsByShortcutNameOrAppName) {
  Set("StartmenuOpts", "Viewer;*view.exe|Tool;tool.exe");
  // Covers blanks around a name, a blank item, a program without a shortcut, and case: "VIEW.EXE"
  // must find the shortcut whose target is "*view.exe".
  Set("AddToFirewall", " VIEW.EXE | |server\\srv.exe|tool.exe");
  // No group is made in this run: the firewall names come from the shortcut settings, not from
  // links on disk.
  std::string log = Make(Choice(false));
  const struct {
    std::string Program;
    const char* Name;
  } adds[] = {{"VIEW.EXE", "Viewer"}, {"server\\srv.exe", "Group Demo"}, {"tool.exe", "Tool"}};
  // Each search starts where the last hit was, so the additions must appear in the order of the
  // setting.
  size_t at = 0;
  for (const auto& a : adds) {
    const std::string line = "PROGRAMGROUP::AddToFirewall " + Dest + "\\" + a.Program + " as " +
                             a.Name + ", ok=1";
    const size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << log;
    // After a miss the position stays, so one absent line does not make the later searches fail as
    // well.
    if (found != std::string::npos) at = found;
    EXPECT_NE(log.find("FIREWALL::AddApplication() appname=" + Dest + "\\" + a.Program),
              std::string::npos);
  }
  // Had the blank item been added, its program path would be Dest and a bare backslash at the end
  // of a line.
  EXPECT_EQ(log.find("FIREWALL::AddApplication() appname=" + Dest + "\\\n"), std::string::npos);

  // Without the key the firewall is not even opened.
  gSettings.Remove("AddToFirewall");
  log = Make(Choice(false));
  EXPECT_EQ(log.find("FIREWALL::Constructor()"), std::string::npos) << log;
}

}  // namespace
}  // namespace GROUPTEST
