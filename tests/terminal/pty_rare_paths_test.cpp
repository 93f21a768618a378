// The built program on a pseudo-terminal where a user rarely goes: only one
// side a terminal, a terminal without cursor movement, stops the program
// did not ask for, a hang-up, a terminal without a width, characters the
// locale cannot measure, every escape sequence, a terminal that does not
// echo control keys.
//
// The program runs as the foreground job of the small job-control shell of
// tests/support, which says "[stopped]" and continues the job in the
// foreground when it reads a line. Outside raw mode the pseudo-terminal turns
// each LF into CR LF.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_texts.h"
#include "run_program.h"

namespace {

using namespace program; // the runner and the dialogue's texts

// How a run ended, as one comparable text: "exit N" or "signal N".
std::string Ending(const Outcome& o) {
  if (o.timed_out) return "timed out";
  return o.signal != 0 ? "signal " + std::to_string(o.signal)
                       : "exit " + std::to_string(o.exit_code);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- Only one side a terminal ---------------------------------------------

// A way out of the dialogue, taken once the first prompt is shown: keys
// typed (on the terminal or into the pipe), then the end of input or a
// signal.
struct WayOut {
  const char* what;
  std::string keys;
  bool end_input = false;
  int signal_number = 0;
  std::string ending;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.what; }

class OnlyOneSideATerminal : public testing::TestWithParam<WayOut> {};

// With `trapezoid | tee log` and with `trapezoid < file` on a terminal the
// program never has the terminal in settings of its own: whatever way it
// ends, the terminal's settings are those it had before.
TEST_P(OnlyOneSideATerminal, SettingsAfterEqualThoseBefore) {
  const WayOut& w = GetParam();
  for (const bool input_on_terminal : {true, false}) {
    SCOPED_TRACE(input_on_terminal ? "standard input the terminal, output a pipe"
                                   : "standard input a pipe, output the terminal");
    Terminal terminal;
    terminal.piped_input = !input_on_terminal;
    terminal.piped_output = input_on_terminal;
    Session s(terminal);
    ASSERT_TRUE(s.WaitFor(kLeft));
    ASSERT_TRUE(s.Type(w.keys));
    if (w.end_input && input_on_terminal) {
      ASSERT_TRUE(s.Type("\x04")); // the terminal's own end of a line
    } else if (w.end_input) {
      s.CloseInput();
    }
    if (w.signal_number != 0) s.Signal(w.signal_number);
    const Outcome o = s.End();
    EXPECT_EQ(Ending(o), w.ending) << Describe(o);
    EXPECT_TRUE(o.terminal_restored) << Describe(o);
  }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, OnlyOneSideATerminal,
                         testing::Values(WayOut{"CountOfZero", "0\n1\n0\n", false, 0, "exit 0"},
                                         WayOut{"EndOfInput", "", true, 0, "exit 0"},
                                         WayOut{"RuntimeError", "x\n", false, 0, "exit 106"},
                                         WayOut{"Break", "", false, SIGINT, "exit 255"},
                                         WayOut{"EndingSignal", "", false, SIGTERM,
                                                "signal " + std::to_string(SIGTERM)}),
                         [](const testing::TestParamInfo<WayOut>& info) {
                           return std::string(info.param.what);
                         });

// `trapezoid --jobs 8 > log` at a terminal, lines typed past the problem
// whose area ends the dialogue by an error (205): nothing is read ahead of
// the dialogue from a terminal, so the line after it stays for the shell.
TEST(OnlyInputATerminal, LinesTypedPastTheEndStayForTheShell) {
  Terminal terminal;
  terminal.piped_output = true;
  Session s(terminal, {"--jobs", "8"});
  ASSERT_TRUE(s.WaitFor(kLeft));
  const std::string left_over = "left over\n";
  ASSERT_TRUE(s.Type("0\n1\n2000\n1\n1e30\n3000\n" + left_over));
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 205") << Describe(o);
  EXPECT_EQ(o.typed_left, static_cast<int>(left_over.size())) << Describe(o);
}

// ---- A terminal in non-blocking mode -----------------------------------------

// The program's terminal left in non-blocking mode (O_NONBLOCK): a read that
// finds no key yet waits for one, and a write of a prompt, an area or an
// echo that finds the terminal's output full while nothing reads the screen
// for a while waits for room. The screen shows what it shows on a terminal
// in blocking mode.
TEST(NonBlockingTerminal, KeysTypedAheadAndAStalledScreenLoseNothing) {
  if (!HaveProcessTable()) GTEST_SKIP() << "no process table to tell that the program waits";
  auto run = [](bool non_blocking) {
    Terminal terminal;
    terminal.non_blocking = non_blocking;
    Session s(terminal);
    if (s.WaitFor(kLeft) && s.WaitRaw() && s.Type(Repeat("0\r1\r2\r", 1000))) {
      // The screen unread until the program waits for room on it.
      EXPECT_TRUE(s.WaitForRoom()) << "the program never waited for the screen";
      s.Type("0\r1\r0\r");
    }
    return s.End();
  };
  const Outcome blocking = run(false);
  ASSERT_EQ(Ending(blocking), "exit 0") << Describe(blocking);
  const Outcome o = run(true);
  EXPECT_EQ(Ending(o), "exit 0") << Describe(o);
  EXPECT_EQ(o.out, blocking.out);
  EXPECT_TRUE(o.terminal_restored);
}

// ---- A terminal without cursor movement --------------------------------------

// The program on a terminal that cannot move its cursor (TERM=dumb).
Terminal Dumb(unsigned short columns = 80, tcflag_t local_off = 0) {
  Terminal terminal;
  terminal.columns = columns;
  terminal.local_off = local_off;
  terminal.term = "dumb";
  return terminal;
}

// On a serial console: the terminal's own line editing takes the keys and
// echoes them, erasing with BS, SP and BS, also across the end of a row;
// the program reads the line it hands over and sends no escape sequence.
// Here a line longer than the row, erased back to its first character, then
// 5: the left point 5, which a right point of 5 asks for again.
TEST(DumbTerminal, ReadsTheLinesTheTerminalEditsAndSendsNoEscapeSequence) {
  Session s(Dumb(30));
  ASSERT_TRUE(s.WaitFor(kLeft));
  ASSERT_TRUE(s.Type(std::string(40, '0') + std::string(39, '\x7f') + "5\r"));
  ASSERT_TRUE(s.WaitFor(kRight) && s.Type("5\r"));
  ASSERT_TRUE(s.WaitFor(kLeft) && s.Type("2\r"));
  ASSERT_TRUE(s.WaitFor(kRight) && s.Type("5\r"));
  ASSERT_TRUE(s.WaitFor(kCount) && s.Type("3\r"));
  ASSERT_TRUE(s.WaitFor(kArea + "     42.50") && s.WaitFor(kLeft));
  EXPECT_TRUE(s.SettingsAsBefore()) << "the terminal's settings taken while a line is awaited";
  ASSERT_TRUE(s.TypeOnTerminal("\x03"));
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << Describe(o);
  EXPECT_EQ(Count(s.Rest(), "^C"), 1u) << Describe(o);
  EXPECT_TRUE(o.terminal_restored);
}

// In an editor's shell buffer, which shows the typed lines itself (the
// terminal's echo off): the screen is what the program writes into a pipe,
// prompts, answers and reports, each line end as the terminal's output
// processing makes it (CR CR LF); the same exit code. A break sent then
// writes "^C" itself.
TEST(DumbTerminal, WithoutEchoShowsWhatAPipeGets) {
  for (const std::string lines : {"5\n2\n3\n0\n1\n2\n0\n1\n0\n", "0\n1\nx\n", "0\n1\n"}) {
    SCOPED_TRACE(lines);
    const Outcome piped = RunProgram(lines);
    Session s(Dumb(80, ECHO));
    std::string typed = lines;
    for (char& c : typed) c = c == '\n' ? '\r' : c;
    ASSERT_TRUE(s.WaitFor(kLeft) && s.Type(typed));
    const bool ends_by_break = Ending(piped) == "exit 100";
    if (ends_by_break) {
      ASSERT_TRUE(s.WaitFor(kCount));
      s.Signal(SIGINT);
    }
    const Outcome o = s.End();
    std::string expected;
    for (const char c : piped.out) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    if (ends_by_break) {
      EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
      EXPECT_EQ(o.out, expected.substr(0, expected.rfind(kCount) + kCount.size()) + "^C\r\r\n");
    } else {
      EXPECT_EQ(Ending(o), Ending(piped)) << Describe(o);
      EXPECT_EQ(o.out, expected);
    }
    EXPECT_TRUE(o.terminal_restored);
  }
}

// ---- Calls cut short by signals ---------------------------------------------

// SIGCONT in a storm, every few tens of microseconds from the start to the
// prompt after the last area, through a session of problems typed ahead:
// each call the terminal makes that a signal cuts short (a wait for a key, a
// read, a write of a prompt, an area or an echo, a change of its settings at
// the start) is made again. The line being edited may be shown again at
// each continue; every area still comes, the run ends with exit code 0 and
// the settings restored. The storm goes to the program's own process and
// ends before the program does (its end cut short is CallsCutShort's), so
// that no signal can reach a process id used again.
TEST(ContinueStorm, SessionTypedAheadRunsToItsEnd) {
  constexpr std::size_t kProblems = 300;
  Session s(Terminal{});
  ASSERT_GT(s.ProgramPid(), 0);
  std::atomic<bool> done{false};
  // A sanitized program takes longer over each continue than 30 us: its
  // storm is sparser, so that the session still moves on between signals.
#if defined(__SANITIZE_ADDRESS__)
  constexpr auto kPause = std::chrono::microseconds(300);
#else
  constexpr auto kPause = std::chrono::microseconds(30);
#endif
  std::thread storm([&] {
    while (!done) {
      s.SignalProgram(SIGCONT);
      std::this_thread::sleep_for(kPause);
    }
  });
  bool typed = s.WaitFor(kLeft) && s.WaitRaw() && s.Type(Repeat("0\r1\r2\r", kProblems));
  for (std::size_t k = 0; k < kProblems && typed; ++k) typed = s.WaitFor(kArea);
  typed = typed && s.WaitFor(kLeft);
  done = true;
  storm.join();
  typed = typed && s.WaitRaw() && s.Type("0\r1\r0\r");
  const Outcome o = s.End();
  ASSERT_TRUE(typed) << Describe(o);
  EXPECT_EQ(Ending(o), "exit 0") << Describe(o);
  EXPECT_EQ(Count(o.out, kArea), kProblems) << Describe(o);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(o.terminal_restored);
}

// Another program on the same terminal takes the keys as soon as it can
// (in a storm of SIGCONT, and with the terminal in non-blocking mode): a
// read that finds the keys gone waits again, cut short or not, and the
// program waits for more until Ctrl-C. Whatever it gets of the problems
// makes numbers, none of them 0, so the dialogue goes on. The first problem
// is the program's own (the other program starts after its area), so that
// it has one area however the two are scheduled.
TEST(SharedTerminal, ReadThatFindsTheKeysGoneWaitsAgain) {
  for (const bool non_blocking : {false, true}) {
    SCOPED_TRACE(non_blocking ? "non-blocking" : "in a storm of SIGCONT");
    Terminal terminal;
    terminal.non_blocking = non_blocking;
    terminal.shared = true;
    Session s(terminal);
    ASSERT_GT(s.ProgramPid(), 0);
    bool typed = s.WaitFor(kLeft) && s.WaitRaw() && s.Type("1\r2\r2\r") && s.WaitFor(kArea) &&
                 s.WaitFor(kLeft);
    std::atomic<bool> done{false};
    std::thread other([&] {
      char bytes[4096];
      while (!done) {
        if (!non_blocking) s.SignalProgram(SIGCONT);
        pollfd input{s.SharedInput(), POLLIN, 0};
        if (::poll(&input, 1, 0) > 0 && ::read(s.SharedInput(), bytes, sizeof bytes) > 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(50)); // leaves the program some
        }
      }
    });
    for (int k = 0; k < 2000 && typed; ++k) typed = s.WaitInputBelow(1) && s.Type("1\r2\r2\r");
    typed = typed && s.WaitInputBelow(1);
    done = true;
    other.join();
    s.Type("\x03");
    const Outcome o = s.End();
    EXPECT_TRUE(typed) << Describe(o);
    EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
    EXPECT_GT(Count(o.out, kArea), 0u);
    EXPECT_TRUE(o.terminal_restored);
  }
}

// ---- Stops and continues --------------------------------------------------

class StopItDidNotAskFor : public testing::TestWithParam<int> {};

// Stopped while a line is edited by a signal it cannot handle (or does not),
// the terminal's settings changed meanwhile as a shell changes them at its
// prompt, then continued in the foreground: the editor has the terminal raw
// again and the prompt and what was typed are shown again.
TEST_P(StopItDidNotAskFor, ContinuedRawWithTheLineShownAgain) {
  Session s(Terminal{});
  ASSERT_TRUE(s.WaitFor(kLeft) && s.WaitRaw() && s.Type("12") && s.WaitFor("12"));
  s.Signal(GetParam());
  ASSERT_TRUE(s.WaitFor("[stopped]\n")) << s.out();
  ASSERT_TRUE(s.PutSettingsBack());
  ASSERT_TRUE(s.Type("\n")); // the shell continues the job
  ASSERT_TRUE(s.WaitFor("\r\n" + kLeft + "12")) << s.out();
  ASSERT_TRUE(s.WaitRaw());
  // Only the editor in raw mode answers a Backspace at once.
  ASSERT_TRUE(s.Type("3\x7f"));
  ASSERT_TRUE(s.WaitFor("3\b \b")) << s.out();
  ASSERT_TRUE(s.Type("\x03"));
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  EXPECT_TRUE(o.terminal_restored);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopItDidNotAskFor, testing::Values(SIGSTOP, SIGTTIN, SIGTTOU),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGSTOP   ? "SIGSTOP"
                                              : info.param == SIGTTIN ? "SIGTTIN"
                                                                      : "SIGTTOU");
                         });

