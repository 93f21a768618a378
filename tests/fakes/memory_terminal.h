#pragma once

// The platform's standard handles in memory, for the terminal, the console
// and the whole dialogue run in the test's own process, on every platform:
// standard input a string read in pieces of a chosen size (a file: every
// read is ready at once, and a read ahead can be given back), standard
// output and standard error strings, and a log of what was asked of it.
// Interactive, the input is the keys typed, as bytes, on a screen of 80
// columns; keys never come as a console's events.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_io.h"

namespace fakes {

class MemoryTerminal final : public platform::TerminalIo,
                             public platform::StandardStreams,
                             public platform::TerminalModes,
                             public platform::BreakAndStop {
 public:
  explicit MemoryTerminal(std::string input = "", std::size_t piece = 4096)
      : input_(std::move(input)), piece_(piece) {}

  // What the program wrote.
  std::string out;
  std::string err;
  // The next byte of input a process reading after the program would get.
  std::size_t input_at = 0;
  // The terminal's settings are the program's (between Start and Restore).
  bool taken = false;
  // What was asked, one entry a call, in order: its name, and for a write
  // the stream ("out", "err") and the length asked to be written
  // ("Write out 20"), for a seek back the bytes ("SeekInputBack 12").
  // Width, Columns and the looks at the break are not logged.
  std::vector<std::string> log;

  // Lines come from the line editor.
  bool interactive = false;
  // Ctrl-Z stops the program (which here goes on at once); otherwise there
  // is no suspending.
  bool suspends = true;
  // Standard output fails every write (once output_before_failing bytes
  // have been written).
  bool output_fails = false;
  std::size_t output_before_failing = 0;
  // The first write that fails comes with a break: one Ctrl-C that ends
  // the program and the reader of its output at once (`trapezoid | head`).
  bool break_with_failed_output = false;
  // Standard input fails once all of it has been read: a read error, not
  // its end.
  bool input_fails_at_end = false;
  // A break is requested once all of the input has been read: the user's
  // Ctrl-C while the program waits for more.
  bool break_at_end = false;
  // More input may be typed (Type): a read ahead at its end finds nothing
  // yet. A read that would wait for it ends input, as nobody types here
  // meanwhile.
  bool input_open = false;

  // Input typed after what is there.
  void Type(std::string_view more) { input_.append(more); }
  // What was written to standard output since the last call.
  std::string TakeOut();
  // How many times `call` was asked (the entries that start with it).
  std::size_t Count(std::string_view call) const;

  platform::Handles Start(platform::BreakWhileWaiting) override;
  StandardStreams& Streams() override { return *this; }
  TerminalModes& Modes() override { return *this; }
  BreakAndStop& Breaks() override { return *this; }

  platform::ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  platform::ReadResult ReadIfReady(char* into, std::size_t most) override;
  bool InputReady() override { return true; }
  long Write(platform::Stream stream, const char* data, std::size_t length) override;
  void SeekInputBack(std::uint64_t bytes) override;

  void EditingOn() override { log.emplace_back("EditingOn"); }
  void EditingOff() override { log.emplace_back("EditingOff"); }
  std::size_t Width() override { return 80; }
  platform::CharColumns Columns() override { return nullptr; }
  void Restore() override;

  bool BreakRequested() override { return break_requested_; }
  void BeginBreakEnd() override { log.emplace_back("BeginBreakEnd"); }
  bool EchoedBreak(platform::Stream) override { return false; }
  bool TakeResumed() override { return false; }
  bool Suspend() override;
  void Quit() override { log.emplace_back("Quit"); }

 private:
  platform::ReadResult Take(char* into, std::size_t most, int timeout_ms);

  std::string input_;
  std::size_t piece_;
  std::size_t out_taken_ = 0;
  bool break_requested_ = false;
  bool output_failed_ = false;
};

} // namespace fakes
