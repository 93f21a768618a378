#pragma once

// A file of problems on several processors: while the dialogue goes through
// its problems one after the other, the problems ahead of it in the input
// (which a Source reads for the batch) have their areas computed on worker
// threads, and by the dialogue's own while it waits, so that each area is
// ready, or nearly, when the dialogue comes to it. The dialogue takes every
// area from here in its own order and writes it as ever; what it reads and
// writes, and when, stay those of the program without threads. Each area
// computed ahead is checked against the problem the dialogue has: one that
// differs is computed afresh.
//
// The batch knows problems and areas only: where the problems ahead come
// from, and how they are read, is the Source's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "area/problem.h"
#include "area/trapezoid.h"

namespace batch {

// The problems ahead of the dialogue's, as its reads will take them: the
// dialogue's reading ahead of its reads (dialogue::ProblemsAhead), or a
// test's own. Called on the dialogue's thread alone.
class Source {
 public:
  enum class Next {
    kProblem, // the next problem, the reading ahead moved past it
    kNotYet,  // not all of it is there yet: asked again later, from the same place
    kStop,    // the dialogue will end or stop there: no problems beyond
  };
  // Starts reading ahead where the dialogue's next read starts; false when
  // input cannot be read ahead from there.
  virtual bool StartHere() = 0;
  // The next problem ahead, after StartHere gave true.
  virtual Next NextProblem(area::Problem& problem) = 0;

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
  // counted under the mutex as it goes to wait, so that work queued once
  // the count is seen wakes it), and the areas the workers have computed
  // (the rest were computed by the dialogue's thread).
  std::size_t Workers() const { return workers_.size(); }
  unsigned WorkersAsleep();
  std::uint64_t AreasByWorkers();

 private:
  // A problem in flight and its area. The dialogue writes the problem
  // before it queues it; whoever takes it from the queue computes the area
  // and then, under the mutex, sets `done`, after which the slot is the
  // dialogue's again.
  struct Slot {
    area::Problem problem;
    area::Area area;
    bool done = false;
  };

  Slot& At(std::uint64_t number) { return slots_[Place(number)]; }
  // A number's place in a ring of slot_count_.
  std::size_t Place(std::uint64_t number) const {
    return static_cast<std::size_t>(number % slot_count_);
  }
  // Reads problems ahead into free slots, as far as input is there now.
  void ReadProblemsAhead();
  // Hands the problems read ahead from `first` that are not done to the
  // workers.
  void Queue(std::uint64_t first);
  // Under the mutex: as many sleeping workers woken as there are problems
  // queued.
  void WakeWorkers();
  // Waits until the problem's area is done, computing queued areas meanwhile.
  void WaitFor(std::uint64_t number);
  // The problems read ahead forgotten, once the workers are done with them.
  void DropProblemsAhead();
  void StartWorkers();
  void Work();

  // The dialogue's own, which no worker touches.
  unsigned jobs_;
  Source& source_;
  std::size_t slot_count_;
  // Problems are numbered from the first read ahead: head_ is the next one
  // the dialogue takes, tail_ the next one to read ahead.
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  // The problems before this one were seen done, under the mutex.
  std::uint64_t seen_done_ = 0;
  bool reading_ahead_ = false;
  std::size_t small_run_ = 0; // problems too small for a worker, in a row
  bool workers_started_ = false;
  std::vector<std::thread> workers_; // detached at the end, once past Work

  std::vector<Slot> slots_; // a few for each job: the problems in flight

  // Under the mutex: the queue, the numbers of the problems still to be
  // computed, in a ring of slot_count_ from queue_next_ to queue_end_; each
  // slot's `done`; the sleepers' count and what the dialogue waits for.
  std::mutex mutex_;
  std::condition_variable work_; // a problem queued, or stopping
  std::condition_variable done_; // the area the dialogue waits for done, or the workers gone
  std::vector<std::uint64_t> queue_;
  std::uint64_t queue_next_ = 0;
  std::uint64_t queue_end_ = 0;
  unsigned asleep_ = 0;       // workers waiting on work_
  std::uint64_t awaited_ = 0; // the problem the dialogue waits on done_ for, plus one
  bool stopping_ = false;
  unsigned working_ = 0; // workers not yet past their last use of the batch
  std::uint64_t areas_by_workers_ = 0;
};

} // namespace batch