// Ctrl-Z at a later prompt of a problem, then `fg`: the line shown again is
// that prompt and what was typed behind it, nothing of the prompts before.
TEST(CtrlZ, AtTheSecondAndThirdPromptShowsThatPromptAgain) {
  const std::string prompts[] = {kLeft, kRight, kCount};
  for (const std::size_t at : {1u, 2u}) {
    SCOPED_TRACE(prompts[at]);
    Session s(Terminal{});
    for (std::size_t k = 0; k < at; ++k) {
      ASSERT_TRUE(s.WaitFor(prompts[k]) && s.WaitRaw() && s.Type(k == 0 ? "0\r" : "1\r"));
    }
    ASSERT_TRUE(s.WaitFor(prompts[at]) && s.WaitRaw() && s.Type("12\x1a"));
    ASSERT_TRUE(s.WaitFor("12\r\n[stopped]\r\n")) << s.out();
    ASSERT_TRUE(s.Type("\n"));
    ASSERT_TRUE(s.WaitFor(prompts[at] + "12")) << s.out();
    // The shell's echo of the line it read, then the line shown again.
    const std::string shown = s.out().substr(s.out().rfind("[stopped]\r\n") + 11);
    EXPECT_EQ(shown, "\r\n\r\n" + prompts[at] + "12");
    ASSERT_TRUE(s.WaitRaw() && s.Type("\x03"));
    const Outcome o = s.End();
    EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
    EXPECT_TRUE(o.terminal_restored);
  }
}

