// The built program on a pseudo-terminal, as a user at a terminal meets it:
// keys typed, the bytes on the screen compared, the exit status, and the
// terminal's settings after every way out equal to those before.
//
// The program runs as the foreground job of a small job-control shell in the
// pseudo-terminal's session, so that Ctrl-Z really stops it; the shell says
// "[stopped]" and continues the job when it reads a line.
//
// The pseudo-terminal's own output processing (ONLCR) turns each CR LF the
// program writes outside raw mode into CR CR LF; the editor's echo, written
// in raw mode with output processing off, arrives as sent.

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"
#include "screen_model.h"

namespace {

using program::kArea;
using program::kCount;
using program::kLeft;
using program::kRight;

struct Ending {
  bool exited = false; // false: ended by a signal, or not in time
  int code = -1;       // the exit code or the signal number
};

bool operator==(const Ending& a, const Ending& b) {
  return a.exited == b.exited && a.code == b.code;
}

std::ostream& operator<<(std::ostream& os, const Ending& e) {
  return os << (e.exited ? "exit " : "signal ") << e.code;
}

Ending Exit(int code) { return Ending{true, code}; }
Ending Signal(int number) { return Ending{false, number}; }

// The program on a terminal; a wait that fails is reported where it failed.
class Session {
 public:
  explicit Session(unsigned short width = 80, const std::vector<int>& ignored = {})
      : run_(program::Terminal{width, ignored}) {}

  // Reads the screen until `text` shows up behind what was waited for last.
  bool WaitFor(const std::string& text) {
    if (run_.WaitFor(text)) return true;
    ADD_FAILURE() << "never shown: '" << text << "'; screen so far: '" << screen() << "'";
    return false;
  }

  bool WaitRaw() {
    if (run_.WaitRaw()) return true;
    ADD_FAILURE() << "the terminal never went raw";
    return false;
  }

  // Waits for the prompt and raw mode, then types the keys.
  void TypeAt(const std::string& prompt, const std::string& keys) {
    if (WaitFor(prompt) && WaitRaw()) Type(keys);
  }
  // Types each step's keys once the screen shows its text (behind what was
  // waited for last) and the editor has the terminal raw.
  void TypeSteps(const std::vector<program::Step>& steps) {
    for (const program::Step& step : steps) TypeAt(step.after, step.keys);
  }

  void Type(const std::string& keys) {
    if (!run_.Type(keys)) ADD_FAILURE() << "could not type";
  }

  void SignalJob(int signal_number) const { run_.Signal(signal_number); }

  bool SettingsAsBefore() const { return run_.SettingsAsBefore(); }

  // Reads the screen to its end and reaps the program; the terminal's
  // settings must then be those it had before the program ran.
  Ending End() {
    const program::Outcome o = run_.End();
    if (o.timed_out) {
      ADD_FAILURE() << "the program did not end; screen: '" << screen() << "'";
      return Ending{};
    }
    EXPECT_TRUE(o.terminal_restored) << "terminal settings changed";
    EXPECT_EQ(o.err, "");
    return o.signal != 0 ? Signal(o.signal) : Exit(o.exit_code);
  }

  const std::string& screen() const { return run_.out(); }
  // The screen behind what was waited for last.
  std::string Rest() const { return run_.Rest(); }

