// The watcher thread against a fake facility: how it starts, runs and ends.

#include "watch/watch_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_facility.hpp"

namespace velmora::watch {
namespace {

using namespace std::chrono_literals;
using testing::FakeFacility;
using testing::FakeFacilityLog;

constexpr auto kPatience = 10s;  // generous: only a hang should reach it

// Starts the watcher thread on a FakeFacility and keeps the sender of the item channel, so the
// test plays the part of the kernel. The log and the repaint counter are held by shared pointers:
// they can still be read after the watcher has destroyed its facility.
struct Harness {
  std::shared_ptr<FakeFacilityLog> log = std::make_shared<FakeFacilityLog>();
  std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
  Sender<FacilityItem> items;
  std::optional<WatchLink> link;

  Harness() {
    auto counter = repaints;
    RepaintHandle repaint([counter](std::chrono::nanoseconds) { ++*counter; });
    auto shared_log = log;
    link = start_file_watcher(
        repaint, [this, shared_log](Sender<FacilityItem> tx) -> Result<std::unique_ptr<Facility>> {
          // The factory has run by the time start_file_watcher returns, so the sender is in place
          // before a test pushes its first item.
          items = std::move(tx);
          return std::make_unique<FakeFacility>(shared_log);
        });
  }

  // Waits until the facility saw `call`.
  bool saw(const std::string& call) {
    // The log offers no signal to wait on, so copies of it are polled every 5 ms until the
    // deadline.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& c : log->snapshot())
        if (c == call) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  void push(FsEventKind kind, std::filesystem::path p) {
    items.send(FacilityItem(FsEvent{kind, {std::move(p)}}));
  }
};

TEST(WatchLoop, ReportsAfterQuietPeriodAndRequestsRepaint) {
  Harness h;
  ASSERT_TRUE(h.link);
  h.link->commands.send(WatchCommand::watch("/d/a.csv"));
  // Items and commands travel on separate channels. Without this wait the events could overtake
  // the watch and be ignored as unwatched.
  ASSERT_TRUE(h.saw("watch /d"));
  h.items.send(FacilityItem(fail(ErrorKind::Io, "facility trouble")));  // dropped
  // Both events fall into one quiet period and merge into a single report, in which the later
  // removal decides the kind.
  h.push(FsEventKind::ModifyData, "/d/a.csv");
  h.push(FsEventKind::Remove, "/d/a.csv");
  auto got = h.link->events.recv_for(kPatience);
  ASSERT_EQ(got.status, RecvStatus::Value);
  EXPECT_EQ(got.value->change, ChangeKind::Deleted);
  EXPECT_EQ(got.value->file_path, "/d/a.csv");
  // The thread asks for the repaint after it sent the event (so the woken
  // frame finds it): the request may land a moment after the event arrived.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (h.repaints->load() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_GE(h.repaints->load(), 1);
  EXPECT_EQ(h.link->events.recv_for(700ms).status, RecvStatus::Empty);  // one report per burst
}

TEST(WatchLoop, EndsWhenCommandChannelClosesAfterApplyingWaitingCommands) {
  Harness h;
  ASSERT_TRUE(h.link);
  // Both commands may still be queued when the channel closes; the log at the end shows that they
  // were applied before the thread ended.
  h.link->commands.send(WatchCommand::watch("/d/a.csv"));
  h.link->commands.send(WatchCommand::unwatch("/d/a.csv"));
  h.link->commands.close();
  EXPECT_EQ(h.link->events.recv_for(kPatience).status, RecvStatus::Closed);
  EXPECT_TRUE(h.log->released);  // the facility goes before the event channel
  EXPECT_EQ(h.log->snapshot(), (std::vector<std::string>{"watch /d", "unwatch /d"}));
}

TEST(WatchLoop, EndsWhenFacilityChannelCloses) {
  Harness h;
  ASSERT_TRUE(h.link);
  // Closing the facility's side ends the watcher as well, and the command sender then sees its
  // channel closed.
  h.items.close();
  EXPECT_EQ(h.link->events.recv_for(kPatience).status, RecvStatus::Closed);
  EXPECT_TRUE(h.log->released);
  EXPECT_TRUE(h.link->commands.is_closed());
}

TEST(WatchLoop, KeepsRunningWithoutWindowEnd) {
  Harness h;
  ASSERT_TRUE(h.link);
  h.link->commands.send(WatchCommand::watch("/d/a.csv"));
  ASSERT_TRUE(h.saw("watch /d"));
  // Closes the receiving end, so the report that falls due below finds no reader. That must not
  // end the thread.
  h.link->events.close();
  h.push(FsEventKind::ModifyData, "/d/a.csv");
  std::this_thread::sleep_for(700ms);  // the report is due and dropped
  // Uses a new directory because that causes a facility call, the visible proof that commands are
  // still applied.
  h.link->commands.send(WatchCommand::watch("/e/b.csv"));
  EXPECT_TRUE(h.saw("watch /e"));
  // A repaint is requested only for an event that was delivered, so the count stays at 0.
  EXPECT_EQ(h.repaints->load(), 0);
  EXPECT_FALSE(h.log->released);
  h.link->commands.close();
}

TEST(WatchLoop, NoLinkWhenFacilityCannotStart) {
  bool asked = false;
  auto link = start_file_watcher(RepaintHandle(),
                                 [&](Sender<FacilityItem>) -> Result<std::unique_ptr<Facility>> {
                                   asked = true;
                                   return fail(ErrorKind::Io, "inotify_init1: Too many open files");
                                 });
  // Shows that the factory was really called, so the missing link follows from its error.
  EXPECT_TRUE(asked);
  EXPECT_FALSE(link.has_value());
}

}  // namespace
}  // namespace velmora::watch
