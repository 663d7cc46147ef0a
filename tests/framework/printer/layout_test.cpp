// Layout of PRINTER on a real device context: an enhanced metafile keeps each text output
// with its reference point, so positions are checked exactly, in character cells from the
// top-left margin.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/framework/printer/printertest.h"
#include "tests/support/assertlog.h"

using namespace PRINTERTEST;

namespace {

// A printer on a new metafile with the licence page's font and margins, one page started.
class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERTLOG::Clear();
    ASSERT_TRUE(printer.Open());
    ASSERT_TRUE(printer.SetFont("Courier New", 12, false, false, false, 1252));
    ASSERT_TRUE(printer.SetMargins(25, 25, 15, 20));
  }
  void Start(bool linefeedonly = false) {
    printer.StartDoc("layout", linefeedonly);
    ASSERT_TRUE(printer.NewPage());
    area = printer.TextArea();
    cell = printer.Cell();
    ASSERT_GT(cell.cx, 0);
    ASSERT_GT(cell.cy, 0);
  }
  // Cells that fit between the margins.
  int Columns() const { return (area.right - area.left) / cell.cx; }
  int Rows() const { return (area.bottom - area.top + cell.cy - 1) / cell.cy; }

  // "text@column,row" for every output, so a failure shows the whole layout.
  std::string Placed(const std::vector<TEXTOUT>& outputs) const {
    std::string all;
    for (const TEXTOUT& out : outputs) {
      char where[64];
      snprintf(where, sizeof(where), "@%d,%d", (int)((out.x - area.left) / cell.cx),
               (int)((out.y - area.top) / cell.cy));
      if ((out.x - area.left) % cell.cx || (out.y - area.top) % cell.cy) strcat(where, "~");
      all += (all.empty() ? "" : " ") + out.text + where;
    }
    return all;
  }

  METAFILEPRINTER printer;
  RECT area = {};
  SIZE cell = {};
};

TEST_F(Layout, MarginsFollowTheDeviceResolution) {
  // The metafile's reference device is the display: 96 dots per inch.
  HDC dc = printer.Dc();
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  RECT m = printer.TextArea();
  EXPECT_EQ(m.left, 94);   // 25 mm
  EXPECT_EQ(m.top, 94);    // 25 mm
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES) - m.right, 56);  // 15 mm
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES) - m.bottom, 75);  // 20 mm
}

struct LAYOUTCASE {
  const char* name;
  const char* text;
  bool linefeedonly;
  const char* placed;  // text@column,row of every output, in order
  int pages;
};

class LayoutCases : public Layout, public ::testing::WithParamInterface<LAYOUTCASE> {};

TEST_P(LayoutCases, PlacesEveryRunInItsCell) {
  const LAYOUTCASE& c = GetParam();
  Start(c.linefeedonly);
  EXPECT_TRUE(printer.WriteText(c.text));
  EXPECT_EQ(printer.Pages(), c.pages);
  EXPECT_EQ(Placed(printer.Close()), c.placed);
  EXPECT_TRUE(ASSERTLOG::Reports().empty());
}

const LAYOUTCASE kLayoutCases[] = {
    {"Plain", "licence", false, "licence@0,0", 1},
    {"TabToFirstStop", "a\tb", false, "a@0,0 b@8,0", 1},
    {"TabFromAStop", "12345678\tb", false, "12345678@0,0 b@16,0", 1},
    {"TabsInARow", "\t\tx\ty", false, "x@16,0 y@24,0", 1},
    {"LineFeedReturns", "ab\ncd", false, "ab@0,0 cd@0,1", 1},
    {"LineFeedOnly", "a\nb", true, "a@0,0 b@1,1", 1},
    {"CarriageReturnLineFeed", "first\r\nsecond\r\n\r\nfourth", true,
     "first@0,0 second@0,1 fourth@0,3", 1},
    {"CarriageReturnOverprints", "abc\rX", false, "abc@0,0 X@0,0", 1},
    {"BackspaceOverprints", "a\b_", false, "a@0,0 _@0,0", 1},
    {"BackspaceStopsAtTheMargin", "\b\bx", false, "x@0,0", 1},
    {"OtherControlBytesAreSkipped", "a\x01\x1b" "b\x7f", false, "a@0,0 b\x7f@1,0", 1},
    {"HighBytesArePrinted", "Gr\xfc\xdf", false, "Gr\xfc\xdf@0,0", 1},
    {"FormFeedStartsAPage", "one\ftwo", false, "one@0,0 two@0,0", 2},
    {"FormFeedOnEmptyPages", "\f\fthree", false, "three@0,0", 3},
};