 private:
  program::Session run_;
};

TEST(OnATerminal, OneProblemTypedAndEndOfInputAtTheNextProblem) {
  Session s;
  s.TypeAt(kLeft, {"0\r"});
  s.TypeAt(kRight, {"1\r"});
  s.TypeAt(kCount, {"2\r"});
  s.TypeAt(kLeft, {"\x04"});
  EXPECT_EQ(s.End(), Exit(0));
  EXPECT_EQ(s.screen(), "\r\r\n" + kLeft + "0\r\n" + kRight + "1\r\n" + kCount + "2\r\n" + kArea +
                            "      1.38\r\r\n\r\r\n" + kLeft + "\r\r\n");
}

struct EditCase {
  const char* what;
  unsigned short width;
  // Typed at the left-point prompt: the keys, and where a key's meaning
  // waits on what comes after it (a lone Esc), the keys after it once the
  // screen shows what the lone key did.
  std::vector<program::Step> keys;
  std::string echo; // shown behind the prompt
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class EditingKeys : public ::testing::TestWithParam<EditCase> {};

// The keys must make the left point 5: a right point of 5 then brings both
// prompts again (equal points), which nothing else would.
TEST_P(EditingKeys, EchoAndLine) {
  const EditCase& c = GetParam();
  Session s(c.width);
  ASSERT_TRUE(s.WaitFor(kLeft));
  s.TypeSteps(c.keys);
  ASSERT_TRUE(s.WaitFor(kRight));
  EXPECT_EQ(s.screen(), "\r\r\n" + kLeft + c.echo + kRight);
  s.TypeAt("", {"5\r"});
  ASSERT_TRUE(s.WaitFor(kLeft));
  EXPECT_EQ(s.Rest(), "");
  s.TypeAt("", {"0\r"});
  s.TypeAt(kRight, {"1\r"});
  s.TypeAt(kCount, {"0\r"});
  EXPECT_EQ(s.End(), Exit(0));
}

const std::string kBlanks125(125, ' ');

INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeys,
    ::testing::Values(
        EditCase{"Backspace, both codes",
                 80,
                 {{"", "12\x7f\x08"
                       "5\r"}},
                 "12\b \b\b \b5\r\n"},
        // The Esc alone once the editor's wait for more has passed: the
        // screen shows the line cleared before the next keys come.
        EditCase{"Esc clears the line",
                 80,
                 {{"", "99\x1b"}, {"99\r\x1b[20C\x1b[J", "5\r"}},
                 "99\r\x1b[20C\x1b[J5\r\n"},
        EditCase{
            "arrow, Delete and Home keys ignored", 80, {{"", "5\x1b[D\x1b[3~\x1bOH\r"}}, "5\r\n"},
        EditCase{"Ctrl-U clears the line",
                 80,
                 {{"", "77\x15"
                       "5\r"}},
                 "77\r\x1b[20C\x1b[J5\r\n"},
        EditCase{"a UTF-8 character erased whole",
                 80,
                 {{"", "\xc3\xa9\x7f"
                       "5\r"}},
                 "\xc3\xa9\b \b5\r\n"},
        EditCase{"Ctrl-D on a typed line ignored", 80, {{"", "5\x04\r"}}, "5\r\n"},
        EditCase{"a tab separates numbers as a blank", 80, {{"", "5\t7\r"}}, "5 7\r\n"},
        EditCase{"keys beyond 126 characters ignored",
                 200,
                 {{"", kBlanks125 + "5678\r"}},
                 kBlanks125 + "5\r\n"},
        EditCase{"erasing back across a row end",
                 30,
                 {{"", "0000000000"
                       "5\x7f\x7f"
                       "5\r"}},
                 "0000000000 \r5\b \b\r\x1b[1A\x1b[29C\x1b[J5 \r\r\n"}));

struct LocaleCharacter {
  const char* what;
  std::string character; // typed `count` times, then as many Backspaces
  int count;
};

void PrintTo(const LocaleCharacter& c, std::ostream* os) { *os << c.what; }

class UnderAUtf8Locale : public ::testing::TestWithParam<LocaleCharacter> {};

// Under a UTF-8 locale a character takes the locale's columns in the echo,
// the erase and the wrap: wide ones two, a letter with a combining mark
// one. Typed at 40 columns they wrap, as many Backspaces erase them all, and
// the screen, played with those widths, shows what Enter reads. The ends of
// the ranges of wide and combining codes are among them.
TEST_P(UnderAUtf8Locale, CharactersTakeTheLocalesColumns) {
  const LocaleCharacter& c = GetParam();
  const program::ScopedVariable locale("LC_ALL", "C.UTF-8");
  std::string typed;
  for (int i = 0; i < c.count; ++i) typed += c.character;
  Session s(40);
  s.TypeAt(kLeft, typed + std::string(static_cast<std::size_t>(c.count), '\x7f') + "5\r");
  ASSERT_TRUE(s.WaitFor(kRight));
  screen_model::Screen screen(40, true, screen_model::WideColumns);
  EXPECT_TRUE(screen.Play(s.screen())) << screen.fault;
  EXPECT_EQ(screen.Rows(), (std::vector<std::string>{"", kLeft + "5", " Input Reft Point :"}));
  s.TypeAt("", {"5\r"}); // equal to the left point 5: both prompts again
  ASSERT_TRUE(s.WaitFor(kLeft));
  s.TypeAt("", {"\x03"});
  EXPECT_EQ(s.End(), Exit(255));
}

INSTANTIATE_TEST_SUITE_P(
    OnATerminal, UnderAUtf8Locale,
    ::testing::Values(LocaleCharacter{"WideIdeograph", "\xe6\xbc\xa2", 15},          // U+6F22
                      LocaleCharacter{"WideFirstOfItsRange", "\xe1\x84\x80", 15},    // U+1100
                      LocaleCharacter{"WideLastOfItsRange", "\xe1\x85\x9f", 15},     // U+115F
                      LocaleCharacter{"CombiningFirstOfItsRange", "x\xcc\x80", 25},  // U+0300
                      LocaleCharacter{"CombiningLastOfItsRange", "x\xcd\xaf", 25},   // U+036F
                      LocaleCharacter{"CombiningAloneInItsRange", "x\xd6\xbf", 25}), // U+05BF
    [](const ::testing::TestParamInfo<LocaleCharacter>& info) {
      return std::string(info.param.what);
    });

TEST(OnATerminal, KeysTypedAheadSurvive) {
  Session s;
  // Typed before the program runs, so the terminal holds them while the
  // editor goes raw; then a second problem pasted in one piece.
  s.Type("0\r1\r2\r");
  ASSERT_TRUE(s.WaitFor(kArea + "      1.38"));
  s.TypeAt(kLeft, {"0\r3\r3\r"});
  ASSERT_TRUE(s.WaitFor(kArea + "     12.50"));
  s.TypeAt(kLeft, {"\x04"});
  EXPECT_EQ(s.End(), Exit(0));
}

// Many problems typed ahead in one go: keys that arrive while the program is
// between lines must not be echoed by the terminal as well, so each typed
// answer shows up once, behind the prompt that takes it.
TEST(OnATerminal, KeysTypedAheadAreShownOnce) {
  constexpr int kProblems = 400;
  Session s;
  // One problem at a time, each sent as soon as the last was taken by the
  // terminal, so that keys keep arriving while lines are worked on.
  s.TypeAt(kLeft, {});
  for (int i = 0; i < kProblems; ++i) {
    s.Type("+" + std::to_string(1000 + i) + "\r+" + std::to_string(2000 + i) + "\r1\r");
  }
  s.Type("0\r1\r0\r");
  EXPECT_EQ(s.End(), Exit(0));
  int wrong = 0;
  for (int i = 0; i < kProblems && wrong < 5; ++i) {
    for (const int typed : {1000 + i, 2000 + i}) {
      const std::string text = "+" + std::to_string(typed);
      std::size_t shown = 0;
      for (std::size_t at = s.screen().find(text); at != std::string::npos;
           at = s.screen().find(text, at + 1)) {
        ++shown;
      }
      if (shown != 1) ++wrong;
      EXPECT_EQ(shown, 1u) << text;
    }
  }
}

TEST(OnATerminal, BreakEndsAtTheCursor) {
  for (bool typed : {true, false}) {
    Session s;
    s.TypeAt(kLeft, {"0\r"});
    s.TypeAt(kRight, {"12"});
    ASSERT_TRUE(s.WaitFor("12"));
    if (typed) {
      s.Type("\x03");
    } else {
      s.SignalJob(SIGINT); // sent by another process while a key is awaited
    }
    EXPECT_EQ(s.End(), Exit(255)) << (typed ? "Ctrl-C" : "SIGINT");
    EXPECT_EQ(s.Rest(), "^C\r\n") << (typed ? "Ctrl-C" : "SIGINT");
  }
}

// A break while the reader of the output has gone (in `trapezoid | tee log`
// the same Ctrl-C ends the reader): the note goes to standard error, and the
// break still ends with 255, not by SIGPIPE.
TEST(BreakRequest, EndsWith255WhenTheOutputsReaderHasGone) {
  program::Session s(program::Output::kPipe);
  ASSERT_TRUE(s.Type("0\n"));
  ASSERT_TRUE(s.WaitFor(kRight));
  s.CloseOutput();
  s.Signal(SIGINT);
  const program::Outcome o = s.End();
  EXPECT_EQ(o.signal, 0) << program::Describe(o);
  EXPECT_EQ(o.exit_code, 255) << program::Describe(o);
  EXPECT_EQ(o.err, "^C\r\n");
}

// Input from a pipe, output on the terminal, which keeps its own settings:
// the terminal shows a typed Ctrl-C as "^C" itself, so the program adds
// only the line end; a break sent by another process (`kill -INT`) the
// terminal never shows, so the program writes the "^C". Either way the
// screen ends alike, "^C" once.
TEST(BreakRequest, ShownOnceWhenOnlyTheOutputIsTheTerminalTypedOrSent) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl-C typed" : "SIGINT sent");
    program::Session s(program::Terminal{80, {}, true});
    ASSERT_TRUE(s.Type("0\n"));
    ASSERT_TRUE(s.WaitFor(kRight));
    if (typed) {
      ASSERT_TRUE(s.TypeOnTerminal("\x03"));
    } else {
      s.Signal(SIGINT);
    }
    const program::Outcome o = s.End();
    EXPECT_EQ(o.exit_code, 255) << program::Describe(o);
    EXPECT_EQ(s.Rest(), "^C\r\r\n") << program::Describe(o);
  }
}

