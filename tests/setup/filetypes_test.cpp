// Tests of the file-type classes against Wine's registry: the keys and default values a
// definition makes, the definitions that register nothing, the registered-classes list as the
// uninstall entry records it, and deleting the classes again. Every test uses extension and
// class names of its own, deleted afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/install/filetypes.h"
#include "setup/install/uninstallentry.h"
#include "tests/support/regtest.h"

namespace {

using REGTEST::DefaultText;
using REGTEST::KeyExists;

class FILETYPEFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unique = REGTEST::UniqueName("");
    ext = ".nvx" + unique;
    cls = "NuVexTest.Doc" + unique;
  }
  void TearDown() override {
    for (const std::string& key : made) REGTEST::DeleteTree(HKEY_CLASSES_ROOT, key);
    REGTEST::DeleteTree(HKEY_CLASSES_ROOT, ext);
    REGTEST::DeleteTree(HKEY_CLASSES_ROOT, cls);
  }
  // A definition with this test's extension and class put in for $E and $C.
  std::string Fill(std::string text) {
    for (size_t at; (at = text.find("$E")) != std::string::npos;) text.replace(at, 2, ext);
    for (size_t at; (at = text.find("$C")) != std::string::npos;) text.replace(at, 2, cls);
    return text;
  }
  std::string Register(const std::string& list, const char* dest = "C:\\Program Files\\Demo") {
    return FILETYPES::Register(STRING(Fill(list).c_str()), STRING(dest)).CharPtr();
  }

  std::string ext, cls;
  std::vector<std::string> made;
};

TEST_F(FILETYPEFIXTURE, DefinitionMakesExtensionClassIconAndCommands) {
  EXPECT_EQ(Register(" \t$E;$C=Demo Document=ignored;bin\\demo.exe \"%1\";bin\\demo.exe,2;"
                     "{textedit}\t ",
                     "C:\\Program Files\\Demo\\/\\"),
            ext + "|" + cls + "|");
  EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, ext), cls);
  EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls), "Demo Document");
  EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls + "\\DefaultIcon"),
            "C:\\Program Files\\Demo\\bin\\demo.exe,2");
  EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls + "\\Shell\\open\\command"),
            "\"C:\\Program Files\\Demo\\bin\\demo.exe\" \"%1\"");
  EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls + "\\Shell\\edit\\command"), "notepad %1");
  // HKEY_CLASSES_ROOT shows the machine's class store, which both views share.
  EXPECT_EQ(DefaultText(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + ext, REGTEST::kView64), cls);
}

// A program path with blanks is quoted, so that the shell cannot start "C:\Program.exe".
TEST(FileTypes, OpenCommandQuotesAProgramPathWithBlanks) {
  const struct {
    const char *base, *command, *expected;
  } cases[] = {
      {"C:\\Program Files (x86)\\Acme\\", "acmenotes.exe \"%1\"",
       "\"C:\\Program Files (x86)\\Acme\\acmenotes.exe\" \"%1\""},
      {"C:\\Acme\\", "acmenotes.exe \"%1\"", "C:\\Acme\\acmenotes.exe \"%1\""},
      {"C:\\Acme\\", "\"bin\\acme notes.exe\" /open \"%1\"",
       "\"C:\\Acme\\bin\\acme notes.exe\" /open \"%1\""},
      {"C:\\Acme\\", "\"acme.exe\" %1", "C:\\Acme\\acme.exe %1"},  // no blank, no quotes
      {"C:\\Program Files\\A\\", "a.exe", "\"C:\\Program Files\\A\\a.exe\""},
      {"C:\\Program Files\\A\\", "a.exe\t%1", "\"C:\\Program Files\\A\\a.exe\"\t%1"},
      {"D:\\", "\"unclosed %1", "\"D:\\unclosed %1\""},  // the quote runs to the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_STREQ(FILETYPES::OpenCommand(STRING(c.base), STRING(c.command)).CharPtr(), c.expected);
  }
}

