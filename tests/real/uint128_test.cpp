// The 128-bit integer of two 64-bit halves, the one a 32-bit build uses: held
// against the compiler's own type where there is one, and against identities
// of its own operations everywhere.

#include "real/uint128.h"

#include <gtest/gtest.h>

#include "real/real.h"

#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace halves = real::uint128_halves;

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// Values at the edges of the 32-bit partial products and the 64-bit halves,
// then random ones of every width, from a fixed seed.
std::vector<std::uint64_t> Operands() {
  std::vector<std::uint64_t> v = {0,
                                  1,
                                  2,
                                  3,
                                  0x7FFF'FFFF,
                                  0xFFFF'FFFF,
                                  0x1'0000'0000,
                                  0x1'0000'0001,
                                  std::uint64_t{1} << 39,
                                  (std::uint64_t{1} << 40) - 1,
                                  (std::uint64_t{1} << 41) - 1,
                                  0x5555'5555'5555'5555,
                                  0xAAAA'AAAA'AAAA'AAAA,
                                  0xFFFF'FFFF'0000'0000,
                                  (std::uint64_t{1} << 63) - 1,
                                  std::uint64_t{1} << 63,
                                  (std::uint64_t{1} << 63) + 1,
                                  kAll - 1,
                                  kAll};
  std::mt19937_64 random(128);
  for (int k = 0; k < 60; ++k) v.push_back(random() >> (random() % 64));
  return v;
}

halves::Uint128 Pair(std::uint64_t high, std::uint64_t low) { return {high, low}; }

testing::AssertionResult Equal(halves::Uint128 got, halves::Uint128 want) {
  if (got.high == want.high && got.low == want.low) return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hex << "got " << got.high << ":" << got.low
                                     << ", want " << want.high << ":" << want.low;
}

#if defined(__SIZEOF_INT128__)
namespace native = real::uint128_native;

native::Uint128 Native(halves::Uint128 x) {
  return native::Add(native::ShiftLeft(native::From(x.high), 64), native::From(x.low));
}

halves::Uint128 Halves(native::Uint128 x) { return {native::High(x), native::Low(x)}; }

TEST(Uint128Halves, AsTheCompilersType) {
  const std::vector<std::uint64_t> v = Operands();
  for (const std::uint64_t a : v) {
    for (const std::uint64_t b : v) {
      SCOPED_TRACE(testing::Message() << std::hex << "a " << a << ", b " << b);
      ASSERT_TRUE(Equal(halves::Multiply(a, b), Halves(native::Multiply(a, b))));
      const halves::Uint128 x = Pair(a, b);
      const halves::Uint128 y = Pair(b, a);
      ASSERT_TRUE(Equal(halves::Add(x, y), Halves(native::Add(Native(x), Native(y)))));
      ASSERT_EQ(halves::IsZero(x), native::IsZero(Native(x)));
      if (b != 0) {
        ASSERT_TRUE(Equal(halves::Divide(x, b), Halves(native::Divide(Native(x), b))));
      }
    }
    for (int n = 0; n < 128; ++n) {
      const halves::Uint128 x = Pair(a, ~a);
      ASSERT_TRUE(Equal(halves::ShiftLeft(x, n), Halves(native::ShiftLeft(Native(x), n)))) << n;
      ASSERT_TRUE(Equal(halves::ShiftRight(x, n), Halves(native::ShiftRight(Native(x), n)))) << n;
    }
  }
}
#endif

TEST(Uint128Halves, BitWidthCountsFromTheTopBit) {
  EXPECT_EQ(halves::BitWidth(Pair(0, 0)), 0);
  for (int n = 0; n < 128; ++n) {
    const halves::Uint128 top = halves::ShiftRight(Pair(~std::uint64_t{0}, 0), n);
    EXPECT_EQ(halves::BitWidth(top), 128 - n) << n;
#if defined(__SIZEOF_INT128__)
    EXPECT_EQ(native::BitWidth(Native(top)), 128 - n) << n;
#endif
  }
}

// What holds without a reference type: a product plus a smaller remainder
// divides back exactly, a carry crosses the halves, and shifts undo each other.
TEST(Uint128Halves, OperationsUndoEachOther) {
  const std::vector<std::uint64_t> v = Operands();
  for (const std::uint64_t q : v) {
    for (const std::uint64_t d : v) {
      if (d == 0) continue;
      SCOPED_TRACE(testing::Message() << std::hex << "q " << q << ", d " << d);
      const halves::Uint128 x = halves::Add(halves::Multiply(q, d), halves::From(d - 1));
      ASSERT_TRUE(Equal(halves::Divide(x, d), halves::From(q)));
    }
    for (int n = 0; n <= 64; ++n) {
      ASSERT_TRUE(
          Equal(halves::ShiftRight(halves::ShiftLeft(halves::From(q), n), n), halves::From(q)))
          << n;
    }
  }
  EXPECT_TRUE(Equal(halves::Add(halves::From(kAll), halves::From(1)), Pair(1, 0)));
  EXPECT_TRUE(Equal(halves::Add(Pair(kAll, kAll), halves::From(1)), Pair(0, 0)));
  EXPECT_TRUE(Equal(halves::Multiply(kAll, kAll), Pair(kAll - 1, 1)));
}

// The field of a product of two significands (2^39 .. 2^40 - 1) by two
// 64-bit products, the way of processors without a 64-bit product's high
// half, as the whole 128-bit product gives it: at the edges of the 20-bit
// halves and at random.
TEST(Uint128Halves, ProductFieldOfTwoSignificandsByTwoProducts) {
  constexpr std::uint64_t kTop = real::kSignificandTop;
  std::vector<std::uint64_t> v = {kTop,
                                  kTop + 1,
                                  2 * kTop - 1,
                                  kTop | 0xFFFFF,
                                  kTop | 0x100000,
                                  (2 * kTop - 1) & ~std::uint64_t{0xFFFFF},
                                  kTop | 0x5555555555};
  std::mt19937_64 random(80);
  for (int k = 0; k < 200; ++k) v.push_back(kTop | (random() & (kTop - 1)));
  for (const std::uint64_t a : v) {
    for (const std::uint64_t b : v) {
      const std::uint64_t want =
          halves::Low(halves::ShiftRight(halves::Multiply(a, b), real::kProductCut));
      ASSERT_EQ(real::ProductFieldByHalves(a, b), want) << std::hex << a << " * " << b;
      ASSERT_EQ(real::ProductField(a, b), want) << std::hex << a << " * " << b;
    }
  }
}

} // namespace
