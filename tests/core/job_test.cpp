/*
 * Runs worker bodies through a job slot and polls for the outcome: Pending until the body has run,
 * then Ready with a value or Died, either of which empties the slot. Inline, deferred and
 * real-thread spawners decide when the body runs relative to the poll. The remaining tests cover
 * repaint handles, whose copies share one sink, and a clock moved by hand.
 */
#include "core/job.hpp"

#include "core/clock.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Job, ResultArrivesAndEmptiesTheSlot) {
  InlineSpawner spawner;
  int repaints = 0;
  RepaintHandle repaint([&](Nanos) { ++repaints; });
  JobSlot<int> slot;
  ASSERT_TRUE(spawn_job(
      slot, "compute", [](const std::atomic<bool>&) { return std::optional<int>(42); }, spawner,
      repaint));
  // The inline spawner has run the body before spawn_job returns, so nothing has to be waited for
  // here.
  EXPECT_EQ(repaints, 1);
  auto poll = poll_job_result(slot);
  EXPECT_EQ(poll.state, JobState::Ready);
  EXPECT_EQ(*poll.value, 42);
  EXPECT_TRUE(slot.empty());
  EXPECT_EQ(poll_job_result(slot).state, JobState::Idle);
}

TEST(Job, ThrowingOrResultlessWorkerIsReportedDead) {
  InlineSpawner spawner;
  JobSlot<int> slot;
  spawn_job(
      slot, "heights",
      [](const std::atomic<bool>&) -> std::optional<int> { throw std::runtime_error("boom"); },
      spawner);
  auto poll = poll_job_result(slot);
  EXPECT_EQ(poll.state, JobState::Died);
  EXPECT_EQ(poll.label, "heights");
  EXPECT_TRUE(slot.empty());

  spawn_job(
      slot, "search", [](const std::atomic<bool>&) { return std::optional<int>(); }, spawner);
  EXPECT_EQ(poll_job_result(slot).state, JobState::Died);
  EXPECT_EQ(dead_worker_line("search"),
            "velmora: background worker 'search' died without a result (panicked)\n");
}

TEST(Job, PendingUntilTheWorkerRunsAndClearingRaisesCancel) {
  DeferredSpawner spawner;
  JobSlot<int> slot;
  std::atomic<bool> saw_cancel{false};
  spawn_job(
      slot, "agg_fast",
      [&](const std::atomic<bool>& cancel) {
        saw_cancel = cancel.load();
        return std::optional<int>(1);
      },
      spawner);
  EXPECT_EQ(poll_job_result(slot).state, JobState::Pending);
  slot.clear();  // abandoned: the body must see its cancel flag raised
  EXPECT_TRUE(slot.empty());
  // The spawner still holds the body after the slot was emptied, so the cancel flag has to outlive
  // the slot's use of it.
  spawner.run_all();
  EXPECT_TRUE(saw_cancel);
}

TEST(Job, RealThreadDeliversAndAFailedSpawnLeavesTheSlotEmpty) {
  JobSlot<int> slot;
  ASSERT_TRUE(spawn_job(
      slot, "rechunk", [](const std::atomic<bool>&) { return std::optional<int>(5); },
      thread_spawner()));
  JobPoll<int> poll;
  // Bounded at 2000 sleeps of 1 ms, so a lost result fails the test instead of hanging it. The
  // poll is kept in the condition because the one that returns Ready also empties the slot;
  // another would give Idle and lose the 5.
  for (int i = 0; i < 2000 && (poll = poll_job_result(slot)).state == JobState::Pending; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(poll.state, JobState::Ready);
  EXPECT_EQ(*poll.value, 5);

  // Drops the body and reports failure. A slot left occupied would stay waiting for a result that
  // cannot come.
  struct Refusing : JobSpawner {
    bool spawn(std::function<void()>) override { return false; }
  } refusing;
  EXPECT_FALSE(spawn_job(
      slot, "x", [](const std::atomic<bool>&) { return std::optional<int>(1); }, refusing));
  EXPECT_TRUE(slot.empty());
}

TEST(Repaint, DetachedHandleIsANoOpForEveryCopy) {
  int calls = 0;
  Nanos last{};
  RepaintHandle h([&](Nanos d) {
    ++calls;
    last = d;
  });
  RepaintHandle copy = h;
  copy.request_repaint_after(std::chrono::milliseconds(300));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, std::chrono::milliseconds(300));
  // Detaching through h silences copy as well, so calls stays at 1.
  h.detach();
  copy.request_repaint();
  RepaintHandle().request_repaint();
  EXPECT_EQ(calls, 1);
}

TEST(Repaint, AHandleMadeBeforeItsWindowReachesTheSinkAttachedLater) {
  // Unlike a default-made handle, this one can take a sink later, and copies made before then
  // reach it too.
  RepaintHandle early = RepaintHandle::unattached();
  RepaintHandle held_by_worker = early;
  held_by_worker.request_repaint();  // before the window: nothing to wake
  int calls = 0;
  early.attach([&](Nanos) { ++calls; });
  held_by_worker.request_repaint();
  EXPECT_EQ(calls, 1);
  early.detach();
  held_by_worker.request_repaint();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(RepaintHandle().attachable());
}

TEST(Clock, TestClockMovesOnlyWhenAdvanced) {
  TestClock clock;
  Instant t0 = clock.now();
  EXPECT_EQ(clock.now(), t0);
  clock.advance(std::chrono::milliseconds(8));
  EXPECT_EQ(clock.now() - t0, std::chrono::milliseconds(8));
}

}  // namespace
}  // namespace velmora
