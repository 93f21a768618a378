#include "dialogue/batch.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "dialogue/program_values.h"

namespace dialogue {
namespace {

// Problems in flight for each job: enough that a worker finds the next one
// queued while the dialogue writes the areas of those before.
constexpr std::size_t kSlotsPerJob = 64;

// Sections from which an area is worth handing to a worker: below this its
// computation is cheaper than the hand-over.
constexpr std::uint16_t kWorthAWorker = 1024;

// The next problem as ReadProblem will read it, `ahead` moved past it:
// kNumber with the problem; kNotYet when not all of it is there yet; kStop
// where the dialogue will end or stop with an error (a count of 0, the end of
// input, a number of the wrong form).
console::Ahead NextProblem(console::Lookahead& ahead, Batch::Problem& problem) {
  console::Lookahead at = ahead;
  numerics::Real left{};
  numerics::Real right{};
  while (left == right) {
    console::Ahead got = console::ReadRealAhead(at, left);
    if (got == console::Ahead::kNumber) got = console::ReadRealAhead(at, right);
    if (got != console::Ahead::kNumber) return got;
  }
  if (left > right) std::swap(left, right);
  std::int32_t count = -1;
  while (count < 0 || count > kMostSections) {
    const console::Ahead got = console::ReadWholeAhead(at, count);
    if (got != console::Ahead::kNumber) return got;
  }
  if (count == 0) return console::Ahead::kStop;
  problem = {left, right, static_cast<std::uint16_t>(count)};
  ahead = at;
  return console::Ahead::kNumber;
}

// The mutex held for a scope.
class Locked {
 public:
  explicit Locked(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~Locked() { pthread_mutex_unlock(&mutex_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

// Waits that spin before they sleep: a spin costs a processor that would
// otherwise idle, a sleep and its wake-up cost system calls on both sides,
// which for areas a few microseconds apart would be most of the time.
constexpr std::chrono::microseconds kSpinTime{50};

// A moment's pause in a spinning wait, which lets a core's other hardware
// thread run; elsewhere the loop just goes round.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// True as soon as `ready()` is, false if it is not after kSpinTime.
template <typename Ready> bool SpinUntil(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (ready()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

} // namespace

Batch::Batch(unsigned jobs, console::Console& console)
    : jobs_(jobs), console_(console), slot_count_(jobs > 1 ? kSlotsPerJob * jobs : 0),
      slots_(slot_count_), queue_(slot_count_) {}

Batch::~Batch() {
  stopping_.Store(true);
  {
    const Locked lock(mutex_);
    pthread_cond_broadcast(&work_);
  }
  for (const pthread_t worker : workers_) pthread_join(worker, nullptr);
  pthread_cond_destroy(&done_);
  pthread_cond_destroy(&work_);
  pthread_mutex_destroy(&mutex_);
}

numerics::Area Batch::AreaOf(numerics::Real left, numerics::Real right, std::uint16_t sections) {
  if (head_ < tail_) {
    Slot& slot = At(head_);
    WaitFor(head_++);
    if (slot.problem == Problem{left, right, sections}) {
      const numerics::Area area = slot.area;
      ReadAhead();
      return area;
    }
    DropAhead();
  }
  // Nothing read ahead reaches this problem: reading ahead starts afresh
  // behind it, once a problem is worth a worker.
  if (jobs_ > 1 && (ahead_ || sections >= kWorthAWorker)) {
    ahead_ = console_.LookaheadFromHere();
    small_run_ = 0;
    ReadAhead();
  }
  return numerics::TrapezoidArea(left, right, sections);
}

void Batch::ReadAhead() {
  while (ahead_ && tail_ - head_ < slot_count_) {
    Problem problem{};
    const console::Ahead got = NextProblem(*ahead_, problem);
    if (got == console::Ahead::kNotYet) break;
    if (got == console::Ahead::kStop) {
      ahead_.reset();
      break;
    }
    Slot& slot = At(tail_);
    slot.problem = problem;
    if (problem.sections < kWorthAWorker) {
      // Cheaper here than on a worker; a long run of such problems ends the
      // reading ahead until the next large one.
      slot.area = numerics::TrapezoidArea(problem.left, problem.right, problem.sections);
      slot.done.Store(true, Order::kRelaxed);
      if (++small_run_ >= slot_count_) ahead_.reset();
    } else {
      small_run_ = 0;
      Queue();
    }
    ++tail_;
  }
  // The workers start with work queued for them, so that each begins at once.
  // Should none start, the dialogue computes the queued areas as it waits.
  if (!workers_started_ && queue_end_.Load(Order::kRelaxed) != 0) StartWorkers();
}

void Batch::Queue() {
  At(tail_).done.Store(false, Order::kRelaxed);
  const std::uint64_t end = queue_end_.Load(Order::kRelaxed);
  queue_[Place(end, slot_count_)] = tail_;
  // The entry and its slot before the new end; then a sleeping worker woken
  // unless one is looking (Work says why that is enough).
  queue_end_.Store(end + 1);
  if (spinning_.Load() == 0) WakeAWorker();
}

void Batch::WakeAWorker() {
  if (sleepers_.Load() == 0) return;
  const Locked lock(mutex_);
  pthread_cond_signal(&work_);
}

bool Batch::Claim(std::uint64_t& number) {
  std::uint64_t next = queue_next_.Load(Order::kRelaxed);
  while (next < queue_end_.Load(Order::kAcquire)) {
    // The entry is not overwritten before its problem is done.
    if (queue_next_.ChangeIf(next, next + 1)) {
      number = queue_[Place(next, slot_count_)];
      return true;
    }
  }
  return false;
}

void Batch::Compute(std::uint64_t number) {
  Slot& slot = At(number);
  slot.area = numerics::TrapezoidArea(slot.problem.left, slot.problem.right, slot.problem.sections);
  // The slot is the dialogue's again from here on.
  slot.done.Store(true);
  if (waiting_for_.Load() == number + 1) {
    const Locked lock(mutex_);
    pthread_cond_signal(&done_);
  }
}

void Batch::WaitFor(std::uint64_t problem) {
  Slot& slot = At(problem);
  const auto done = [&slot] { return slot.done.Load(Order::kAcquire); };
  while (!done()) {
    std::uint64_t number = 0;
    if (Claim(number)) {
      Compute(number);
    } else if (!SpinUntil(done)) {
      const Locked lock(mutex_);
      waiting_for_.Store(problem + 1);
      while (!slot.done.Load()) pthread_cond_wait(&done_, &mutex_);
      waiting_for_.Store(0);
    }
  }
}

void Batch::DropAhead() {
  // The queued problems not yet taken are taken here and not computed.
  const std::uint64_t end = queue_end_.Load(Order::kRelaxed);
  for (std::uint64_t next = queue_next_.Exchange(end); next < end; ++next) {
    At(queue_[Place(next, slot_count_)]).done.Store(true, Order::kRelaxed);
  }
  for (; head_ < tail_; ++head_) WaitFor(head_);
  ahead_.reset();
}

void Batch::StartWorkers() {
  workers_started_ = true;
  workers_.reserve(jobs_ - 1);
  // Workers start with every signal blocked: they inherit this mask.
  const console::SignalsHeld held;
  for (unsigned i = 1; i < jobs_; ++i) {
    pthread_t worker;
    if (pthread_create(&worker, nullptr, WorkerStart, this) != 0) break;
    workers_.push_back(worker);
  }
}

void* Batch::WorkerStart(void* batch) {
  static_cast<Batch*>(batch)->Work();
  return nullptr;
}

void Batch::Work() {
  const auto queued = [this] {
    return stopping_.Load(Order::kRelaxed) ||
           queue_next_.Load(Order::kRelaxed) < queue_end_.Load(Order::kRelaxed);
  };
  // A worker with nothing to do is first counted in spinning_ and looks for
  // work for a while, then moves to sleepers_ and sleeps. Queue wakes one
  // only when none is looking; every step is sequentially consistent, so a
  // problem queued while one looks is seen by it, either before it sleeps
  // or, if it goes on looking, by the wake-up below.
  while (!stopping_.Load(Order::kRelaxed)) {
    std::uint64_t number = 0;
    if (Claim(number)) {
      Compute(number);
      continue;
    }
    spinning_.Add(1);
    if (SpinUntil(queued)) {
      // The last one looking found work: another is woken if there is more
      // queued than this one takes, as Queue has woken none meanwhile.
      if (spinning_.Subtract(1) == 1 && queue_end_.Load() - queue_next_.Load() > 1) {
        WakeAWorker();
      }
      continue;
    }
    const Locked lock(mutex_);
    sleepers_.Add(1);
    spinning_.Subtract(1);
    while (!stopping_.Load() && queue_next_.Load() >= queue_end_.Load()) {
      pthread_cond_wait(&work_, &mutex_);
    }
    sleepers_.Subtract(1);
  }
}

} // namespace dialogue
