#include "batch/batch.h"

#include <chrono>
#include <cstdint>
#include <system_error>

#include "platform/signals.h"

namespace batch {
namespace {

// Problems in flight for each job: enough that a worker finds the next one
// queued while the dialogue writes the areas of those before.
constexpr std::size_t kSlotsPerJob = 64;

// Sections from which an area is worth handing to a worker: below this its
// computation is cheaper than the hand-over.
constexpr std::uint16_t kWorthAWorker = 1024;

// The reads of a problem's numbers (area::TakeProblem) on the lookahead:
// the numbers as the dialogue's reads will take them, read ahead from `at`;
// `got` tells why the reads stopped.
struct LookaheadReads {
  Source& source;
  console::Lookahead at;
  console::NumberAheadResult got = console::NumberAheadResult::kNumber;

  bool Left(real::Real& value) { return Took(source.ReadRealAhead(at, value)); }
  bool Right(real::Real& value) { return Took(source.ReadRealAhead(at, value)); }
  void Swapped(real::Real /*left*/, real::Real /*right*/) {}
  bool Count(std::int32_t& value) { return Took(source.ReadWholeAhead(at, value)); }

  // Keeps how the read went: true for a number.
  bool Took(console::NumberAheadResult result) {
    got = result;
    return got == console::NumberAheadResult::kNumber;
  }
};

// The next problem as the dialogue will read it, `ahead` moved past it:
// kNumber with the problem; kNotYet when not all of it is there yet; kStop
// where the dialogue will end or stop with an error (a count of 0, the end of
// input, a number of the wrong form).
console::NumberAheadResult NextProblem(Source& source, console::Lookahead& ahead,
                                       area::Problem& problem) {
  LookaheadReads reads{source, ahead};
  if (!area::TakeProblem(reads, problem.left, problem.right, problem.sections)) return reads.got;
  if (problem.sections == 0) return console::NumberAheadResult::kStop;
  ahead = reads.at;
  return console::NumberAheadResult::kNumber;
}

// Waits that spin before they sleep: a spin costs a processor that would
// otherwise idle, a sleep and its wake-up cost system calls on both sides,
// which for areas a few microseconds apart would be most of the time.
constexpr std::chrono::microseconds kSpinTime{50};

// True as soon as `ready()` is, false if it is not after kSpinTime.
template <typename Ready> bool SpinUntil(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

} // namespace

Batch::Batch(unsigned jobs, Source& source)
    : jobs_(jobs), source_(source), slot_count_(jobs > 1 ? kSlotsPerJob * jobs : 0),
      slots_(slot_count_), queue_(slot_count_) {}

Batch::~Batch() {
  stopping_.store(true);
  std::unique_lock<std::mutex> lock(mutex_);
  work_.notify_all();
  left_.wait(lock, [this] { return working_ == 0; });
  lock.unlock();
  // Past their last use of the batch, the workers leave on their own: a
  // thread's leaving costs the C library work of its own (the standard
  // library frees the thread's start in it), which the end of the program
  // need not wait for.
  for (std::thread& worker : workers_) worker.detach();
}

area::Area Batch::AreaOf(const area::Problem& problem) {
  if (head_ < tail_) {
    Slot& slot = At(head_);
    WaitFor(head_++);
    if (slot.problem == problem) {
      const area::Area area = slot.area;
      ReadProblemsAhead();
      return area;
    }
    DropProblemsAhead();
  }
  // Nothing read ahead reaches this problem: reading ahead starts afresh
  // behind it, once a problem is worth a worker.
  if (jobs_ > 1 && (lookahead_ || problem.sections >= kWorthAWorker)) {
    lookahead_ = source_.FromHere();
    small_run_ = 0;
    ReadProblemsAhead();
  }
  return area::TrapezoidArea(problem.left, problem.right, problem.sections);
}

void Batch::ReadProblemsAhead() {
  while (lookahead_ && tail_ - head_ < slot_count_) {
    area::Problem problem{};
    const console::NumberAheadResult got = NextProblem(source_, *lookahead_, problem);
    if (got == console::NumberAheadResult::kNotYet) break;
    if (got == console::NumberAheadResult::kStop) {
      lookahead_.reset();
      break;
    }
    Slot& slot = At(tail_);
    slot.problem = problem;
    if (problem.sections < kWorthAWorker) {
      // Cheaper here than on a worker; a long run of such problems ends the
      // reading ahead until the next large one.
      slot.area = area::TrapezoidArea(problem.left, problem.right, problem.sections);
      slot.done.store(true, std::memory_order_relaxed);
      if (++small_run_ >= slot_count_) lookahead_.reset();
    } else {
      small_run_ = 0;
      Queue();
    }
    ++tail_;
  }
  // The workers start with work queued for them, so that each begins at once.
  // Should none start, the dialogue computes the queued areas as it waits.
  if (!workers_started_ && queue_end_.load(std::memory_order_relaxed) != 0) StartWorkers();
}

void Batch::Queue() {
  At(tail_).done.store(false, std::memory_order_relaxed);
  const std::uint64_t end = queue_end_.load(std::memory_order_relaxed);
  queue_[Place(end, slot_count_)] = tail_;
  // The entry and its slot before the new end; then a sleeping worker woken
  // unless one is looking (Work says why that is enough).
  queue_end_.store(end + 1);
  if (spinning_.load() == 0) WakeAWorker();
}

void Batch::WakeAWorker() {
  if (sleepers_.load() == 0) return;
  const std::lock_guard<std::mutex> lock(mutex_);
  work_.notify_one();
}

bool Batch::Claim(std::uint64_t& number) {
  std::uint64_t next = queue_next_.load(std::memory_order_relaxed);
  while (next < queue_end_.load(std::memory_order_acquire)) {
    // The entry is not overwritten before its problem is done.
    if (queue_next_.compare_exchange_weak(next, next + 1, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
      number = queue_[Place(next, slot_count_)];
      return true;
    }
  }
  return false;
}

void Batch::Compute(std::uint64_t number) {
  Slot& slot = At(number);
  slot.area = area::TrapezoidArea(slot.problem.left, slot.problem.right, slot.problem.sections);
  // The slot is the dialogue's again from here on.
  slot.done.store(true);
  if (waiting_for_.load() == number + 1) {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_.notify_one();
  }
}

void Batch::WaitFor(std::uint64_t problem) {
  Slot& slot = At(problem);
  const auto done = [&slot] { return slot.done.load(std::memory_order_acquire); };
  while (!done()) {
    std::uint64_t number = 0;
    if (Claim(number)) {
      Compute(number);
    } else if (!SpinUntil(done)) {
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_for_.store(problem + 1);
      done_.wait(lock, [&slot] { return slot.done.load(); });
      waiting_for_.store(0);
    }
  }
}

void Batch::DropProblemsAhead() {
  // The queued problems not yet taken are taken here and not computed.
  const std::uint64_t end = queue_end_.load(std::memory_order_relaxed);
  for (std::uint64_t next = queue_next_.exchange(end); next < end; ++next) {
    At(queue_[Place(next, slot_count_)]).done.store(true, std::memory_order_relaxed);
  }
  for (; head_ < tail_; ++head_) WaitFor(head_);
  lookahead_.reset();
}

void Batch::StartWorkers() {
  workers_started_ = true;
  workers_.reserve(jobs_ - 1);
  // Workers start with every signal blocked: they inherit this mask.
  const platform::SignalsHeld held;
  for (unsigned i = 1; i < jobs_; ++i) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++working_;
    }
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The system gives no more threads: the dialogue's own computes what
      // those started leave.
      const std::lock_guard<std::mutex> lock(mutex_);
      --working_;
      break;
    }
  }
}

