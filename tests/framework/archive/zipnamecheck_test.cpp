// Tests of ZipNameCheck: names that stay inside the destination and names that must not.
#include "framework/archive/zipnamecheck.h"

#include <gtest/gtest.h>

#include "framework/archive/zipresult.h"

namespace {

TEST(ZipNameCheck, AcceptsOrdinaryNames) {
  // Many of these come close to a refused name: "..name" has dots but is no parent folder, "COM10"
  // and "nul_x.txt" only begin like devices, and "\xB9" matters only after COM or LPT. A check by
  // prefix or substring would fail here.
  const char* good[] = {"readme.txt", "bin/app.exe", "data/", "a/b/c/d.ini", "./setup.ini",
                        "..name", "name..", "icon", "console/x", "COM10", "LPT", "nul_x.txt",
                        "Grüße.txt", "a b/c d.txt", ".hidden", "\xB9.txt"};
  for (const char* name : good) {
    // Starts as null, so the comparison with "" proves that ZipNameCheck sets the reason on
    // success too.
    const char* why = nullptr;
    EXPECT_EQ(ZipNameCheck(name, &why), ZIP_OK) << name << ": " << why;
    EXPECT_STREQ(why, "");
  }
}

TEST(ZipNameCheck, RefusesNamesThatLeaveTheFolder) {
  struct CASE {
    const char* name;
    // Comparing the reason shows that the intended rule refused the name: "aux .txt" must count as
    // a device despite its blank and extension, not fail for a bad character.
    const char* reason;  // part of the expected reason
  } cases[] = {
      {"", "empty"},
      {"../x", "\"..\""},
      {"a/../../x", "\"..\""},
      {"a\\..\\x", "\"..\""},
      {"..", "\"..\""},
      {"a/..", "\"..\""},
      {".../x", "dots"},
      {"a/. ./x", "dots"},
      {"/etc/passwd", "absolute"},
      {"\\windows\\x", "absolute"},
      {"\\\\server\\share\\x", "absolute"},
      {"C:x", "\":\""},
      {"c:/x", "\":\""},
      {"file.txt:stream", "\":\""},
      {"a//b", "empty folder"},
      {"a\tb", "character"},
      {"a*b", "character"},
      {"a?b", "character"},
      {"a|b", "character"},
      {"a<b", "character"},
      {"a\"b", "character"},
      {"CON", "device"},
      {"con.txt", "device"},
      {"sub/Nul", "device"},
      {"PRN.log", "device"},
      {"aux .txt", "device"},
      {"COM1", "device"},
      {"com9.dat", "device"},
      {"LPT1/x", "device"},
      {"conin$", "device"},
      {"CONIN$", "device"},
      {"CONOUT$", "device"},
      {"conout$.txt", "device"},
      {"COM\xB9", "device"},
      {"lpt\xB2.txt", "device"},
  };
  for (const CASE& c : cases) {
    const char* why = nullptr;
    EXPECT_EQ(ZipNameCheck(c.name, &why), ZIP_ERR_NAME) << c.name;
    // Fatal, because building a std::string from a null pointer is undefined.
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  // A null name is an error like an empty one, and a caller may pass null when it does not want
  // the reason.
  EXPECT_EQ(ZipNameCheck(nullptr, nullptr), ZIP_ERR_NAME);
}

}  // namespace
