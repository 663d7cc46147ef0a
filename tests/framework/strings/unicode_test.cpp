// Tests of UNICODE and WSTRING: the code-page descriptors and look-up, the conversion rules,
// every byte of every table against an independent converter (Python's codecs in the native
// build, the system's MultiByteToWideChar/WideCharToMultiByte under Wine), WSTRING's layout,
// and the converter's life and log lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "framework/strings/unicode.h"
#include "tests/support/assertlog.h"
#include "tests/support/logcapture.h"

namespace {

class UnicodeTest : public AssertLogTest {};

// The 16-bit units of a WSTRING's content.
std::vector<uint16_t> Units(const WSTRING& w) {
  std::vector<uint16_t> out(static_cast<size_t>(w.StrLen / 2));
  if (w.Buffer) std::memcpy(out.data(), w.Buffer, out.size() * 2);
  return out;
}

// The code pages in table order, and the number an independent converter knows each by.
struct PEERCODEPAGE {
  int CodePage;
  const char* PythonCodec;
  int WindowsCodePage;
};
const PEERCODEPAGE kPeers[UNICODE_CODEPAGES] = {
    {1252, "cp1252", 1252}, {437, "cp437", 437},   {1250, "cp1250", 1250},
    {1251, "cp1251", 1251}, {1253, "cp1253", 1253}, {737, "cp737", 737},
    {866, "cp866", 866},    {852, "cp852", 852},   {999, "mac_roman", 10000},
};

TEST_F(UnicodeTest, DescriptorsAndTableNumbers) {
  struct EXPECTED {
    const char* Name;
    const char* SecondName;
    int CodePage;
    int CharSet;
  };
  const EXPECTED expected[UNICODE_CODEPAGES] = {
      {"Latin I", "8859-1", 1252, 0},
      {"DOS/OEM", "0", 437, 255},
      {"Latin Central Europe", "8859-2", 1250, 238},
      {"Latin Cyrillic", "8859-5", 1251, 204},
      {"Latin Greek", "8859-7", 1253, 161},
      {"DOS Greek", "0", 737, 255},
      {"DOS Russian", "0", 866, 255},
      {"DOS Central European (Slavic)", "0", 852, 255},
      {"MAC Roman", "0", 999, 0},
  };
  const UNICODE* u = UNICODE::Get();
  for (int i = 0; i < UNICODE_CODEPAGES; i++) {
    const CODEPAGEINFO* info = u->Info(i);
    ASSERT_NE(info, nullptr) << i;
    EXPECT_STREQ(info->Name, expected[i].Name) << i;
    EXPECT_STREQ(info->SecondName, expected[i].SecondName) << i;
    EXPECT_EQ(info->CodePage, expected[i].CodePage) << i;
    EXPECT_EQ(info->CharSet, expected[i].CharSet) << i;
    EXPECT_EQ(u->IndexOf(expected[i].CodePage), i);
  }
  EXPECT_EQ(u->Info(-1), nullptr);
  EXPECT_EQ(u->Info(UNICODE_CODEPAGES), nullptr);
  EXPECT_EQ(u->IndexOf(850), 0);
  EXPECT_EQ(u->IndexOf(1000), -1);  // only ToUnicode reads 1000 as 1252
  EXPECT_EQ(u->IndexOf(65001), -1);
  EXPECT_EQ(u->IndexOf(0), -1);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(UnicodeTest, ConversionRules) {
  struct CASE {
    unsigned char Byte;
    int CodePage;
    uint16_t Unicode;
  };
  const CASE cases[] = {
      {0x80, 1252, 0x20AC}, {0x81, 1252, 127},    {0x41, 1252, 0x41},
      {0xFE, 437, 0x25A0},  {0xFF, 437, 0x00A0},  {0x1F, 437, 0x1F},
      {0x80, 850, 0x20AC},  {0x80, 1000, 0x20AC},  // read as 1252
      {0x80, 1250, 0x20AC}, {0x8A, 1250, 0x0160}, {0xC0, 1251, 0x0410},
      {0x98, 1251, 127},    {0xC1, 1253, 0x0391}, {0xD2, 1253, 127},
      {0x80, 737, 0x0391},  {0x80, 866, 0x0410},  {0x80, 852, 0x00C7},
      {0xDB, 999, 0x20AC},  {0xBD, 999, 0x03A9},  {0xF0, 999, 0xF8FF},
      {0x0A, 65001, 0x0A},  // bytes of 31 or less use the 1252 table whatever the code page
  };
  const UNICODE* u = UNICODE::Get();
  for (const CASE& c : cases)
    EXPECT_EQ(u->ToUnicode(c.Byte, c.CodePage), c.Unicode)
        << "byte " << int(c.Byte) << " code page " << c.CodePage;
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(UnicodeTest, UnknownCodePageIsReportedAndGivesAt) {
  EXPECT_EQ(UNICODE::Get()->ToUnicode(0x41, 65001), 64);
  ASSERT_EQ(ASSERTLOG::Reports().size(), 1u);
  EXPECT_EQ(ASSERTLOG::Reports()[0].Expression, "idx!=-1");
  EXPECT_EQ(ASSERTLOG::Reports()[0].SourceFile, "unicode");
  EXPECT_EQ(ASSERTLOG::Reports()[0].AddInfo, "codepage :65001");
}

#ifndef _WIN32
// Python's codecs dump every byte of each code page; -1 marks an undefined byte.
std::vector<std::vector<int>> PythonTables() {
  std::string script = "import sys\nfor name in sys.argv[1:]:\n  out=[]\n  for b in range(256):\n"
                       "    try: out.append(ord(bytes([b]).decode(name)))\n"
                       "    except UnicodeDecodeError: out.append(-1)\n"
                       "  print(' '.join(map(str,out)))\n";
  FILE* f = std::fopen("dump_codepages.py", "w");
  if (!f) return {};
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string cmd = "python3 dump_codepages.py";
  for (const PEERCODEPAGE& p : kPeers) cmd += std::string(" ") + p.PythonCodec;
  std::vector<std::vector<int>> tables;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return {};
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof(buf), pipe)) > 0;) text.append(buf, n);
  if (pclose(pipe) != 0) return {};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream values(line);
    std::vector<int> table;
    for (int v; values >> v;) table.push_back(v);
    tables.push_back(table);
  }
  return tables;
}

