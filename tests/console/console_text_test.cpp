// The console's output and input texts on their own, on the in-memory
// terminal (standard input a file or a pipe, standard output collected), so
// that what reaches the screen when can be seen.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "memory_terminal.h"
#include "terminal/terminal.h"

namespace {

// The console started on the in-memory terminal, its input typed as the
// test goes.
class ConsoleInMemory : public testing::Test {
 protected:
  void SetUp() override {
    io_.input_open = true;
    console_.Start();
  }

  // Typed input; `last` ends it after the text.
  void Type(const std::string& text, bool last = true) {
    io_.Type(text);
    io_.input_open = !last;
  }

  // Everything shown since the last call. Output that is not a terminal is
  // collected in a block, which is written out first.
  std::string Shown() {
    terminal_.WritePending();
    return io_.TakeOut();
  }

  fakes::MemoryTerminal io_;
  terminal::Terminal terminal_{io_};
  console::Console console_{terminal_};
};

TEST_F(ConsoleInMemory, StatementIsShownOnlyWhenItEnds) {
  console_.WriteText(" Input Left Point : ");
  console_.WriteChar('x');
  console_.WriteLineEnd();
  const std::string before = Shown();
  console_.EndStatement();
  const std::string after = Shown();
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, " Input Left Point : x\r\n");
}

TEST_F(ConsoleInMemory, LongStatementIsShownEachTimeTheBufferFills) {
  const std::string text(300, 'a');
  console_.WriteText(text.substr(0, 127));
  const std::string at127 = Shown();
  console_.WriteChar('b');
  const std::string at128 = Shown();
  console_.WriteText(text.substr(0, 172));
  const std::string at300 = Shown();
  console_.EndStatement();
  const std::string rest = Shown();
  EXPECT_EQ(at127, "");
  EXPECT_EQ(at128, text.substr(0, 127) + "b");
  EXPECT_EQ(at300, text.substr(0, 128));
  EXPECT_EQ(rest, text.substr(0, 44));
}

TEST_F(ConsoleInMemory, ReadsSkipBlanksAcrossLinesAndTakeOneRunEach) {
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
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, -3);
  EXPECT_EQ(cut, 0);
  EXPECT_EQ(after_cut, 5);
  EXPECT_EQ(next_line, 9);
  EXPECT_TRUE(ended);
}

TEST_F(ConsoleInMemory, DiscardDropsOnlyTheCurrentLine) {
  Type("4 5 6\n7\n");
  const std::int32_t first = console_.ReadWhole();
  console_.DiscardRestOfLine();
  const bool ended = console_.InputEndsInBlanks();
  const std::int32_t second = console_.ReadWhole();
  EXPECT_EQ(first, 4);
  EXPECT_FALSE(ended);
  EXPECT_EQ(second, 7);
}

// After a failed read nothing more is read or written until the check.
TEST_F(ConsoleInMemory, PendingErrorSilencesReadsAndWrites) {
  Type("5x 6\n7\n");
  const std::int32_t bad = console_.ReadWhole();
  const std::int32_t next = console_.ReadWhole();
  console_.WriteText("not shown");
  console_.EndStatement();
  const std::string shown = Shown();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(shown, "");
}

TEST_F(ConsoleInMemory, EndedInputYieldsZeroAndStaysEnded) {
  Type(" \n");
  const bool ended = console_.InputEndsInBlanks();
  const std::int32_t value = console_.ReadWhole();
  console_.WriteText("not shown");
  console_.EndStatement();
  const std::string shown = Shown();
  EXPECT_TRUE(ended);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(shown, "");
}

TEST_F(ConsoleInMemory, StartForgetsEverythingOfTheRunBefore) {
  Type("x 9\n", false);
  console_.WriteText("collected");
  (void)console_.ReadWhole(); // error pending
  console_.Start();
  Type("8\n");
  const std::int32_t value = console_.ReadWhole();
  console_.WriteText("ok");
  console_.EndStatement();
  const std::string shown = Shown();
  EXPECT_EQ(value, 8);
  EXPECT_EQ(shown, "ok");
}

// What is collected goes out in one write before the read that waits for
// the next line, and nothing is read before a read asks for it; the close
// puts the terminal back.
TEST_F(ConsoleInMemory, WritesWhatIsCollectedBeforeTheReadThatWaits) {
  Type("4\n");
  console_.WriteText(" Input Left Point : ");
  console_.EndStatement();
  console_.WriteText(" Input Reft Point : ");
  console_.EndStatement();
  const std::vector<std::string> before = io_.log;
  const std::int32_t value = console_.ReadWhole();
  console_.Close();
  EXPECT_EQ(value, 4);
  EXPECT_EQ(before, (std::vector<std::string>{"Start"}));
  EXPECT_EQ(io_.log, (std::vector<std::string>{"Start", "Write out 40", "Read", "Restore"}));
}

} // namespace