// ---- Hang-up ----------------------------------------------------------------

// The terminal goes away while a line is edited (its window closed): input
// ends there, as Ctrl-D would end it, and the program does not wait on.
// What it would write next cannot be shown any more: that is error 101 at
// the line end of an ended input, and the report of an unfinished problem
// goes to standard error.
TEST(HangUp, WhileEditingEndsTheInput) {
  struct Case {
    std::vector<std::string> lines; // entered before the line being edited
    std::string ending;
    std::string err;
  };
  const Case cases[] = {
      {{}, "exit 101", Report("101 at 0001:0020")},
      {{"0\r"}, "exit 100", Report("100 at 0001:0038")},
      {{"0\r", "1\r"}, "exit 100", Report("100 at 0001:0060")},
  };
  const std::string prompts[] = {kLeft, kRight, kCount};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines.size()) + " lines before");
    Session s(Terminal{});
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
      ASSERT_TRUE(s.WaitFor(prompts[k]) && s.WaitRaw() && s.Type(c.lines[k]));
    }
    ASSERT_TRUE(s.WaitFor(prompts[c.lines.size()]) && s.WaitRaw() && s.Type("12") &&
                s.WaitFor("12"));
    if (!s.HangUp()) {
      GTEST_SKIP() << "the terminal cannot be hung up in one step here (it takes root, and an "
                      "emulator that passes the call on)";
    }
    const Outcome o = s.End();
    EXPECT_EQ(Ending(o), c.ending) << Describe(o);
    EXPECT_EQ(o.err, c.err);
  }
}

