// The columns the program's own table gives characters where no locale
// does (the Windows console).

#include "terminal/char_columns.h"

#include "terminal/char_columns_table.h"
#include "unicode/utf8.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace terminal {

namespace utf8 = unicode::utf8;
namespace {

TEST(TableColumns, WideCombiningControlAndOther) {
  struct Case {
    const char* text;
    int columns;
  };
  const Case cases[] = {
      {"\xc3\xa9", 1},         // é
      {"\xe4\xb8\xad", 2},     // 中, a wide ideograph
      {"\xef\xbc\xa1", 2},     // Ａ, full-width
      {"\xe3\x80\x80", 2},     // the ideographic space
      {"\xf0\x9f\x98\x80", 2}, // an emoji outside the plane
      {"\xcc\x81", 0},         // a combining acute accent
      {"\xe3\x80\xaa", 0},     // a combining mark inside the wide block
      {"\xe2\x83\x9d", 0},     // an enclosing mark (Me)
      {"\xc2\x85", -1},        // a C1 control
      {"\xc3", 1},             // a cut-off character
      {"\xe4\xb8", 1},
      {"\xed\xa0\x80\x80", 1}, // no UTF-8 character of this length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableColumns(c.text, std::char_traits<char>::length(c.text)), c.columns) << c.text;
  }
}

int ColumnsOf(char32_t code) {
  char bytes[utf8::kMaxBytes] = {};
  return TableColumns(bytes, utf8::Encode(code, bytes));
}

std::string Hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// Both ends of every range of the table take the range's width (U+115F, the
// last wide Hangul lead, 2; U+036F and U+05BF, combining, 0), and the code
// just outside each end, where no other range takes it, one column.
TEST(TableColumns, BothEndsOfEveryRange) {
  const std::size_t count = std::size(kColumnRanges);
  for (std::size_t i = 0; i < count; ++i) {
    const ColumnRange& r = kColumnRanges[i];
    EXPECT_EQ(ColumnsOf(r.first), r.columns) << Hex(r.first);
    EXPECT_EQ(ColumnsOf(r.last), r.columns) << Hex(r.last);
    const bool apart_before = i == 0 || kColumnRanges[i - 1].last + 1 < r.first;
    const bool apart_after = i + 1 == count || r.last + 1 < kColumnRanges[i + 1].first;
    if (apart_before) {
      EXPECT_EQ(ColumnsOf(r.first - 1), 1) << Hex(r.first - 1);
    }
    if (apart_after && r.last < 0x10FFFF) {
      EXPECT_EQ(ColumnsOf(r.last + 1), 1) << Hex(r.last + 1);
    }
  }
  EXPECT_EQ(ColumnsOf(0x115F), 2);
  EXPECT_EQ(ColumnsOf(0x036F), 0);
  EXPECT_EQ(ColumnsOf(0x05BF), 0);
}

} // namespace
} // namespace terminal
