// The picture of a problem: drawing its SVG, and drawing it and replacing a
// file with it, for 1, 100 and 65535 sections (the file's size is the
// counter "bytes"). Each checks that the picture ends whole.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <string>

#include "area/trapezoid.h"
#include "checked_run.h"
#include "number_text/number_text.h"
#include "platform/replace_file.h"
#include "plot/plot.h"

namespace {

struct Problem {
  plot::Problem problem;
  number_text::FixedText text{};
  // With one section the area is (3.25 + 6.0625) / 2 * 3.75 = 17.4609375, so the text reads 17.46
  // padded to ten characters.
  explicit Problem(std::uint16_t sections) {
    problem.left = *number_text::ParseReal("-1.5");
    problem.right = *number_text::ParseReal("2.25");
    problem.sections = sections;
    problem.area = area::TrapezoidArea(problem.left, problem.right, sections).value;
    text = number_text::FormatReal(problem.area, 10, 2);
    // Taken from the member, not from a temporary, so the characters behind the view last as long
    // as this object.
    problem.area_text = text.view();
  }
};

// The closing tag and its newline are 7 characters, so something must stand before them; only the
// end is compared.
bool Whole(const std::string& svg) { return svg.size() > 7 && svg.ends_with("</svg>\n"); }

void DrawPicture(benchmark::State& state) {
  const Problem p(static_cast<std::uint16_t>(state.range(0)));
  std::string svg;
  for (auto _ : state) {
    plot::DrawPicture(*bench::Opaque(&p.problem), svg);
    benchmark::DoNotOptimize(svg.data());
  }
  bench::Check(state, Whole(svg));
  state.counters["bytes"] = static_cast<double>(svg.size());
}
// 65535 is the largest count the cast to std::uint16_t keeps unchanged.
BENCHMARK(DrawPicture)->Arg(1)->Arg(100)->Arg(65535)->Unit(benchmark::kMicrosecond);

void DrawAndReplaceFile(benchmark::State& state) {
  const Problem p(static_cast<std::uint16_t>(state.range(0)));
  // The process id keeps runs in the same directory from replacing each other's file.
  const std::string path = "plot_bench_" + std::to_string(::getpid()) + ".svg";
  std::string svg;
  std::string reason;
  bool replaced = true;
  for (auto _ : state) {
    plot::DrawPicture(*bench::Opaque(&p.problem), svg);
    // The call stands first, so a pass after a failed one still replaces the file, and one failure
    // stays recorded.
    replaced = platform::ReplaceWhole(path, svg, reason) && replaced;
  }
  ::unlink(path.c_str());
  bench::Check(state, replaced && Whole(svg));
  state.counters["bytes"] = static_cast<double>(svg.size());
}
BENCHMARK(DrawAndReplaceFile)->Arg(1)->Arg(100)->Arg(65535)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return bench::RunChecked(argc, argv); }
