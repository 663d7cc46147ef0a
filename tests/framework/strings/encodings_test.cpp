// Tests of the string encodings: hexadecimal digits, Base64 both ways and backslash escapes,
// with their null/empty results and the reports of bad escapes.
#include <gtest/gtest.h>

#include <string>

#include "framework/strings/encodings.h"
#include "tests/support/assertlog.h"

namespace {

// Copies by StrLen, not up to the first zero, so zero bytes inside a result are compared too. A
// null buffer becomes "<null>", which keeps a null result apart from an empty one.
std::string Bytes(const BINARY& s) {
  return s.Buffer ? std::string(s.Buffer, static_cast<size_t>(s.StrLen)) : "<null>";
}

// Passes the byte count along, because a plain C string would end at the first zero byte. Empty
// input still gives a non-null, empty string.
STRING Of(const std::string& bytes) {
  STRING s;
  s.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
  return s;
}

using EncodingsTest = AssertLogTest;

TEST_F(EncodingsTest, HexBothWays) {
  EXPECT_EQ(Bytes(Of(std::string("\x00\xAB\x10", 3)).ToHex()), "00ab10");
  // Empty and null input both give a null string here, while FromHex below gives an empty one for
  // both.
  EXPECT_EQ(STRING("").ToHex().Buffer, nullptr);
  EXPECT_EQ(STRING().ToHex().Buffer, nullptr);
  EXPECT_EQ(Of(std::string("\xFF", 1)).ToHex().CodePage, 1252);

  // The pair "ab" becomes 0xAB and the odd last digit is dropped.
  EXPECT_EQ(Bytes(STRING("abc").FromHex()), "\xAB");
  EXPECT_EQ(Bytes(STRING("00FfA0").FromHex()), std::string("\x00\xFF\xA0", 3));
  EXPECT_EQ(Bytes(STRING("").FromHex()), "");
  EXPECT_EQ(Bytes(STRING().FromHex()), "");
  EXPECT_EQ(STRING("00").FromHex().BlockSize, 96);
  // A pair that does not start with a digit gives 0; its leading digit alone counts.
  EXPECT_EQ(Bytes(STRING("g14z").FromHex()), std::string("\x00\x04", 2));

  std::string all;
  for (int i = 0; i < 256; i++) all.push_back(static_cast<char>(i));
  // Sends all 256 byte values there and back, so bytes from 0x80 up would show a sign-extension
  // mistake.
  EXPECT_EQ(Bytes(STRING(Of(all).ToHex()).FromHex()), all);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// One pair checked in both directions, so Encoded must be exactly what the encoder writes, padding
// included.
struct Base64Case {
  std::string Plain;
  std::string Encoded;
};

class Base64Test : public AssertLogTest, public ::testing::WithParamInterface<Base64Case> {};

TEST_P(Base64Test, StandardAlphabetAndPadding) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(Bytes(Of(c.Plain).Base64Encode(false)), c.Encoded);
  EXPECT_EQ(Bytes(Of(c.Encoded).Base64Decode()), c.Plain);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

// Three bytes need no padding, two need one '=' and one needs two. The last case is chosen for its
// digits: 00 FF FE splits into 0, 15, 63 and 62, which gives "AP/+".
INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64Test,
    ::testing::Values(Base64Case{"Man", "TWFu"}, Base64Case{"Ma", "TWE="},
                      Base64Case{"M", "TQ=="}, Base64Case{"foobar", "Zm9vYmFy"},
                      Base64Case{"fooba", "Zm9vYmE="},
                      Base64Case{std::string("\x00\xFF\xFE\x3E\x3F", 5), "AP/+Pj8="}));

TEST_F(EncodingsTest, Base64LinesOf76) {
  // 57 bytes are 19 groups of three and so 76 characters, exactly one full line. Even this single
  // line gets its line end: 76 + 2 = 78.
  const std::string b57(57, 'x');
  STRING one = Of(b57).Base64Encode(true);
  ASSERT_EQ(one.Length(), 78);
  EXPECT_EQ(Bytes(one).substr(76), "\r\n");
  EXPECT_EQ(Of(b57).Base64Encode(false).Length(), 76);

  // The 58th byte opens a second line: "eQ==" plus a line end is 6 more characters.
  STRING two = Of(b57 + "y").Base64Encode(true);
  ASSERT_EQ(two.Length(), 78 + 6);
  EXPECT_EQ(Bytes(two).substr(76, 2), "\r\n");
  EXPECT_EQ(Bytes(two).substr(78), "eQ==\r\n");
  EXPECT_EQ(Bytes(Of(b57 + "y").Base64Encode(false)).find('\r'), std::string::npos);
  EXPECT_EQ(Of(b57 + "y").Base64Encode(false).Length(), 80);

  // Encoded with line ends, decoded back.
  std::string big;
  // Since 7 is odd, i * 7 runs through all byte values. 1000 bytes leave one over after 333
  // groups, so padding is covered as well.
  for (int i = 0; i < 1000; i++) big.push_back(static_cast<char>(i * 7));
  EXPECT_EQ(Bytes(STRING(Of(big).Base64Encode(true)).Base64Decode()), big);

  STRING empty = STRING("").Base64Encode(true);
  EXPECT_EQ(Bytes(empty), "");
  EXPECT_EQ(Bytes(STRING().Base64Encode(false)), "");
}

// Checked in the decoding direction only, since several inputs are not what the encoder would
// write.
struct DecodeCase {
  std::string Encoded;
  std::string Plain;
};

class Base64DecodeTest : public AssertLogTest,
                         public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Base64DecodeTest, SkipsStrangersAndStopsAtPadding) {
  const DecodeCase& c = GetParam();
  STRING decoded = Of(c.Encoded).Base64Decode();
  EXPECT_EQ(Bytes(decoded), c.Plain);
  EXPECT_EQ(decoded.CodePage, 1252);
}

