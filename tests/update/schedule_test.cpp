/*
 * Tests when update checks run and when their status is shown. RetrySchedule is driven by hand and
 * needs no clock, while run_check_schedule runs on a real thread with shortened waits and an
 * atomic counter. Those tests close the channel before they join, because the closed channel is
 * what ends the loop. The status tests pass in a fixed time, so visibility is decided without
 * sleeping.
 */
#include "update/schedule.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmora::update {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RetrySchedule, FailingAtStartBacksOffThenSettlesOnADay) {
  RetrySchedule s;
  // The arguments say that a check ran at start and that it failed, which is what selects the
  // short waits.
  s.start(true, false);
  std::vector<Nanos> got;
  // The delay is read before the next failure is reported, so each round moves one step along: 60
  // s once, 300 s five times, then a day for good. The short waits add up to 1560 s, or 26
  // minutes.
  for (int i = 0; i < 9; ++i) {
    got.push_back(s.next_delay());
    s.on_check(false);
  }
  std::vector<Nanos> want{seconds(60),  seconds(300),   seconds(300),   seconds(300),  seconds(300),
                          seconds(300), seconds(86400), seconds(86400), seconds(86400)};
  EXPECT_EQ(got, want);
}

TEST(RetrySchedule, SuccessOrNoStartCheckMeansADayAndFailuresNeverShortenIt) {
  // The pairs are a start check that succeeded and no start check at all. Both go straight to the
  // daily wait, and three failures afterwards do not bring the short waits back.
  for (auto [checked, ok] : {std::pair{true, true}, std::pair{false, false}}) {
    RetrySchedule s;
    s.start(checked, ok);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.next_delay(), seconds(86400));
      s.on_check(false);
    }
  }
  // A success in the middle of the back-off ends it for good.
  RetrySchedule s;
  // The success comes after two of the six short waits. The failure that follows it still gets a
  // day, so the back-off neither resumes nor starts over.
  s.start(true, false);
  EXPECT_EQ(s.next_delay(), seconds(60));
  s.on_check(false);
  EXPECT_EQ(s.next_delay(), seconds(300));
  s.on_check(true);
  EXPECT_EQ(s.next_delay(), seconds(86400));
  s.on_check(false);
  EXPECT_EQ(s.next_delay(), seconds(86400));
}

// The real thread loop with the delays scaled down: requests cut waits short,
// each request is one check, the back-off continues across a request, and a
// closed channel ends the loop.
TEST(CheckSchedule, RequestsAreNotCoalescedAndDisconnectEndsTheThread) {
  // The second argument of the loop below is false, so no check runs at start and the three
  // counted checks come from the three requests alone.
  ScheduleTimes times{{milliseconds(150), milliseconds(150)}, seconds(3600)};
  auto [tx, rx] = make_unbounded_channel<CheckRequest>();
  std::atomic<int> checks{0};
  std::atomic<bool> done{false};
  std::thread t([&, r = std::move(rx)]() mutable {
    run_check_schedule(r, false, times, [&] {
      ++checks;
      return true;
    });
    done = true;
  });
  for (int i = 0; i < 3; ++i)
    tx.send(CheckRequest{});
  auto deadline = std::chrono::steady_clock::now() + seconds(5);
  // Polling ends as soon as the count is reached; the five seconds only bound the wait on a slow
  // machine.
  while (checks < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(checks, 3);
  std::this_thread::sleep_for(milliseconds(400));  // no check runs by itself: the wait is an hour
  EXPECT_EQ(checks, 3);
  // The thread has to be still waiting here, otherwise the close below would not be what ended it.
  EXPECT_FALSE(done);
  tx.close();
  t.join();
  EXPECT_TRUE(done);
}

TEST(CheckSchedule, FailingChecksRetryOnTheTableThenWaitLong) {
  // Checks fall at about 0, 40, 80 and 120 ms, and then the wait is an hour. The 600 ms sleep
  // leaves room for slow scheduling without letting a fifth check in.
  ScheduleTimes times{{milliseconds(40), milliseconds(40), milliseconds(40)}, seconds(3600)};
  auto [tx, rx] = make_unbounded_channel<CheckRequest>();
  std::atomic<int> checks{0};
  std::thread t([&, r = std::move(rx)]() mutable {
    run_check_schedule(r, true, times, [&] {
      ++checks;
      return false;
    });
  });
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(checks, 4);  // at start, then one per table entry
  tx.close();
  t.join();
}

TEST(UpdateStatus, VisibilityFollowsShowUntil) {
  Instant now = std::chrono::steady_clock::now();
  using K = UpdateStatus::Kind;
  auto vis = [&](K k, std::optional<Instant> until) {
    return status_visible({{k, {}}, until}, now);
  };
  // Idle stays hidden even with time left, while Failed and Ready show without any time set. The
  // other three kinds show only while now is strictly before the limit, so a limit equal to now
  // already hides them.
  EXPECT_FALSE(vis(K::Idle, now + seconds(5)));
  EXPECT_TRUE(vis(K::Failed, std::nullopt));
  EXPECT_TRUE(vis(K::Ready, std::nullopt));
  for (K k : {K::Checking, K::UpToDate, K::Downloading}) {
    EXPECT_FALSE(vis(k, std::nullopt));
    EXPECT_TRUE(vis(k, now + seconds(1)));
    EXPECT_FALSE(vis(k, now));
  }
}

TEST(UpdateStatus, ManualRequestSetsShowUntilAndSendsOneRequest) {
  auto [tx, rx] = make_unbounded_channel<CheckRequest>();
  UpdateLink link{std::move(tx), std::make_shared<UpdateShared>()};
  Instant now = std::chrono::steady_clock::now();
  request_manual_check(link, now);
  // The request opens a 20 second window counted from the time passed in. The first receive takes
  // the request and the second finds the channel empty, so exactly one was sent.
  EXPECT_EQ(read_update_status(*link.shared).show_until, now + seconds(20));
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Value);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);
  rx.close();
  request_manual_check(link, now);  // a receiver that is gone is ignored
}

TEST(UpdateStatus, SetStatusStoresThenRepaints) {
  UpdateShared shared;
  std::vector<UpdateStatus> seen;
  // The callback reads the shared status at the moment of the repaint, so it sees the new value
  // only if that was stored first.
  RepaintHandle repaint([&](Nanos) { seen.push_back(read_update_status(shared).status); });
  set_update_status(shared, repaint, UpdateStatus::ready("1.2.3"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], UpdateStatus::ready("1.2.3"));
}

TEST(UpdateStatus, PackageMarkerIsAnyPathWhoseMetadataReads) {
  auto dir = std::filesystem::temp_directory_path();
  EXPECT_TRUE(installed_by_package_manager(dir.string()));  // a directory counts
  EXPECT_FALSE(installed_by_package_manager((dir / "velmora-no-such-marker").string()));
}

TEST(UpdateThread, NoOriginStartsNoThread) {
  auto [tx, rx] = make_unbounded_channel<CheckRequest>();
  // The default config has no origin, so no thread takes over the receiver. It is dropped together
  // with the start record, and the sender sees the channel as closed.
  UpdateThreadStart start{
      std::move(rx), std::make_shared<UpdateShared>(), {}, *parse_semver(kRunningVersion), true,
      UpdateConfig{}};
  EXPECT_FALSE(update_thread_start(std::move(start)));
  EXPECT_TRUE(tx.is_closed());
  EXPECT_TRUE(built_in_config().origin.empty());  // test builds never reach a real server
}

}  // namespace
}  // namespace velmora::update
