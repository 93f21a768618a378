// The line editor on a fake terminal: keys go through the key decoder and the
// editor, the echo goes to a small screen model, and the screen must show the
// prompt and the line with the cursor behind it after every key, also where
// the line wraps. The model wraps either way terminals do: deferred (the
// cursor waits in the last column until the next character) or at once. The
// echo reaches it as the bytes a terminal is sent or, as on a console that
// takes the operations themselves, as screen operations.

#include "terminal/line_editor.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "screen_model.h"
#include "terminal/escape_sequences.h"
#include "terminal/key_decoder.h"

namespace terminal {
namespace {

// The prompt and the line as the screen must show them, folded at width,
// and where the cursor must stand behind them.
struct Shown {
  std::vector<std::string> rows;
  std::size_t row;
  std::size_t col;
};

Shown Folded(const std::string& prompt, const std::string& text, std::size_t width,
             screen_model::Columns columns_of) {
  Shown shown{std::vector<std::string>(1), 0, 0};
  std::size_t last_row = 0;
  const std::string all = prompt + text;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t n = 1;
    while (i + n < all.size() &&
           screen_model::IsContinuation(static_cast<unsigned char>(all[i + n])))
      ++n;
    const int w = n == 1 ? 1 : columns_of(all.data() + i, n);
    if (w == 0) {
      shown.rows[last_row] += all.substr(i, n); // a mark joins its character
    } else {
      const std::size_t columns =
          static_cast<std::size_t>(w) < width ? static_cast<std::size_t>(w) : width;
      if (shown.col + columns > width) { // the next row, a blank left in this one
        shown.rows.emplace_back();
        shown.col = 0;
      }
      shown.rows.back() += all.substr(i, n);
      last_row = shown.rows.size() - 1;
      shown.col += columns;
    }
    i += n;
  }
  shown.row = shown.rows.size() - 1;
  if (shown.col == width) { // the editor takes the cursor to the next row
    ++shown.row;
    shown.col = 0;
  }
  for (std::string& row : shown.rows)
    row.erase(row.find_last_not_of(' ') + 1); // as Rows shows them
  while (!shown.rows.empty() && shown.rows.back().empty()) shown.rows.pop_back();
  return shown;
}

struct Session {
  Session(std::string prompt_text, std::size_t screen_width, bool deferred,
          screen_model::Columns widths = screen_model::OneColumn, bool as_operations = false)
      : prompt(std::move(prompt_text)), columns_of(widths), screen(screen_width, deferred, widths),
        direct(as_operations) {
    Show(prompt);
    StartEdit(line, AdvanceColumns(0, prompt.data(), prompt.size()), widths);
  }

  // Feeds the keys; a pause after the chunk lets a pending Esc count.
  EditStep Type(const std::string& keys) {
    EditStep step = EditStep::Editing;
    for (std::size_t i = 0; i < keys.size();) {
      const Key key = FeedKey(decoder, static_cast<unsigned char>(keys[i]));
      step = Apply(key);
      i += key.again ? 0 : 1;
    }
    if (KeyAwaitsMore(decoder)) step = Apply(KeyTimedOut(decoder));
    return step;
  }

  EditStep Apply(const Key& key) {
    if (direct) {
      const EditStep step = ApplyKey(line, key, screen.width, ops);
      EXPECT_EQ(screen.fault, nullptr) << screen.fault;
      return step;
    }
    echo.Clear();
    EditStep step = ApplyKey(line, key, screen.width, echo);
    last_echo.assign(echo.bytes, echo.length);
    Show(last_echo);
    return step;
  }

  void Show(const std::string& bytes) {
    EXPECT_TRUE(screen.Play(bytes)) << screen.fault << " in '" << bytes << "'";
  }

  std::string Text() const { return std::string(line.text, line.length); }

  // The screen from `first_row` shows the prompt and the line, and the cursor
  // stands where the next character goes.
  void ExpectShown(const std::string& context, std::size_t first_row = 0) const {
    const Shown shown = Folded(prompt, Text(), screen.width, columns_of);
    EXPECT_EQ(screen.Rows(first_row), shown.rows) << context;
    if (line.length > 0) {
      EXPECT_FALSE(screen.wrap_pending) << context;
      EXPECT_EQ(screen.row, first_row + shown.row) << context;
      EXPECT_EQ(screen.col, shown.col) << context;
    }
  }

