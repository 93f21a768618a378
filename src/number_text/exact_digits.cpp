#include "number_text/exact_digits.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "number_text/big_integer.h"

namespace number_text {
namespace {

constexpr std::uint32_t kNine = 1000000000; // nine decimal digits at a time

// Puts the digits of `value` (nonzero) into `text`, most significant first;
// their number.
std::size_t WholeDigits(std::uint64_t value, char* text) {
  char reversed[20];
  std::size_t n = 0;
  for (; value != 0; value /= 10) reversed[n++] = static_cast<char>('0' + value % 10);
  for (std::size_t i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
  return n;
}

// Puts the nine digits of `nine` (below 10^9), leading zeros too.
void NineDigits(std::uint32_t nine, char* text) {
  for (int k = 8; k >= 0; --k, nine /= 10) text[k] = static_cast<char>('0' + nine % 10);
}

// The integer n's digits (n > 0), the first `most` of them.
void ExpandInteger(BigInteger n, Expansion& out, std::size_t most) {
  // Nine digits at a time from the lowest: a double's integer has at most
  // 309 digits, m * 2^e at most 312.
  std::uint32_t nines[kMostDigits / 9 + 1];
  std::size_t count = 0;
  do {
    nines[count++] = n.DivideSmall(kNine);
  } while (!n.IsZero());
  char* at = out.digits;
  at += WholeDigits(nines[count - 1], at);
  for (std::size_t i = count - 1; i-- > 0; at += 9) NineDigits(nines[i], at);
  const auto all = static_cast<std::size_t>(at - out.digits);
  out.length = all < most ? all : most;
  out.scale = -static_cast<int>(all - out.length);
  out.more = false;
  for (std::size_t i = out.length; i < all && !out.more; ++i) out.more = out.digits[i] != '0';
}

// The digits of the fraction f / 2^bits (0 < f < 2^bits) after those in
// `out`, up to the `most`-th significant one: each round takes its next nine
// digits, f * 10^9 / 2^bits.
void TakeFraction(BigInteger f, int bits, Expansion& out, std::size_t most) {
  int position = 0; // of the last digit taken, after the point
  while (!f.IsZero()) {
    f.MulAdd(kNine, 0);
    char text[9];
    NineDigits(f.TakeAbove(bits), text);
    for (const char c : text) {
      ++position;
      if (out.length == 0 && c == '0') continue; // before the first significant digit
      if (out.length == most) {
        out.more = out.more || c != '0';
        continue;
      }
      out.digits[out.length++] = c;
      out.scale = position;
    }
    if (out.length == most) {
      out.more = out.more || !f.IsZero();
      return;
    }
  }
}

// The digits of the integer part `whole` (maybe 0) and of the fraction
// f / 2^bits (0 < f < 2^bits), the first `most` significant ones.
void ExpandFraction(std::uint64_t whole, const BigInteger& f, int bits, Expansion& out,
                    std::size_t most) {
  out.length = whole == 0 ? 0 : WholeDigits(whole, out.digits);
  out.scale = 0;
  out.more = false;
  if (out.length >= most) { // cut within the integer part, before a fraction that is not zero
    out.more = true;
    out.scale = -static_cast<int>(out.length - most);
    out.length = most;
  } else {
    TakeFraction(f, bits, out, most);
  }
  // The last nine may end in zeros past the fraction's end, and a cut may
  // fall after zeros: none is kept at the end.
  while (out.length > 0 && out.digits[out.length - 1] == '0') {
    --out.length;
    --out.scale;
  }
}

} // namespace

void Expand(std::uint64_t m, int e, Expansion& out, std::size_t most) {
  if (m != 0) { // fewer digits to make, the same value
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
  }
  if (e >= 0) {
    BigInteger n(m);
    n.ShiftLeft(e);
    ExpandInteger(n, out, most);
    return;
  }
  const int bits = -e;
  if (bits >= 64) {
    ExpandFraction(0, BigInteger(m), bits, out, most);
  } else {
    ExpandFraction(m >> bits, BigInteger(m & ((std::uint64_t{1} << bits) - 1)), bits, out, most);
  }
}

void Expand(double value, Expansion& out, std::size_t most) {
  int binary_exponent = 0;
  const double fraction = std::frexp(value, &binary_exponent); // value = fraction * 2^exp
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  Expand(m, binary_exponent - 53, out, most);
}

bool RoundTo(const Expansion& x, std::size_t keep, char* kept) {
  if (keep >= x.length) {
    std::memcpy(kept, x.digits, x.length);
    std::memset(kept + x.length, '0', keep - x.length);
    return false;
  }
  std::memcpy(kept, x.digits, keep);
  bool up = x.digits[keep] > '5';
  if (x.digits[keep] == '5') {
    bool beyond = x.more; // anything nonzero after the 5
    for (std::size_t i = keep + 1; i < x.length && !beyond; ++i) beyond = x.digits[i] != '0';
    const bool odd = keep > 0 && ((kept[keep - 1] - '0') & 1) != 0;
    up = beyond || odd;
  }
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (kept[i] != '9') {
      ++kept[i];
      return false;
    }
    kept[i] = '0';
  }
  if (keep > 0) kept[0] = '1';
  return true;
}

} // namespace number_text