void Batch::Work() {
  const auto queued = [this] {
    return stopping_.load(std::memory_order_relaxed) ||
           queue_next_.load(std::memory_order_relaxed) < queue_end_.load(std::memory_order_relaxed);
  };
  // A worker with nothing to do is first counted in spinning_ and looks for
  // work for a while, then moves to sleepers_ and sleeps. Queue wakes one
  // only when none is looking; every step is sequentially consistent, so a
  // problem queued while one looks is seen by it, either before it sleeps
  // or, if it goes on looking, by the wake-up below.
  while (!stopping_.load(std::memory_order_relaxed)) {
    std::uint64_t number = 0;
    if (Claim(number)) {
      Compute(number);
      areas_by_workers_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    spinning_.fetch_add(1);
    if (SpinUntil(queued)) {
      // The last one looking found work: another is woken if there is more
      // queued than this one takes, as Queue has woken none meanwhile.
      if (spinning_.fetch_sub(1) == 1 && queue_end_.load() - queue_next_.load() > 1) {
        WakeAWorker();
      }
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1);
    spinning_.fetch_sub(1);
    work_.wait(lock, [this] { return stopping_.load() || queue_next_.load() < queue_end_.load(); });
    sleepers_.fetch_sub(1);
  }
  // The worker's last use of the batch, which may end once none is working.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (--working_ == 0) left_.notify_all();
}

} // namespace batch