TEST_F(UnicodeTest, EveryByteMatchesPythonsCodecs) {
  const std::vector<std::vector<int>> tables = PythonTables();
  ASSERT_EQ(tables.size(), static_cast<size_t>(UNICODE_CODEPAGES)) << "python3 did not answer";
  const UNICODE* u = UNICODE::Get();
  for (int t = 0; t < UNICODE_CODEPAGES; t++) {
    ASSERT_EQ(tables[t].size(), 256u);
    int undefined = 0;
    for (int b = 0; b < 256; b++) {
      const int published = tables[t][b] < 0 ? 127 : tables[t][b];
      undefined += tables[t][b] < 0;
      EXPECT_EQ(u->ToUnicode(static_cast<unsigned char>(b), kPeers[t].CodePage), published)
          << "code page " << kPeers[t].CodePage << " byte " << b;
    }
    // The Windows code pages leave a few bytes undefined; the DOS and Mac pages none.
    EXPECT_EQ(undefined > 0, kPeers[t].CodePage >= 1250) << kPeers[t].CodePage;
  }
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}
#else
// Bytes where the system's converter departs from the published tables: it maps undefined
// bytes of the Windows code pages to C1 controls or private-use characters, and Macintosh
// Roman 0xBD to U+2126 (OHM SIGN) where Apple's table has U+03A9 (GREEK CAPITAL OMEGA).
std::vector<int> SystemDepartures(int codepage) {
  switch (codepage) {
    case 1252: return {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    case 1250: return {0x81, 0x83, 0x88, 0x90, 0x98};
    case 1251: return {0x98};
    case 1253: return {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98,
                       0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xAA, 0xD2, 0xFF};
    case 999: return {0xBD};
    default: return {};
  }
}

TEST_F(UnicodeTest, EveryByteMatchesTheSystemsConverter) {
  const UNICODE* u = UNICODE::Get();
  for (const PEERCODEPAGE& p : kPeers) {
    std::vector<int> departures;
    for (int b = 0; b < 256; b++) {
      const char byte = static_cast<char>(b);
      WCHAR system = 0;
      ASSERT_EQ(MultiByteToWideChar(p.WindowsCodePage, 0, &byte, 1, &system, 1), 1);
      const uint16_t ours = u->ToUnicode(static_cast<unsigned char>(b), p.CodePage);
      if (ours != system) {
        departures.push_back(b);
        if (p.CodePage != 999) {
          EXPECT_EQ(ours, 127) << "code page " << p.CodePage << " byte " << b;
        }
        continue;
      }
      // And back: the system's table gives the byte for our value.
      const WCHAR unit = ours;
      char back = 0;
      BOOL lossy = FALSE;
      ASSERT_EQ(WideCharToMultiByte(p.WindowsCodePage, 0, &unit, 1, &back, 1, nullptr, &lossy), 1);
      EXPECT_EQ(static_cast<unsigned char>(back), b) << "code page " << p.CodePage;
      EXPECT_FALSE(lossy) << "code page " << p.CodePage << " byte " << b;
    }
    EXPECT_EQ(departures, SystemDepartures(p.CodePage)) << "code page " << p.CodePage;
  }
  EXPECT_EQ(u->ToUnicode(0xBD, 999), 0x03A9);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}
#endif

TEST_F(UnicodeTest, WideStringLayout) {
  const WSTRING ab("Ab");
  EXPECT_EQ(ab.StrLen, 4);
  EXPECT_NE(ab.Flags & STRINGFLAG_WIDE, 0u);
  ASSERT_NE(ab.Buffer, nullptr);
  EXPECT_EQ(Units(ab), (std::vector<uint16_t>{'A', 'b'}));
  EXPECT_EQ(ab.Buffer[4], 0);
  EXPECT_EQ(ab.Buffer[5], 0);

  EXPECT_EQ(WSTRING(nullptr).Buffer, nullptr);
  const WSTRING empty("");
  ASSERT_NE(empty.Buffer, nullptr);
  EXPECT_EQ(empty.StrLen, 0);
  EXPECT_EQ(empty.Buffer[0] | empty.Buffer[1], 0);

  // A length takes that many bytes, never beyond the text's own end.
  EXPECT_EQ(Units(WSTRING("Abc", 2)), (std::vector<uint16_t>{'A', 'b'}));
  EXPECT_EQ(WSTRING("Ab", 100).StrLen, 4);
  EXPECT_EQ(WSTRING("Ab", 0).StrLen, 0);

  // The code page argument chooses the table; the default is 1252.
  EXPECT_EQ(Units(WSTRING("\x80\xC0")), (std::vector<uint16_t>{0x20AC, 0x00C0}));
  EXPECT_EQ(Units(WSTRING("\x80\xC0", -1, 1251)), (std::vector<uint16_t>{0x0402, 0x0410}));
  EXPECT_TRUE(ASSERTLOG::Reports().empty());

  // An unknown code page: each byte above 31 is reported and becomes '@'.
  EXPECT_EQ(Units(WSTRING("\tx", -1, 12345)), (std::vector<uint16_t>{'\t', '@'}));
  EXPECT_EQ(ASSERTLOG::Expressions(), (std::vector<std::string>{"idx!=-1"}));
}

TEST_F(UnicodeTest, LongTextAndCopiesKeepTheWideTerminator) {
  std::string text;
  for (int i = 0; i < 40000; i++) text += static_cast<char>(0x20 + i % 0xE0);
  WSTRING w(text.c_str());
  ASSERT_EQ(w.StrLen, 80000);
  ASSERT_GE(w.BufLen, 80002);
  const std::vector<uint16_t> units = Units(w);
  for (int i = 0; i < 40000; i++)
    ASSERT_EQ(units[i], UNICODE::Get()->ToUnicode(static_cast<unsigned char>(text[i]), 1252)) << i;
  EXPECT_EQ(w.Buffer[80000] | w.Buffer[80001], 0);

  const WSTRING copy(w);
  EXPECT_EQ(copy.StrLen, 80000);
  EXPECT_NE(copy.Flags & STRINGFLAG_WIDE, 0u);
  EXPECT_EQ(std::memcmp(copy.Buffer, w.Buffer, 80002), 0);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

TEST_F(UnicodeTest, ReleaseAndRecreationAreLogged) {
  UNICODE::Get();
  const std::string log = LogOf([] {
    UNICODE::Release();
    UNICODE::Release();  // nothing left to destroy
    UNICODE::Get();
    UNICODE::Get();  // the same object again
  });
  const char* lines[] = {"UNICODE::~UNICODE\n", "UNICODE::~UNICODE done\n", "UNICODE::UNICODE\n",
                         "UNICODE::UNICODE init tables\n", "UNICODE::UNICODE init done\n",
                         "UNICODE::UNICODE done\n"};
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
    at = found + std::strlen(line);
  }
  EXPECT_EQ(log.find("UNICODE::"), log.find("UNICODE::~UNICODE\n")) << log;
  EXPECT_EQ(log.find("UNICODE::", at), std::string::npos) << "one destruction, one creation\n"
                                                          << log;
}

TEST_F(UnicodeTest, ThreadsRacingForTheFirstUseShareOneConverter) {
  UNICODE::Release();
  std::vector<const UNICODE*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); i++)
    threads.emplace_back([&seen, i] { seen[i] = UNICODE::Get(); });
  for (std::thread& t : threads) t.join();
  for (const UNICODE* p : seen) EXPECT_EQ(p, UNICODE::Get());
  EXPECT_EQ(UNICODE::Get()->ToUnicode(0x80, 1252), 0x20AC);
}

}  // namespace
