#pragma once

// A file of problems on several processors: while the dialogue goes through
// its problems one after the other, the problems ahead of it in the input are
// read ahead (through a Source) and their areas computed on worker threads,
// and by the dialogue's own while it waits, so that each area is ready, or
// nearly, when the dialogue comes to it. The dialogue takes every area from
// here in its own order and writes it as ever; what it reads and writes, and
// when, stay those of the program without threads. Each area read ahead is
// checked against the problem the dialogue has: one that differs is computed
// afresh.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "area/problem.h"
#include "area/trapezoid.h"
#include "console/console.h"
#include "real/real.h"

namespace batch {

// Where the batch reads problems ahead of the dialogue: the console's reads
// ahead of its reads (console::LookaheadFromHere, ReadRealAhead,
// ReadWholeAhead), or a test's own.
class Source {
 public:
  // Where the dialogue's next read starts, when input may be read ahead
  // from there; none otherwise.
  virtual std::optional<console::Lookahead> FromHere() = 0;
  // The next number as the dialogue's read will take it, `at` moved past it
  // and the rest of its line.
  virtual console::NumberAheadResult ReadRealAhead(console::Lookahead& at, real::Real& value) = 0;
  virtual console::NumberAheadResult ReadWholeAhead(console::Lookahead& at,
                                                    std::int32_t& value) = 0;

 protected:
  ~Source() = default;
};

class Batch {
 public:
  // At most `jobs` areas computed at once: jobs - 1 workers, and the
  // dialogue's own thread while it waits for an area. With one job, or with
  // a source that cannot be read ahead (a terminal), each area is computed
  // when the dialogue asks for it and no thread is started. The workers
  // start once the first problem worth them is queued.
  Batch(unsigned jobs, Source& source);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // The area of the dialogue's next problem (just read).
  area::Area AreaOf(const area::Problem& problem);

  // For tests: the workers started, those asleep waiting for work (each
  // counted once it waits, under the lock that a hand-over of work takes,
  // so that work queued after the count is seen by it), and the areas the
  // workers have computed (the rest were computed by the dialogue's thread).
  std::size_t Workers() const { return workers_.size(); }
  unsigned WorkersAsleep() const { return sleepers_.load(); }
  std::uint64_t AreasByWorkers() const { return areas_by_workers_.load(); }

 private:
  struct Slot {
    area::Problem problem;
    area::Area area;
    // Set by whoever computed the area, once the area is in place.
    std::atomic<bool> done{false};
  };

  Slot& At(std::uint64_t problem) { return slots_[Place(problem, slot_count_)]; }
  // A number's place in a ring of `size`.
  static std::size_t Place(std::uint64_t number, std::size_t size) {
    return static_cast<std::size_t>(number % size);
  }
  // Reads problems ahead into free slots, as far as input is there now.
  void ReadProblemsAhead();
  // Hands the problem just read ahead into slot `tail_` to the workers.
  void Queue();
  // Waits until the problem's area is done, computing queued areas meanwhile.
  void WaitFor(std::uint64_t problem);
  // The problems read ahead forgotten, once the workers are done with them.
  void DropProblemsAhead();
  // Wakes a sleeping worker, if there is one.
  void WakeAWorker();
  // Starts the workers, as many as the system gives.
  void StartWorkers();
  // Takes the next queued problem, if there is one, into `number`.
  bool Claim(std::uint64_t& number);
  // Computes a claimed problem's area and wakes the dialogue if it sleeps.
  void Compute(std::uint64_t number);
  void Work();

  unsigned jobs_;
  Source& source_;
  std::size_t slot_count_ = 0;
  std::vector<Slot> slots_; // a few for each job: the problems in flight
  // Problems are numbered from the first read ahead: head_ is the next one
  // the dialogue takes, tail_ the next one to read ahead.
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  std::optional<console::Lookahead> lookahead_; // while reading ahead
  std::size_t small_run_ = 0;                   // problems too small for a worker, in a row

  // The problems queued for the workers, by number, in a ring of
  // slot_count_: the dialogue writes an entry, then moves queue_end_ past
  // it; whoever moves queue_next_ past an entry computes that problem.
  std::vector<std::uint64_t> queue_;
  std::atomic<std::uint64_t> queue_next_{0};
  std::atomic<std::uint64_t> queue_end_{0};

  // Sleeping, only when there is nothing to do (after a spell of looking):
  // workers wait on work_ with sleepers_ counted, the dialogue on done_ with
  // waiting_for_ set to the number of the problem it waits for, plus one.
  // Whoever makes the awaited change looks at the count or the number and
  // notifies under the mutex.
  std::mutex mutex_;
  std::condition_variable work_;      // a problem queued, or stopping
  std::condition_variable done_;      // the awaited area done
  std::atomic<unsigned> spinning_{0}; // workers looking for work
  std::atomic<unsigned> sleepers_{0};
  std::atomic<std::uint64_t> waiting_for_{0};
  // Workers that have not yet left Work, under the mutex; left_ tells the
  // last one's leaving.
  unsigned working_ = 0;
  std::condition_variable left_;
  std::atomic<bool> stopping_{false};
  // On a cache line of its own, so that counting does not disturb the
  // words the others look at.
  alignas(64) std::atomic<std::uint64_t> areas_by_workers_{0};
  bool workers_started_ = false;
  std::vector<std::thread> workers_; // detached at the end, once past Work
};

} // namespace batch
