// Tests of REGISTRY against Wine's registry: open modes, key paths, typed values, deletion and
// the 32-bit view of HKEY_LOCAL_MACHINE\Software. Every test works below its own key
// HKCU\Software\NuVexTest<pid>_<n> (or HKLM\Software\NuVexTest...), removed afterwards.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "framework/osys/registry.h"
#include "osys_test_support.h"
#include "tests/support/assertlog.h"

namespace {

// Builds from the buffer and its length, so zero bytes inside a value stay in the comparison. A
// null buffer gives "<null>", because a std::string must not be built from a null pointer with a
// length.
std::string Bytes(const BINARY& b) { return b.Buffer ? std::string(b.Buffer, b.Length()) : "<null>"; }

class REGISTRYFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the name is made here. The key itself does not exist until a test creates it, which
    // lets tests check that a failed open leaves no key behind.
    base = "Software\\" + UniqueName("NuVexTest");
    ASSERTLOG::Clear();
  }
  // The result is ignored because some tests never create the key. The call removes the key with
  // its values and subkeys, also after a test that stopped at a failed ASSERT.
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str()); }
  // An open that fails for whatever reason counts as "does not exist". view adds KEY_WOW64_32KEY
  // or KEY_WOW64_64KEY to the access rights; 0 leaves the view to the process.
  bool KeyExists(const std::string& path, HKEY root = HKEY_CURRENT_USER, REGSAM view = 0) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  // A value's type and bytes, read directly.
  bool RawValue(const std::string& path, const char* name, DWORD* type, std::string* data) {
    // A value larger than this makes the read fail, so it is reported like a missing one. The
    // longest text written through these tests takes 5004 bytes.
    char buf[16384];
    DWORD size = sizeof(buf);
    // RRF_RT_ANY accepts each value type, and RRF_NOEXPAND keeps REG_EXPAND_SZ text as stored
    // instead of replacing its variables.
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type, buf,
                     &size) != ERROR_SUCCESS)
      return false;
    data->assign(buf, size);
    return true;
  }
  // Writes through the Windows API instead of REGISTRY, to store types and zero endings chosen by
  // the test. It creates the base key when needed. A failed ASSERT_EQ leaves only this function,
  // not the calling test.
  void SetRaw(const char* name, DWORD type, const std::string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size is exactly that of data, so a terminator is stored only if the caller put it into
    // the string.
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), data.size()),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::string base;
};

TEST_F(REGISTRYFIXTURE, UserRootsAndTheNullApp) {
  // A null app adds nothing to the path, so this opens Software itself. The last argument 1
  // selects HKEY_CURRENT_USER; MachineKeysLandInThe32BitView passes 0 for HKEY_LOCAL_MACHINE.
  REGISTRY software(nullptr, "Software", 1);
  ASSERT_TRUE(software.IsOpen());
  EXPECT_EQ(software.Root, HKEY_CURRENT_USER);
  EXPECT_EQ(Bytes(software.Path), "Software");

  // The integer argument may also carry a root handle, which must then arrive unchanged in Root.
  // The HKEY argument below has to lead to the same root.
  REGISTRY byhandle("App", base.c_str(), reinterpret_cast<intptr_t>(HKEY_CURRENT_USER));
  ASSERT_TRUE(byhandle.IsOpen());
  EXPECT_EQ(byhandle.Root, HKEY_CURRENT_USER);
  EXPECT_TRUE(KeyExists(base + "\\App"));
  REGISTRY byroot("Other", base.c_str(), HKEY_CURRENT_USER);
  ASSERT_TRUE(byroot.IsOpen());
  EXPECT_EQ(byroot.Root, HKEY_CURRENT_USER);
  EXPECT_TRUE(KeyExists(base + "\\Other"));
}

struct PATHCASE {
  const char* basekey;  // "$" stands for the test's own key
  const char* app;
  const char* path;
};

