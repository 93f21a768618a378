#include <algorithm>

#include "platform/replace_file.h"
#include "plot/plot.h"

namespace plot {
namespace {

// A picture replaced more often than this would cost a file of problems
// more than it shows anyone watching.
constexpr std::chrono::milliseconds kLeastInterval{100};

// In a run of problems quicker than that, the clock is not read for each:
// every look that finds the last picture too young doubles the problems
// passed over before the next look, up to this many.
constexpr unsigned kMostPassedOver = 63;

// "trapezoid: cannot write 'FILE': reason" on standard error, ending in LF
// on every system.
void ReportCannotWrite(const std::string& path, const std::string& reason) {
  platform::TellError("trapezoid: cannot write '" + path + "': " + reason + "\n");
}

} // namespace

bool PictureFile::Open(const char* path) {
  path_ = path;
  std::string reason = "no file name given";
  if (!path_.empty() && platform::CanReplace(path_, reason)) return true;
  ReportCannotWrite(path_, reason);
  return false;
}

void PictureFile::Drawn(const Problem& problem) {
  latest_ = problem;
  const std::size_t length = std::min(problem.area_text.size(), sizeof area_text_);
  std::copy_n(problem.area_text.data(), length, area_text_);
  latest_.area_text = std::string_view(area_text_, length);
  kept_ = true;
  if (passing_over_ > 0) {
    --passing_over_;
    return;
  }
  if (!written_once_ || std::chrono::steady_clock::now() - last_write_ >= kLeastInterval) {
    Write();
    looks_apart_ = 0;
    return;
  }
  looks_apart_ = std::min(2 * looks_apart_ + 1, kMostPassedOver);
  passing_over_ = looks_apart_;
}

void PictureFile::Finish() {
  if (kept_) Write();
}

void PictureFile::Write() {
  kept_ = false;
  DrawPicture(latest_, svg_);
  std::string reason;
  // A failure is told once; the dialogue goes on, and later pictures are
  // still tried (the disk may have room again).
  if (!platform::ReplaceWhole(path_, svg_, reason) && !failure_reported_) {
    failure_reported_ = true;
    ReportCannotWrite(path_, reason);
  }
  written_once_ = true;
  last_write_ = std::chrono::steady_clock::now();
}

} // namespace plot
