#include "console/console.h"

#include <cstddef>

#include "number_text/number_text.h"
#include "terminal/terminal.h"

namespace console {

// Shows the collected characters; a failed write makes error 101 pending.
void Console::ShowOutput() {
  if (output_length_ == 0) return;
  const std::size_t length = output_length_;
  output_length_ = 0;
  if (!terminal_.WriteAll(output_, length)) pending_error_ = report::kErrorOutputFailed;
}

void Console::Collect(char c) {
  if (pending_error_ != 0) return;
  output_[output_length_++] = c;
  if (output_length_ == kOutputSize) ShowOutput();
}

// Makes the next input character available: true when there is one, false
// when input ended first.
bool Console::HaveInput() {
  if (input_next_ < input_length_) return true;
  if (input_ended_) return false;
  const terminal::Line line = terminal_.ReadLine(input_, kInputSize - 2);
  if (line.ended) {
    input_ended_ = true;
    input_length_ = 0;
    input_next_ = 0;
    if (line.fault == terminal::Fault::kInputFailed) pending_error_ = report::kErrorInputEnded;
    if (line.fault == terminal::Fault::kOutputFailed) pending_error_ = report::kErrorOutputFailed;
    return false;
  }
  const std::size_t length = line.length; // at most kInputSize - 2
  input_[length] = '\r';
  input_[length + 1] = '\n';
  input_length_ = length + 2;
  input_next_ = 0;
  return true;
}

// Passes over characters of code 32 or less, across lines. False when input
// ended before any other character, or failed (an error pending).
bool Console::SkipBlanks() {
  while (HaveInput()) {
    if (!terminal::IsBlank(input_[input_next_])) return true;
    ++input_next_;
  }
  return false;
}

// The text of the next number: the run of characters above code 32, cut to
// `limit` characters (the rest of the run is consumed). Empty with error 100
// pending when input ended first (or the error of a failed read). The run
// cannot leave the current line, since every line ends in CR LF.
std::string_view Console::TakeNumberText(std::size_t limit) {
  if (!SkipBlanks()) {
    if (pending_error_ == 0) pending_error_ = report::kErrorInputEnded;
    return {};
  }
  const std::size_t start = input_next_;
  while (input_next_ < input_length_ && !terminal::IsBlank(input_[input_next_])) ++input_next_;
  const std::size_t length = input_next_ - start;
  return {input_ + start, length < limit ? length : limit};
}

// A converted number, or error 106 pending and 0 when the text was not one.
template <typename Value> Value Console::Converted(std::optional<Value> value) {
  if (value) return *value;
  pending_error_ = report::kErrorBadNumber;
  return Value{};
}

namespace {

// The text of the next number ahead, cut to `limit` characters into `text`,
// and the rest of its line passed over, as TakeNumberText and
// DiscardRestOfLine take them from the lines.
NumberAheadResult TakeNumberTextAhead(Lookahead& ahead, std::size_t limit, char* text,
                                      std::size_t& length) {
  terminal::InputPosition at = ahead.at;
  enum class Part { kBlanks, kText, kRestOfLine } part = Part::kBlanks;
  length = 0;
  for (;;) {
    const std::string_view bytes = ahead.terminal->BytesReadFrom(at);
    if (bytes.empty()) {
      if (ahead.terminal->Behind(at)) return NumberAheadResult::kNotYet;
      const terminal::ReadAheadResult read = ahead.terminal->ReadAhead();
      if (read == terminal::ReadAheadResult::kRead) continue;
      if (read == terminal::ReadAheadResult::kNotNow) return NumberAheadResult::kNotYet;
      // Input ends: after a number's text, the number stands.
      if (part == Part::kBlanks) return NumberAheadResult::kStop;
      ahead.at = at;
      return NumberAheadResult::kNumber;
    }
    std::size_t i = 0;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (part == Part::kBlanks && !terminal::IsBlank(c)) part = Part::kText;
      if (part == Part::kText) {
        if (terminal::IsBlank(c)) {
          part = Part::kRestOfLine;
        } else if (length < limit) {
          text[length++] = c;
        }
      }
      if (part == Part::kRestOfLine && c == '\n') break;
    }
    if (i < bytes.size()) {
      at.offset += i + 1;
      ahead.at = at;
      return NumberAheadResult::kNumber;
    }
    at.offset += bytes.size();
  }
}

template <typename Value>
NumberAheadResult ReadNumberAhead(Lookahead& ahead, std::size_t limit,
                                  std::optional<Value> (*parse)(std::string_view), Value& value) {
  char text[number_text::kRealTextLimit];
  static_assert(number_text::kRealTextLimit >= number_text::kWholeTextLimit);
  std::size_t length = 0;
  const NumberAheadResult got = TakeNumberTextAhead(ahead, limit, text, length);
  if (got != NumberAheadResult::kNumber) return got;
  const std::optional<Value> parsed = parse(std::string_view(text, length));
  if (!parsed) return NumberAheadResult::kStop;
  value = *parsed;
  return NumberAheadResult::kNumber;
}

} // namespace

