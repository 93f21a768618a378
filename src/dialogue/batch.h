#pragma once

// A file of problems on several processors: while the dialogue goes through
// its problems one after the other, the problems ahead of it in the input are
// read ahead (console::Lookahead) and their areas computed on worker threads,
// so that each area is ready, or nearly, when the dialogue comes to it. The
// dialogue takes every area from here in its own order and writes it as
// ever; what it reads and writes, and when, stay those of the program
// without threads. Each area read ahead is checked against the problem the
// dialogue has: one that differs is computed afresh.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/console.h"
#include "numerics/real.h"
#include "numerics/trapezoid.h"

namespace dialogue {

class Batch {
 public:
  // At most `jobs` areas computed at once; with one job, or with input from a
  // terminal, each area is computed when the dialogue asks for it and no
  // thread is started. The workers start with the first problem worth them.
  explicit Batch(unsigned jobs);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // A problem as the dialogue reads it.
  struct Problem {
    numerics::Real left;
    numerics::Real right;
    std::uint16_t sections = 0;
    bool operator==(const Problem&) const = default;
  };

  // The area of the dialogue's next problem (just read).
  numerics::Area AreaOf(numerics::Real left, numerics::Real right, std::uint16_t sections);

 private:
  struct Slot {
    Problem problem;
    numerics::Area area;
    bool done = false; // under mutex_
  };

  Slot& At(std::uint64_t problem) { return slots_[Place(problem, slots_.size())]; }
  // A number's place in a ring of `size`.
  static std::size_t Place(std::uint64_t number, std::size_t size) {
    return static_cast<std::size_t>(number % size);
  }
  // Reads problems ahead into free slots, as far as input is there now.
  void ReadAhead();
  // The problems read ahead forgotten, once the workers are done with them.
  void DropAhead();
  // Starts the workers on first use; false when none could be started.
  bool HaveWorkers();
  void Work();
  static void* WorkerStart(void* batch);

  unsigned jobs_;
  std::vector<Slot> slots_; // a few for each job: the problems in flight
  // Problems are numbered from the first read ahead: head_ is the next one
  // the dialogue takes, tail_ the next one to read ahead.
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  std::optional<console::Lookahead> ahead_; // while reading ahead
  std::size_t small_run_ = 0;               // problems too small for a worker, in a row

  // POSIX threads: the standard library's threads need more than POSIX from
  // some systems' headers.
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t work_ = PTHREAD_COND_INITIALIZER; // a problem queued, or stopping
  pthread_cond_t done_ = PTHREAD_COND_INITIALIZER; // an area done
  // The problems queued for the workers, by number, in a ring of
  // slots_.size(): queue_next_ is the next one a worker takes.
  std::vector<std::uint64_t> queue_;
  std::uint64_t queue_next_ = 0;
  std::uint64_t queue_end_ = 0;
  std::size_t in_flight_ = 0; // queued and not yet done
  bool stopping_ = false;
  std::vector<pthread_t> workers_;
  bool workers_tried_ = false;
};

} // namespace dialogue
