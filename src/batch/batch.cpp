#include "batch/batch.h"

#include <system_error>

#include "platform/signals.h"

// The batch is plain: one mutex over the queue (the numbers of the problems
// to compute, in their order) and every slot's `done`; a worker with nothing
// to do sleeps on `work_`, the dialogue on `done_` for the area it needs.
// Nothing spins and nothing is atomic: each hand-over and each wake-up is
// made under the mutex, so none is lost.
//
// It took the place of a lock-free ring claimed by compare-and-swap (eight
// atomics, three condition variables, waits that spun 50 us before they
// slept) because it costs no more. bench/batch-bench's files, each program
// a whole process, in pairs, plain / ring: the median of 60 pairs in each
// round, AuthenticAMD family 26 model 2, 15 processors other work shared:
//                                           15 jobs            pinned, 8 jobs
//   20,000 problems, 1 to 65535 sections    0.975-1.000 (4)    1.008 1.011
//                   on the new number texts 0.946 0.981        0.906 0.941
//   200,000 problems, 1 to 8 sections       1.029-1.036 (4)    1.034 1.037
//                   on the new number texts 0.990 0.991        0.990 0.990
//   100,000 problems, 1 to 4096 sections    0.869              0.816 1.077
//                   on the new number texts 0.857 0.951        0.889 0.906
// On the small file no problem goes to a worker: the ratio is the same at
// --jobs 1 (1.033, then 0.991), with the same instructions; what moved it
// is where the code lies (the first build padded back to the ring's
// alignment of the console's code: 1.00).
// Of the first tries, three rules brought it there:
// - problems handed over in runs of kHandOver, one lock for the run, and
//   the areas seen done taken without another lock (problem by problem,
//   each hand-over waking a sleeping worker: 1.42 on the large file);
// - sleeping workers woken when the queue holds half the slots, or when the
//   dialogue would compute a queued area itself (woken at every run: 1.6 on
//   the file of counts to 4096, where the dialogue is the slower side);
// - the workers left to end on their own, not joined (joining 14 took
//   1.6 to 1.9 ms, 4% of the large file).

namespace batch {
namespace {

// Problems in flight for each job: enough that a worker finds the next one
// queued while the dialogue writes the areas of those before.
constexpr std::size_t kSlotsPerJob = 64;

// Problems handed to the workers at once at least: one lock for them all.
constexpr std::size_t kHandOver = 32;

// Sections from which an area is worth handing to a worker: below this its
// computation is cheaper than the hand-over.
constexpr std::uint16_t kWorthAWorker = 1024;

area::Area AreaOfProblem(const area::Problem& problem) {
  return area::TrapezoidArea(problem.left, problem.right, problem.sections);
}

} // namespace

Batch::Batch(unsigned jobs, Source& source)
    : jobs_(jobs), source_(source), slot_count_(jobs > 1 ? kSlotsPerJob * jobs : 0),
      slots_(slot_count_), queue_(slot_count_) {}

Batch::~Batch() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  work_.notify_all();
  done_.wait(lock, [this] { return working_ == 0; });
  lock.unlock();
  // Past their last use of the batch, the workers leave on their own: a
  // thread's leaving costs the C library work of its own (it gives back
  // the thread's stack), which the end of the program need not wait for.
  for (std::thread& worker : workers_) worker.detach();
}

unsigned Batch::WorkersAsleep() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return asleep_;
}

std::uint64_t Batch::AreasByWorkers() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return areas_by_workers_;
}

area::Area Batch::AreaOf(const area::Problem& problem) {
  if (head_ < tail_) {
    const std::uint64_t number = head_++;
    WaitFor(number);
    const Slot& slot = At(number);
    if (slot.problem == problem) {
      const area::Area area = slot.area;
      if (slot_count_ - (tail_ - head_) >= kHandOver) ReadProblemsAhead();
      return area;
    }
    DropProblemsAhead();
  }
  // Nothing read ahead reaches this problem: reading ahead starts afresh
  // behind it, once a problem is worth a worker.
  if (jobs_ > 1 && (reading_ahead_ || problem.sections >= kWorthAWorker)) {
    reading_ahead_ = source_.StartHere();
    small_run_ = 0;
    ReadProblemsAhead();
  }
  return AreaOfProblem(problem);
}