void Console::Start(platform::BreakWhileWaiting on_break) {
  output_length_ = 0;
  input_length_ = 0;
  input_next_ = 0;
  input_ended_ = false;
  pending_error_ = 0;
  last_check_ = {0, 0};
  terminal_.Start(on_break);
}

void Console::WriteText(std::string_view text) {
  for (const char c : text) Collect(c);
}

void Console::WriteChar(char c) { Collect(c); }

void Console::WriteReal(real::Real value, int width, int decimals) {
  if (pending_error_ != 0) return;
  WriteText(number_text::FormatReal(value, width, decimals).view());
}

void Console::WriteLineEnd() {
  Collect('\r');
  Collect('\n');
}

void Console::EndStatement() {
  if (pending_error_ != 0) return;
  ShowOutput();
}

real::Real Console::ReadReal() {
  if (pending_error_ != 0) return real::Real{};
  const std::string_view text = TakeNumberText(number_text::kRealTextLimit);
  if (pending_error_ != 0) return real::Real{};
  return Converted(number_text::ParseReal(text));
}

std::int32_t Console::ReadWhole() {
  if (pending_error_ != 0) return 0;
  const std::string_view text = TakeNumberText(number_text::kWholeTextLimit);
  if (pending_error_ != 0) return 0;
  return Converted(number_text::ParseWhole(text));
}

void Console::DiscardRestOfLine() {
  if (pending_error_ != 0) return;
  input_next_ = input_length_;
}

bool Console::InputWaits() {
  return pending_error_ == 0 && !input_ended_ && input_next_ >= input_length_ &&
         terminal_.InputWaits();
}

bool Console::InputEndsInBlanks() {
  if (pending_error_ != 0) return false;
  // A read that failed is no end: its error is left to the read's check.
  return !SkipBlanks() && pending_error_ == 0;
}

void Console::Check(report::Location at) {
  last_check_ = at;
  if (pending_error_ != 0) report::RuntimeError(pending_error_, at);
}

void Console::Close() {
  const bool pending = pending_error_ != 0;
  CloseForReport();
  // Collected output that cannot be written is no normal end.
  if (!pending && pending_error_ != 0) report::RuntimeError(pending_error_, last_check_);
}

std::optional<Lookahead> Console::LookaheadFromHere() {
  if (input_next_ < input_length_ || input_ended_ || !terminal_.MayReadAhead()) return std::nullopt;
  return Lookahead{terminal_.Position(), &terminal_};
}

NumberAheadResult ReadRealAhead(Lookahead& ahead, real::Real& value) {
  return ReadNumberAhead(ahead, number_text::kRealTextLimit, number_text::ParseReal, value);
}

NumberAheadResult ReadWholeAhead(Lookahead& ahead, std::int32_t& value) {
  return ReadNumberAhead(ahead, number_text::kWholeTextLimit, number_text::ParseWhole, value);
}

void Console::CloseForReport() {
  if (pending_error_ == 0) ShowOutput();
  // The statements before a failed read were collected and must show too.
  if (!terminal_.WritePending() && pending_error_ == 0) pending_error_ = report::kErrorOutputFailed;
  output_length_ = 0;
  terminal_.GiveBackReadAhead();
  terminal_.Restore();
}

} // namespace console
