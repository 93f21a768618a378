// The line editor's session: the end mark after Ctrl-Z where the program is
// not stopped, and the prompt kept from what was shown, echoed as the bytes
// a terminal is sent.

#include "terminal/edit_session.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_model.h"
#include "terminal/escape_sequences.h"
#include "terminal/key_decoder.h"

namespace terminal {
namespace {

struct Typed {
  const char* name;
  const char* keys;
  const char* echo; // everything the keys showed
  EditStep last;    // the step the keys end with
  const char* text; // the line delivered at LineDone
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

// Feeds the keys as a terminal that does not stop at Ctrl-Z would: the
// step that ended the session, the echo and the line.
struct Fed {
  EditStep last = EditStep::Editing;
  std::string echo;
  std::string text;
};

Fed Feed(EditSession& session, const std::string& keys) {
  EscapeSequences screen;
  KeyDecoder decoder;
  Fed fed;
  session.Start(screen, nullptr);
  for (std::size_t i = 0; i < keys.size() && fed.last == EditStep::Editing;) {
    const Key key = FeedKey(decoder, static_cast<unsigned char>(keys[i]));
    i += key.again ? 0 : 1;
    fed.last = session.Feed(key, 80);
    if (fed.last == EditStep::Suspend) {
      session.MarkEnd(80);
      fed.last = EditStep::Editing;
    }
    fed.echo += screen.Bytes();
    screen.Clear();
  }
  fed.text = session.Stop();
  return fed;
}

class EndMark : public testing::TestWithParam<Typed> {};

TEST_P(EndMark, StandsUntilEnterEndsInputOrAnEraseTakesItBack) {
  const Typed& t = GetParam();
  EditSession session;
  const Fed fed = Feed(session, t.keys);
  EXPECT_EQ(fed.echo, t.echo);
  EXPECT_EQ(fed.last, t.last);
  if (t.last == EditStep::LineDone) {
    EXPECT_EQ(fed.text, t.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EndMark,
    testing::Values(Typed{"EnterEndsInput", "\x1a\r", "^Z", EditStep::InputEnded, ""},
                    Typed{"BackspaceTakesItBack",
                          "\x1a\x7f"
                          "5\r",
                          "^Z\b \b\b \b5\r\n", EditStep::LineDone, "5"},
                    Typed{"CtrlUTakesItBack",
                          "\x1a\x15"
                          "5\r",
                          "^Z\b \b\b \b5\r\n", EditStep::LineDone, "5"},
                    Typed{"OtherKeysAreIgnored",
                          "\x1a"
                          "7\x04\x1a\x1c\r",
                          "^Z", EditStep::InputEnded, ""},
                    Typed{"CtrlCIsTheBreak", "\x1a\x03", "^Z", EditStep::Break, ""},
                    Typed{"NoneOnATypedLine", "1\x1a\r", "1\r\n", EditStep::LineDone, "1"}),
    [](const testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

// The end mark where it reaches a row's last column: its two cells taken
// back and the cursor behind the prompt again, played as the bytes of the
// escape sequences on a terminal that wraps at once and on one that defers
// the wrap.
TEST(EndMark, AtTheRowsEndTakenBackWhole) {
  constexpr std::size_t kWidth = 20;
  for (const bool deferred : {false, true}) {
    for (const std::string prompt : {" Left Point : 1234", " Left Point : 12345"}) {
      SCOPED_TRACE(std::string(deferred ? "deferred wrap, " : "wrap at once, ") +
                   "the mark from column " + std::to_string(prompt.size()));
      screen_model::Screen screen(kWidth, deferred);
      EditSession session;
      EscapeSequences bytes;
      ASSERT_TRUE(screen.Play(prompt)) << screen.fault;
      session.Shown(prompt.data(), prompt.size());
      session.Start(bytes, nullptr);
      ASSERT_EQ(session.Feed(Simple(KeyKind::Suspend), kWidth), EditStep::Suspend);
      session.MarkEnd(kWidth);
      ASSERT_TRUE(screen.Play(bytes.Bytes())) << screen.fault;
      const std::string marked = prompt + "^Z";
      std::vector<std::string> rows{marked.substr(0, kWidth)};
      if (marked.size() > kWidth) rows.push_back(marked.substr(kWidth));
      EXPECT_EQ(screen.Rows(), rows);
      bytes.Clear();
      session.Feed(Simple(KeyKind::Erase), kWidth);
      ASSERT_TRUE(screen.Play(bytes.Bytes())) << screen.fault;
      EXPECT_EQ(screen.Rows(), std::vector<std::string>{prompt});
      EXPECT_EQ(screen.row * kWidth + screen.col, prompt.size());
    }
  }
}

// The prompt is what was shown since the last line end: shown again with
// the line, and forgotten once Enter ends the line.
TEST(EditSession, ShowsThePromptAgainWithTheLineUntilTheLineEnds) {
  EditSession session;
  const std::string prompt = "\r\n Input Left Point : ";
  session.Shown(prompt.data(), prompt.size());
  EscapeSequences screen;
  session.Start(screen, nullptr);
  for (const char c : std::string("12"))
    session.Feed(CharacterKey(static_cast<unsigned char>(c)), 80);
  screen.Clear();
  session.Redraw(80);
  EXPECT_EQ(std::string(screen.Bytes()), "\r\n Input Left Point : 12");
  EXPECT_EQ(session.Feed(Simple(KeyKind::Enter), 80), EditStep::LineDone);
  EXPECT_EQ(std::string(session.Stop()), "12");
  session.Start(screen, nullptr);
  session.Feed(CharacterKey('3'), 80);
  screen.Clear();
  session.Redraw(80);
  EXPECT_EQ(std::string(screen.Bytes()), "\r\n3");
  // The end mark, where it stands, is shown again with them.
  session.Feed(Simple(KeyKind::Erase), 80);
  session.Shown(prompt.data(), prompt.size());
  session.MarkEnd(80);
  screen.Clear();
  session.Redraw(80);
  EXPECT_EQ(std::string(screen.Bytes()), "\r\n Input Left Point : ^Z");
}

} // namespace
} // namespace terminal
