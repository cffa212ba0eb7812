// The window layer's pure parts: band geometry, the shortcut key mapping and
// the hand-back of consumed presses, the portal's file URIs, and the trace line.

#include <SDL_keycode.h>

#include <gtest/gtest.h>

#include "app_window/bands.hpp"
#include "app_window/frame_trace.hpp"
#include "app_window/key_map.hpp"
#include "app_window/open_dialog.hpp"

namespace velmora::app::window {
namespace {

// The bands above the central area have fixed heights, 28, 46 and 34, so it starts at y 108; the
// status bar takes the last 30.
TEST(Bands, StackInTheirOrderAndHeightsAndNeverGoNegative) {
  BandLayout b = layout_bands({1000, 700}, false);
  EXPECT_EQ(b.top_bar, (kit::Rect{{0, 0}, {1000, 28}}));
  EXPECT_EQ(b.toolbar, (kit::Rect{{0, 28}, {1000, 74}}));
  EXPECT_EQ(b.tab_strip, (kit::Rect{{0, 74}, {1000, 108}}));
  EXPECT_EQ(b.status_bar, (kit::Rect{{0, 670}, {1000, 700}}));
  EXPECT_FALSE(b.rules_bar);
  EXPECT_EQ(b.central, (kit::Rect{{0, 108}, {1000, 670}}));

  // The optional rules bar takes its 30 from the central area alone, whose bottom moves from 670
  // to 640.
  b = layout_bands({1000, 700}, true);
  ASSERT_TRUE(b.rules_bar);
  EXPECT_EQ(*b.rules_bar, (kit::Rect{{0, 640}, {1000, 670}})) << "right above the status bar";
  EXPECT_EQ(b.central.max.y, 640);

  // The three top bands alone need 108 of height, more than the 90 there is, so plain subtraction
  // would give a negative central height and put the status bar over the tab strip.
  b = layout_bands({300, 90}, true);  // shorter than the bands
  EXPECT_GE(b.central.height(), 0);
  EXPECT_GE(b.status_bar.min.y, b.tab_strip.max.y);
}

// The question mark is reached two ways: as a key of its own, or as slash with shift held. Keys
// without a shortcut, such as z or the keypad's 1, become Other.
TEST(KeyMap, LogicalKeysAndTheQuestionMark) {
  struct Case {
    runner::Key key;
    bool shift;
    Key want;
  };
  const Case cases[] = {
      {SDLK_o, false, Key::O},
      {SDLK_0, false, Key::Digit0},
      {SDLK_9, false, Key::Digit9},
      {SDLK_EQUALS, false, Key::Equals},
      {SDLK_KP_PLUS, false, Key::Plus},
      {SDLK_KP_MINUS, false, Key::Minus},
      {SDLK_SLASH, false, Key::Slash},
      {SDLK_SLASH, true, Key::Question},
      {SDLK_QUESTION, false, Key::Question},
      {SDLK_KP_ENTER, false, Key::Enter},
      {SDLK_PAGEDOWN, false, Key::PageDown},
      {SDLK_z, false, Key::Other},
      {SDLK_KP_1, false, Key::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortcut_key(c.key, c.shift), c.want) << c.key << " shift " << c.shift;
}

// A press already consumed is left out of the mapped frame, so positions differ on the two sides:
// mapped press 1 is runner key 2. The hand-back has to follow that link, not the plain index.
TEST(KeyMap, ConsumedPressesGoBackToTheRunnersInput) {
  runner::FrameInput in;
  runner::KeyEvent w{SDLK_w, 0, {.ctrl = true}};
  runner::KeyEvent taken{SDLK_a, 0, {}};
  taken.consumed = true;  // another handler had it
  runner::KeyEvent down{SDLK_DOWN, 0, {.shift = true}};
  in.add_key(w);
  in.add_key(taken);
  in.add_key(down);
  MappedKeys keys = map_keys(in);
  ASSERT_EQ(keys.frame.presses.size(), 2u);
  EXPECT_EQ(keys.frame.presses[0].mods, linux_mods(true, false, false)) << "Ctrl is also Cmd";
  EXPECT_EQ(keys.frame.presses[1].key, Key::Down);
  keys.frame.presses[1].consumed = true;
  hand_back(in, keys);
  EXPECT_FALSE(in.keys()[0].consumed);
  EXPECT_TRUE(in.keys()[2].consumed);
}

// Escapes decode to raw bytes, so %C3%A9 becomes the two UTF-8 bytes of one character. A cut or
// non-hex escape refuses the whole URI.
TEST(OpenDialog, FileUrisDecodeAndOtherSchemesAreRefused) {
  EXPECT_EQ(path_from_file_uri("file:///home/a%20b/x.csv"),
            std::filesystem::path("/home/a b/x.csv"));
  EXPECT_EQ(path_from_file_uri("file://localhost/tmp/%C3%A9.tsv"),
            std::filesystem::path("/tmp/\xC3\xA9.tsv"));
  EXPECT_FALSE(path_from_file_uri("https://example.com/x.csv"));
  EXPECT_FALSE(path_from_file_uri("file:///bad%2"));
  EXPECT_FALSE(path_from_file_uri("file:///bad%zz"));
}

// A pass added with true yields no total yet; the next one with false ends the frame: 2.0 + 0.25 +
// 0.5 = 2.75.
TEST(FrameTrace, AFramesLineCountsEveryPassOfIt) {
  FramePassTotal total;
  EXPECT_EQ(total.add(1.5, false), 1.5);  // one pass
  EXPECT_EQ(total.add(2.0, true), std::nullopt);
  EXPECT_EQ(total.add(0.25, true), std::nullopt);
  EXPECT_EQ(total.add(0.5, false), 2.75);  // the discard's reruns counted in
  EXPECT_EQ(total.add(1.0, false), 1.0) << "the next frame starts from zero";
}

TEST(FrameTrace, OneLineWithEveryField) {
  TraceLine t{12, 1.23456, 40, "loading", 0.5};
  EXPECT_EQ(format_trace_line(t),
            "velmora-trace frame=12 update_ms=1.235 rows=40 load=loading t=0.500\n");
}

}  // namespace
}  // namespace velmora::app::window
