// Tests of the LZMA members (method 14) over archives from real writers (7-Zip without end
// marks, Python's zipfile with them), made at build time by make_lzma_fixtures.py beside a
// stored copy of the same tree (Info-ZIP zip) that decides what each member holds; damaged
// streams and properties are refused with a clear result, and the dictionary never grows past
// the member.
#include "framework/archive/ziplzma.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/archive/zipreader.h"
#include "framework/archive/zipsink.h"
#include "tests/support/testzipwriter.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const char* name) { return std::string(NUVEX_LZMA_FIXTURES) + "/" + name; }

// Every member of an open archive by name, extracted into memory.
std::vector<std::pair<std::string, std::string>> Contents(const ZIPREADER& reader) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (size_t i = 0; i < reader.Count(); i++) {
    const ZIPMEMBER& m = reader.Member(i);
    if (m.isDirectory) continue;
    ZIPMEMORYSINK sink;
    EXPECT_EQ(const_cast<ZIPREADER&>(reader).Extract(i, sink, nullptr, nullptr), ZIP_OK)
        << m.name.CharPtr();
    contents.push_back({m.name.CharPtr(), sink.data});
  }
  std::sort(contents.begin(), contents.end());
  return contents;
}

TEST(ZipLzmaTest, MembersOfRealWritersMatchTheStoredCopy) {
  ZIPREADER stored;
  ASSERT_EQ(stored.Open(Fixture("stored.zip").c_str()), ZIP_OK) << stored.ErrorText();
  const auto truth = Contents(stored);
  ASSERT_EQ(truth.size(), 5u);
  for (const char* archive : {"lzma-7z.zip", "lzma-python.zip"}) {
    SCOPED_TRACE(archive);
    ZIPREADER reader;
    ASSERT_EQ(reader.Open(Fixture(archive).c_str()), ZIP_OK) << reader.ErrorText();
    size_t lzma = 0;
    for (size_t i = 0; i < reader.Count(); i++) lzma += reader.Member(i).method == ZIPLZMA::Method;
    EXPECT_GE(lzma, 2u) << "the large text members are LZMA-compressed";
    const auto contents = Contents(reader);
    ASSERT_EQ(contents.size(), truth.size());
    for (size_t k = 0; k < truth.size(); k++) {
      EXPECT_EQ(contents[k].first, truth[k].first);
      EXPECT_TRUE(contents[k].second == truth[k].second) << truth[k].first;
    }
  }
}

// The archive's bytes with one change at the offset of the largest member's data plus at.
class ZipLzmaDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / "lzma_damage";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    bytes_ = TestReadFile(Fixture("lzma-7z.zip"));
    ASSERT_FALSE(bytes_.empty());
    ZIPREADER reader;
    ASSERT_EQ(reader.Open(Fixture("lzma-7z.zip").c_str()), ZIP_OK);
    for (size_t i = 0; i < reader.Count(); i++)
      if (reader.Member(i).method == ZIPLZMA::Method && reader.Member(i).size > largest_) {
        largest_ = reader.Member(i).size;
        name_ = reader.Member(i).name.CharPtr();
        const size_t local = (size_t)reader.Member(i).localOffset;
        const auto at16 = [&](size_t p) { return (size_t)(uint8_t)bytes_[p] | (size_t)(uint8_t)bytes_[p + 1] << 8; };
        data_ = local + 30 + at16(local + 26) + at16(local + 28);
        compressed_ = (size_t)reader.Member(i).compressedSize;
      }
    ASSERT_GT(largest_, 500000u);
  }
  // Extracts the largest member of the changed archive into memory.
  int Extract(const std::string& bytes, std::string* text) {
    const std::string path = (dir_ / "damaged.zip").string();
    EXPECT_TRUE(TestWriteFile(path, bytes));
    ZIPREADER reader;
    EXPECT_EQ(reader.Open(path.c_str()), ZIP_OK);
    size_t index = 0;
    for (size_t i = 0; i < reader.Count(); i++)
      if (name_ == reader.Member(i).name.CharPtr()) index = i;
    ZIPMEMORYSINK sink;
    ZIPEXTRACTOR x;
    const int rc = reader.Extract(x, index, sink, nullptr, nullptr);
    *text = x.ErrorText();
    EXPECT_TRUE(sink.data.empty()) << "a refused member leaves nothing";
    return rc;
  }

  fs::path dir_;
  std::string bytes_, name_;
  uint64_t largest_ = 0;
  size_t data_ = 0, compressed_ = 0;
};

TEST_F(ZipLzmaDamageTest, DamagedStreamsAndPropertiesAreRefused) {
  static const struct {
    const char* what;
    size_t at;  // from the member's data: 2 the properties' size, 4 the property byte
    int value;
    std::vector<int> results;  // what may be told
    const char* text;          // part of the error text
  } kCases[] = {
      {"properties of six bytes", 2, 6, {ZIP_ERR_DATA}, "LZMA properties"},
      {"property byte out of range", 4, 230, {ZIP_ERR_DATA}, "LZMA properties"},
      {"a byte of the stream changed", 9 + 3000, -1, {ZIP_ERR_DATA, ZIP_ERR_CRC, ZIP_ERR_SIZE}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = bytes_;
    ASSERT_LT(c.at, compressed_);
    bytes[data_ + c.at] = c.value < 0 ? (char)~bytes[data_ + c.at] : (char)c.value;
    std::string text;
    const int rc = Extract(bytes, &text);
    EXPECT_NE(std::find(c.results.begin(), c.results.end(), rc), c.results.end()) << rc;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_NE(text.find(name_), std::string::npos) << "the text names the member: " << text;
  }
}

TEST_F(ZipLzmaDamageTest, AStreamCutShortIsRefused) {
  // The member's data ends where the next record begins: its last half is zeroes, which the
  // decoder reads as data (wrong bytes, a wrong CRC) or as the end of its input.
  std::string bytes = bytes_;
  for (size_t p = data_ + compressed_ / 2; p < data_ + compressed_; p++) bytes[p] = 0;
  std::string text;
  const int rc = Extract(bytes, &text);
  EXPECT_TRUE(rc == ZIP_ERR_DATA || rc == ZIP_ERR_CRC || rc == ZIP_ERR_SIZE) << rc << " " << text;
}

TEST(ZipLzmaTest, TheDictionaryNeverGrowsPastTheMember) {
  // A header asking for a 64 MiB dictionary (lc=3, lp=0, pb=2).
  const unsigned char header[ZIPLZMA::HeaderSize] = {9, 20, 5, 0, 93, 0, 0, 0, 4};
  static const struct {
    uint64_t size;
    size_t most;
  } kCases[] = {{0, 4096}, {1000, 4096}, {70000, 131072}, {100u << 20, 64u << 20}};
  for (const auto& c : kCases) {
    ZIPLZMA decoder;
    ASSERT_EQ(decoder.Start(header, c.size), ZIP_OK) << c.size;
    EXPECT_LE(decoder.DictionarySize(), c.most) << c.size;
    EXPECT_GE(decoder.DictionarySize(), c.size < c.most ? c.size : c.most) << c.size;
  }
  // One decoder for many members keeps the buffer it has when a smaller member follows.
  ZIPLZMA decoder;
  ASSERT_EQ(decoder.Start(header, 1u << 20), ZIP_OK);
  ASSERT_EQ(decoder.Start(header, 1000), ZIP_OK);
  EXPECT_EQ(decoder.DictionarySize(), 1u << 20);
}

}  // namespace
