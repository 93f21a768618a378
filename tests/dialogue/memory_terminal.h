#pragma once

// The platform's standard handles in memory, for the dialogue run in the
// test's own process: standard input a string read in pieces of a chosen
// size (a file: every read is ready at once, and a read ahead can be given
// back), standard output and standard error strings. Interactive, the input
// is the keys typed, as bytes, on a screen of 80 columns.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal_io.h"

namespace dialogue_test {

class MemoryTerminal final : public platform::TerminalIo {
 public:
  explicit MemoryTerminal(std::string input, std::size_t piece = 4096)
      : input_(std::move(input)), piece_(piece) {}

  // What the program wrote.
  std::string out;
  std::string err;
  // The next byte of input a process reading after the program would get.
  std::size_t input_at = 0;
  // The terminal's settings are the program's (between Start and Restore).
  bool taken = false;

  // Lines come from the line editor.
  bool interactive = false;
  // Ctrl-Z stops the program (which here goes on at once); otherwise there
  // is no suspending.
  bool suspends = true;
  // Standard output fails every write.
  bool output_fails = false;
  // A break is requested once all of the input has been read: the user's
  // Ctrl-C while the program waits for more.
  bool break_at_end = false;

  platform::Handles Start(platform::BreakWhileWaiting) override;
  void EditingOn() override {}
  void EditingOff() override {}
  platform::ReadResult Read(char* into, std::size_t most, int timeout_ms) override;
  platform::ReadResult ReadIfReady(char* into, std::size_t most) override {
    return Read(into, most, 0);
  }
  bool InputReady() override { return true; }
  long Write(platform::Stream stream, const char* data, std::size_t length) override;
  void SeekInputBack(std::uint64_t bytes) override { input_at -= static_cast<std::size_t>(bytes); }
  std::size_t Width() override { return 80; }
  platform::CharColumns Columns() override { return nullptr; }
  platform::KeyStatus NextKeyEvent(platform::KeyEvent&) override {
    return platform::KeyStatus::kFailed;
  }
  platform::ScreenOps* ConsoleScreen() override { return nullptr; }
  bool BreakRequested() override { return break_requested_; }
  bool TakeResumed() override { return false; }
  bool Suspend() override { return suspends; }
  void Quit() override {}
  void BeginBreakEnd() override {}
  bool EchoedBreak(platform::Stream) override { return false; }
  void Restore() override { taken = false; }

 private:
  std::string input_;
  std::size_t piece_;
  bool break_requested_ = false;
};

} // namespace dialogue_test
