#pragma once

// A file of problems on several processors: while the dialogue goes through
// its problems one after the other, the problems ahead of it in the input are
// read ahead (console::Lookahead) and their areas computed on worker threads,
// and by the dialogue's own while it waits, so that each area is ready, or
// nearly, when the dialogue comes to it. The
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
#include "dialogue/shared_word.h"
#include "numerics/real.h"
#include "numerics/trapezoid.h"

namespace dialogue {

class Batch {
 public:
  // At most `jobs` areas computed at once: jobs - 1 workers, and the
  // dialogue's own thread while it waits for an area. With one job, or with
  // input from a terminal, each area is computed when the dialogue asks for
  // it and no thread is started. The workers start once the first problem
  // worth them is queued. The problems are read ahead on `console`, the
  // dialogue's.
  Batch(unsigned jobs, console::Console& console);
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
    // Set by whoever computed the area, once the area is in place.
    SharedWord<bool> done{false};
  };

  Slot& At(std::uint64_t problem) { return slots_[Place(problem, slot_count_)]; }
  // A number's place in a ring of `size`.
  static std::size_t Place(std::uint64_t number, std::size_t size) {
    return static_cast<std::size_t>(number % size);
  }
  // Reads problems ahead into free slots, as far as input is there now.
  void ReadAhead();
  // Hands the problem just read ahead into slot `tail_` to the workers.
  void Queue();
  // Wakes a sleeping worker, if there is one.
  void WakeAWorker();
  // Waits until the problem's area is done, computing queued areas meanwhile.
  void WaitFor(std::uint64_t problem);
  // The problems read ahead forgotten, once the workers are done with them.
  void DropAhead();
  // Starts the workers, as many as the system gives.
  void StartWorkers();
  // Takes the next queued problem, if there is one, into `number`.
  bool Claim(std::uint64_t& number);
  // Computes a claimed problem's area and tells the dialogue if it waits for it.
  void Compute(std::uint64_t number);
  void Work();
  static void* WorkerStart(void* batch);

  unsigned jobs_;
  console::Console& console_;
  std::size_t slot_count_ = 0;
  std::vector<Slot> slots_; // a few for each job: the problems in flight
  // Problems are numbered from the first read ahead: head_ is the next one
  // the dialogue takes, tail_ the next one to read ahead.
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  std::optional<console::Lookahead> ahead_; // while reading ahead
  std::size_t small_run_ = 0;               // problems too small for a worker, in a row

  // The problems queued for the workers, by number, in a ring of
  // slot_count_: the dialogue writes an entry, then moves queue_end_ past
  // it; whoever moves queue_next_ past an entry computes that problem.
  std::vector<std::uint64_t> queue_;
  SharedWord<std::uint64_t> queue_next_{0};
  SharedWord<std::uint64_t> queue_end_{0};

  // Sleeping, only when there is nothing to do (after a spell of looking):
  // workers wait on work_ with sleepers_ counted, the dialogue on done_ with
  // waiting_for_ set to the number of the problem it waits for, plus one.
  // Whoever makes the awaited change looks at the count or the number and
  // signals under the mutex. POSIX threads: the standard library's threads
  // need more than POSIX from some systems' headers.
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t work_ = PTHREAD_COND_INITIALIZER; // a problem queued, or stopping
  pthread_cond_t done_ = PTHREAD_COND_INITIALIZER; // the awaited area done
  SharedWord<unsigned> spinning_{0};               // workers looking for work
  SharedWord<unsigned> sleepers_{0};
  SharedWord<std::uint64_t> waiting_for_{0};
  SharedWord<bool> stopping_{false};
  std::vector<pthread_t> workers_;
  bool workers_started_ = false;
};

} // namespace dialogue
