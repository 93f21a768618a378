#pragma once

// The picture of a problem: the curve, the trapezoids the area was computed
// from and a caption, as a self-contained SVG file that the dialogue
// replaces after each area line it has written (--plot FILE). Replacing
// is throttled, so that a file of many problems costs next to nothing; the
// last problem is always drawn at the end.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "numerics/problem.h"
#include "numerics/real.h"

namespace plot {

// Exit code for a picture file that cannot be written at the start.
inline constexpr int kExitCannotWrite = 2;

// A problem whose area line has been written, with the area as computed and
// its text as the dialogue wrote it.
struct Problem : numerics::Problem {
  numerics::Real area;
  std::string_view area_text;
};

// Draws `problem` into `svg` (cleared first; its capacity is kept).
void DrawPicture(const Problem& problem, std::string& svg);

// The picture file of one run.
class PictureFile {
 public:
  // Checks that `path` can be written (a file that can be created in its
  // folder, not a folder itself). Otherwise writes "trapezoid: cannot write
  // 'FILE': reason" on standard error and returns false; nothing is created.
  bool Open(const char* path);

  // After an area line: draws the problem now, or keeps it for later when
  // the last picture is younger than a tenth of a second (in a quick run of
  // problems the clock is read only now and then).
  void Drawn(const Problem& problem);

  // Draws the problem kept back, if any. At the end of the run; safe to call
  // more than once.
  void Finish();

 private:
  void Write();

  std::string path_;
  std::string svg_;
  // The last problem drawn or kept, with its own copy of the area text.
  Problem latest_;
  char area_text_[80] = {};
  bool kept_ = false;
  bool failure_reported_ = false;
  std::chrono::steady_clock::time_point last_write_{};
  bool written_once_ = false;
  // Problems passed over without a look at the clock, and how many the last
  // look that came too early set.
  unsigned passing_over_ = 0;
  unsigned looks_apart_ = 0;
};

} // namespace plot
