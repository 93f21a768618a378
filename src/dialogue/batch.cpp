#include "dialogue/batch.h"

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

} // namespace

Batch::Batch(unsigned jobs) : jobs_(jobs) {
  if (jobs_ > 1) {
    slots_.resize(kSlotsPerJob * jobs_);
    queue_.resize(slots_.size());
  }
}

Batch::~Batch() {
  {
    const Locked lock(mutex_);
    stopping_ = true;
    pthread_cond_broadcast(&work_);
  }
  for (const pthread_t worker : workers_) pthread_join(worker, nullptr);
  pthread_cond_destroy(&done_);
  pthread_cond_destroy(&work_);
  pthread_mutex_destroy(&mutex_);
}

numerics::Area Batch::AreaOf(numerics::Real left, numerics::Real right, std::uint16_t sections) {
  if (head_ < tail_) {
    Slot& slot = At(head_++);
    {
      const Locked lock(mutex_);
      while (!slot.done) pthread_cond_wait(&done_, &mutex_);
    }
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
    ahead_ = console::LookaheadFromHere();
    small_run_ = 0;
    ReadAhead();
  }
  return numerics::TrapezoidArea(left, right, sections);
}

void Batch::ReadAhead() {
  while (ahead_ && tail_ - head_ < slots_.size()) {
    Problem problem{};
    const console::Ahead got = NextProblem(*ahead_, problem);
    if (got == console::Ahead::kNotYet) return;
    if (got == console::Ahead::kStop) {
      ahead_.reset();
      return;
    }
    Slot& slot = At(tail_);
    slot.problem = problem;
    const bool small = problem.sections < kWorthAWorker;
    if (small || !HaveWorkers()) {
      // Cheaper here than on a worker; a long run of such problems ends the
      // reading ahead until the next large one.
      const numerics::Area area =
          numerics::TrapezoidArea(problem.left, problem.right, problem.sections);
      const Locked lock(mutex_);
      slot.area = area;
      slot.done = true;
      if (small && ++small_run_ >= slots_.size()) ahead_.reset();
    } else {
      small_run_ = 0;
      const Locked lock(mutex_);
      slot.done = false;
      queue_[Place(queue_end_++, queue_.size())] = tail_;
      ++in_flight_;
      pthread_cond_signal(&work_);
    }
    ++tail_;
  }
}

void Batch::DropAhead() {
  const Locked lock(mutex_);
  while (in_flight_ != 0) pthread_cond_wait(&done_, &mutex_);
  head_ = tail_;
  ahead_.reset();
}

bool Batch::HaveWorkers() {
  if (workers_tried_) return !workers_.empty();
  workers_tried_ = true;
  // As many as the system gives: with none, the areas are computed here.
  workers_.reserve(jobs_);
  // Workers start with every signal blocked: they inherit this mask.
  const console::SignalsHeld held;
  for (unsigned i = 0; i < jobs_; ++i) {
    pthread_t worker;
    if (pthread_create(&worker, nullptr, WorkerStart, this) != 0) break;
    workers_.push_back(worker);
  }
  return !workers_.empty();
}

void* Batch::WorkerStart(void* batch) {
  static_cast<Batch*>(batch)->Work();
  return nullptr;
}

void Batch::Work() {
  const Locked lock(mutex_);
  for (;;) {
    while (!stopping_ && queue_next_ == queue_end_) pthread_cond_wait(&work_, &mutex_);
    if (stopping_) return;
    Slot& slot = At(queue_[Place(queue_next_++, queue_.size())]);
    pthread_mutex_unlock(&mutex_);
    const numerics::Area area =
        numerics::TrapezoidArea(slot.problem.left, slot.problem.right, slot.problem.sections);
    pthread_mutex_lock(&mutex_);
    slot.area = area;
    slot.done = true;
    --in_flight_;
    pthread_cond_signal(&done_);
  }
}

} // namespace dialogue
