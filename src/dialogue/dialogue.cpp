#include "dialogue/dialogue.h"

#include <cstdint>
#include <string_view>

#include "area/problem.h"
#include "area/trapezoid.h"
#include "batch/batch.h"
#include "console/console.h"
#include "dialogue/problems_ahead.h"
#include "dialogue/program_values.h"
#include "number_text/number_text.h"
#include "plot/plot.h"
#include "report/end.h"
#include "report/runtime_error.h"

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

void EchoLine(console::Console& console, std::string_view label, real::Real value,
              report::Location at) {
  console.WriteText(label);
  console.WriteReal(value, kWidth, kDecimals);
  console.WriteLineEnd();
  console.EndStatement();
  console.Check(at);
}

real::Real ReadPoint(console::Console& console, report::Location at) {
  const real::Real value = console.ReadReal();
  console.DiscardRestOfLine();
  console.Check(at);
  return value;
}

// The dialogue's side of the problem's rules: each number asked for with its
// prompt, read and checked.
class Asked {
 public:
  explicit Asked(console::Console& console) : console_(console) {}

  bool Left(real::Real& value) {
    Statement(console_, " Input Left Point : ", kLeftPrompt);
    // Input that ends before anything of a problem was typed ends the run
    // like a count of 0, after closing the prompt's line.
    if (first_prompt_ && console_.InputEndsInBlanks()) {
      console_.WriteLineEnd();
      console_.EndStatement();
      console_.Check(kInputEndLine);
      return false;
    }
    first_prompt_ = false;
    value = ReadPoint(console_, kReadLeft);
    return true;
  }

  bool Right(real::Real& value) {
    // "Reft" is the program's own spelling, on purpose: the prompt is part
    // of the dialogue's bytes, which every transcript holds. No typo to fix.
    Statement(console_, " Input Reft Point : ", kRightPrompt);
    value = ReadPoint(console_, kReadRight);
    return true;
  }

  void Swapped(real::Real left, real::Real right) {
    console_.WriteChar(kBell);
    console_.WriteText(" Swap value ");
    console_.WriteLineEnd();
    console_.EndStatement();
    console_.Check(kSwapNotice);
    EchoLine(console_, " Left Point = ", left, kLeftEcho);
    EchoLine(console_, " Right Point = ", right, kRightEcho);
  }

  bool Count(std::int32_t& value) {
    Statement(console_, " How many sections do you want : ", kCountPrompt);
    value = console_.ReadWhole();
    console_.DiscardRestOfLine();
    console_.Check(kReadCount);
    return true;
  }

 private:
  console::Console& console_;
  bool first_prompt_ = true;
};

} // namespace

void ReadProblem(console::Console& console) {
  console.WriteLineEnd();
  console.EndStatement();
  console.Check(kEmptyLine);
  Asked asked(console);
  if (!area::TakeProblem(asked, LeftPoint, RightPoint, Sections)) Sections = 0;
}

void Run(console::Console& console, unsigned jobs, plot::PictureFile* picture) {
  // The areas of the problems ahead, computed while the dialogue goes on.
  ProblemsAhead ahead(console);
  batch::Batch batch(jobs, ahead);
  ReadProblem(console);
  while (Sections != 0) {
    // The label is collected before the area is asked for, so that an
    // overflow report stands behind it on the same line.
    console.WriteText(" The approximate area is ");
    const area::Area area = batch.AreaOf({LeftPoint, RightPoint, Sections});
    if (area.overflow) report::RuntimeError(report::kErrorRealOverflow, area.at);
    const number_text::FixedText area_text = number_text::FormatReal(area.value, kWidth, kDecimals);
    console.WriteText(area_text.view());
    console.WriteLineEnd();
    console.EndStatement();
    console.Check(kAreaLine);
    // Here the problem is done, its area line written, in the problems'
    // order.
    if (picture != nullptr) {
      picture->DrawOrKeep({{LeftPoint, RightPoint, Sections}, area.value, area_text.view()});
      // A picture held back is not left stale while the dialogue waits.
      if (console.InputWaits()) picture->DrawKept();
    }
    ReadProblem(console);
  }
}

} // namespace dialogue