void Batch::ReadProblemsAhead() {
  const std::uint64_t first = tail_;
  while (reading_ahead_ && tail_ - head_ < slot_count_) {
    area::Problem problem{};
    const Source::Next next = source_.NextProblem(problem);
    if (next == Source::Next::kNotYet) break;
    if (next == Source::Next::kStop) {
      reading_ahead_ = false;
      break;
    }
    // The slot's last problem is taken and done: no worker touches it.
    Slot& slot = At(tail_++);
    slot.problem = problem;
    slot.done = problem.sections < kWorthAWorker;
    if (slot.done) {
      // Cheaper here than on a worker; a long run of such problems ends the
      // reading ahead until the next large one.
      slot.area = AreaOfProblem(problem);
      if (++small_run_ >= slot_count_) reading_ahead_ = false;
    } else {
      small_run_ = 0;
    }
  }
  Queue(first);
}

void Batch::Queue(std::uint64_t first) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t end = queue_end_;
    for (std::uint64_t number = first; number < tail_; ++number) {
      if (!At(number).done) queue_[Place(queue_end_++)] = number;
    }
    if (queue_end_ == end) return;
    if (queue_end_ - queue_next_ >= slot_count_ / 2) WakeWorkers();
  }
  // The workers start with work queued for them, so that each begins at once.
  // Should none start, the dialogue computes the queued areas as it waits.
  if (!workers_started_) StartWorkers();
}

void Batch::WakeWorkers() {
  const std::uint64_t queued = queue_end_ - queue_next_;
  if (asleep_ == 0 || queued == 0) return;
  if (queued >= asleep_) {
    work_.notify_all();
  } else {
    for (std::uint64_t i = 0; i < queued; ++i) work_.notify_one();
  }
}

void Batch::WaitFor(std::uint64_t number) {
  if (number < seen_done_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!At(number).done) {
    if (queue_next_ < queue_end_) {
      Slot& other = At(queue_[Place(queue_next_++)]);
      // The rest of the queue is the workers', asleep or not.
      WakeWorkers();
      lock.unlock();
      other.area = AreaOfProblem(other.problem);
      lock.lock();
      other.done = true;
    } else {
      awaited_ = number + 1;
      done_.wait(lock);
      awaited_ = 0;
    }
  }
  // The problems done behind it are seen under this lock too, so that the
  // dialogue takes them without another.
  seen_done_ = number + 1;
  while (seen_done_ < tail_ && At(seen_done_).done) ++seen_done_;
}

void Batch::DropProblemsAhead() {
  {
    // The queued problems not yet taken are taken here and not computed.
    const std::lock_guard<std::mutex> lock(mutex_);
    for (; queue_next_ < queue_end_; ++queue_next_) At(queue_[Place(queue_next_)]).done = true;
  }
  for (; head_ < tail_; ++head_) WaitFor(head_);
  reading_ahead_ = false;
}

void Batch::StartWorkers() {
  workers_started_ = true;
  workers_.reserve(jobs_ - 1);
  // Workers start with every signal blocked: they inherit this mask.
  const platform::SignalsHeld held;
  for (unsigned i = 1; i < jobs_; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the dialogue's own computes what
      // those started leave.
      break;
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  working_ = static_cast<unsigned>(workers_.size());
}

void Batch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (queue_next_ == queue_end_) {
      ++asleep_;
      work_.wait(lock);
      --asleep_;
      continue;
    }
    const std::uint64_t number = queue_[Place(queue_next_++)];
    Slot& slot = At(number);
    lock.unlock();
    slot.area = AreaOfProblem(slot.problem);
    lock.lock();
    slot.done = true;
    ++areas_by_workers_;
    if (awaited_ == number + 1) done_.notify_one();
  }
  // The worker's last use of the batch, which may end once none is working.
  if (--working_ == 0) done_.notify_one();
}

} // namespace batch