// An unfinished last group is dropped: "QUJDRA" gives "ABC" without a fourth byte. Blanks, line
// ends and a zero byte are skipped, and "TQ==TWFu" ends at the padding. A '=' in the first or
// second place of a group ends decoding with nothing from that group.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64DecodeTest,
    ::testing::Values(DecodeCase{"QQ==", "A"}, DecodeCase{"QUI=", "AB"}, DecodeCase{"QUJD", "ABC"},
                      DecodeCase{"QUJDRA", "ABC"}, DecodeCase{"QU JD", "ABC"},
                      DecodeCase{"TWFu\r\nTWE=", "ManMa"}, DecodeCase{"TQ==TWFu", "M"},
                      DecodeCase{std::string("TW\0Fu", 5), "Man"}, DecodeCase{"", ""},
                      DecodeCase{"=QUJD", ""}, DecodeCase{"Q=UJD", ""}));

struct EscapeCase {
  std::string Source;
  bool AllowUnknown;
  std::string Result;
  std::vector<std::string> Reports;
};

class UnescapeTest : public AssertLogTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(UnescapeTest, Escapes) {
  const EscapeCase& c = GetParam();
  BINARY result = Of(c.Source).Unescape(c.AllowUnknown);
  EXPECT_EQ(Bytes(result), c.Result);
  // Compares the whole list, so an extra report fails as surely as a missing one.
  EXPECT_EQ(ASSERTLOG::Expressions(), c.Reports);
  for (const ASSERTREPORT& r : ASSERTLOG::Reports()) EXPECT_EQ(r.SourceFile, "strings");
}

// An unknown escape stays as written when allowed; otherwise its backslash is dropped and
// reported, so "C:\Temp" loses its separator. In "\xg1" the bad digit is reported and counts as 0,
// giving 0x01. An escape cut off by the end of the text stays as it is, without a report.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeTest,
    ::testing::Values(
        EscapeCase{"a\\tb", false, "a\tb", {}},
        EscapeCase{"\\0\\\\\\n\\r\\t\\z", false, std::string("\0\\\n\r\t\x1A", 6), {}},
        EscapeCase{"\\x41\\x4a", false, "AJ", {}},
        EscapeCase{"a\\qb", true, "a\\qb", {}},
        EscapeCase{"a\\qb", false, "aqb", {"FALSE"}},
        EscapeCase{"C:\\Temp", false, "C:Temp", {"FALSE"}},
        EscapeCase{std::string("a\0b", 3), false, std::string("a\0b", 3), {}},
        EscapeCase{"\\xg1", false, "\x01", {"isxdigit(xdigit[0])"}},
        EscapeCase{"\\x1", false, "\\x1", {}},
        EscapeCase{"end\\", false, "end\\", {}},
        EscapeCase{"", false, "", {}}));

TEST_F(EncodingsTest, UnescapeReportCarriesTheSourceText) {
  BINARY result = STRING("path\\qx").Unescape(false);
  EXPECT_EQ(Bytes(result), "pathqx");
  ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].AddInfo, "path\\qx");
  // The block size of the result is the length of the source, 6 here, not the usual 96.
  EXPECT_EQ(STRING("abcdef").Unescape(true).BlockSize, 6);
  EXPECT_EQ(STRING().Unescape(true).Buffer, nullptr);

  // Plain bytes pass unchanged, however many work-buffer pieces they take.
  std::string long_text(1000, 'p');
  EXPECT_EQ(Bytes(STRING(long_text.c_str()).Unescape(false)), long_text);
}

}  // namespace
