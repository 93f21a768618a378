// Number texts from arbitrary bytes. The bytes are read as a Real text (cut to
// the 64 characters the console converts) and as a whole-number text (cut to
// 32); every result must agree with the exact test model, a valid one must be
// well formed, and a sign in front must do what a sign does. The first six
// bytes also make a Real that is written in fixed point: the text agrees with
// the model, fits its buffer, has the asked-for form, never an exponent, and
// reads back as the value it shows; and written as its shortest text, which
// reads back as the Real itself, while the value rounded to one digit fewer
// does not.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "number_text/number_text.h"
#include "number_text/picture_text.h"
#include "number_text/shortest.h"
#include "real/real.h"

#include "text_model.h"

namespace {

using number_text::FixedText;
using real::Real;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "fuzz_number_text: %s for \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

void Require(bool ok, const char* what, std::string_view text) {
  if (!ok) Fail(what, text);
}

bool WellFormed(Real x) {
  if (x.exponent == 0) return x.significand == 0 && !x.negative;
  return (x.significand >> 39) == 1 && (x.significand >> 40) == 0;
}

Real Negated(Real x) {
  if (x.exponent != 0) x.negative = !x.negative;
  return x;
}

// Reads `signed_text` (a sign in front of `text`) where it still fits `limit`.
std::string_view WithSign(char sign, std::string_view text, std::size_t limit, char* buf) {
  if (text.size() + 1 > limit) return {};
  buf[0] = sign;
  for (std::size_t i = 0; i < text.size(); ++i) buf[i + 1] = text[i];
  return {buf, text.size() + 1};
}

bool Unsigned(std::string_view text) { return !text.empty() && text[0] != '+' && text[0] != '-'; }

void CheckReal(std::string_view text) {
  const std::optional<Real> r = number_text::ParseReal(text);
  if (r) Require(WellFormed(*r), "ParseReal gave a malformed Real", text);
  const std::optional<Real> m = text_model::ModelParseReal(text);
  Require(r.has_value() == m.has_value(), "ParseReal and the model disagree on validity", text);
  if (r) Require(*r == *m, "ParseReal and the model disagree on the value", text);
  if (!Unsigned(text)) return;
  char buf[number_text::kRealTextLimit];
  for (const char sign : {'+', '-'}) {
    const std::string_view s = WithSign(sign, text, number_text::kRealTextLimit, buf);
    if (s.empty()) break;
    const std::optional<Real> rs = number_text::ParseReal(s);
    Require(rs.has_value() == r.has_value(), "a sign changed the validity of a Real", s);
    if (r) Require(*rs == (sign == '-' ? Negated(*r) : *r), "a sign changed the magnitude", s);
  }
}

void CheckWhole(std::string_view text) {
  const std::optional<std::int32_t> w = number_text::ParseWhole(text);
  const std::optional<std::int32_t> m = text_model::ModelParseWhole(text);
  Require(w.has_value() == m.has_value(), "ParseWhole and the model disagree on validity", text);
  if (w) Require(*w == *m, "ParseWhole and the model disagree on the value", text);
  if (!Unsigned(text)) return;
  char buf[number_text::kWholeTextLimit];
  for (const char sign : {'+', '-'}) {
    const std::string_view s = WithSign(sign, text, number_text::kWholeTextLimit, buf);
    if (s.empty()) break;
    const std::optional<std::int32_t> ws = number_text::ParseWhole(s);
    Require(ws.has_value() == w.has_value(), "a sign changed the validity of a whole number", s);
    if (!w) continue;
    // A minus sign negates modulo 2^32.
    const std::uint32_t u = static_cast<std::uint32_t>(*w);
    const std::uint32_t expected = sign == '-' ? 0u - u : u;
    Require(static_cast<std::uint32_t>(*ws) == expected, "a sign changed the whole number", s);
  }
}

void CheckFormat(Real x, int width, int decimals) {
  const FixedText t = number_text::FormatReal(x, width, decimals);
  Require(t.length <= FixedText::kCapacity, "FormatReal overran its buffer", {});
  const std::string_view s = t.view();
  Require(s == text_model::ModelFormatReal(x, width, decimals), "FormatReal and the model disagree",
          s);
  Require(s.size() >= static_cast<std::size_t>(width), "FormatReal text narrower than its width",
          s);
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  Require(i == 0 || s.size() == static_cast<std::size_t>(width), "blanks in front of a full text",
          s);
  const bool minus = i < s.size() && s[i] == '-';
  Require(minus == x.negative, "the sign of a written Real", s);
  if (minus) ++i;
  const std::size_t digits_from = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  Require(i > digits_from, "no integer part", s);
  Require(s[digits_from] != '0' || i == digits_from + 1, "a leading zero", s);
  if (decimals > 0) {
    Require(i < s.size() && s[i] == '.', "no point before the decimals", s);
    ++i;
    const std::size_t decimals_from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    Require(i - decimals_from == static_cast<std::size_t>(decimals), "the count of decimals", s);
  } else if (i < s.size() && s[i] == '.') {
    ++i;
  }
  Require(i == s.size(), "characters beyond the number (an exponent?)", s);

  // Read back, the text is the value to within half a unit of its last
  // decimal and the rounding of twelve significant digits.
  const double v = real::ToDouble(x);
  if (decimals == 2 && std::fabs(v) < 1e30) {
    const std::string_view number = s.substr(s.find_first_not_of(' '));
    const std::optional<Real> back = number_text::ParseReal(number);
    Require(back.has_value(), "a written Real does not read back", s);
    const double err = std::fabs(real::ToDouble(*back) - v);
    Require(err <= 0.0051 + std::fabs(v) * 1e-10, "a written Real reads back as another value", s);
  }
}

// A decimal as a text ParseReal reads: d.ddd...e±k.
std::string DecimalText(const number_text::Decimal& d) {
  std::string text = d.negative ? "-" : "";
  text += d.digits[0];
  text += '.';
  text.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  return text + "e" + std::to_string(d.exponent);
}

// Read back by ParseReal, held against the model above and in the tests (the
// model is too slow to read every shortest text a fuzzer makes).
void CheckShortest(Real x) {
  std::string shown(number_text::ShortestText(x).view());
  for (std::size_t at; (at = shown.find("\u2212")) != std::string::npos;) shown.replace(at, 3, "-");
  const std::optional<Real> back = number_text::ParseReal(shown);
  Require(back && *back == x, "a shortest text does not read back", shown);
  const number_text::Decimal d = number_text::ShortestDecimal(x);
  Require(d.count <= number_text::kMostRealDigits, "a shortest text of too many digits", shown);
  Require(DecimalText(d).size() <= number_text::kRealTextLimit, "a shortest text too long", shown);
  if (d.count == 1 || d.count == number_text::kMostRealDigits) return;
  const std::string fewer =
      DecimalText(number_text::RoundedDecimal(real::ToDouble(x), d.count - 1));
  const std::optional<Real> other = number_text::ParseReal(fewer);
  Require(!other || !(*other == x), "one digit fewer reads back too", fewer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckReal(bytes.substr(0, number_text::kRealTextLimit));
  CheckWhole(bytes.substr(0, number_text::kWholeTextLimit));
  if (size >= 8) {
    const Real x = fuzz::RealFromBytes(data);
    CheckFormat(x, data[6] % 65, data[7] % 12);
    CheckFormat(x, 10, 2);
    CheckShortest(x);
  }
  return 0;
}