TEST(OnATerminal, CtrlDOnAnEmptyLine) {
  struct Case {
    std::vector<std::string> before; // lines typed at the prompts before Ctrl-D
    Ending ending;
    std::string rest; // the screen behind the prompt where Ctrl-D was typed
  };
  const Case cases[] = {
      {{}, Exit(0), "\r\r\n"},
      {{"0\r", "1\r", "2\r"}, Exit(0), "\r\r\n"},
      {{"3\r"}, Exit(100), "Runtime error 100 at 0001:0038.\r\r\n"},
      {{"3\r", "4\r"}, Exit(100), "Runtime error 100 at 0001:0060.\r\r\n"},
  };
  const std::string prompts[] = {kLeft, kRight, kCount};
  for (const Case& c : cases) {
    Session s;
    std::size_t asked = 0;
    for (const std::string& line : c.before) s.TypeAt(prompts[asked++ % 3], {line});
    s.TypeAt(prompts[asked % 3], {"\x04"});
    EXPECT_EQ(s.End(), c.ending) << c.before.size() << " lines before";
    EXPECT_EQ(s.Rest(), c.rest) << c.before.size() << " lines before";
  }
}

// Ctrl-Z three times on one line, each stop continued: while stopped the
// terminal has the settings it had before the program started, each time,
// and once continued the line is shown again with what was typed.
TEST(OnATerminal, EachCtrlZStopsWithTheTerminalRestoredAndShowsTheLineAgain) {
  Session s;
  std::string typed;
  for (const char digit : {'1', '2', '3'}) {
    SCOPED_TRACE(std::string("stop ") + digit);
    typed += digit;
    s.TypeAt(typed.size() == 1 ? kLeft : "", {std::string(1, digit) + "\x1a"});
    ASSERT_TRUE(s.WaitFor("[stopped]"));
    EXPECT_TRUE(s.SettingsAsBefore()) << "terminal left raw while stopped";
    // The shell's note on a fresh line.
    const std::size_t note = s.screen().rfind("[stopped]");
    EXPECT_EQ(s.screen().substr(note - 3, 3), digit + std::string("\r\n")) << s.screen();
    s.Type("\n"); // the shell continues the job
    // The shell's echo of the line it read, then the line shown again.
    ASSERT_TRUE(s.WaitFor("\r\n\r\n" + kLeft + typed));
  }
  s.TypeAt("", {"\x7f\x7f"
                "5\r"}); // the line 15
  ASSERT_TRUE(s.WaitFor(kRight));
  s.TypeAt("", {"15\r"}); // equal to the left point 15: both prompts again
  ASSERT_TRUE(s.WaitFor(kLeft));
  s.TypeAt("", {"\x03"});
  EXPECT_EQ(s.End(), Exit(255));
}

