// The floating scroll bar in a headless context: the content keeps the
// area's full width, the bar takes the pointer over its strip (so the row
// below neither highlights nor takes the press), a press on its track
// scrolls there, and a bar that is never shown does none of it.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "headless.hpp"
#include "kit/interact.hpp"
#include "kit/scroll_area.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

constexpr float kWidth = 200.0f;
constexpr float kHeight = 100.0f;
constexpr float kRow = 20.0f;
constexpr int kRows = 20;

struct List {
  Headless h;
  ScrollBarShown shown = ScrollBarShown::Always;
  float content_width = 0;
  float scroll = 0;
  bool first_row_hovered = false;
  int clicks = 0;

  void ui() {
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    begin_scroll_area(h.kit, "##list", {kWidth, kHeight}, shown);
    content_width = ImGui::GetContentRegionAvail().x;
    scroll = ImGui::GetScrollY();
    for (int i = 0; i < kRows; ++i) {
      const Response r = allocate(h.kit, {content_width, kRow}, Sense::Click,
                                  static_cast<WidgetId>(0x726f7700 + i));
      if (i == 0) first_row_hovered = r.hovered;
      if (r.clicked) ++clicks;
    }
    end_scroll_area(h.kit);
    ImGui::PopStyleVar();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      h.frame([&] { ui(); });
  }
  void click(float x, float y) {
    h.click(x, y, [&] { ui(); });
    frames(2);
  }
};

TEST(ScrollArea, TheFloatingBarTakesNoWidthAndScrollsWhereItsTrackIsPressed) {
  List l;
  l.frames(3);
  EXPECT_FLOAT_EQ(l.content_width, kWidth) << "no gutter";
  // Over the strip at the right edge: the bar, not the row under it.
  const float strip_x = 10 + kWidth - kScrollBarStrip / 2;
  l.h.pointer(strip_x, 15);
  l.frames(2);
  EXPECT_FALSE(l.first_row_hovered);
  l.h.pointer(60, 15);
  l.frames(2);
  EXPECT_TRUE(l.first_row_hovered);
  // A press near the bottom of the track scrolls to the end; no row clicked.
  l.click(strip_x, 10 + kHeight - 3);
  EXPECT_FLOAT_EQ(l.scroll, kRows * kRow - kHeight);
  EXPECT_EQ(l.clicks, 0);
  l.click(strip_x, 13);
  EXPECT_FLOAT_EQ(l.scroll, 0.0f);
}

TEST(ScrollArea, ABarNeverShownLeavesTheStripToTheContent) {
  List l;
  l.shown = ScrollBarShown::Never;
  l.frames(3);
  EXPECT_FLOAT_EQ(l.content_width, kWidth);
  const float strip_x = 10 + kWidth - kScrollBarStrip / 2;
  l.click(strip_x, 15);
  EXPECT_FLOAT_EQ(l.scroll, 0.0f);
  EXPECT_EQ(l.clicks, 1) << "the first row took the press";
}

TEST(ScrollArea, HandleFollowsTheScrollAndKeepsItsMinimumLength) {
  struct Case {
    float track, visible, scroll, max;
    ScrollHandle want;
  };
  const Case cases[] = {
      {100, 100, 0, 300, {0, 25}},     // a quarter of the content is in view
      {100, 100, 300, 300, {75, 25}},  // at the end
      {100, 100, 0, 100000, {0, kScrollHandleMinLength}},
      {100, 100, 0, 0, {0, 100}},      // nothing to scroll: the whole track
      {100, 100, 500, 300, {75, 25}},  // past the end: clamped
  };
  for (const Case& c : cases) {
    const ScrollHandle h = scroll_handle(c.track, c.visible, c.scroll, c.max);
    EXPECT_FLOAT_EQ(h.start, c.want.start) << c.scroll << "/" << c.max;
    EXPECT_FLOAT_EQ(h.length, c.want.length) << c.scroll << "/" << c.max;
    if (c.max > 0 && c.scroll <= c.max) {
      EXPECT_NEAR(scroll_for_handle(h.start, c.track, h.length, c.max), c.scroll, 1e-3);
    }
  }
}

// A drag of the handle ends where the pointer let go, also when the last move
// comes in the release's frame.
TEST(ScrollArea, ADraggedHandleEndsWhereThePointerLetGo) {
  float ended[2] = {};
  for (const bool last_move_with_release : {false, true}) {
    List l;
    l.frames(3);
    const float strip_x = 10 + kWidth - kScrollBarStrip / 2;
    const float on_handle = 20;
    l.h.pointer(strip_x, on_handle);
    l.frames(2);
    l.h.button(true);
    l.frames(1);
    l.h.pointer(strip_x, on_handle + 10);
    l.frames(1);
    l.h.pointer(strip_x, on_handle + 30);
    if (!last_move_with_release) l.frames(1);
    l.h.button(false);
    l.frames(2);
    ended[last_move_with_release ? 1 : 0] = l.scroll;
  }
  EXPECT_GT(ended[0], 0.0f);
  EXPECT_FLOAT_EQ(ended[1], ended[0]);
}

}  // namespace
}  // namespace velmora::kit