INSTANTIATE_TEST_SUITE_P(Printer, LayoutCases, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LAYOUTCASE>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Layout, LongLinesBreakAtTheCharacterThatReachesTheMargin) {
  Start();
  const int n = Columns();
  std::string line;
  for (int i = 0; i < 2 * n + 5; i++) line += (char)('a' + i % 26);
  printer.WriteText(line.c_str());
  printer.WriteText("\r\nnext");
  std::vector<TEXTOUT> out = printer.Close();
  ASSERT_EQ(out.size(), 4u) << Placed(out);
  EXPECT_EQ(out[0].text, line.substr(0, n));
  EXPECT_EQ(out[1].text, line.substr(n, n));
  EXPECT_EQ(out[2].text, line.substr(2 * n));
  EXPECT_EQ(Placed(out), out[0].text + "@0,0 " + out[1].text + "@0,1 " + out[2].text +
                             "@0,2 next@0,3");
  // The last character of a full line ends inside the right margin.
  EXPECT_LE(area.left + n * cell.cx, area.right);
}

// Text areas of a given width in cells, set after the page was started.
struct NARROWCASE {
  const char* name;
  int halfcells;  // width of the text area in half cells
  const char* text;
  const char* placed;
};

class NarrowArea : public Layout, public ::testing::WithParamInterface<NARROWCASE> {};

TEST_P(NarrowArea, BreaksLinesWithoutLosingOrRepeatingText) {
  const NARROWCASE& c = GetParam();
  Start();
  RECT narrow = area;
  narrow.right = area.left + c.halfcells * cell.cx / 2;
  printer.SetTextArea(narrow);
  EXPECT_TRUE(printer.WriteText(c.text));
  EXPECT_EQ(Placed(printer.Close()), c.placed);
}

const NARROWCASE kNarrowCases[] = {
    // A run that ends exactly on the right margin fits: no empty line follows it.
    {"EndsOnTheMargin", 20, "0123456789\r\nb", "0123456789@0,0 b@0,1"},
    {"OneCellMore", 20, "0123456789A\r\nb", "0123456789@0,0 A@0,1 b@0,2"},
    // A tab stop beyond the right margin: the text goes on at the next line.
    {"TabBeyondTheMargin", 20, "12345678\tab", "12345678@0,0 ab@0,1"},
    // Narrower than one cell: one character a line.
    {"NarrowerThanACell", 1, "abc", "a@0,0 b@0,1 c@0,2"},
};

INSTANTIATE_TEST_SUITE_P(Printer, NarrowArea, ::testing::ValuesIn(kNarrowCases),
                         [](const ::testing::TestParamInfo<NARROWCASE>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Layout, ReachingTheBottomMarginStartsANewPage) {
  Start();
  const int rows = Rows();
  std::string text;
  for (int i = 0; i < rows; i++) text += "row " + std::to_string(i) + "\r\n";
  text += "top of page 2";
  printer.WriteText(text.c_str());
  EXPECT_EQ(printer.Pages(), 2);
  std::vector<TEXTOUT> out = printer.Close();
  ASSERT_EQ((int)out.size(), rows + 1);
  EXPECT_EQ(out[rows - 1].y, area.top + (rows - 1) * cell.cy);
  EXPECT_LT(out[rows - 1].y, area.bottom);
  EXPECT_EQ(out[rows].text, "top of page 2");
  EXPECT_EQ(out[rows].x, area.left);
  EXPECT_EQ(out[rows].y, area.top);
}

TEST_F(Layout, TextFromTwoThreadsKeepsWholeCalls) {
  // Each call is laid out whole under the printer's lock: the outputs read like the text of
  // one writer, line after line, with page breaks at the bottom margin.
  Start();
  auto writer = [this](char name) {
    for (int i = 0; i < 150; i++) {
      std::string line = std::string(1, name) + " line " + std::to_string(i) + "\r\n";
      printer.WriteText(line.c_str());
    }
  };
  std::thread a(writer, 'A'), b(writer, 'B');
  a.join();
  b.join();
  std::vector<TEXTOUT> out = printer.Close();
  ASSERT_EQ(out.size(), 300u);
  int next[2] = {0, 0};
  for (size_t i = 0; i < out.size(); i++) {
    const int who = out[i].text[0] == 'B';
    EXPECT_EQ(out[i].text, std::string(1, "AB"[who]) + " line " + std::to_string(next[who]++));
    EXPECT_EQ(out[i].x, area.left);
    const int expected = i % Rows();
    EXPECT_EQ(out[i].y, area.top + expected * cell.cy) << i;
  }
  EXPECT_EQ(printer.Pages(), 300 / Rows() + 1);
}

TEST_F(Layout, LengthLimitsTheText) {
  Start();
  EXPECT_TRUE(printer.WriteText("abc\tdef", 5));
  EXPECT_EQ(Placed(printer.Close()), "abc@0,0 d@8,0");
}

}  // namespace