// Started in the background (`trapezoid &`): it stops before it touches
// the terminal, and once continued in the foreground the prompt comes, with
// the terminal's own settings kept (not those it had in the background).
TEST(OnATerminal, StartedInTheBackgroundPromptsOnceInTheForeground) {
  program::Session s(program::Terminal{80, {}, false, true});
  ASSERT_TRUE(s.WaitFor("[stopped]\r\n"));
  EXPECT_EQ(s.out(), "[stopped]\r\n");
  s.Type("\n"); // the shell continues the job in the foreground
  ASSERT_TRUE(s.WaitFor(kLeft));
  ASSERT_TRUE(s.WaitRaw());
  s.Type("12\x03");
  const program::Outcome o = s.End();
  EXPECT_EQ(o.exit_code, 255) << program::Describe(o);
  EXPECT_TRUE(o.terminal_restored);
  EXPECT_EQ(s.Rest(), "12^C\r\n");
}

// Stopped by a signal it cannot see coming (SIGSTOP; or SIGTTIN, SIGTTOU
// when put in the background), then continued: the terminal has the
// editor's settings again and the prompt and what was typed are shown again.
TEST(OnATerminal, ContinuedAfterAStopItDidNotSeeShowsTheLineAgain) {
  Session s;
  s.TypeAt(kLeft, {"12"});
  ASSERT_TRUE(s.WaitFor("12"));
  s.SignalJob(SIGSTOP);
  ASSERT_TRUE(s.WaitFor("[stopped]\n"));
  s.Type("\n"); // the shell continues the job
  ASSERT_TRUE(s.WaitFor("\r\n" + kLeft + "12"));
  s.TypeAt("", {"3\x03"});
  EXPECT_EQ(s.End(), Exit(255));
  EXPECT_EQ(s.Rest(), "3^C\r\n");
}

