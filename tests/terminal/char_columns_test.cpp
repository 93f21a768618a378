// The columns the program's own table gives characters where no locale
// does (the Windows console).

#include "terminal/char_columns.h"

#include <string>

#include <gtest/gtest.h>

namespace terminal {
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

} // namespace
} // namespace terminal