// GoogleTest finds this function by its name and uses it to print the parameter. Null is replaced
// because streaming a null char pointer is undefined.
void PrintTo(const PATHCASE& c, std::ostream* os) {
  *os << c.basekey << " + " << (c.app ? c.app : "<null>");
}

class REGISTRYPATHS : public REGISTRYFIXTURE, public ::testing::WithParamInterface<PATHCASE> {};

TEST_P(REGISTRYPATHS, PathIsBuiltAndCreated) {
  // Puts the test's key in place of the first "$": "$\Deep\er" becomes base + "\Deep\er". It is
  // done at run time because base is known only after SetUp.
  auto expand = [&](const char* s) {
    std::string r = s;
    size_t p = r.find('$');
    if (p != std::string::npos) r.replace(p, 1, base);
    return r;
  };
  const PATHCASE& c = GetParam();
  // Nothing below base exists yet, so a successful open means that each missing level was created,
  // five of them in the "Deep" case.
  REGISTRY reg(c.app, expand(c.basekey).c_str(), 1);
  ASSERT_TRUE(reg.IsOpen());
  EXPECT_EQ(Bytes(reg.Path), expand(c.path));
  EXPECT_TRUE(KeyExists(expand(c.path)));
}

// Key and app must end up joined by exactly one backslash, whether the key brings one, neither
// does, or the app has two at both ends. With a null app, the key's trailing backslash goes too.
INSTANTIATE_TEST_SUITE_P(
    Paths, REGISTRYPATHS,
    ::testing::Values(PATHCASE{"$\\", "XAV5", "$\\XAV5"}, PATHCASE{"$", "XAV5", "$\\XAV5"},
                      PATHCASE{"$", "\\\\XAV5\\\\", "$\\XAV5"}, PATHCASE{"$\\", nullptr, "$"},
                      PATHCASE{"$\\Deep\\er", "App with blanks\\Sub", "$\\Deep\\er\\App with blanks\\Sub"}));

TEST_F(REGISTRYFIXTURE, OpenModes) {
  REGISTRY missing(HKEY_CURRENT_USER, base.c_str(), "Nope", REGISTRY_READ);
  EXPECT_FALSE(missing.IsOpen());
  REGISTRY missingw(HKEY_CURRENT_USER, base.c_str(), "Nope", REGISTRY_WRITE);
  EXPECT_FALSE(missingw.IsOpen());
  // Neither the read nor the write mode may create the key, or even its parent, when it is
  // missing.
  EXPECT_FALSE(KeyExists(base));

  REGISTRY create(HKEY_CURRENT_USER, base.c_str(), "Sub", REGISTRY_CREATE);
  ASSERT_TRUE(create.IsOpen());
  EXPECT_EQ(create.Root, HKEY_CURRENT_USER);
  EXPECT_TRUE(create.Write("v", "text"));

  REGISTRY reader(HKEY_CURRENT_USER, base.c_str(), "Sub", REGISTRY_READ);
  ASSERT_TRUE(reader.IsOpen());
  BINARY out;
  EXPECT_TRUE(reader.Read("v", out));
  EXPECT_EQ(Bytes(out), "text");
  EXPECT_FALSE(reader.Write("w", "denied"));  // read access only

  REGISTRY writer(HKEY_CURRENT_USER, base.c_str(), "Sub", REGISTRY_WRITE);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write("w", 5));
  // out is reused from the reader; here only the failing result counts.
  EXPECT_FALSE(writer.Read("v", out));  // write access only
  // Missing keys and denied access are ordinary failures, returned to the caller without an
  // assertion report.
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(REGISTRYFIXTURE, BadModeAndAppAreReported) {
  // A mode that is none of the known ones is refused before the registry is touched, as the
  // missing base key shows.
  REGISTRY bad(HKEY_CURRENT_USER, base.c_str(), "Sub", 259);
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_FALSE(KeyExists(base));
  REGISTRY angle("<self>", base.c_str(), 1);
  EXPECT_FALSE(angle.IsOpen());
  EXPECT_FALSE(KeyExists(base));
  auto asserts = ASSERTLOG::Reports();
  // ASSERT rather than EXPECT, since the lines below index both entries. The reports come in the
  // order of the two constructors above.
  ASSERT_EQ(asserts.size(), 2u);
  EXPECT_EQ(asserts[0].Expression, "FALSE");
  EXPECT_EQ(asserts[1].Expression, "app[0]!='<'");
  EXPECT_EQ(asserts[0].SourceFile, "osys_win32");
  EXPECT_EQ(asserts[1].SourceFile, "osys_win32");
}