  std::string prompt;
  screen_model::Columns columns_of;
  screen_model::Screen screen;
  bool direct;
  screen_model::OpsScreen ops{screen};
  KeyDecoder decoder;
  EditLine line{};
  EscapeSequences echo;
  std::string last_echo;
};

const std::string kPrompt = program::kLeft;

TEST(LineEditor, EditingKeysMakeTheLine) {
  struct Case {
    std::vector<std::string> keys;
    std::string line;
  };
  const std::string a125(125, 'a');
  const Case cases[] = {
      {{"12\x7f"
        "3"},
       "13"},
      {{"12\x08\x08\x08"}, ""},
      {{"99\x1b", "3"}, "3"},
      {{"99\x1b\x01"
        "3"},
       "3"}, // Esc at once followed by a control key still clears
      {{"1\x1b[D2\x1b[3~\x1bOH\x1b[1;5C\x1bOP"}, "12"},
      {{"77\x15"
        "4"},
       "4"},
      {{"\xc3\xa9\x7f"
        "1"},
       "1"},
      {{"a\xe2\x82\xac\xf0\x9f\x98\x80\x7f"}, "a\xe2\x82\xac"},
      {{"1\x04"
        "2"},
       "12"},
      {{"5\t\x01"
        "6"},
       "5 6"}, // a tab is kept as a blank: it still separates numbers
      {{std::string(126, 'a') + "bcd"}, std::string(126, 'a')},
      {{a125 + "\xc3\xa9"}, a125}, // no half character at the cap
      {{a125 + "\xc3\xa9\x7f"}, a125.substr(1)},
      {{std::string(126, 'a') + "\x7f"
                                "b"},
       std::string(125, 'a') + "b"},
  };
  for (const Case& c : cases) {
    Session s(kPrompt, 200, true);
    for (const std::string& chunk : c.keys) s.Type(chunk);
    EXPECT_EQ(s.Text(), c.line) << c.keys[0];
    s.ExpectShown(c.keys[0]);
  }
}

TEST(LineEditor, EchoOfEnterAndTheEndingKeys) {
  struct Case {
    std::string keys;
    EditStep step;
    std::string echo;
  };
  const Case cases[] = {
      {"12\r", EditStep::LineDone, "\r\n"}, {"\n", EditStep::LineDone, "\r\n"},
      {"\x04", EditStep::InputEnded, ""},   {"1\x04", EditStep::Editing, ""},
      {"1\x03", EditStep::Break, ""},       {"\x1a", EditStep::Suspend, ""},
      {"\x1c", EditStep::Quit, ""},
  };
  for (const Case& c : cases) {
    Session s(kPrompt, 80, true);
    EXPECT_EQ(s.Type(c.keys), c.step) << c.keys;
    EXPECT_EQ(s.last_echo, c.echo) << c.keys;
  }
  Session plain(kPrompt, 80, true);
  plain.Type("12");
  EXPECT_EQ(plain.last_echo, "2");
  plain.Type("\x7f");
  EXPECT_EQ(plain.last_echo, "\b \b");
}

// The bytes each screen operation is sent as, with numbers of one and of
// several digits.
TEST(LineEditor, ScreenOperationsAsBytes) {
  struct Case {
    void (*operation)(EscapeSequences&);
    std::string bytes;
  };
  const Case cases[] = {
      {[](EscapeSequences& e) { e.Write("a\xc3\xa9", 3); }, "a\xc3\xa9"},
      {[](EscapeSequences& e) { e.ToNextRow(); }, " \r"},
      {[](EscapeSequences& e) { e.EraseLeft(); }, "\b \b"},
      {[](EscapeSequences& e) { e.MoveBack(0, 0); }, "\r"},
      {[](EscapeSequences& e) { e.MoveBack(1, 0); }, "\r\x1b[1A"},
      {[](EscapeSequences& e) { e.MoveBack(0, 7); }, "\r\x1b[7C"},
      {[](EscapeSequences& e) { e.MoveBack(12, 105); }, "\r\x1b[12A\x1b[105C"},
      {[](EscapeSequences& e) { e.EraseToEnd(); }, "\x1b[J"},
      {[](EscapeSequences& e) { e.EndLine(); }, "\r\n"},
  };
  for (const Case& c : cases) {
    EscapeSequences echo;
    echo.Write("x", 1);
    c.operation(echo);
    EXPECT_EQ(std::string(echo.bytes, echo.length), "x" + c.bytes);
  }
  EscapeSequences full;
  for (std::size_t i = 0; i <= EscapeSequences::kCapacity; ++i) full.Write("y", 1);
  EXPECT_EQ(full.length, EscapeSequences::kCapacity); // the rest dropped, nothing beyond the buffer
}

// Types each script a byte at a time, at each width, deferred and at once,
// as bytes and as operations, after each prompt, and compares the screen with
// the line after every whole character; the first faulty step tells enough.
void ExpectInStepAfterEveryKey(const std::vector<std::string>& scripts,
                               std::initializer_list<std::size_t> widths,
                               screen_model::Columns columns) {
  const std::string prompts[] = {"> ", "0123456789", kPrompt};
  for (std::size_t width : widths) {
    for (const auto& [deferred, direct] : {std::pair{true, false}, std::pair{false, false},
                                           std::pair{true, true}, std::pair{false, true}}) {
      for (const std::string& prompt : prompts) {
        for (const std::string& script : scripts) {
          Session s(prompt, width, deferred, columns, direct);
          for (std::size_t i = 0; i < script.size(); ++i) {
            s.Type(script.substr(i, 1));
            if (s.decoder.state != DecoderState::Ground) continue; // inside a character
            s.ExpectShown("width " + std::to_string(width) + (deferred ? " deferred" : " at once") +
                          (direct ? " operations" : " bytes") + ", prompt '" + prompt +
                          "', after " + std::to_string(i + 1) + " of '" + script + "'");
            if (testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

// Typing and erasing across row ends, for narrow screens, prompts that end
// in or exactly at a row's last column, and both ways of wrapping.
TEST(LineEditor, WrappedLinesStayInStepWithTheScreen) {
  const std::vector<std::string> scripts = {
      std::string(30, 'x') + std::string(30, '\x7f'),
      "abcdefghijklmnopqrstuvwxyz\x15"
      "0123456789\x1b",
      "1234567\x7f\x7f"
      "89abcdefg\x7f\x7f\x7f"
      "hij\x15"
      "k",
      "\xc3\xa9\xe2\x82\xac\xc3\xa9\xe2\x82\xac\xc3\xa9\xe2\x82\xac\xc3\xa9\x7f\x7f\x7f",
  };
  ExpectInStepAfterEveryKey(scripts, {5u, 10u, 11u, 80u}, screen_model::OneColumn);
}

// Wide and combining characters: typed, erased one by one and all at once,
// across row ends (where a wide character that does not fit starts the next
// row), and marks typed where the cursor has moved since their character.
TEST(LineEditor, WideAndCombiningCharactersStayInStepWithTheScreen) {
  const std::string han = "\xe6\xbc\xa2";       // U+6F22, two columns
  const std::string smile = "\xf0\x9f\x98\x80"; // U+1F600, two columns
  const std::string acute = "\xcc\x81";         // U+0301, a combining mark
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += han;
  const std::vector<std::string> scripts = {
      fifteen + std::string(15, '\x7f') + "5",
      "a" + han + "b" + han + han + "c" + smile + "\x7f\x7f" + han + "\x7f\x7f\x7f" + "d",
      "e" + acute + acute + "x" + han + acute + "\x7f\x7f" + "y",
      "ab\x7f" + acute + "c" + acute, // a mark after an erase goes with its character again
      han + "\x7f" + acute + "1",     // a mark with nothing before it is not taken
      "1234" + han + acute + "e" + acute + han + han + "\x15" + han,
      std::string("1\xc2\x85") + "2", // a character the terminal does not show is not taken
  };
  ExpectInStepAfterEveryKey(scripts, {5u, 10u, 11u, 21u, 40u}, screen_model::WideColumns);
  if (testing::Test::HasFailure()) return;
  Session s(kPrompt, 40, true, screen_model::WideColumns);
  s.Type(fifteen + std::string(15, '\x7f') + "5");
  EXPECT_EQ(s.Text(), "5");
  for (const auto& [keys, line] :
       std::vector<std::pair<std::string, std::string>>{{"e" + acute + "\x7f", ""},
                                                        {"ab\x7f" + acute, "a" + acute},
                                                        {han + "\x7f" + acute + "1", "1"},
                                                        {std::string("1\xc2\x85") + "2", "12"}}) {
    Session t(kPrompt, 40, true, screen_model::WideColumns);
    t.Type(keys);
    EXPECT_EQ(t.Text(), line) << keys;
  }
}

TEST(LineEditor, RedrawShowsPromptAndLineOnAFreshLine) {
  for (std::size_t width : {7u, 80u}) {
    Session s(kPrompt, width, true);
    s.Type("123456789");
    s.echo.Clear();
    RedrawLine(s.line, s.prompt.data(), s.prompt.size(), width, s.echo);
    std::size_t before = s.screen.row;
    s.Show(std::string(s.echo.bytes, s.echo.length));
    s.ExpectShown("redrawn", before + 1);
    s.Type("\x7f\x7f"
           "ab");
    s.ExpectShown("edited after the redraw", before + 1);
    EXPECT_EQ(s.Text(), "1234567ab");
  }
}

TEST(LineEditor, PromptColumns) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t columns;
  };
  const Case cases[] = {
      {" Input Left Point : ", 0, 20}, {"\r\n How many", 5, 9}, {"\a Swap", 0, 5},
      {"\xc3\xa9\xe2\x82\xac", 1, 3},  {"ab\b", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvanceColumns(c.from, c.text.data(), c.text.size()), c.columns) << c.text;
  }
}

} // namespace
} // namespace terminal
