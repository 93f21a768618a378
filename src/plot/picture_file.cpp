#include <algorithm>
#include <cstdio>

#include "plot/plot.h"
#include "plot/replace_file.h"

namespace plot {
namespace {

// "trapezoid: cannot write 'FILE': reason" on standard error.
void ReportCannotWrite(const std::string& path, const std::string& reason) {
  const std::string message = "trapezoid: cannot write '" + path + "': " + reason + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
}

} // namespace

bool PictureFile::Open(const char* path) {
  path_ = path;
  std::string reason = "no file name given";
  if (!path_.empty() && CanReplace(path_, reason)) return true;
  ReportCannotWrite(path_, reason);
  return false;
}

void PictureFile::Drawn(const Problem& problem) {
  latest_ = problem;
  const std::size_t length = std::min(problem.area_text.size(), sizeof area_text_);
  std::copy_n(problem.area_text.data(), length, area_text_);
  latest_.area_text = std::string_view(area_text_, length);
  kept_ = true;
  // The clock is cheap beside a problem's area and its line of output.
  if (throttle_.Due(Throttle::Clock::now())) Write();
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
  if (!ReplaceWhole(path_, svg_, reason) && !failure_reported_) {
    failure_reported_ = true;
    ReportCannotWrite(path_, reason);
  }
  throttle_.Written(Throttle::Clock::now());
}

} // namespace plot
