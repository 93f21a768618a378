// The end of the program as the console writes it: the runtime error
// report behind the output text, or the break's note.

#include <cstddef>

#include "console/console.h"
#include "report/end.h"
#include "report/runtime_error.h"
#include "terminal/terminal.h"

namespace console {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "Runtime error NNN at SSSS:OOOO." CR LF, built by hand: no formatting
// library is needed for three decimal and eight hexadecimal digits.
struct Report {
  static constexpr char kText[] = "Runtime error 000 at 0000:0000.\r\n";
  static constexpr std::size_t kLength = sizeof kText - 1;
  char chars[kLength];
};

Report MakeReport(int number, report::Location at) {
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

void Console::Finish(const report::End& end) {
  if (end.kind == report::End::Kind::kBreak) {
    terminal_.FinishBreak();
    return;
  }
  // Pending output first, with the terminal back in its own settings.
  CloseForReport();
  const Report text = MakeReport(end.number, end.at);
  // Once standard output has failed, the report can only go to standard
  // error; that is also where it goes should writing it to the output fail.
  const bool shown = end.number != report::kErrorOutputFailed &&
                     terminal_.WriteDirect(platform::Stream::kOutput, text.chars, Report::kLength);
  if (!shown) terminal_.WriteDirect(platform::Stream::kError, text.chars, Report::kLength);
}

} // namespace console
