#include "dialogue_model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exact_model.h"
#include "real/real.h"
#include "text_model.h"

namespace dialogue_model {
namespace {

using real::Real;

// The input as lines (split at LF); each read takes the first run of
// characters above code 32 on the next line that has one, and the rest of
// that line goes with it.
class Lines {
 public:
  explicit Lines(std::string_view input) {
    while (!input.empty()) {
      const std::size_t end = input.find('\n');
      lines_.push_back(input.substr(0, end));
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
  }

  bool AnyNumberAhead() {
    for (; next_ < lines_.size(); ++next_)
      if (RunStart(lines_[next_]) != std::string_view::npos) return true;
    return false;
  }

  // The run cut to `limit` characters; none when input ended first.
  std::optional<std::string_view> Take(std::size_t limit) {
    if (!AnyNumberAhead()) return std::nullopt;
    const std::string_view line = lines_[next_++];
    const std::size_t start = RunStart(line);
    std::size_t end = start;
    while (end < line.size() && !Blank(line[end])) ++end;
    return line.substr(start, end - start < limit ? end - start : limit);
  }

 private:
  static bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }
  static std::size_t RunStart(std::string_view line) {
    for (std::size_t k = 0; k < line.size(); ++k)
      if (!Blank(line[k])) return k;
    return std::string_view::npos;
  }

  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

// How the dialogue ends: a runtime error report at segment:offset, or not.
struct Ending {
  int error = 0;
  unsigned segment = 0;
  unsigned offset = 0;
};

// A Real of a whole number 0..65535, built from its bits.
Real Whole(std::uint32_t n) {
  if (n == 0) return Real{};
  int top = 15;
  while ((n >> top) == 0) --top;
  return Real{std::uint64_t{n} << (39 - top), static_cast<std::uint8_t>(129 + top), false};
}

// -1, 0 or 1 as a is below, equal to or above b, from the fields alone.
int Compare(Real a, Real b) {
  const auto sign = [](Real x) { return x.exponent == 0 ? 0 : x.negative ? -1 : 1; };
  if (sign(a) != sign(b)) return sign(a) < sign(b) ? -1 : 1;
  if (sign(a) == 0) return 0;
  int magnitude = 0;
  if (a.exponent != b.exponent)
    magnitude = a.exponent < b.exponent ? -1 : 1;
  else if (a.significand != b.significand)
    magnitude = a.significand < b.significand ? -1 : 1;
  return sign(a) * magnitude;
}

// The area's operations, the first overflow remembered with its offset in
// segment 0002; once one overflowed the rest is not looked at.
class Area {
 public:
  explicit Area(Arithmetic arithmetic) : arithmetic_(arithmetic) {}
  Real Do(model::Op op, Real a, Real b, unsigned offset) {
    if (overflow_ != 0) return Real{};
    const real::Rounded r = arithmetic_(op, a, b);
    if (r.overflow) overflow_ = offset;
    return r.value;
  }
  Real Curve(Real x) {
    const Real one{std::uint64_t{1} << 39, 129, false};
    return Do(model::Op::kAdd, Do(model::Op::kMul, x, x, 0x60), one, 0x68);
  }
  // The area of sections 1..n, each abscissa index * h + left, the right
  // end of a section first; 0 and the overflow's offset when one overflowed.
  Real Of(Real left, Real right, std::uint32_t n) {
    const Real two{std::uint64_t{1} << 39, 130, false};
    const Real h = Do(model::Op::kDiv, Do(model::Op::kSub, right, left, 0x10), Whole(n), 0x18);
    Real sum{};
    for (std::uint32_t i = 1; i <= n && overflow_ == 0; ++i) {
      const Real y_right =
          Curve(Do(model::Op::kAdd, Do(model::Op::kMul, Whole(i), h, 0x20), left, 0x28));
      const Real y_left =
          Curve(Do(model::Op::kAdd, Do(model::Op::kMul, Whole(i - 1), h, 0x30), left, 0x38));
      const Real term = Do(model::Op::kDiv, Do(model::Op::kAdd, y_left, y_right, 0x40), two, 0x48);
      sum = Do(model::Op::kAdd, term, sum, 0x50);
    }
    return Do(model::Op::kMul, sum, h, 0x58);
  }
  unsigned overflow() const { return overflow_; }

 private:
  Arithmetic arithmetic_;
  unsigned overflow_ = 0;
};

class Dialogue {
 public:
  Dialogue(std::string_view input, std::optional<Speed> speed) : lines_(input), speed_(speed) {}

  Transcript Run() {
    std::optional<Ending> end;
    while (!end) end = Problem();
    Transcript m;
    m.output = out_;
    m.exit_code = end->error;
    if (end->error != 0) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string report = "Runtime error " + std::to_string(end->error) + " at ";
      for (const unsigned half : {end->segment, end->offset})
        for (int shift = 12; shift >= 0; shift -= 4) {
          report += kHex[(half >> shift) & 0xF];
          if (shift == 0 && half == end->segment) report += ':';
        }
      m.output += report + ".\r\n";
    }
    return m;
  }

 private:
  // One problem; the ending when the run ends in it.
  std::optional<Ending> Problem() {
    out_ += "\r\n";
    Real left{}, right{};
    bool first = true;
    while (Compare(left, right) == 0) {
      out_ += " Input Left Point : ";
      if (first && !lines_.AnyNumberAhead()) {
        out_ += "\r\n";
        return Ending{};
      }
      first = false;
      std::optional<Ending> failed;
      left = Point(0x28, failed);
      if (failed) return failed;
      out_ += " Input Reft Point : ";
      right = Point(0x38, failed);
      if (failed) return failed;
    }
    if (Compare(left, right) > 0) {
      out_ += "\a Swap value \r\n";
      std::swap(left, right);
      out_ += " Left Point = " + text_model::ModelFormatReal(left, 10, 2) + "\r\n";
      out_ += " Right Point = " + text_model::ModelFormatReal(right, 10, 2) + "\r\n";
    }
    std::int32_t count = -1;
    while (count < 0 || count > 65535) {
      out_ += " How many sections do you want : ";
      const std::optional<std::string_view> text = lines_.Take(32);
      if (!text) return Ending{100, 1, 0x60};
      const std::optional<std::int32_t> value = text_model::ModelParseWhole(*text);
      if (!value) return Ending{106, 1, 0x60};
      count = *value;
    }
    if (count == 0) return Ending{};
    out_ += " The approximate area is ";
    const auto n = static_cast<std::uint32_t>(count);
    Area area(speed_ && n > speed_->exact_sections ? speed_->other : model::Apply);
    const Real value = area.Of(left, right, n);
    if (area.overflow() != 0) return Ending{205, 2, area.overflow()};
    out_ += text_model::ModelFormatReal(value, 10, 2) + "\r\n";
    return std::nullopt;
  }

  Real Point(unsigned offset, std::optional<Ending>& failed) {
    const std::optional<std::string_view> text = lines_.Take(64);
    if (!text) {
      failed = Ending{100, 1, offset};
      return Real{};
    }
    const std::optional<Real> value = text_model::ModelParseReal(*text);
    if (!value) failed = Ending{106, 1, offset};
    return value.value_or(Real{});
  }

  Lines lines_;
  std::optional<Speed> speed_;
  std::string out_;
};

} // namespace

Transcript ModelDialogue(std::string_view input, std::optional<Speed> speed) {
  return Dialogue(input, speed).Run();
}

} // namespace dialogue_model