TEST_F(REGISTRYFIXTURE, StringsAreStoredWithTheirTerminatorAndReadWithout) {
  REGISTRY reg(nullptr, base.c_str(), 1);
  // Must outlive cases, which keeps only the pointer from c_str().
  const std::string name259(259, 'n');
  struct {
    const char* name;
    std::string text;
  } cases[] = {{"plain", "C:\\Program Files\\NuVex"}, {"empty", ""}, {name259.c_str(), "x"},
               {"long", std::string(5000, 'L') + "end"}};
  for (auto& c : cases) {
    ASSERT_TRUE(reg.Write(c.name, c.text.c_str())) << c.name;
    DWORD type = 0;
    std::string raw;
    ASSERT_TRUE(RawValue(base, c.name, &type, &raw));
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // The stored data is one byte longer than the text: "x" takes 2 bytes, and the empty text
    // takes 1.
    EXPECT_EQ(raw, c.text + std::string(1, '\0'));
    // Starts with other content, to show that a successful Read replaces it instead of appending.
    STRING out("previous");
    ASSERT_TRUE(reg.Read(c.name, out)) << c.name;
    // An empty text reads back as one zero byte.
    EXPECT_EQ(Bytes(out), c.text.empty() ? std::string(1, '\0') : c.text) << c.name;
  }
}

TEST_F(REGISTRYFIXTURE, ReadKeepsOtherTypesRaw) {
  REGISTRY reg(nullptr, base.c_str(), 1);
  // The length is given because the data contains zero bytes; without it the string would end
  // after the first byte.
  std::string bin("\x01\x00\x02\x00\x00", 5);
  ASSERT_TRUE(reg.Write("bin", bin.data(), (int)bin.size()));
  ASSERT_TRUE(reg.Write("dword", -2));
  SetRaw("multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
  // Trailing zeros are cut from REG_SZ only: these five bytes read back as "ab", while "bin" and
  // "multi" below keep the zeros at their end.
  SetRaw("manyzeros", REG_SZ, std::string("ab\0\0\0", 5));
  SetRaw("bigbin", REG_BINARY, std::string(3000, '\0') + "z");

  struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"bin", bin},
               {"dword", std::string("\xfe\xff\xff\xff", 4)},
               {"multi", std::string("a\0b\0\0", 5)},
               {"manyzeros", "ab"},
               {"bigbin", std::string(3000, '\0') + "z"}};
  for (auto& c : cases) {
    BINARY out;
    ASSERT_TRUE(reg.Read(c.name, out)) << c.name;
    EXPECT_EQ(Bytes(out), c.bytes) << c.name;
  }
  // The four bytes read above, fe ff ff ff, are -2 in little-endian order. This checks that the
  // int overload also stored them as REG_DWORD, not as binary data.
  DWORD type = 0;
  std::string raw;
  ASSERT_TRUE(RawValue(base, "dword", &type, &raw));
  EXPECT_EQ(type, (DWORD)REG_DWORD);
}

