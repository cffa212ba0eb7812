// Points versus pixels, and when the loop runs its next frame.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "runner/scale.hpp"
#include "runner/schedule.hpp"

namespace velmora::runner {
namespace {

TEST(Scale, PixelsPerPointAndDisplaySize) {
  struct Case {
    const char* name;
    ScaleInputs in;
    // With a real window, ppp is display_scale times the usable zoom, points_w is the pixel width
    // over ppp, and window_to_points is points_w over the window width. For "zoom on HiDPI" that
    // is 2 * 1.5 = 3, then 1280 / 3 = 426.7 points, then 426.7 / 640 = 2/3.
    float display_scale, ppp, points_w, window_to_points;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"plain X11", {1280, 800, 1280, 800, 1.0f, 0.0f}, 1, 1, 1280, 1},
      {"HiDPI Wayland", {640, 400, 1280, 800, 1.0f, 0.0f}, 2, 2, 640, 1},
      {"X11 with a scale set", {1280, 800, 1280, 800, 1.0f, 2.0f}, 2, 2, 640, 0.5f},
      {"zoom on HiDPI", {640, 400, 1280, 800, 1.5f, 0.0f}, 2, 3, 1280.0f / 3, 2.0f / 3},
      {"zoom out", {1000, 500, 1000, 500, 0.8f, 0.0f}, 1, 0.8f, 1250, 1.25f},
      {"NaN zoom means 1", {800, 600, 800, 600, nan, 0.0f}, 1, 1, 800, 1},
      {"negative zoom means 1", {800, 600, 800, 600, -2.0f, 0.0f}, 1, 1, 800, 1},
      {"huge zoom is clamped",
       {800, 600, 800, 600, 100.0f, 0.0f},
       1,
       kMaxInterfaceScale,
       800 / kMaxInterfaceScale,
       1 / kMaxInterfaceScale},
      {"minimised window", {0, 0, 0, 0, 1.0f, 0.0f}, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameScale s = compute_scale(c.in);
    EXPECT_FLOAT_EQ(s.display_scale, c.display_scale);
    EXPECT_FLOAT_EQ(s.ppp, c.ppp);
    EXPECT_FLOAT_EQ(s.points_w, c.points_w);
    EXPECT_FLOAT_EQ(s.window_to_points, c.window_to_points);
    // A pointer at the window's far edge is at the far edge in points.
    if (c.in.window_w > 0) {
      EXPECT_FLOAT_EQ(c.in.window_w * s.window_to_points, s.points_w);
    }
  }
}

using Clock = FrameSchedule::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

class Schedule : public ::testing::Test {
 protected:
  // The tests pass moments in as arguments, so they step through a made-up timeline and never
  // sleep.
  Clock::time_point t0 = Clock::time_point(seconds(1000));
  // At least 8 ms between frames, and a save every 30 s.
  FrameSchedule s{t0, milliseconds(8), seconds(30)};
};

TEST_F(Schedule, IdleWaitsForTheSaveAndNothingElse) {
  s.request_frame_now(t0);
  EXPECT_TRUE(s.frame_due(t0));
  EXPECT_EQ(s.wait_timeout_ms(t0), 0);
  // Starting the frame uses up the wish; until then the timeout stays 0.
  s.frame_started(t0);
  EXPECT_FALSE(s.frame_due(t0 + seconds(10)));
  // The save is due at 30 s, so 20 s of the wait remain.
  EXPECT_EQ(s.wait_timeout_ms(t0 + seconds(10)), 20000);
  EXPECT_TRUE(s.save_due(t0 + seconds(30)));
  s.saved(t0 + seconds(30));
  // The next save counts from the moment passed to saved().
  EXPECT_EQ(s.wait_timeout_ms(t0 + seconds(30)), 30000);

  // A zero interval turns saving off, which leaves no deadline at all.
  FrameSchedule no_save(t0, milliseconds(8), Clock::duration::zero());
  EXPECT_EQ(no_save.wait_timeout_ms(t0), -1);  // wait for an event
}

TEST_F(Schedule, AFrameNowKeepsALaterWish) {
  s.request_frame_at(t0 + seconds(2));  // a worker: "repaint in 2 s"
  s.request_frame_now(t0);              // input
  // Only wishes already due are dropped here, so the one at 2 s survives.
  s.frame_started(t0);
  EXPECT_EQ(s.wait_timeout_ms(t0 + milliseconds(500)), 1500);
  EXPECT_FALSE(s.frame_due(t0 + milliseconds(1999)));
  EXPECT_TRUE(s.frame_due(t0 + seconds(2)));
  s.frame_started(t0 + seconds(2));
  EXPECT_FALSE(s.frame_due(t0 + seconds(3)));
}

TEST_F(Schedule, BackToBackFramesAreCappedAndNeverWokenEarly) {
  s.request_frame_now(t0);
  s.frame_started(t0);
  s.request_frame_now(t0 + milliseconds(1));  // continuous
  EXPECT_FALSE(s.frame_due(t0 + milliseconds(1)));
  // The frame at t0 blocks the next one until t0 + 8 ms, and 1 ms of that has passed.
  EXPECT_EQ(s.wait_timeout_ms(t0 + milliseconds(1)), 7);
  EXPECT_TRUE(s.frame_due(t0 + milliseconds(8)));

  // A wish 0.3 ms away waits 1 ms rather than spinning on 0.
  FrameSchedule fine(t0, Clock::duration::zero(), seconds(30));
  fine.request_frame_at(t0 + std::chrono::microseconds(300));
  // The timeout is rounded up to whole milliseconds. Rounded down, 0.3 ms would become 0 and the
  // loop would wake before the frame is due.
  EXPECT_EQ(fine.wait_timeout_ms(t0), 1);
  EXPECT_FALSE(fine.frame_due(t0));
}

TEST_F(Schedule, RepeatedWishesForOneMomentCollapse) {
  for (int i = 0; i < 1000; ++i) {
    // The offsets run from 0 to 899 microseconds, so all the wishes lie before the frame started 1
    // ms after the 5 s mark, and that one frame clears them.
    s.request_frame_at(t0 + seconds(5) + std::chrono::microseconds(i % 900));
  }
  s.frame_started(t0 + seconds(5) + milliseconds(1));
  EXPECT_FALSE(s.next_frame_time().has_value());
}

}  // namespace
}  // namespace velmora::runner