TEST_F(FILETYPEFIXTURE, NullOpenCommandMakesEverythingElse) {
  for (const char* null : {"{null}", "{NULL}"}) {
    SCOPED_TRACE(null);
    EXPECT_EQ(Register(std::string("$E;$C=Doc;") + null + ";demo.ico;{TextEdit}", "D:\\"),
              ext + "|" + cls + "|");
    EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, ext), cls);
    EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls), "Doc");
    EXPECT_EQ(DefaultText(HKEY_CLASSES_ROOT, cls + "\\DefaultIcon"), "D:\\demo.ico");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls + "\\Shell\\open\\command"));
    // "{textedit}" is looked for in exact case.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls + "\\Shell"));
    TearDown();
  }
}

TEST_F(FILETYPEFIXTURE, IncompleteOrInvalidDefinitionsRegisterNothing) {
  const char* const definitions[] = {
      "$E;$C=Doc;demo.exe",                // no icon
      "$E;$C=Doc;demo.exe;",               // empty icon
      "$E;$C;demo.exe;demo.ico",           // no description
      "$E;$C=;demo.exe;demo.ico",          // empty description
      "$E;=Doc;demo.exe;demo.ico",         // no class name
      "$E;$C=Doc;;demo.ico",               // no open command
      ";$C=Doc;demo.exe;demo.ico",         // no extension
      "nvx$E;$C=Doc;demo.exe;demo.ico",    // extension without its dot
      "$E\\Sub;$C=Doc;demo.exe;demo.ico",  // extension naming a key below another
      "$E;$C\\Shell=Doc;demo.exe;demo.ico",  // class naming a key below another
      "",
      " \t ",
  };
  for (const char* definition : definitions) {
    SCOPED_TRACE(definition);
    EXPECT_EQ(Register(definition), "");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ext));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, cls));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "nvx" + ext));
  }
}

TEST_F(FILETYPEFIXTURE, TwoTypesAreRecordedInTheEntryAndRemovedAgain) {
  const std::string ext2 = ext + "b", cls2 = cls + "b";
  made = {ext2, cls2};
  const std::string classes = Register("$E;$C=One;one.exe;one.ico||$Eb;$Cb=Two;{null};two.ico|"
                                       "$Ec;$Cc=Three;three.exe");
  EXPECT_EQ(classes, ext + "|" + cls + "|" + ext2 + "|" + cls2 + "|");

  const std::string name = REGTEST::UniqueName("NuVexTest");
  HASH settings(STRING(("IniKey=" + name + "\n").c_str()));
  ASSERT_EQ(UninstallEntry::WriteInstallValues(settings, STRING("C:\\P"), STRING(""),
                                               STRING(classes.c_str())),
            1);
  STRINGARRAY recorded;
  {
    UninstallEntry entry{STRING(name.c_str())};
    EXPECT_STREQ(entry.Read(UNINSTALLVALUE::UninstallRootClasses).CharPtr(),
                 (ext + "|" + cls + "|" + ext2 + "|" + cls2).c_str());
    recorded = entry.ReadList(UNINSTALLVALUE::UninstallRootClasses);
  }
  UninstallEntry::Delete(STRING(name.c_str()));

  // An item naming no single key of its own is never deleted, even where the key exists.
  const std::string nested = cls + "d\\b";
  made.push_back(cls + "d");
  ASSERT_TRUE(REGTEST::SetString(HKEY_CLASSES_ROOT, nested, "", "kept"));
  recorded.Add(STRING("\\"));
  recorded.Add(STRING(""));
  recorded.Add(STRING(nested.c_str()));
  EXPECT_EQ(FILETYPES::Unregister(recorded), 4);
  for (const std::string& key : {ext, cls, ext2, cls2}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key));
  }
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, nested));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ".txt") || KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  // Removing again finds nothing.
  EXPECT_EQ(FILETYPES::Unregister(recorded), 0);
}

}  // namespace
