// The yardstick of bench/batch-bench, not part of the program: the problem
// dialogue as a plain program would do it, in double with stdio (fgets,
// strtod, printf), to show what a file of problems costs there. Prompts,
// order and the fixed-point form of the numbers are the program's; the
// numbers are doubles, so a last digit may differ, and a text strtod takes
// (hexadecimal, inf) is taken. Nothing else in the project uses it.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One line of input; a longer one is read in pieces of this size.
char gLine[1 << 16];

enum class Read { kNumber, kEnd, kBad };

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first run of non-blanks on the next line that has one, terminated in
// place; the rest of its line is passed over. Null at the end of input.
char* NextRun() {
  for (;;) {
    if (std::fgets(gLine, sizeof gLine, stdin) == nullptr) return nullptr;
    const std::size_t length = std::strlen(gLine);
    const bool whole = length > 0 && gLine[length - 1] == '\n';
    char* run = gLine;
    while (*run != '\0' && Blank(*run)) ++run;
    char* end = run;
    while (*end != '\0' && !Blank(*end)) ++end;
    *end = '\0';
    if (!whole) {
      int c = 0;
      while ((c = std::getchar()) != EOF && c != '\n') {
      }
    }
    if (run != end) return run;
  }
}

Read ReadPoint(double& value) {
  char* run = NextRun();
  if (run == nullptr) return Read::kEnd;
  char* end = nullptr;
  value = std::strtod(run, &end) + 0.0; // no negative zero
  return end != run && *end == '\0' ? Read::kNumber : Read::kBad;
}

Read ReadCount(long& value) {
  char* run = NextRun();
  if (run == nullptr) return Read::kEnd;
  char* end = nullptr;
  value = std::strtol(run, &end, 10);
  return end != run && *end == '\0' ? Read::kNumber : Read::kBad;
}

[[noreturn]] void Fail(Read read, const char* location) {
  const int error = read == Read::kEnd ? 100 : 106;
  std::printf("Runtime error %d at %s.\r\n", error, location);
  std::exit(error);
}

double Area(double left, double right, long n) {
  const double h = (right - left) / static_cast<double>(n);
  double sum = 0.0;
  for (long i = 1; i <= n; ++i) {
    const double x_right = static_cast<double>(i) * h + left;
    const double x_left = static_cast<double>(i - 1) * h + left;
    sum = ((x_left * x_left + 1.0) + (x_right * x_right + 1.0)) / 2.0 + sum;
  }
  return sum * h;
}

} // namespace

int main() {
  for (;;) {
    double left = 0.0;
    double right = 0.0;
    std::fputs("\r\n", stdout);
    bool first = true;
    while (left == right) {
      std::fputs(" Input Left Point : ", stdout);
      Read read = ReadPoint(left);
      if (read == Read::kEnd && first) {
        std::fputs("\r\n", stdout);
        return 0;
      }
      if (read != Read::kNumber) Fail(read, "0001:0028");
      first = false;
      std::fputs(" Input Reft Point : ", stdout);
      read = ReadPoint(right);
      if (read != Read::kNumber) Fail(read, "0001:0038");
    }
    if (left > right) {
      const double swap = left;
      left = right;
      right = swap;
      std::printf("\a Swap value \r\n Left Point = %10.2f\r\n Right Point = %10.2f\r\n", left,
                  right);
    }
    long count = -1;
    while (count < 0 || count > 65535) {
      std::fputs(" How many sections do you want : ", stdout);
      const Read read = ReadCount(count);
      if (read != Read::kNumber) Fail(read, "0001:0060");
    }
    if (count == 0) return 0;
    std::printf(" The approximate area is %10.2f\r\n", Area(left, right, count));
  }
}
