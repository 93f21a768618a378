#pragma once

// The picture of a problem: the curve, the trapezoids the area was computed
// from, the slivers between them that are the rule's error, a legend and a
// caption, as a self-contained SVG file that the dialogue replaces after
// each area line it has written (--plot FILE). Replacing is throttled, so
// that a file of many problems costs next to nothing; a problem held back is
// drawn before the dialogue waits for input or when the clock makes it due,
// and the last one at the end.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "area/problem.h"
#include "real/real.h"

namespace plot {

// Exit code for a picture file that cannot be written at the start.
inline constexpr int kExitCannotWrite = 2;

// A problem whose area line has been written, with the area as computed and
// its text as the dialogue wrote it.
struct Problem : area::Problem {
  real::Real area;
  std::string_view area_text;
};

// Draws `problem` into `svg` (cleared first; its capacity is kept).
void DrawPicture(const Problem& problem, std::string& svg);

// When a picture is due: the first at once, then none sooner than a tenth
// of a second after the last. Fed the clock by the caller.
class Throttle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLeastInterval{100};

  // Whether a picture drawn at `now` is due.
  bool Due(Clock::time_point now) const {
    return !written_once_ || now - last_write_ >= kLeastInterval;
  }
  // When the next one is due.
  Clock::time_point DueAt() const { return last_write_ + kLeastInterval; }
  void Written(Clock::time_point now) {
    written_once_ = true;
    last_write_ = now;
  }

 private:
  Clock::time_point last_write_{};
  bool written_once_ = false;
};

// The picture file of one run. A problem kept back is drawn by a watch of
// its own a tenth of a second after the last picture, unless the dialogue
// draws it first.
class PictureFile {
 public:
  PictureFile() = default;
  ~PictureFile() { StopWatch(); }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Checks that `path` can be written (a file that can be created in its
  // folder, not a folder, a device, a pipe or a socket; links followed).
  // Otherwise writes "trapezoid: cannot write
  // 'FILE': reason" on standard error and returns false; nothing is created.
  bool Open(const char* path);

  // After an area line: draws the problem now, or keeps it for later when
  // the last picture is younger than a tenth of a second.
  void DrawOrKeep(const Problem& problem);

  // Starts the watch: a thread that draws a problem kept back when it is
  // due. The caller blocks every signal around this, so that the thread
  // takes none. Without it (or where no thread can start) a problem kept
  // back waits for the next problem, the next wait or the end.
  void StartWatch();

  // Draws the problem kept back, if any: before the dialogue waits for
  // input.
  void DrawKept();

  // Stops the watch and draws the problem kept back, if any: at the end of
  // the run; safe to call more than once.
  void Finish();

 private:
  void Write(); // with mutex_ held
  void Watch();
  void StopWatch();

  std::string path_;
  std::string svg_;
  // The last problem drawn or kept, with its own copy of the area text.
  Problem latest_;
  char area_text_[80] = {};
  bool kept_ = false;
  bool failure_reported_ = false;
  Throttle throttle_;
  // The watch, and what it shares with the dialogue's thread.
  std::mutex mutex_;
  std::condition_variable kept_or_stopping_;
  bool stopping_ = false;
  std::thread watch_;
};

} // namespace plot