// A run ended by runtime error 101 at `place` ("101 at 0001:0030"), its report
// on standard error, the terminal's settings restored.
void ExpectError101(const Outcome& o, const std::string& place) {
  EXPECT_EQ(Ending(o), "exit 101") << Describe(o);
  EXPECT_EQ(o.err, Report(place.c_str()));
  EXPECT_TRUE(o.terminal_restored);
}

// The terminal of standard output hangs up while a line is edited on the
// terminal of standard input, and the line is entered: the statement that
// writes next fails, runtime error 101 there, its report on standard error.
struct OutputGone {
  const char* what;
  std::vector<std::string> lines; // entered before the output hangs up
  std::string line;               // entered after
  std::string report;
};

void PrintTo(const OutputGone& g, std::ostream* os) { *os << g.what; }

class OutputHangsUp : public testing::TestWithParam<OutputGone> {};

TEST_P(OutputHangsUp, IsError101AtTheStatementThatWritesNext) {
  const OutputGone& g = GetParam();
  Terminal terminal;
  terminal.output_apart = true;
  Session s(terminal);
  const std::string prompts[] = {kLeft, kRight, kCount};
  for (std::size_t k = 0; k < g.lines.size(); ++k) {
    ASSERT_TRUE(s.WaitFor(prompts[k]) && s.WaitRaw() && s.Type(g.lines[k]));
  }
  ASSERT_TRUE(s.WaitFor(prompts[g.lines.size()]) && s.WaitRaw());
  s.HangUpOutput();
  ASSERT_TRUE(s.Type(g.line));
  ExpectError101(s.End(), g.report);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OutputHangsUp,
    testing::Values(OutputGone{"RightPrompt", {}, "5\r", "101 at 0001:0030"},
                    OutputGone{"InputEndLine", {}, "\x04", "101 at 0001:0020"},
                    OutputGone{"SwapNotice", {"5\r"}, "2\r", "101 at 0001:0040"},
                    OutputGone{"CountPrompt", {"2\r"}, "5\r", "101 at 0001:0058"},
                    OutputGone{"AreaLine", {"2\r", "5\r"}, "3\r", "101 at 0001:0068"},
                    OutputGone{"EchoedKeysThenRightPrompt",
                               {},
                               "1\x7f"
                               "5\r",
                               "101 at 0001:0030"}),
    [](const testing::TestParamInfo<OutputGone>& info) { return std::string(info.param.what); });

