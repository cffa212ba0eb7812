#include "core/startup_hold.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A waiter that never returned while the hold was closed and returned once
// it opened; the limit is far beyond the test so only open() can end it.
TEST(StartupHold, ClosedHoldsUntilOpened) {
  StartupHold hold;
  hold.close();
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    hold.wait(60s);
    passed = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(passed);
  hold.open();
  waiter.join();
  EXPECT_TRUE(passed);
}

TEST(StartupHold, OpenOrExpiredDoesNotHold) {
  StartupHold fresh;
  fresh.wait(60s);  // never closed: returns at once

  StartupHold reopened;
  reopened.close();
  reopened.open();
  reopened.wait(60s);

  // Closed and never opened: the limit ends the first wait, and the hold
  // is open from then on, so the load's later batches do not each wait.
  StartupHold forgotten;
  forgotten.close();
  forgotten.wait(1ms);
  const auto before = std::chrono::steady_clock::now();
  forgotten.wait(60s);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
}

// The hook given at close runs once, when the hold opens, whichever way it
// opens; opening or waiting again does not run it twice.
TEST(StartupHold, OnOpenRunsOnceWhenTheHoldOpens) {
  struct Case {
    const char* name;
    void (*open)(StartupHold&);
  };
  const Case cases[] = {
      {"open", [](StartupHold& h) { h.open(); }},
      {"limit", [](StartupHold& h) { h.wait(1ms); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartupHold hold;
    int runs = 0;
    hold.close([&] { ++runs; });
    EXPECT_EQ(runs, 0) << "not before it opens";
    c.open(hold);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hold.is_closed());
    hold.open();
    hold.wait(1ms);
    EXPECT_EQ(runs, 1);
  }
}

}  // namespace
}  // namespace velmora
