// Tests of the shell strings: every placeholder in both forms against the folders the system
// records, "%USERNAME%", the leading "~\", placeholders that must stay, and names of the
// product's own added with ShellStringSet.
#include <windows.h>

#include <string>

#include "tests/support/filecase.h"
#include "framework/files/filename.h"

namespace {

// A STRING without a buffer becomes "<null>", so it can't be mistaken for an empty name in a
// comparison, and std::string is not built from a null pointer.
std::string Text(const STRING& s) { return s.Buffer ? std::string(s.Buffer) : "<null>"; }

// The folder the shell records for a value name, read straight from the registry, without
// trailing backslashes; empty when it is not recorded.
std::string ShellFolder(HKEY root, const char* value) {
  HKEY key;
  if (RegOpenKeyExA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    0, KEY_READ, &key) != ERROR_SUCCESS)
    return "";
  // Zero-filled, so a value shorter than the buffer is terminated even if the registry holds it
  // without its terminator.
  char raw[1024] = "", expanded[1024] = "";
  DWORD size = sizeof(raw);
  LONG rc = RegQueryValueExA(key, value, nullptr, nullptr, (BYTE*)raw, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "";
  // The recorded text may itself contain environment references; text without any is copied as it
  // is.
  ExpandEnvironmentStringsA(raw, expanded, sizeof(expanded));
  std::string s = expanded;
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

// Empty when the system call fails; the test asserts that it is not empty before building
// expectations from it.
std::string UserName() {
  char name[256];
  DWORD size = sizeof(name);
  return GetUserNameA(name, &size) ? name : "";
}

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// above 0x7F can be.
std::string Lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

TEST(ShellStrings, EveryPlaceholderInBothFormsAndAnyCase) {
  // Three names share the value "Personal", so %USERHOME%, %USERPROFILE% and %USERDOCUMENTS% must
  // all give the same folder.
  const struct {
    const char* name;
    HKEY root;
    const char* value;
  } table[] = {
      {"%USERPICTURES%", HKEY_CURRENT_USER, "My Pictures"},
      {"%USERHOME%", HKEY_CURRENT_USER, "Personal"},
      {"%USERPROFILE%", HKEY_CURRENT_USER, "Personal"},
      {"%USERDOCUMENTS%", HKEY_CURRENT_USER, "Personal"},
      {"%USERDESKTOP%", HKEY_CURRENT_USER, "Desktop"},
      {"%APPDATA%", HKEY_CURRENT_USER, "AppData"},
      {"%ALLUSERAPPDATA%", HKEY_LOCAL_MACHINE, "Common AppData"},
      {"%ALLUSERPROFILE%", HKEY_LOCAL_MACHINE, "Common Documents"},
  };
  int resolved = 0;
  for (const auto& entry : table) {
    std::string name = entry.name;
    // Cuts the two percent signs: "%APPDATA%" has 9 characters, substr(1, 7) leaves "APPDATA", and
    // the macro is "$(APPDATA)".
    std::string macro = "$(" + name.substr(1, name.size() - 2) + ")";
    std::string folder = ShellFolder(entry.root, entry.value);
    if (!folder.empty()) resolved++;
    for (const std::string& form : {name, Lower(name), macro, Lower(macro)}) {
      // The forward slash is deliberate: it must come out as a backslash whether or not the
      // placeholder in front is expanded.
      std::string input = form + "\\Setup/a.ini";
      SCOPED_TRACE(input);
      // A folder the registry does not record leaves the placeholder as typed, in the same form
      // and case.
      std::string expected =
          folder.empty() ? form + "\\Setup\\a.ini" : folder + "\\Setup\\a.ini";
      EXPECT_EQ(Text(FILENAME(input.c_str())), expected);
      EXPECT_EQ(Text(FILENAME(form.c_str())), folder.empty() ? form : folder);
    }
  }
  // Up to two of the eight folders may be unrecorded. Without this bound the loop would also pass
  // with no folder recorded, having compared only unexpanded text.
  EXPECT_GE(resolved, 6) << "the prefix records the user's folders";
  EXPECT_EQ(FILENAME::ShellStringsInit(), 0) << "filled once";
}

TEST(ShellStrings, OnlyALeadingPlaceholderIsExpanded) {
  // In turn: not at the start (twice), no closing percent sign, an unknown name, no closing
  // parenthesis, no parentheses, and a blank in front. Each must come back unchanged.
  for (const char* text : {"x\\%APPDATA%", "C:\\%APPDATA%\\y", "%APPDATA", "%NOSUCHFOLDER%\\x",
                           "$(APPDATA", "$APPDATA\\x", " %APPDATA%"}) {
    EXPECT_EQ(Text(FILENAME(text)), text);
  }
}

TEST(ShellStrings, UserNameAnywhereAndInAnyCase) {
  std::string user = UserName();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(Text(FILENAME("D:\\%USERNAME%\\x")), "D:\\" + user + "\\x");
  // Unlike the folder placeholders, this one is replaced at each occurrence, here once as a folder
  // and once inside a file name.
  EXPECT_EQ(Text(FILENAME("D:\\%username%\\%UserName%.ini")), "D:\\" + user + "\\" + user + ".ini");
  EXPECT_EQ(Text(FILENAME("%USERNAME%")), user);
  EXPECT_EQ(Text(FILENAME("C:\\Users\\%USERNAME%", "a.txt")), "C:\\Users\\" + user + "\\a.txt");
}

TEST(ShellStrings, TildeBackslashIsTheHomeFolder) {
  std::string home = ShellFolder(HKEY_CURRENT_USER, "Personal");
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(Text(FILENAME("~\\notes")), home + "\\notes");
  // A forward slash after the tilde counts as well, and the trailing slash is dropped.
  EXPECT_EQ(Text(FILENAME("~/notes/")), home + "\\notes");
  EXPECT_EQ(Text(FILENAME("~")), "~");
  EXPECT_EQ(Text(FILENAME("~notes")), "~notes");
  EXPECT_EQ(Text(FILENAME("x\\~\\y")), "x\\~\\y");
  // The second part is expanded before joining, so it is already absolute and "C:\a" is discarded.
  EXPECT_EQ(Text(FILENAME("C:\\a", "~\\b")), home + "\\b") << "a home path is absolute";
}

TEST(ShellStrings, JoiningExpandsTheNameAndTheResult) {
  std::string appdata = ShellFolder(HKEY_CURRENT_USER, "AppData");
  ASSERT_FALSE(appdata.empty());
  EXPECT_EQ(Text(FILENAME("C:\\a", "$(APPDATA)\\x")), appdata + "\\x");
  EXPECT_EQ(Text(FILENAME("%APPDATA%", "x")), appdata + "\\x");
  EXPECT_EQ(Text(FILENAME("%APPDATA%", "Setup", "a.ini")), appdata + "\\Setup\\a.ini");
}

// The table is process-wide and holds 32 names; this is the only test that adds any.
TEST(ShellStrings, OwnNamesUntilTheTableIsFull) {
  // The trailing backslash of the value must not double the one that follows the placeholder in
  // the next check.
  EXPECT_EQ(FILENAME::ShellStringSet("%XAVFILES%", "C:\\Data\\Xav\\"), 1);
  EXPECT_EQ(Text(FILENAME("%XAVFILES%\\Options\\standard.cfg")),
            "C:\\Data\\Xav\\Options\\standard.cfg");
  // A name set in the percent form is also found in the "$( )" form and in another case.
  EXPECT_EQ(Text(FILENAME("$(xavfiles)/a")), "C:\\Data\\Xav\\a");
  FILENAME::ShellStringSet("%XAVFILES%", "D:\\Other");
  EXPECT_EQ(Text(FILENAME("%XAVFILES%\\a")), "D:\\Other\\a") << "replaced, not added";
  // An empty value leaves the placeholder unexpanded, yet the name still takes a place in the
  // table, which the count below relies on.
  FILENAME::ShellStringSet("%EMPTYFOLDER%", "");
  EXPECT_EQ(Text(FILENAME("%EMPTYFOLDER%\\a")), "%EMPTYFOLDER%\\a");

  // 8 built-in names and the two above: 22 more fit.
  int stored = 0;
  for (int i = 0; i < 40; i++) {
    std::string name = "%EXTRA" + std::to_string(i) + "%";
    std::string value = "C:\\extra" + std::to_string(i);
    // The result is 1 even once the table is full, so only an expansion shows whether a name was
    // stored.
    EXPECT_EQ(FILENAME::ShellStringSet(name.c_str(), value.c_str()), 1);
    if (Text(FILENAME((name + "\\x").c_str())) == value + "\\x") stored++;
  }
  // 32 places less 8 built-in names, %XAVFILES% and %EMPTYFOLDER%. Setting %XAVFILES% twice used
  // one place; another built-in name would change this number.
  EXPECT_EQ(stored, 22);
  EXPECT_EQ(Text(FILENAME("%EXTRA39%\\x")), "%EXTRA39%\\x");
  EXPECT_EQ(Text(FILENAME("%XAVFILES%\\a")), "D:\\Other\\a") << "a full table keeps its names";
}

}  // namespace
