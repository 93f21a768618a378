#include <algorithm>
#include <system_error>

#include "platform/replace_file.h"
#include "plot/plot.h"

namespace plot {
namespace {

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

void PictureFile::DrawOrKeep(const Problem& problem) {
  const std::lock_guard<std::mutex> lock(mutex_);
  latest_ = problem;
  const std::size_t length = std::min(problem.area_text.size(), sizeof area_text_);
  std::copy_n(problem.area_text.data(), length, area_text_);
  latest_.area_text = std::string_view(area_text_, length);
  const bool was_kept = kept_;
  kept_ = true;
  // The clock is cheap beside a problem's area and its line of output.
  if (throttle_.Due(Throttle::Clock::now())) {
    Write();
  } else if (!was_kept) {
    kept_or_stopping_.notify_one(); // the watch takes it from here
  }
}

void PictureFile::StartWatch() {
  try {
    watch_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // No thread: the problems kept back wait for the dialogue.
  }
}

void PictureFile::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!kept_) {
      kept_or_stopping_.wait(lock);
    } else if (throttle_.Due(Throttle::Clock::now())) {
      Write();
    } else {
      kept_or_stopping_.wait_until(lock, throttle_.DueAt());
    }
  }
}

void PictureFile::StopWatch() {
  if (!watch_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  kept_or_stopping_.notify_one();
  watch_.join();
}

void PictureFile::DrawKept() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (kept_) Write();
}

void PictureFile::Finish() {
  StopWatch();
  DrawKept();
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
  throttle_.Written(Throttle::Clock::now());
}

} // namespace plot
