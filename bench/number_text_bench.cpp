// Reading and writing number texts: ParseReal over the texts a user or a file
// of problems types, FormatReal over the values the dialogue writes, and the
// shortest text that reads back over the values the picture's caption
// writes. Each
// benchmark times a block of conversions and checks the last timed pass
// against the results computed outside the timing; a difference fails the run.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "checked_run.h"
#include "number_text/number_text.h"
#include "number_text/picture_text.h"
#include "point_texts.h"
#include "real/real.h"

namespace {

using real::Real;

using bench::Check;
using bench::Opaque;
using bench::PointText;

constexpr std::size_t kBlock = 1024;

// Other texts a user types: whole numbers, exponents, small and large values.
constexpr const char* kTypedTexts[] = {"0",     "1",   "5",       "-3",   "12.5",
                                       "0.001", "1e3", "-2.5E-2", "1E$A", "3.14159",
                                       "100",   ".5",  "-0.5",    "7e12", "123456.789"};

struct Texts {
  std::array<std::string, kBlock> text;
  std::array<std::optional<Real>, kBlock> result;
};

Texts MakeTexts(bool points) {
  std::mt19937_64 random(11);
  Texts t;
  for (std::size_t i = 0; i < kBlock; ++i) {
    t.text[i] = points ? PointText(random)
                       : kTypedTexts[random() % (sizeof kTypedTexts / sizeof kTypedTexts[0])];
  }
  return t;
}

bool Same(const std::optional<Real>& a, const std::optional<Real>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

template <bool kPoints> void BM_ParseReal(benchmark::State& state) {
  static Texts texts = MakeTexts(kPoints);
  Texts expected = texts;
  for (std::size_t i = 0; i < kBlock; ++i)
    expected.result[i] = number_text::ParseReal(expected.text[i]);
  for (auto _ : state) {
    Texts* t = Opaque(&texts);
    for (std::size_t i = 0; i < kBlock; ++i) t->result[i] = number_text::ParseReal(t->text[i]);
    benchmark::ClobberMemory();
  }
  bool same = true;
  for (std::size_t i = 0; i < kBlock; ++i) same = same && Same(texts.result[i], expected.result[i]);
  Check(state, same);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_ParseReal<true>)->Name("BM_ParseRealPoints");
BENCHMARK(BM_ParseReal<false>)->Name("BM_ParseRealTyped");

struct Values {
  std::array<Real, kBlock> value;
  std::array<std::size_t, kBlock> length;
  std::array<char, kBlock> last;
};

// The points of a file of problems, and areas over such intervals (up to
// about 10^6); or any Real from 10^-12 to 10^15, as a user might make.
Values MakeValues(bool areas) {
  std::mt19937_64 random(13);
  Values v;
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (areas) {
      const std::optional<Real> r = number_text::ParseReal(PointText(random));
      v.value[i] = *r;
      if (i % 2 == 1) v.value[i].exponent = static_cast<std::uint8_t>(v.value[i].exponent + 12);
    } else {
      const int e = 129 - 40 + static_cast<int>(random() % 90);
      v.value[i] = Real{real::kSignificandTop | (random() & (real::kSignificandTop - 1)),
                        static_cast<std::uint8_t>(e), random() % 2 == 0};
    }
  }
  return v;
}

// The dialogue's area field, ten characters with two decimals.
number_text::FixedText AreaField(Real value) { return number_text::FormatReal(value, 10, 2); }

template <bool kAreas, number_text::FixedText (*kWrite)(Real)>
void BM_Write(benchmark::State& state) {
  static Values values = MakeValues(kAreas);
  Values expected = values;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const number_text::FixedText t = kWrite(expected.value[i]);
    expected.length[i] = t.length;
    expected.last[i] = t.chars[t.length - 1];
  }
  for (auto _ : state) {
    Values* v = Opaque(&values);
    for (std::size_t i = 0; i < kBlock; ++i) {
      const number_text::FixedText t = kWrite(v->value[i]);
      v->length[i] = t.length;
      v->last[i] = t.chars[t.length - 1];
    }
    benchmark::ClobberMemory();
  }
  bool same = true;
  for (std::size_t i = 0; i < kBlock; ++i)
    same = same && values.length[i] == expected.length[i] && values.last[i] == expected.last[i];
  Check(state, same);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_Write<true, AreaField>)->Name("BM_FormatRealDialogue");
BENCHMARK(BM_Write<false, AreaField>)->Name("BM_FormatRealWide");
// The caption's points and areas, or any Real, as their shortest texts.
BENCHMARK(BM_Write<true, number_text::ShortestText>)->Name("BM_ShortestTextCaption");
BENCHMARK(BM_Write<false, number_text::ShortestText>)->Name("BM_ShortestTextWide");

} // namespace

int main(int argc, char** argv) { return bench::RunChecked(argc, argv); }
