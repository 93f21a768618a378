#include "dialogue/dialogue.h"

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "dialogue/batch.h"
#include "dialogue/program_values.h"
#include "number_text/number_text.h"
#include "numerics/trapezoid.h"
#include "plot/plot.h"

namespace dialogue {
namespace {

// Where each console statement's check stands, as the runtime error report
// names it (segment 0001 is the dialogue), in the order the program runs:
//
//   0001:0010  the empty line that opens a problem
//   0001:0018  " Input Left Point : "
//   0001:0020  the line end written when input ends before a problem
//   0001:0028  reading the left point
//   0001:0030  " Input Reft Point : "
//   0001:0038  reading the right point
//   0001:0040  the bell and " Swap value "
//   0001:0048  " Left Point = " and the exchanged left point
//   0001:0050  " Right Point = " and the exchanged right point
//   0001:0058  " How many sections do you want : "
//   0001:0060  reading the count
//   0001:0068  " The approximate area is " and the area
constexpr report::Location kEmptyLine{0x0001, 0x0010};
constexpr report::Location kLeftPrompt{0x0001, 0x0018};
constexpr report::Location kInputEndLine{0x0001, 0x0020};
constexpr report::Location kReadLeft{0x0001, 0x0028};
constexpr report::Location kRightPrompt{0x0001, 0x0030};
constexpr report::Location kReadRight{0x0001, 0x0038};
constexpr report::Location kSwapNotice{0x0001, 0x0040};
constexpr report::Location kLeftEcho{0x0001, 0x0048};
constexpr report::Location kRightEcho{0x0001, 0x0050};
constexpr report::Location kCountPrompt{0x0001, 0x0058};
constexpr report::Location kReadCount{0x0001, 0x0060};
constexpr report::Location kAreaLine{0x0001, 0x0068};

// Every number the dialogue writes: right-aligned in ten, two decimals.
constexpr int kWidth = 10;
constexpr int kDecimals = 2;

constexpr char kBell = 7;

void Statement(console::Console& console, std::string_view text, report::Location at) {
  console.WriteText(text);
  console.EndStatement();
  console.Check(at);
}

void EchoLine(console::Console& console, std::string_view label, numerics::Real value,
              report::Location at) {
  console.WriteText(label);
  console.WriteReal(value, kWidth, kDecimals);
  console.WriteLineEnd();
  console.EndStatement();
  console.Check(at);
}

numerics::Real ReadPoint(console::Console& console, report::Location at) {
  const numerics::Real value = console.ReadReal();
  console.DiscardRestOfLine();
  console.Check(at);
  return value;
}

} // namespace

void ReadProblem(console::Console& console) {
  LeftPoint = numerics::Real{};
  RightPoint = numerics::Real{};
  console.WriteLineEnd();
  console.EndStatement();
  console.Check(kEmptyLine);

  // Equal points (both 0 on entry) are asked for again, left first.
  bool first_prompt = true;
  while (LeftPoint == RightPoint) {
    Statement(console, " Input Left Point : ", kLeftPrompt);
    // Input that ends before anything of a problem was typed ends the run
    // like a count of 0, after closing the prompt's line.
    if (first_prompt && console.InputEndsAhead()) {
      console.WriteLineEnd();
      console.EndStatement();
      console.Check(kInputEndLine);
      Sections = 0;
      return;
    }
    first_prompt = false;
    LeftPoint = ReadPoint(console, kReadLeft);
    Statement(console, " Input Reft Point : ", kRightPrompt);
    RightPoint = ReadPoint(console, kReadRight);
  }

  if (LeftPoint > RightPoint) {
    console.WriteChar(kBell);
    console.WriteText(" Swap value ");
    console.WriteLineEnd();
    console.EndStatement();
    console.Check(kSwapNotice);
    const numerics::Real held = LeftPoint;
    LeftPoint = RightPoint;
    RightPoint = held;
    EchoLine(console, " Left Point = ", LeftPoint, kLeftEcho);
    EchoLine(console, " Right Point = ", RightPoint, kRightEcho);
  }

  std::int32_t count = -1;
  while (count < 0 || count > kMostSections) {
    Statement(console, " How many sections do you want : ", kCountPrompt);
    count = console.ReadWhole();
    console.DiscardRestOfLine();
    console.Check(kReadCount);
  }
  Sections = static_cast<std::uint16_t>(count);
}

void Run(console::Console& console, unsigned jobs, plot::PictureFile* picture) {
  // The areas of the problems ahead, computed while the dialogue goes on.
  Batch batch(jobs, console);
  ReadProblem(console);
  while (Sections != 0) {
    // The label is collected before the area is asked for, so that an
    // overflow report stands behind it on the same line.
    console.WriteText(" The approximate area is ");
    const numerics::Area area = batch.AreaOf(LeftPoint, RightPoint, Sections);
    if (area.overflow) report::RuntimeError(report::kErrorRealOverflow, area.at);
    const number_text::FixedText area_text = number_text::FormatReal(area.value, kWidth, kDecimals);
    console.WriteText(area_text.view());
    console.WriteLineEnd();
    console.EndStatement();
    console.Check(kAreaLine);
    // Here the problem is done, its area line written, in the problems'
    // order.
    if (picture != nullptr) {
      picture->Drawn({LeftPoint, RightPoint, Sections, area.value, area_text.view()});
      // A picture held back is not left stale while the dialogue waits.
      if (console.InputWaits()) picture->DrawKept();
    }
    ReadProblem(console);
  }
}

} // namespace dialogue