// Every signal whose default action ends the process, the real-time ones
// too, sent while a key is awaited: a table of how the program ended and whether the terminal's
// settings after it are those before it.
TEST(OnATerminal, EndingSignalsRestoreTheTerminalFirst) {
  const program::CrashHandlersOff crash_handlers_off;
  std::vector<std::string> expected;
  std::vector<std::string> got;
  for (const int signal_number : program::EndingSignals()) {
    const std::string name = strsignal(signal_number);
    expected.push_back(name + ": signal " + std::to_string(signal_number) + ", settings restored");
    program::Session s(program::Terminal{80, {}});
    if (!s.WaitFor(kLeft) || !s.WaitRaw() || !s.Type("12") || !s.WaitFor("12")) {
      got.push_back(name + ": no prompt");
      continue;
    }
    s.Signal(signal_number);
    const program::Outcome o = s.End();
    got.push_back(name + ": " +
                  (o.signal != 0 ? "signal " + std::to_string(o.signal)
                                 : "exit " + std::to_string(o.exit_code)) +
                  (o.terminal_restored ? ", settings restored" : ", settings left changed"));
  }
  EXPECT_EQ(got, expected);
}

TEST(OnATerminal, CtrlBackslashQuits) {
  Session s;
  s.TypeAt(kLeft, {"12\x1c"});
  EXPECT_EQ(s.End(), Signal(SIGQUIT));
}

TEST(OnATerminal, SignalsIgnoredAtTheStartStayIgnored) {
  Session s(80, {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGALRM, SIGUSR1, SIGXFSZ});
  s.TypeAt(kLeft, {"1"});
  ASSERT_TRUE(s.WaitFor("1"));
  for (const int signal_number : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGXFSZ}) {
    s.SignalJob(signal_number);
  }
  s.Type("\x1c\x1a"
         "2\r"); // Ctrl-\ and Ctrl-Z are ignored keys then
  ASSERT_TRUE(s.WaitFor("2\r\n" + kRight));
  s.TypeAt("", {"1\r"});
  s.TypeAt(kCount, {"0\r"});
  EXPECT_EQ(s.End(), Exit(0));
}

} // namespace
