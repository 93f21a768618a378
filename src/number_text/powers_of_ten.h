/*
 * A table indexed by the exponent, so that scaling by a power of ten takes one lookup. FastReal
 * multiplies the digits by an entry when the scale is zero or more and divides by one when it is
 * negative. The lookup checks nothing, so the scale must be tested against the last index first.
 */
#pragma once

// 10^k in a 64-bit word, for the fast paths of reading and writing a Real
// (read_real.cpp, format_real.cpp).

#include <cstdint>

namespace number_text {

// 10^k for k in 0..19, each below 2^64.
inline constexpr std::uint64_t kPowersOfTen[20] = {1,
                                                   10,
                                                   100,
                                                   1000,
                                                   10000,
                                                   100000,
                                                   1000000,
                                                   10000000,
                                                   100000000,
                                                   1000000000,
                                                   10000000000,
                                                   100000000000,
                                                   1000000000000,
                                                   10000000000000,
                                                   100000000000000,
                                                   1000000000000000,
                                                   10000000000000000,
                                                   100000000000000000,
                                                   1000000000000000000,
                                                   10000000000000000000u};
// The table's last index, and also the most decimal digits sure to fit the word: 10^19 - 1 is
// below 2^64, about 1.8 * 10^19, while twenty digits can exceed it.
inline constexpr int kLargestPowerOfTen = 19;

} // namespace number_text
