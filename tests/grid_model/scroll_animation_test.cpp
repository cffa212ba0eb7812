#include "grid_model/scroll_animation.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::grid {
namespace {

// 100 rows of 20 points under a 200-point body; four 100-point columns in a 250-point view.
struct Fixture {
  std::vector<float> widths{100, 100, 100, 100};
  ScrollFrame frame() const {
    ScrollFrame f;
    f.tops = RowTops{nullptr, RowGeometry{}, 20.0f};
    f.display_rows = 100;
    f.col_widths = widths;
    f.available_height = 226.0f;
    f.header_height = 26.0f;
    f.available_width = 250.0f;
    f.dt = 1.0f / 60.0f;
    return f;
  }
};

TEST(ScrollRequests, KeyboardStepKeepsAVisibleRowAndBringsOneBelowToTheBottom) {
  Fixture fx;
  GridState g;
  g.top_anchor = RowAnchor{10, 0.0f};  // view shows rows 10..19
  g.scroll_to_row = 15;
  g.keyboard_step = true;
  ScrollInstructions out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(g.row_scroll.goal, 100.0f);              // row 15 stays 100 points below the top
  EXPECT_EQ(g.row_scroll.state, ScrollState::Idle);  // already there: snapped this frame
  ASSERT_TRUE(out.row_anchor.has_value());
  EXPECT_EQ(out.row_anchor->row, 15u);
  EXPECT_EQ(out.row_anchor->offset, 100.0f);
  EXPECT_FALSE(out.plain_scroll);

  g = GridState{};
  g.top_anchor = RowAnchor{10, 0.0f};
  g.scroll_to_row = 20;  // just below the view
  g.keyboard_step = true;
  out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(g.row_scroll.goal, 180.0f);  // its bottom meets the body bottom
  EXPECT_EQ(g.row_scroll.state, ScrollState::Running);
  EXPECT_TRUE(out.repaint);
  // It started from where row 20 was (200 points down) and converges.
  float last = out.row_anchor->offset;
  EXPECT_LT(last, 200.0f);
  for (int i = 0; i < 60 && g.row_scroll.state == ScrollState::Running; ++i) {
    out = consume_scroll_requests(g, fx.frame());
    EXPECT_LE(out.row_anchor->offset, last);
    last = out.row_anchor->offset;
  }
  EXPECT_EQ(g.row_scroll.state, ScrollState::Idle);
  EXPECT_EQ(last, 180.0f);
}

TEST(ScrollRequests, TargetIsClampedToTheContent) {
  Fixture fx;
  GridState g;
  g.scroll_to_row = 99;
  g.align_top = true;
  g.keyboard_step = true;
  consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(g.row_scroll.goal, 180.0f);  // the last row cannot reach the top
}

TEST(ScrollRequests, PlainRequestsStopAnimationsAndPickAnAlignment) {
  Fixture fx;
  GridState g;
  g.row_scroll = ScrollAnimation{5, 0.0f, 50.0f, ScrollState::Running};
  g.scroll_to_row = 30;
  ScrollInstructions out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(g.row_scroll.state, ScrollState::Idle);
  EXPECT_EQ(out.scroll_to_rows, (ScrollRequest{30, ScrollAlignment::MakeVisible}));
  EXPECT_TRUE(out.plain_scroll);

  g.scroll_to_row = 30;
  g.scroll_to_col = 2;
  out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(out.scroll_to_rows, (ScrollRequest{30, ScrollAlignment::Start}));
  EXPECT_EQ(out.scroll_to_columns, (ScrollRequest{2, ScrollAlignment::Start}));

  g.scroll_to_row = 30;
  g.align_bottom = true;
  out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(out.scroll_to_rows, (ScrollRequest{30, ScrollAlignment::End}));
  EXPECT_FALSE(g.align_bottom);

  // A restored anchor wins over everything else on the row axis.
  g.restore_scroll = RowAnchor{40, -3.0f};
  g.scroll_to_row = 30;
  out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(out.row_anchor, (RowAnchor{40, -3.0f}));
  EXPECT_FALSE(out.scroll_to_rows.has_value());
  EXPECT_TRUE(out.plain_scroll);
}

TEST(ScrollRequests, StaleRequestsAreClampedAndGutterOnlyTablesGetNoColumn) {
  Fixture fx;
  GridState g;
  g.scroll_to_row = 500;  // from before a filter shrank the table
  g.scroll_to_col = 9;
  ScrollInstructions out = consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(out.scroll_to_rows->index, 99u);
  EXPECT_EQ(out.scroll_to_columns->index, 4u);

  ScrollFrame no_cols = fx.frame();
  no_cols.col_widths = {};
  no_cols.display_rows = 0;
  g.scroll_to_row = 3;
  g.scroll_to_col = 1;
  g.restore_scroll = RowAnchor{3, 0.0f};
  g.col_scroll = ScrollAnimation{1, 0.0f, 40.0f, ScrollState::Running};
  out = consume_scroll_requests(g, no_cols);
  EXPECT_FALSE(out.scroll_to_columns || out.column_anchor || out.scroll_to_rows || out.row_anchor);
}

TEST(ScrollRequests, ColumnStepAlignsRightAndChainsFromTheRunningAnimation) {
  Fixture fx;
  GridState g;
  g.col_anchor = ColAnchor{1, 0.0f};
  g.scroll_to_col = 4;
  g.align_bottom = true;
  g.keyboard_step = true;
  consume_scroll_requests(g, fx.frame());
  // x(4) = 300, wanted 150: s = 150 = the most the columns can scroll.
  EXPECT_EQ(g.col_scroll.goal, 150.0f);
  EXPECT_EQ(g.col_scroll.target, 4u);
  const float at = g.col_scroll.current;
  // The next step re-expresses the running animation for column 3.
  g.scroll_to_col = 3;
  g.keyboard_step = true;
  consume_scroll_requests(g, fx.frame());
  EXPECT_EQ(g.col_scroll.target, 3u);
  EXPECT_LT(g.col_scroll.current, at - 50.0f);
}

TEST(ScrollRequests, PixelSelectionWhileAKeyboardStepChangesTheSelection) {
  Fixture fx;
  GridState g;
  g.selection = CellRect{1, 1, 1, 1};
  g.prev_selection = CellRect{0, 1, 0, 1};
  g.keyboard_step = true;
  g.scroll_to_row = 1;
  EXPECT_TRUE(consume_scroll_requests(g, fx.frame()).pixel_selection);
  EXPECT_EQ(g.prev_selection, g.selection);
  // A click (no keyboard step) while nothing slides: drawn without sliding.
  g.selection = CellRect{4, 1, 4, 1};
  EXPECT_FALSE(consume_scroll_requests(g, fx.frame()).pixel_selection);
}

SlideFrame slide_frame(bool pixel) {
  SlideFrame f;
  f.row_count = 100;
  f.col_count = 4;
  f.display_rows = 100;
  f.row_y = [](std::uint64_t r) { return std::optional<float>(50.0f + 20.0f * r); };
  f.col_left = [](std::uint64_t k) {
    return k <= 3 ? std::optional<float>(40.0f + 100.0f * (k - 1)) : std::nullopt;
  };
  f.header_right = 500.0f;
  f.body_top = 76.0f;
  f.pixel_selection = pixel;
  f.dt = 1.0f / 60.0f;
  return f;
}

TEST(SelectionSlide, JumpsWithoutPixelModeAndSlidesWithIt) {
  GridState g;
  g.selection = CellRect{2, 0, 3, 1};
  EXPECT_FALSE(update_selection_slide(g, slide_frame(false)));
  EXPECT_EQ(g.selection_slide.state, SlideState::Settled);
  // Columns 0..1 drawn at 40 and 140, column 2's edge at 240; rows 2..3 at 90..130.
  EXPECT_EQ(g.selection_slide.current, (Rect::from_size({40.0f, 90.0f}, {200.0f, 40.0f})));

  g.selection = CellRect{5, 1, 5, 2};  // right edge: column 3 was not drawn
  EXPECT_TRUE(update_selection_slide(g, slide_frame(true)));
  EXPECT_EQ(g.selection_slide.state, SlideState::Sliding);
  EXPECT_EQ(g.selection_slide.target, (Rect::from_size({140.0f, 150.0f}, {360.0f, 20.0f})));
  for (int i = 0; i < 60 && g.selection_slide.state == SlideState::Sliding; ++i)
    update_selection_slide(g, slide_frame(true));
  EXPECT_EQ(g.selection_slide.state, SlideState::Settled);
  EXPECT_EQ(g.selection_slide.current, g.selection_slide.target);

  // A row above the body is raised to the body top; no selection, no slide.
  g.selection = CellRect{0, 0, 0, 0};
  update_selection_slide(g, slide_frame(false));
  EXPECT_EQ(g.selection_slide.current.min.y, 76.0f);
  g.selection.reset();
  update_selection_slide(g, slide_frame(true));
  EXPECT_EQ(g.selection_slide.state, SlideState::None);
  // A left column whose edge was not recorded gives no rectangle.
  g.selection = CellRect{1, 3, 1, 3};
  update_selection_slide(g, slide_frame(false));
  EXPECT_EQ(g.selection_slide.state, SlideState::None);
}

TEST(AnimationFraction, FollowsTheExponentialRate) {
  EXPECT_NEAR(animation_fraction(45.0f, 1.0f / 60.0f), 1.0 - std::exp(-0.75), 1e-6);
  EXPECT_EQ(animation_fraction(90.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace velmora::grid
