#include "report/runtime_error.h"

#include <cstddef>
#include <cstdlib>

#include "console/console.h"
#include "report/coverage.h"
#include "terminal/terminal.h"

namespace report {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The end is reached from any depth of the program (an overflow in the
// area, a failed read, a break), where nothing can be handed down: so the
// one task waiting for it is kept here.
EndTask gEndTask;

// "Runtime error NNN at SSSS:OOOO." CR LF, built by hand: no formatting
// library is needed for three decimal and eight hexadecimal digits.
struct Report {
  static constexpr char kText[] = "Runtime error 000 at 0000:0000.\r\n";
  static constexpr std::size_t kLength = sizeof kText - 1;
  char chars[kLength];
};

Report MakeReport(int number, Location at) {
  Report report{};
  for (std::size_t i = 0; i < Report::kLength; ++i) report.chars[i] = Report::kText[i];
  // Error numbers are three digits; anything else is cut to its last three.
  unsigned n = static_cast<unsigned>(number) % 1000u;
  for (std::size_t i = 16; i >= 14; --i) {
    report.chars[i] = static_cast<char>('0' + n % 10u);
    n /= 10u;
  }
  // Segment in positions 21..24, offset in 26..29.
  for (std::size_t k = 0; k < 4; ++k) {
    const unsigned shift = 12 - 4 * static_cast<unsigned>(k);
    report.chars[21 + k] = kHexDigits[(at.segment >> shift) & 0xFu];
    report.chars[26 + k] = kHexDigits[(at.offset >> shift) & 0xFu];
  }
  return report;
}

} // namespace

void RuntimeError(int number, Location at) {
  // Pending output first, with the terminal back in its own settings.
  console::CloseForReport();
  const Report report = MakeReport(number, at);
  // Once standard output has failed, the report can only go to standard
  // error; that is also where it goes should writing it to the output fail.
  const bool shown =
      number != kErrorOutputFailed && terminal::WriteDirect(1, report.chars, Report::kLength);
  if (!shown) terminal::WriteDirect(2, report.chars, Report::kLength);
  EndProgram(number);
}

#ifdef TRAPEZOID_END_HOOK
// A fuzz harness runs the whole dialogue in its own process and takes the
// program's end here instead of the process's.
[[noreturn]] void TrapezoidEndHook(int exit_code);
#endif

void SetEndTask(EndTask task) { gEndTask = task; }

void EndProgram(int exit_code) {
  // Taken before it runs, so that an end reached inside it does not run it
  // again.
  const EndTask task = gEndTask;
  gEndTask = EndTask{};
  if (task.run != nullptr) task.run(task.context);
#ifdef TRAPEZOID_END_HOOK
  TrapezoidEndHook(exit_code);
#else
  WriteCoverageProfile();
  std::_Exit(exit_code); // nothing flushed or destroyed: the output is written already
#endif
}

} // namespace report