// ---- Width and characters at the edges --------------------------------------

// What the editor echoed behind the left-point prompt for `keys` (typed in
// one go once it is raw), on a terminal `columns` wide; the run is then
// ended by Ctrl-C at the right point's prompt.
std::string EchoOfLeftPoint(unsigned short columns, const std::string& keys) {
  Session s(Terminal{columns, {}});
  std::string echo;
  if (s.WaitFor(kLeft) && s.WaitRaw() && s.Type(keys) && s.WaitFor(kRight) && s.WaitRaw()) {
    const std::size_t from = s.out().find(kLeft) + kLeft.size();
    echo = s.out().substr(from, s.out().rfind(kRight) - from);
  }
  s.Type("\x03");
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  EXPECT_TRUE(o.terminal_restored);
  return echo;
}

// A terminal that reports no width is taken as 80 columns wide: the row
// fills at the 80th column and erasing goes back up across it.
TEST(Width, ZeroIsTakenAsEightyColumns) {
  const std::string keys = std::string(60, '0') + "\x7f\x7f" + "5\r";
  const std::string at80 = EchoOfLeftPoint(80, keys);
  EXPECT_NE(at80.find(" \r\r\x1b[1A\x1b[79C"), std::string::npos) << at80;
  EXPECT_EQ(EchoOfLeftPoint(0, keys), at80);
}

