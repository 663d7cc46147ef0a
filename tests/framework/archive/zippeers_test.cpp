// Tests of ZIPREADER against archives written by real ZIP tools at run time (native build):
// Info-ZIP zip (plain, stored, streamed through a pipe with and without ZIP64, encrypted),
// Python's zipfile (stored, deflated, forced ZIP64, LZMA), 7-Zip (deflated and LZMA) and bsdtar. Each listing is
// compared member by member with what Info-ZIP "unzip -v" lists, and each member's extracted
// file with what "unzip -p" extracts and with the original file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/archive/zipcharset.h"
#include "framework/archive/zipreader.h"
#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

// A command's standard output (bytes), with the UTF-8 locale the tools' names need.
std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(("LC_ALL=C.UTF-8 " + command).c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

bool HaveTool(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One line of "unzip -v".
struct LISTED {
  uint64_t length, size;
  std::string method, date, time, crc, name;  // name as unzip prints it (UTF-8)
};

std::vector<LISTED> UnzipList(const std::string& archive) {
  std::vector<LISTED> rows;
  std::istringstream in(RunTool("unzip -v " + Quote(archive)));
  std::string line;
  int dashes = 0;
  while (std::getline(in, line)) {
    if (line.rfind("--------", 0) == 0) {
      dashes++;
      continue;
    }
    if (dashes != 1) continue;
    std::istringstream f(line);
    LISTED r;
    std::string ratio;
    f >> r.length >> r.method >> r.size >> ratio >> r.date >> r.time >> r.crc;
    std::string rest;
    std::getline(f, rest);
    r.name = rest.substr(rest.find_first_not_of(' '));
    rows.push_back(r);
  }
  return rows;
}

std::string DosDate(uint16_t d) {
  char s[16];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d", 1980 + (d >> 9), (d >> 5) & 15, d & 31);
  return s;
}
std::string DosTime(uint16_t t) {
  char s[8];
  std::snprintf(s, sizeof s, "%02d:%02d", t >> 11, (t >> 5) & 63);
  return s;
}

class ZipPeersTest : public ::testing::Test {
 protected:
  // The tree every writer packs: text, noise, an empty file, a folder without files, a deep
  // file and a name outside ASCII (UTF-8 on disk).
  static void SetUpTestSuite() {
    root_ = fs::current_path() / "peers";
    fs::remove_all(root_);
    fs::path src = root_ / "src";
    fs::create_directories(src / "data" / "sub");
    fs::create_directories(src / "emptydir");
    std::string text;
    for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i * 7919 % 10007) + " of the readme\n";
    std::string noise(150000, '\0');
    uint32_t x = 99;
    for (char& c : noise) c = (char)((x = x * 1103515245u + 12345u) >> 24);
    TestWriteFile((src / "readme.txt").string(), text);
    TestWriteFile((src / "data" / "noise.bin").string(), noise);
    TestWriteFile((src / "data" / "empty.txt").string(), "");
    TestWriteFile((src / "data" / "sub" / "deep.ini").string(), "[deep]\nkey=value\n");
    TestWriteFile((src / "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC.txt").string(), "non-ASCII name\n");
    // Names outside code page 1252: Greek, Cyrillic (a folder too) and Chinese.
    fs::create_directories(src / "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0");
    TestWriteFile((src / "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0" /
                   "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt").string(), "Cyrillic\n");
    TestWriteFile((src / "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt").string(), "Greek\n");
    TestWriteFile((src / "\xE6\xBC\xA2\xE5\xAD\x97.txt").string(), "CJK\n");
    // Whole minutes: the MS-DOS time has two-second steps and writers round an odd second up,
    // which at second 59 is the next minute, while unzip lists the exact time of the extra
    // field.
    const auto minute = std::chrono::time_point_cast<std::chrono::minutes>(fs::file_time_type::clock::now());
    for (auto& e : fs::recursive_directory_iterator(src)) fs::last_write_time(e.path(), minute);
    fs::last_write_time(src, minute);
  }
  static fs::path root_;
};
fs::path ZipPeersTest::root_;

TEST_F(ZipPeersTest, MatchesUnzipOnEveryWriter) {
  const std::string py = "python3 -c " + Quote(
      "import os,sys,zipfile\n"
      "mode={'stored':zipfile.ZIP_STORED,'deflated':zipfile.ZIP_DEFLATED,'zip64':zipfile.ZIP_DEFLATED,\n"
      "      'lzma':zipfile.ZIP_LZMA}[sys.argv[2]]\n"
      "with zipfile.ZipFile(sys.argv[1],'w',mode) as z:\n"
      "  z.comment=b'written by zipfile'\n"
      "  for d,ds,fs in sorted(os.walk('.')):\n"
      "    ds.sort()\n"
      "    if d!='.': z.write(d)\n"
      "    for f in sorted(fs):\n"
      "      p=os.path.join(d,f)\n"
      "      if sys.argv[2]=='zip64':\n"
      "        with open(p,'rb') as i, z.open(p[2:],'w',force_zip64=True) as o: o.write(i.read())\n"
      "      else: z.write(p)\n");
  struct WRITER {
    const char* tool;
    const char* name;
    std::string command;  // run in the source folder; ARCHIVE stands for the archive
    bool encrypted;
  } writers[] = {
      {"zip", "zip", "zip -q -r ARCHIVE .", false},
      {"zip", "zip-stored", "zip -q -0 -r ARCHIVE .", false},
      {"zip", "zip-streamed", "zip -q -r - . | cat > ARCHIVE", false},
      {"zip", "zip-streamed-nozip64", "zip -q -fz- -r - . | cat > ARCHIVE", false},
      {"zip", "zip-encrypted", "zip -q -r -e -P secret ARCHIVE .", true},
      {"python3", "python-stored", py + " ARCHIVE stored", false},
      {"python3", "python-deflated", py + " ARCHIVE deflated", false},
      {"python3", "python-zip64", py + " ARCHIVE zip64", false},
      {"python3", "python-lzma", py + " ARCHIVE lzma", false},
      {"7z", "7z", "7z a -tzip -bd ARCHIVE . >/dev/null", false},
      {"7z", "7z-lzma", "7z a -tzip -mm=LZMA -mx=9 -bd ARCHIVE . >/dev/null", false},
      {"bsdtar", "bsdtar", "bsdtar --format zip -cf ARCHIVE *", false},
  };
  ASSERT_TRUE(HaveTool("unzip"));
  for (const WRITER& w : writers) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(HaveTool(w.tool)) << w.tool << " is missing; tools/bootstrap installs it";
    std::string archive = (root_ / (std::string(w.name) + ".zip")).string();
    std::string cmd = w.command;
    cmd.replace(cmd.find("ARCHIVE"), 7, Quote(archive));
    fs::remove(archive);
    int status = -1;
    RunTool("cd " + Quote((root_ / "src").string()) + " && " + cmd, &status);
    ASSERT_EQ(status, 0) << cmd;

    ZIPREADER reader;
    ASSERT_EQ(reader.Open(archive.c_str()), ZIP_OK) << reader.ErrorText();
    std::vector<LISTED> listed = UnzipList(archive);
    ASSERT_EQ(reader.Count(), listed.size());
    ASSERT_EQ(reader.Count(), 12u);  // eight files, four folders
    if (std::string(w.name).rfind("python", 0) == 0) {
      EXPECT_STREQ(reader.Comment(), "written by zipfile");
    }
    std::string dest = (root_ / (std::string(w.name) + "-out")).string();
    fs::remove_all(dest);
    uint64_t total = 0;
    for (size_t i = 0; i < reader.Count(); i++) {
      const ZIPMEMBER& m = reader.Member(i);
      const LISTED& l = listed[i];
      SCOPED_TRACE(l.name);
      EXPECT_EQ(Str(m.name), Str(ZipTextToCp1252(l.name.data(), l.name.size(), true, nullptr)));
      EXPECT_EQ(m.size, l.length);
      EXPECT_EQ(m.compressedSize - (m.encrypted ? 12 : 0), l.size);
      EXPECT_EQ(m.method, l.method == "Stored"                ? 0
                          : l.method.rfind("Defl:", 0) == 0 ? 8
                          : l.method == "LZMA"              ? 14
                                                            : -1);
      char crc[16];
      std::snprintf(crc, sizeof crc, "%08x", m.crc);
      EXPECT_EQ(crc, l.crc);
      EXPECT_EQ(DosDate(m.dosDate), l.date);
      EXPECT_EQ(DosTime(m.dosTime), l.time);
      EXPECT_EQ(m.isDirectory, l.name.back() == '/');
      EXPECT_EQ(m.encrypted, w.encrypted && !m.isDirectory);
      // The exact name is the name on disk; the code page 1252 one lost what 1252 lacks.
      EXPECT_EQ(Str(m.exact), l.name);
      bool lossy = false;
      ZipTextToCp1252(l.name.data(), l.name.size(), true, &lossy);
      EXPECT_EQ(m.substituted, lossy);
      total += m.size;

      int rc = reader.ExtractTo(i, dest.c_str(), nullptr, nullptr);
      if (m.encrypted) {
        EXPECT_EQ(rc, ZIP_ERR_ENCRYPTED);
        EXPECT_FALSE(fs::exists(fs::u8path(dest + "/" + l.name)));
        continue;
      }
      ASSERT_EQ(rc, ZIP_OK) << reader.ErrorText();
      std::string path = dest + "/" + l.name;  // the exact name on disk
      if (m.isDirectory) {
        EXPECT_TRUE(fs::is_directory(path));
        continue;
      }
      std::string ours = TestReadFile(path);
      // unzip lists LZMA members but does not extract them: the original decides alone.
      if (m.method != 14) {
        EXPECT_TRUE(ours == RunTool("unzip -p " + Quote(archive) + " " + Quote(l.name)));
      }
      EXPECT_TRUE(ours == TestReadFile((root_ / "src").string() + "/" + l.name));
    }
    EXPECT_EQ(reader.TotalSize(), total);
  }
}

}  // namespace
