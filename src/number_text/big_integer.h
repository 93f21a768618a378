#pragma once

// The number texts' one exact integer: an unsigned integer in a fixed array
// on the stack, no allocation, for reading a Real (read_real.cpp), a binary
// value's exact decimal digits (exact_digits.cpp) and the shortest decimal
// that reads back (shortest.cpp). It holds its used limbs only (`size`, the
// top one nonzero; zero has none), so that a small value costs what it is,
// whatever the capacity.
//
// The capacity is set by the largest value any of them makes: the fraction
// of a double's exact digits, below 2^1074, times 10^9 when its next nine
// digits are taken (below 2^1104). The others stay below it: a double itself
// is below 2^1024, the shortest digits' scaled value and margins below 2^1080
// (shortest.cpp), a Real's reading below 2^384 (read_real.cpp). Every
// operation is held to the capacity by its caller.

#include <bit>
#include <cstdint>

namespace number_text {

class BigInteger {
 public:
  static constexpr int kLimbs = 36; // 1152 bits
  static constexpr int kLimbBits = 32;

  BigInteger() = default;
  explicit BigInteger(std::uint64_t value) {
    while (value != 0) {
      limb_[size_++] = static_cast<std::uint32_t>(value);
      value >>= kLimbBits;
    }
  }

  bool IsZero() const { return size_ == 0; }
  int BitLength() const {
    if (size_ == 0) return 0;
    return (size_ - 1) * kLimbBits + static_cast<int>(std::bit_width(limb_[size_ - 1]));
  }

  // x = x * factor + addend.
  void MulAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> kLimbBits;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // x = x * 10^k.
  void MulPowerOfTen(int k) {
    for (; k >= 9; k -= 9) MulAdd(1000000000, 0);
    std::uint32_t rest = 1;
    for (; k > 0; --k) rest *= 10;
    if (rest != 1) MulAdd(rest, 0);
  }

  // x = x * 2^n.
  void ShiftLeft(int n) {
    if (size_ == 0 || n == 0) return;
    const int whole = n / kLimbBits;
    const int part = n % kLimbBits;
    const std::uint32_t out = part == 0 ? 0 : limb_[size_ - 1] >> (kLimbBits - part);
    // From the top down, so that each limb is read before it is written.
    for (int i = size_ - 1; i > 0; --i) {
      const std::uint32_t below = part == 0 ? 0 : limb_[i - 1] >> (kLimbBits - part);
      limb_[i + whole] = (limb_[i] << part) | below;
    }
    limb_[whole] = limb_[0] << part;
    for (int i = 0; i < whole; ++i) limb_[i] = 0;
    size_ += whole;
    if (out != 0) limb_[size_++] = out;
  }

  // x = floor(x / 2).
  void Halve() {
    for (int i = 0; i < size_; ++i) {
      const std::uint32_t high = i + 1 < size_ ? limb_[i + 1] << (kLimbBits - 1) : 0;
      limb_[i] = (limb_[i] >> 1) | high;
    }
    Trim();
  }

  // x = x - y, for x >= y.
  void Subtract(const BigInteger& y) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = std::uint64_t{limb_[i]} - (i < y.size_ ? y.limb_[i] : 0) - borrow;
      limb_[i] = static_cast<std::uint32_t>(t);
      borrow = (t >> 63) & 1;
    }
    Trim();
  }

  // The remainder of x / divisor (nonzero); x becomes the quotient.
  std::uint32_t DivideSmall(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t t = (rest << kLimbBits) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(t / divisor);
      rest = t % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(rest);
  }

  // floor(x / 2^bit), which the caller keeps below 2^32; x keeps only its
  // bits below `bit`.
  std::uint32_t TakeAbove(int bit) {
    const int whole = bit / kLimbBits;
    const int part = bit % kLimbBits;
    std::uint64_t above = 0;
    for (int i = size_ - 1; i >= whole; --i) above = (above << kLimbBits) | limb_[i];
    above >>= part;
    if (whole < size_) {
      limb_[whole] &= part == 0 ? 0 : (std::uint32_t{1} << part) - 1;
      for (int i = whole + 1; i < size_; ++i) limb_[i] = 0;
      size_ = whole + 1;
      Trim();
    }
    return static_cast<std::uint32_t>(above);
  }

  friend int Compare(const BigInteger& a, const BigInteger& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  // Least significant first; those from size_ up are zero.
  std::uint32_t limb_[kLimbs] = {};
  int size_ = 0;
};

// x * 2^n.
inline BigInteger Shifted(BigInteger x, int n) {
  x.ShiftLeft(n);
  return x;
}

// floor(x / y) when it is below 2^bits (bits <= 63), by shifting and
// subtracting; x becomes the remainder, and y * 2^(bits - 1) must fit.
inline std::uint64_t DivideBelow(BigInteger& x, const BigInteger& y, int bits) {
  std::uint64_t q = 0;
  BigInteger t = y;
  t.ShiftLeft(bits - 1);
  for (int i = bits - 1; i >= 0; --i) {
    if (Compare(x, t) >= 0) {
      x.Subtract(t);
      q |= std::uint64_t{1} << i;
    }
    t.Halve();
  }
  return q;
}

} // namespace number_text
