// The points of a file of problems, as bench/batch-bench writes them: shared
// by the benchmarks that read such points or compute areas over them.

#pragma once

#include <cstdio>
#include <random>
#include <string>

namespace bench {

// A point with up to four decimals, -100 to 100.
inline std::string PointText(std::mt19937_64& random) {
  const long long ten_thousandths = static_cast<long long>(random() % 2000001) - 1000000;
  const int decimals = static_cast<int>(random() % 5);
  long long scaled = ten_thousandths;
  for (int k = decimals; k < 4; ++k) scaled /= 10;
  const long long magnitude = scaled < 0 ? -scaled : scaled;
  long long unit = 1;
  for (int k = 0; k < decimals; ++k) unit *= 10;
  char buf[32];
  if (decimals == 0) {
    std::snprintf(buf, sizeof buf, "%lld", scaled);
  } else {
    std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", scaled < 0 ? "-" : "", magnitude / unit,
                  decimals, magnitude % unit);
  }
  return buf;
}

} // namespace bench
