// Cross-thread repaint wishes, renderer choice, URL opening and cursor
// bitmaps.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/repaint.hpp"
#include "runner/cursors.hpp"
#include "runner/platform.hpp"
#include "runner/renderer.hpp"
#include "runner/wake.hpp"

namespace velmora::runner {
namespace {

using Clock = WakeQueue::Clock;
using std::chrono::milliseconds;

TEST(WakeQueue, CoalescesWakeUpsAndKeepsTheEarliestWish) {
  std::atomic<int> posts{0};
  WakeQueue q([&] { ++posts; });
  Clock::time_point t = Clock::now();
  q.request(t + milliseconds(500));
  q.request(t + milliseconds(100));
  q.request(t + milliseconds(900));
  EXPECT_EQ(posts, 1);  // one wake-up in flight is enough
  // Taking returns the earliest of 500, 100 and 900 ms and empties the queue; the two later wishes
  // are gone, not kept for the next take.
  EXPECT_EQ(q.take(), t + milliseconds(100));
  EXPECT_FALSE(q.take().has_value());
  q.request(t);
  EXPECT_EQ(posts, 2);  // re-armed by the take
}

TEST(WakeQueue, NoWishFromAnyThreadIsLost) {
  std::atomic<int> posts{0};
  WakeQueue q([&] { ++posts; });
  RepaintHandle handle([&](std::chrono::nanoseconds d) {
    // The handle passes on a delay, while the queue compares moments, so the delay is added to the
    // clock in the thread that asks.
    q.request(Clock::now() + std::chrono::duration_cast<Clock::duration>(d));
  });
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::thread loop([&] {
    while (!done) {
      if (q.take()) ++seen;
    }
    // A wish may arrive after the loop's last empty take but before it sees done. This final take
    // picks it up.
    if (q.take()) ++seen;
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    // Each worker calls through its own copy of the handle.
    workers.emplace_back([h = handle] {
      for (int i = 0; i < 2000; ++i)
        h.request_repaint();
    });
  }
  for (auto& w : workers)
    w.join();
  // Set only after the workers are joined, so no request can follow the loop's final take.
  done = true;
  loop.join();
  EXPECT_GE(seen, 1);
  // Every take that finds a wish needs a wake-up posted since the take before it. The 8000
  // requests may collapse into far fewer of both, so only the order of the two counts is certain.
  EXPECT_GE(posts, seen.load());
  // After the window is gone the handle (and all its copies) does nothing.
  handle.detach();
  int before = posts;
  handle.request_repaint_after(milliseconds(5));
  EXPECT_EQ(posts, before);
}

TEST(RendererPlan, AutomaticPrefersHardwareAndForcedNamesOne) {
  auto automatic = renderer_plan(nullptr);
  ASSERT_TRUE(automatic);
  // Vulkan is listed twice: without the flag as the first choice, and with it as the last resort
  // after OpenGL. Asking for "vulkan" by name goes straight to the flagged attempt.
  EXPECT_EQ(*automatic, (std::vector<RendererAttempt>{{RendererKind::Vulkan, false},
                                                      {RendererKind::OpenGL, false},
                                                      {RendererKind::Vulkan, true}}));
  // An empty setting counts as none.
  EXPECT_EQ(*renderer_plan(""), *automatic);
  EXPECT_EQ(*renderer_plan("vulkan"), (std::vector<RendererAttempt>{{RendererKind::Vulkan, true}}));
  EXPECT_EQ(*renderer_plan("gl"), (std::vector<RendererAttempt>{{RendererKind::OpenGL, false}}));
  auto bad = renderer_plan("metal");
  ASSERT_FALSE(bad);
  // The message repeats the rejected name, so the user can see which value was wrong.
  EXPECT_NE(bad.error().message.find("metal"), std::string::npos);
}

TEST(OpenUrl, OnlyWebAndMailUrlsAreOpenable) {
  struct Case {
    const char* url;
    bool ok;
  };
  // The scheme is matched without regard to case, something must follow it, and spaces and line
  // breaks are refused. Text with a leading dash could be read as an option by the program that
  // opens it.
  const Case cases[] = {
      {"https://example.org/releases/v1.2", true},
      {"HTTP://example.org", true},
      {"mailto:someone@example.org", true},
      {"file:///etc/passwd", false},
      {"-new-window", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nx", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
  // open_url applies the check itself, so a caller that skips is_openable_url is still refused.
  EXPECT_FALSE(open_url("file:///etc/passwd"));
}

TEST(OpenUrl, TheUrlIsOneArgumentAndNeverSeenByAShell) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "velmora-open-url-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path opener = dir / "opener";
  fs::path log = dir / "args";
  // The script logs its argument count and first argument to a temporary name, then renames it.
  // The log therefore exists only once it is complete, which the polling below relies on.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << log.string()
                        << ".tmp'\nmv '" << log.string() << ".tmp' '" << log.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  ::setenv("VELMORA_URL_OPENER", opener.c_str(), 1);
  // Holds characters a shell would act on: $( ), semicolon, backticks, ampersand and quotes. They
  // must arrive unchanged.
  const std::string url = "https://example.org/?q=$(touch%20pwned);x=`id`&y='1'";
  ASSERT_TRUE(open_url(url));
  // Gives the opener up to 500 * 10 ms = 5 s, since it runs as a separate process.
  for (int i = 0; i < 500 && !fs::exists(log); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  ::unsetenv("VELMORA_URL_OPENER");
  std::ifstream in(log);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  fs::remove_all(dir);
}

TEST(CursorBitmaps, AreSixteenSquareWithAnOpaqueHotSpot) {
  for (const CursorBitmap* b : {&grab_bitmap(), &grabbing_bitmap()}) {
    for (std::string_view row : b->rows) {
      // An assertion that stops the test, because the hot spot lookup below indexes into these
      // rows.
      ASSERT_EQ(row.size(), 16u);
      EXPECT_EQ(row.find_first_not_of("#. "), std::string_view::npos);
    }
    // Rows come first, so y is the outer index.
    char hot = b->rows[static_cast<std::size_t>(b->hot_y)][static_cast<std::size_t>(b->hot_x)];
    EXPECT_NE(hot, ' ');
    std::vector<std::uint8_t> px = cursor_pixels(*b, 2);
    ASSERT_EQ(px.size(), 32u * 32u * 4u);
    // Scaled by 2: each bitmap cell covers 2 x 2 pixels of the same colour.
    std::size_t hot_px = static_cast<std::size_t>(((b->hot_y * 2 + 1) * 32 + b->hot_x * 2 + 1) * 4);
    // Byte 3 of a pixel is its alpha. The + 1 picks the lower right pixel of the hot cell's 2 x 2
    // block, so this also fails if only the block's first pixel were filled.
    EXPECT_EQ(px[hot_px + 3], 255);
  }
}

}  // namespace
}  // namespace velmora::runner
