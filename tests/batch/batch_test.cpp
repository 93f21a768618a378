// The batch in the test process: the test is the dialogue, taking its
// problems' areas in order, and the problems ahead come from a source that
// lets the batch read only as far as the test says.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "area/problem.h"
#include "area/trapezoid.h"
#include "batch/batch.h"
#include "real/real.h"

namespace {

using area::Problem;

// The problems' numbers in a row, three for each (left, right, count): a
// position ahead is the number's index. The dialogue has read the numbers
// before `read`; the batch may read those before `there`, and meets the end
// of input after the last.
class Problems final : public batch::Source {
 public:
  explicit Problems(std::vector<Problem> problems) : problems_(std::move(problems)) {}

  bool StartHere() override {
    at_ = read;
    return true;
  }
  Next NextProblem(Problem& problem) override {
    if (at_ >= 3 * problems_.size()) return Next::kStop;
    if (at_ + 3 > there) return Next::kNotYet;
    problem = problems_[static_cast<std::size_t>(at_ / 3)];
    at_ += 3;
    return Next::kProblem;
  }

  std::uint64_t read = 0;
  std::uint64_t there = 0;

 private:
  std::vector<Problem> problems_;
  std::uint64_t at_ = 0;
};

Problem Make(std::uint16_t left, std::uint16_t width, std::uint16_t sections) {
  return {real::RealFromWhole(left), real::RealFromWhole(static_cast<std::uint16_t>(left + width)),
          sections};
}

// The problems' areas, one after the other.
std::vector<area::Area> AreasOf(const std::vector<Problem>& problems) {
  std::vector<area::Area> areas;
  for (const Problem& p : problems)
    areas.push_back(area::TrapezoidArea(p.left, p.right, p.sections));
  return areas;
}

// Takes every problem's area as the dialogue does, each once it has read
// the problem, the batch allowed to read `ahead` numbers beyond; checks them.
void TakeAll(batch::Batch& batch, Problems& source, const std::vector<Problem>& problems,
             std::uint64_t ahead, std::size_t from = 0) {
  const std::vector<area::Area> expected = AreasOf(problems);
  for (std::size_t k = from; k < problems.size(); ++k) {
    source.read = 3 * (k + 1);
    source.there = std::max(source.there, source.read + ahead);
    const area::Area area = batch.AreaOf(problems[k]);
    ASSERT_TRUE(area.value == expected[k].value && area.overflow == expected[k].overflow)
        << "problem " << k << " of " << problems.size();
  }
}

// Whether `holds()` comes true within a deadline generous for a sanitized
// build on a busy machine: it fails only where the condition never comes.
template <typename Holds> bool Eventually(Holds holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Workers that have gone to sleep, with nothing queued, take the work queued
// afterwards. The dialogue's thread queues it and then asks for no area, so
// it takes none of it itself: only a woken worker can compute it, and a
// wake-up lost leaves it undone until the deadline fails the test.
TEST(Batch, SleepingWorkersAreWokenForWorkQueuedLater) {
  std::vector<Problem> problems;
  for (std::uint16_t k = 0; k < 600; ++k) problems.push_back(Make(k % 50, 3, 4096));
  const std::vector<area::Area> expected = AreasOf(problems);
  Problems source(problems);
  batch::Batch batch(4, source);
  // The first problem read ahead starts the workers; nothing comes after it
  // until every worker sleeps (one of them has computed it).
  source.read = 3;
  source.there = 6;
  (void)batch.AreaOf(problems[0]);
  ASSERT_EQ(batch.Workers(), 3u);
  ASSERT_TRUE(Eventually([&] { return batch.WorkersAsleep() == 3; }))
      << batch.WorkersAsleep() << " of the workers asleep";
  const std::uint64_t before = batch.AreasByWorkers();
  // The dialogue takes the area done, and the rest is read ahead and queued.
  source.read = 6;
  source.there = 3 * problems.size();
  const area::Area area = batch.AreaOf(problems[1]);
  ASSERT_TRUE(area.value == expected[1].value && area.overflow == expected[1].overflow);
  EXPECT_TRUE(Eventually([&] { return batch.AreasByWorkers() > before; }))
      << "no sleeping worker took the work queued";
  TakeAll(batch, source, problems, 3 * problems.size(), 2);
}

// More distinct problems than there are slots in flight, each slot used
// again many times: every area is its own problem's, also with problems too
// small for a worker among them.
TEST(Batch, SlotsUsedAgainHoldTheirNewProblemsAreas) {
  std::mt19937 random(7);
  std::vector<Problem> problems;
  for (int k = 0; k < 64 * 4 * 6; ++k) {
    const auto sections = static_cast<std::uint16_t>(random() % 8 == 0 ? 1 + random() % 1000
                                                                       : 1024 + random() % 3000);
    problems.push_back(Make(static_cast<std::uint16_t>(random() % 200),
                            static_cast<std::uint16_t>(1 + random() % 50), sections));
  }
  Problems source(problems);
  batch::Batch batch(4, source);
  TakeAll(batch, source, problems, 3 * problems.size());
  EXPECT_EQ(batch.Workers(), 3u);
}

// The count of sections whose area takes about `time` here (at most the
// largest count): the quickest of a few runs, scaled.
std::uint16_t SectionsTaking(std::chrono::microseconds time) {
  const Problem p = Make(0, 1, 0xFFFF);
  auto quickest = std::chrono::steady_clock::duration::max();
  for (int k = 0; k < 20; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const area::Area area = area::TrapezoidArea(p.left, p.right, p.sections);
    const auto took = std::chrono::steady_clock::now() - start;
    if (area.overflow) return 0;
    quickest = std::min(quickest, took);
  }
  const double sections = 0xFFFF * (std::chrono::duration<double>(time).count() /
                                    std::chrono::duration<double>(quickest).count());
  return static_cast<std::uint16_t>(std::clamp(sections, 1024.0, 65535.0));
}

// The dialogue waits for an area a worker is computing, thousands of times,
// the queue running dry at every step (the workers going to sleep and woken
// again), with areas short enough (50 us) that many end just as the
// dialogue goes to wait for them. Every wait ends; a wake-up lost hangs the
// test until its timeout. Run under the sanitizers and ThreadSanitizer too.
TEST(Batch, EveryWaitForAWorkerEnds) {
  const std::uint16_t around = SectionsTaking(std::chrono::microseconds(50));
  std::mt19937 random(11);
  std::vector<Problem> problems;
  for (int k = 0; k < 4000; ++k) {
    const double spread = 0.9 + 0.2 * static_cast<double>(random() % 1000) / 1000;
    problems.push_back(
        Make(static_cast<std::uint16_t>(random() % 100), 1,
             static_cast<std::uint16_t>(std::clamp(around * spread, 1024.0, 65535.0))));
  }
  const std::vector<area::Area> expected = AreasOf(problems);
  for (const unsigned jobs : {2u, 3u}) {
    Problems source(problems);
    batch::Batch batch(jobs, source);
    // The problems come in runs of `jobs`, each there once the dialogue has
    // read the last of the run before: the dialogue computes the first of a
    // run itself, waking the workers for the rest, then waits for theirs.
    for (std::size_t k = 0; k < problems.size(); ++k) {
      source.read = 3 * (k + 1);
      if (k % jobs == 0) source.there = source.read + 3 * jobs;
      const area::Area area = batch.AreaOf(problems[k]);
      ASSERT_TRUE(area.value == expected[k].value && area.overflow == expected[k].overflow)
          << "problem " << k << " with " << jobs << " jobs";
    }
  }
}

} // namespace