// The editor wraps and erases back by the columns of the text since the last
// line end: the prompt of the right point, which follows the left point's
// line, starts afresh, as the first prompt does (both are 20 columns). The
// same keys at each, wrapping at the 80th column and erased back across it,
// echo alike.
TEST(Width, PromptAfterALineEndedCountsItsColumnsAfresh) {
  const std::string keys = std::string(70, '0') + std::string(12, '\x7f');
  Session s(Terminal{});
  std::string echo[2];
  const std::string prompts[] = {kLeft, kRight, kCount};
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE((k > 0 || s.WaitFor(kLeft)) && s.WaitRaw() && s.Type(keys + "12"[k] + "\r") &&
                s.WaitFor(prompts[k + 1]));
    const std::size_t from = s.out().rfind(prompts[k]) + prompts[k].size();
    echo[k] = s.out().substr(from, s.out().rfind(prompts[k + 1]) - from);
  }
  EXPECT_NE(echo[0].find("\x1b[1A\x1b[79C"), std::string::npos) << echo[0];
  ASSERT_TRUE(echo[0].ends_with("1\r\n"));
  EXPECT_EQ(echo[1], echo[0].substr(0, echo[0].size() - 3) + "2\r\n");
  s.Type("\x03");
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
}

std::string Replaced(std::string text, char stand_in, const std::string& by) {
  std::string out;
  for (const char c : text) {
    if (c == stand_in) {
      out += by;
    } else {
      out += c;
    }
  }
  return out;
}

struct Edge {
  const char* what;
  const char* ctype; // LC_CTYPE, LC_ALL unset
  std::string character;
  bool shown; // in one column; otherwise not at all
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.what; }

class CharacterAtTheEdge : public testing::TestWithParam<Edge> {};

