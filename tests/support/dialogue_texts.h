#pragma once

// The dialogue's own texts as the end-to-end tests expect to see them.

#include <cstddef>
#include <string>

namespace program {

inline const std::string kLeft = " Input Left Point : ";
inline const std::string kRight = " Input Reft Point : ";
inline const std::string kCount = " How many sections do you want : ";
inline const std::string kArea = " The approximate area is ";

// The most the program reads of a pipe or a file at once: what a read
// takes, and so when the output collected before it is written.
inline constexpr std::size_t kProgramRead = 65536;

// One problem asked for, nothing echoed (input from a pipe).
inline const std::string kProblem = "\r\n" + kLeft + kRight + kCount;
// Input that ends at the first prompt of a problem closes its line: exit 0.
inline const std::string kEndOfInput = "\r\n" + kLeft + "\r\n";

// The area line, the area written in ten characters.
inline std::string Area(const std::string& ten) { return kArea + ten + "\r\n"; }

// The runtime error report, e.g. Report("106 at 0001:0028").
inline std::string Report(const char* number_and_place) {
  return std::string("Runtime error ") + number_and_place + ".\r\n";
}

// The problem left 0, right 1, 1 section, and its area line.
inline const std::string kOneOne = kProblem + Area("      1.50");

// What a break writes at the cursor.
inline const std::string kBreakNote = "^C\r\n";

// The length of the start of `transcript` that `out` shows before the
// break's note that ends it; npos when `out` is not of that form.
inline std::size_t PartBeforeBreak(const std::string& out, const std::string& transcript) {
  if (!out.ends_with(kBreakNote)) return std::string::npos;
  const std::size_t n = out.size() - kBreakNote.size();
  return out.compare(0, n, transcript, 0, n) == 0 ? n : std::string::npos;
}

// `piece`, `times` over: many problems, or their transcript.
inline std::string Repeat(const std::string& piece, std::size_t times) {
  std::string all;
  all.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += piece;
  return all;
}

} // namespace program
