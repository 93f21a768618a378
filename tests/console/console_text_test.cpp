// The console's output and input texts on their own, with standard input and
// output on pipes, so that what reaches the screen when can be seen.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/terminal_io.h"
#include "terminal/terminal.h"

namespace {

// Puts pipes in place of file descriptors 0 and 1 for one test and starts the
// console on them. Call Finish() before any assertion: the test's own report
// goes to the real standard output.
class ConsoleOnPipes : public testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    saved_in_ = ::dup(0);
    saved_out_ = ::dup(1);
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(out[1]);
    typed_ = in[1];
    shown_ = out[0];
    ::fcntl(shown_, F_SETFL, ::fcntl(shown_, F_GETFL) | O_NONBLOCK);
    console_.Start();
  }

  void TearDown() override { Finish(); }

  // Typed input; `last` closes it, so that input ends after it.
  void Type(const std::string& text, bool last = true) {
    ASSERT_EQ(::write(typed_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (last) {
      ::close(typed_);
      typed_ = -1;
    }
  }

  // Everything shown since the last call. Output to a pipe is collected in
  // a block, which is written out first.
  std::string Shown() {
    terminal_.WritePending();
    std::string all;
    char chunk[512];
    ssize_t n;
    while ((n = ::read(shown_, chunk, sizeof chunk)) > 0)
      all.append(chunk, static_cast<std::size_t>(n));
    return all;
  }

  void Finish() {
    if (saved_in_ < 0) return;
    console_.Close();
    ::dup2(saved_in_, 0);
    ::dup2(saved_out_, 1);
    for (const int fd : {saved_in_, saved_out_, typed_, shown_}) {
      if (fd >= 0) ::close(fd);
    }
    saved_in_ = saved_out_ = typed_ = shown_ = -1;
  }

 private:
  int saved_in_ = -1, saved_out_ = -1, typed_ = -1, shown_ = -1;

 protected:
  terminal::Terminal terminal_{platform::StandardTerminal()};
  console::Console console_{terminal_};
};

TEST_F(ConsoleOnPipes, StatementIsShownOnlyWhenItEnds) {
  console_.WriteText(" Input Left Point : ");
  console_.WriteChar('x');
  console_.WriteLineEnd();
  const std::string before = Shown();
  console_.EndStatement();
  const std::string after = Shown();
  Finish();
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, " Input Left Point : x\r\n");
}

TEST_F(ConsoleOnPipes, LongStatementIsShownEachTimeTheBufferFills) {
  const std::string text(300, 'a');
  console_.WriteText(text.substr(0, 127));
  const std::string at127 = Shown();
  console_.WriteChar('b');
  const std::string at128 = Shown();
  console_.WriteText(text.substr(0, 172));
  const std::string at300 = Shown();
  console_.EndStatement();
  const std::string rest = Shown();
  Finish();
  EXPECT_EQ(at127, "");
  EXPECT_EQ(at128, text.substr(0, 127) + "b");
  EXPECT_EQ(at300, text.substr(0, 128));
  EXPECT_EQ(rest, text.substr(0, 44));
}

TEST_F(ConsoleOnPipes, ReadsSkipBlanksAcrossLinesAndTakeOneRunEach) {
  // A run longer than the whole-number text is cut: 32 zeros are converted,
  // the 77 behind them is consumed with the run.
  Type("\n  \t\n 12 -3\n" + std::string(32, '0') + "77 5\n9\n");
  const std::int32_t first = console_.ReadWhole();
  const std::int32_t second = console_.ReadWhole();
  console_.DiscardRestOfLine();
  const std::int32_t cut = console_.ReadWhole();
  const std::int32_t after_cut = console_.ReadWhole();
  console_.DiscardRestOfLine();
  const std::int32_t next_line = console_.ReadWhole();
  const bool ended = console_.InputEndsInBlanks();
  Finish();
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, -3);
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(after_cut, 5);
  EXPECT_EQ(next_line, 9);
  EXPECT_TRUE(ended);
}

TEST_F(ConsoleOnPipes, DiscardDropsOnlyTheCurrentLine) {
  Type("4 5 6\n7\n");
  const std::int32_t first = console_.ReadWhole();
  console_.DiscardRestOfLine();
  const bool ended = console_.InputEndsInBlanks();
  const std::int32_t second = console_.ReadWhole();
  Finish();
  EXPECT_EQ(first, 4);
  EXPECT_FALSE(ended);
  EXPECT_EQ(second, 7);
}

// After a failed read nothing more is read or written until the check.
TEST_F(ConsoleOnPipes, PendingErrorSilencesReadsAndWrites) {
  Type("5x 6\n7\n");
  const std::int32_t bad = console_.ReadWhole();
  const std::int32_t next = console_.ReadWhole();
  console_.WriteText("not shown");
  console_.EndStatement();
  const std::string shown = Shown();
  Finish();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(shown, "");
}

TEST_F(ConsoleOnPipes, EndedInputYieldsZeroAndStaysEnded) {
  Type(" \n");
  const bool ended = console_.InputEndsInBlanks();
  const std::int32_t value = console_.ReadWhole();
  console_.WriteText("not shown");
  console_.EndStatement();
  const std::string shown = Shown();
  Finish();
  EXPECT_TRUE(ended);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(shown, "");
}

TEST_F(ConsoleOnPipes, StartForgetsEverythingOfTheRunBefore) {
  Type("x 9\n", false);
  console_.WriteText("collected");
  (void)console_.ReadWhole(); // error pending
  console_.Start();
  Type("8\n");
  const std::int32_t value = console_.ReadWhole();
  console_.WriteText("ok");
  console_.EndStatement();
  const std::string shown = Shown();
  Finish();
  EXPECT_EQ(value, 8);
  EXPECT_EQ(shown, "ok");
}

} // namespace