// Text values: up to the first zero byte; a value that cannot be read is null, an empty one "";
// the type of what was read is handed out.
TEST_F(REGISTRYFIXTURE, ReadTextTellsMissingFromEmpty) {
  REGISTRY reg(nullptr, base.c_str(), 1);
  ASSERT_TRUE(reg.Write("plain", "C:\\NuVex"));
  ASSERT_TRUE(reg.Write("empty", ""));
  // Nine bytes: eight characters and the terminator. The text must come back with %TEMP%
  // unexpanded.
  SetRaw("expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9));
  SetRaw("zeroinside", REG_BINARY, std::string("a\0b", 3));
  const struct {
    const char* name;
    const char* text;  // null: no text
    DWORD type;
  } cases[] = {{"plain", "C:\\NuVex", REG_SZ},
               {"empty", "", REG_SZ},
               {"expand", "%TEMP%\\x", REG_EXPAND_SZ},
               {"zeroinside", "a", REG_BINARY},
               {"missing", nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const STRING text = reg.ReadText(c.name);
    if (c.text)
      EXPECT_STREQ(text.Buffer, c.text);
    else
      EXPECT_EQ(text.Buffer, nullptr);
    BINARY out;
    DWORD type = 0;
    // The same value goes through Read with a type argument. For "missing" it must return 0 and
    // leave type at 0.
    EXPECT_EQ(reg.Read(c.name, out, &type), c.text ? 1 : 0);
    EXPECT_EQ(type, c.type);
  }
  // "plain" still exists in the registry, so the null text comes from the closed key alone.
  reg.Close();
  EXPECT_EQ(reg.ReadText("plain").Buffer, nullptr);
}

TEST_F(REGISTRYFIXTURE, ReadIntoACallersBuffer) {
  REGISTRY reg(nullptr, base.c_str(), 1);
  ASSERT_TRUE(reg.Write("bin", "abcdef", 6));
  char buf[16];
  // The filler shows which bytes Read touched, in particular the one just behind the value.
  memset(buf, '#', sizeof(buf));
  // size is the buffer's capacity on the way in and the number of bytes read on the way out. With
  // 10 for a 6-byte value there is room for the extra zero, which size does not count.
  DWORD size = 10;
  ASSERT_TRUE(reg.Read("bin", buf, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(buf, 7), std::string("abcdef\0", 7));  // zero behind the bytes

  memset(buf, '#', sizeof(buf));
  size = 6;  // exactly the value's size: nothing is written behind it
  ASSERT_TRUE(reg.Read("bin", buf, &size));
  EXPECT_EQ(std::string(buf, 7), "abcdef#");

  // Too small for the 6 bytes: the read fails and sets size to 0, so a caller cannot take the old
  // capacity for a length.
  size = 3;
  EXPECT_FALSE(reg.Read("bin", buf, &size));
  EXPECT_EQ(size, 0u);
  size = 10;
  EXPECT_FALSE(reg.Read("missing", buf, &size));
  EXPECT_EQ(size, 0u);
  // Unlike size above, a string object keeps its content when the read fails.
  STRING out("unchanged");
  EXPECT_FALSE(reg.Read("missing", out));
  EXPECT_EQ(Bytes(out), "unchanged");
}

TEST_F(REGISTRYFIXTURE, DeletingValuesAndKeys) {
  REGISTRY reg(nullptr, base.c_str(), 1);
  ASSERT_TRUE(reg.Write("v", 1));
  EXPECT_TRUE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.DeleteValue("v"));

  { REGISTRY deep("Tree\\Branch\\Leaf", base.c_str(), 1); ASSERT_TRUE(deep.IsOpen()); }
  { REGISTRY leaf("Single", base.c_str(), 1); ASSERT_TRUE(leaf.IsOpen()); }
  // The second argument decides about subkeys: 0 deletes only a key without any, 1 takes the whole
  // tree. The blocks above closed their own handles before this.
  EXPECT_FALSE(reg.DeleteKey("Tree", 0));  // has subkeys
  EXPECT_TRUE(KeyExists(base + "\\Tree\\Branch\\Leaf"));
  EXPECT_TRUE(reg.DeleteKey("Tree", 1));
  EXPECT_FALSE(KeyExists(base + "\\Tree"));
  EXPECT_TRUE(reg.DeleteKey("Single", 0));
  EXPECT_FALSE(KeyExists(base + "\\Single"));
  EXPECT_FALSE(reg.DeleteKey("Single", 1));

  // An empty or missing subkey name never deletes the key itself.
  ASSERT_TRUE(reg.Write("keep", 1));
  EXPECT_FALSE(reg.DeleteKey("", 1));
  EXPECT_FALSE(reg.DeleteKey(nullptr, 0));
  EXPECT_TRUE(KeyExists(base));
  // The key's existence alone would not be enough, because a delete could empty the key and leave
  // it standing. The value must have survived as well.
  DWORD type;
  std::string raw;
  EXPECT_TRUE(RawValue(base, "keep", &type, &raw));
}

TEST_F(REGISTRYFIXTURE, EverythingFailsOnAKeyThatIsNotOpen) {
  // Two ways to have no open key: this one never opened, and the next was open and then closed.
  // Closing twice must do no harm.
  REGISTRY failed(HKEY_CURRENT_USER, base.c_str(), "Missing", REGISTRY_READ);
  REGISTRY closed(nullptr, base.c_str(), 1);
  ASSERT_TRUE(closed.IsOpen());
  closed.Close();
  closed.Close();
  for (REGISTRY* reg : {&failed, &closed}) {
    EXPECT_EQ(reg->Key, (HKEY)0);
    BINARY out;
    char buf[8];
    DWORD size = sizeof(buf);
    EXPECT_FALSE(reg->Write("s", "t"));
    EXPECT_FALSE(reg->Write("b", "t", 1));
    EXPECT_FALSE(reg->Write("d", 1));
    EXPECT_FALSE(reg->Read("s", out));
    EXPECT_FALSE(reg->Read("s", buf, &size));
    EXPECT_FALSE(reg->DeleteValue("s"));
    EXPECT_FALSE(reg->DeleteKey("x", 1));
  }
  // closed did create the base key, so this shows that the failed writes stored nothing under it.
  DWORD type;
  std::string raw;
  EXPECT_FALSE(RawValue(base, "s", &type, &raw));
}

// The program is 32-bit: HKEY_LOCAL_MACHINE\Software is the Wow6432Node of the 64-bit view.
class MACHINEFIXTURE : public REGISTRYFIXTURE {
 protected:
  // Replaces the base class's cleanup, which works in HKEY_CURRENT_USER. The subkey goes first
  // because RegDeleteKeyExA refuses a key that still has subkeys.
  void TearDown() override {
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, (base + "\\App").c_str(), KEY_WOW64_32KEY, 0);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, base.c_str(), KEY_WOW64_32KEY, 0);
  }
};

TEST_F(MACHINEFIXTURE, MachineKeysLandInThe32BitView) {
  REGISTRY reg("App", base.c_str(), 0);
  ASSERT_TRUE(reg.IsOpen());
  EXPECT_EQ(reg.Root, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.Write("v", "machine"));
  // Cuts off "Software\", since Wow6432Node has to stand between it and the test's own name.
  std::string name = base.substr(strlen("Software\\"));
  EXPECT_TRUE(KeyExists("Software\\Wow6432Node\\" + name + "\\App", HKEY_LOCAL_MACHINE,
                        KEY_WOW64_64KEY));
  // The same path without Wow6432Node must be absent in the 64-bit view, which proves the
  // redirection.
  EXPECT_FALSE(KeyExists(base + "\\App", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY));
  bool found = false;
  std::string value = RegQueryText("HKLM\\" + base + "\\App", "v", "/reg:32", &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "machine");
  // found is still true from the call before, so the check below also needs RegQueryText to set it
  // back to false.
  RegQueryText("HKLM\\" + base + "\\App", "v", "/reg:64", &found);
  EXPECT_FALSE(found);
}

}  // namespace