// Ten of the character fill the 30-column row behind the prompt, ten
// Backspaces erase them back up across the row's end: the echo is that of ten
// one-column characters, or of none when the character is not shown.
TEST_P(CharacterAtTheEdge, TakesOneColumnOrNone) {
  const Edge& e = GetParam();
  const ScopedVariable all("LC_ALL", "");
  const ScopedVariable ctype("LC_CTYPE", e.ctype);
  std::string keys;
  std::string stand_in_keys;
  for (int k = 0; k < 10; ++k) {
    keys += e.character;
    stand_in_keys += e.shown ? "x" : "";
  }
  const std::string erase_and_enter = std::string(10, '\x7f') + "5\r";
  const std::string expected =
      Replaced(EchoOfLeftPoint(30, stand_in_keys + erase_and_enter), 'x', e.character);
  EXPECT_EQ(EchoOfLeftPoint(30, keys + erase_and_enter), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CharacterAtTheEdge,
    testing::Values(Edge{"Utf8TheLocaleCannotDecode", "C", "\xc3\xa9", true},
                    Edge{"PrintableWithoutAWidth", "C.UTF-8", "\xcd\xb8", true}, // U+0378
                    Edge{"ControlWithoutAWidth", "C.UTF-8", "\xc2\x85", false}), // U+0085
    [](const testing::TestParamInfo<Edge>& info) { return std::string(info.param.what); });

// ---- Escape sequences ---------------------------------------------------------

// Every sequence a terminal may send for a key, ESC [ with every parameter
// and intermediate byte and then every final byte, typed in one go: none of
// it reaches the line or the screen.
TEST(EscapeSequences, EveryFinalByteEndsTheSequenceOnTheTerminal) {
  std::string keys = "\x1b[";
  for (char c = 0x20; c <= 0x3F; ++c) keys += c;
  keys += '@';
  for (char c = 0x40; c <= 0x7E; ++c) keys += std::string("\x1b[1;2") + c;
  EXPECT_EQ(EchoOfLeftPoint(80, keys + "5\r"), "5\r\n");
}

// A key's sequence whose bytes come in reads apart (a slow link, a busy
// terminal), each within the wait after Esc: still one key, which the line
// ignores; nothing of it reaches the line or the screen. Each piece is sent
// once the program has read the one before, so that the pieces come in
// reads of their own; the wait after Esc, a timing, is raised for the test
// (TRAPEZOID_TEST_ESCAPE_WAIT_MS) so that each piece surely comes within
// it, whatever the machine's load.
TEST(EscapeSequences, SplitAcrossReadsWithinTheWaitIsOneKey) {
  const ScopedVariable wait("TRAPEZOID_TEST_ESCAPE_WAIT_MS", "600000");
  const std::vector<std::vector<std::string>> keys = {
      {"\x1b", "[D"}, {"\x1b[", "1;", "5C"}, {"\x1b", "O", "H"}};
  for (const std::vector<std::string>& pieces : keys) {
    SCOPED_TRACE(pieces.front() + pieces.back());
    Terminal terminal;
    terminal.shared = true; // the test sees what the program has not read yet
    Session s(terminal);
    ASSERT_TRUE(s.WaitFor(kLeft) && s.WaitRaw() && s.Type("5") && s.WaitFor("5"));
    for (const std::string& piece : pieces) {
      ASSERT_TRUE(s.Type(piece) && s.WaitInputBelow(1));
    }
    ASSERT_TRUE(s.Type("\r") && s.WaitFor(kRight));
    const std::size_t from = s.out().find(kLeft) + kLeft.size();
    EXPECT_EQ(s.out().substr(from, s.out().rfind(kRight) - from), "5\r\n");
    s.Type("\x03");
    const Outcome o = s.End();
    EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  }
}

// ---- Keys typed ahead at a break ----------------------------------------------

// A break while problems typed ahead are still unread (the program waits for
// the screen, which nothing reads): the keys typed ahead are discarded with
// it, none left for the shell, and the break still ends with 255.
TEST(BreakRequest, DiscardsTheKeysTypedAhead) {
  if (!HaveProcessTable()) GTEST_SKIP() << "no process table to tell that the program waits";
  Session s(Terminal{});
  ASSERT_TRUE(s.WaitFor(kLeft) && s.WaitRaw() && s.Type(Repeat("0\r1\r2\r", 1000)));
  // On the screen, which nothing reads: its keys are more than it takes.
  ASSERT_TRUE(s.WaitForRoom());
  ASSERT_TRUE(s.TypeOnTerminal("left over\r"));
  s.Signal(SIGINT);
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  EXPECT_EQ(o.typed_left, 0) << Describe(o);
  EXPECT_TRUE(o.terminal_restored);
}

// ---- A break on a terminal that does not echo control keys ------------------

// Under `stty -echoctl` the terminal does not show a typed Ctrl-C as "^C":
// the program writes it, once, also when only its output is the terminal.
TEST(BreakRequest, TypedCtrlCWithoutEchoOfControlKeysShownOnce) {
  for (const bool piped_input : {false, true}) {
    SCOPED_TRACE(piped_input ? "standard input a pipe" : "both on the terminal");
    Terminal terminal;
    terminal.piped_input = piped_input;
    terminal.local_off = ECHOCTL;
    Session s(terminal);
    // Only the program's own editor takes the terminal raw.
    ASSERT_TRUE(s.WaitFor(kLeft) && (piped_input || s.WaitRaw()));
    ASSERT_TRUE(s.Type(piped_input ? "0\n" : "0\r"));
    ASSERT_TRUE(s.WaitFor(kRight) && (piped_input || s.WaitRaw()));
    ASSERT_TRUE(s.TypeOnTerminal("\x03"));
    const Outcome o = s.End();
    EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
    EXPECT_EQ(Count(s.Rest(), "^C"), 1u) << Describe(o);
    EXPECT_TRUE(o.terminal_restored);
  }
}

// ---- Calls cut short and output that fails ----------------------------------

// A pseudo-terminal never makes these calls fail by itself: the faults are
// put into the program by a library preloaded into it (tests/support), where
// the build has one.
#ifdef FAULT_SHIM
constexpr bool kHaveFaults = true;
const char* const kFaultShim = FAULT_SHIM;
#else
constexpr bool kHaveFaults = false;
const char* const kFaultShim = "";
#endif

// Every other change of the terminal's settings and every other wait for
// input cut short by a signal, from the start on: each is made again, so
// the editor has the terminal raw at the start and again after a stop, and
// the terminal's own settings are back at the end.
TEST(CallsCutShort, AreMadeAgainThroughStartStopAndEnd) {
  if (!kHaveFaults) GTEST_SKIP() << "no preloaded faults in this build";
  const ScopedVariable preload("LD_PRELOAD", kFaultShim);
  const ScopedVariable faults("TRAPEZOID_FAULT_EINTR", "tcsetattr,pselect");
  Session s(Terminal{});
  ASSERT_TRUE(s.WaitFor(kLeft) && s.WaitRaw() && s.Type("0\r")) << s.out();
  ASSERT_TRUE(s.WaitFor(kRight) && s.WaitRaw() && s.Type("12\x1a")) << s.out();
  ASSERT_TRUE(s.WaitFor("12\r\n[stopped]\r\n")) << s.out();
  ASSERT_TRUE(s.Type("\n"));
  ASSERT_TRUE(s.WaitFor(kRight + "12") && s.WaitRaw()) << s.out();
  // Only the editor in raw mode answers a Backspace at once.
  ASSERT_TRUE(s.Type("3\x7f") && s.WaitFor("3\b \b")) << s.out();
  ASSERT_TRUE(s.Type("\r") && s.WaitFor(kCount) && s.WaitRaw() && s.Type("1\r")) << s.out();
  ASSERT_TRUE(s.WaitFor(kArea) && s.WaitFor(kLeft) && s.WaitRaw() && s.Type("\x03")) << s.out();
  const Outcome o = s.End();
  EXPECT_EQ(Ending(o), "exit 255") << Describe(o);
  EXPECT_TRUE(o.terminal_restored);
}

// Standard output fails from the write that holds `text` on: runtime error
// 101 at the statement that wrote it, also where that statement follows
// another at once (which a hang-up between the two cannot pick).
struct OutputFails {
  const char* what;
  std::string text;               // held by the first write that fails
  std::vector<std::string> lines; // entered meanwhile
  std::string report;
};

void PrintTo(const OutputFails& f, std::ostream* os) { *os << f.what; }

class OutputFailsAt : public testing::TestWithParam<OutputFails> {};

TEST_P(OutputFailsAt, IsError101ThereWithTheTerminalRestored) {
  if (!kHaveFaults) GTEST_SKIP() << "no preloaded faults in this build";
  const OutputFails& f = GetParam();
  const ScopedVariable preload("LD_PRELOAD", kFaultShim);
  const ScopedVariable faults("TRAPEZOID_FAULT_WRITE", f.text);
  Session s(Terminal{});
  for (const std::string& line : f.lines) {
    ASSERT_TRUE(s.WaitRaw() && s.Type(line)) << s.out();
  }
  ExpectError101(s.End(), f.report);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OutputFailsAt,
    testing::Values(OutputFails{"EmptyLine", "\n", {}, "101 at 0001:0010"},
                    OutputFails{"LeftPrompt", kLeft, {}, "101 at 0001:0018"},
                    OutputFails{"LeftEcho", " Left Point = ", {"5\r", "2\r"}, "101 at 0001:0048"},
                    OutputFails{
                        "RightEcho", " Right Point = ", {"5\r", "2\r"}, "101 at 0001:0050"}),
    [](const testing::TestParamInfo<OutputFails>& info) { return std::string(info.param.what); });

} // namespace
