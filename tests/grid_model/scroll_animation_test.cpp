#include "grid_model/scroll_animation.hpp"

#include <cmath>
#include <optional>
#include <tuple>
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

// Two levels: A [0, 60) with x [0, 30) and y [30, 60); B [60, 100) with z.
// Display rows: A 0, x 1, x's rows 2..31, y 32, y's rows 33..62, B 63, z 64,
// z's rows 65..104. A member row can have two pinned headers over it (40
// points), y's header row one (A's).
struct GroupedFixture : Fixture {
  std::vector<compute::GroupHeader> headers{{"A", 0, 60, compute::kNoParent, 0},
                                            {"x", 0, 30, 0, 1},
                                            {"y", 30, 60, 0, 1},
                                            {"B", 60, 100, compute::kNoParent, 0},
                                            {"z", 60, 100, 3, 1}};
  std::vector<std::uint32_t> offsets{0, 1, 32, 63, 64, 105};
  ScrollFrame frame() const {
    ScrollFrame f = Fixture::frame();
    f.display_rows = 105;
    f.group_offsets = offsets;
    f.group_headers = headers;
    f.max_depth = 1;
    return f;
  }
};

// A row brought into a grouped view from above, or found under the pinned
// headers, lands right below the headers of its groups; one that shows is
// left alone; one below goes to the bottom. A row asked at the very top
// (pans, restored places) still goes there.
TEST(ScrollRequests, GroupedRowsLandBelowThePinnedHeaders) {
  const GroupedFixture fx;
  struct Case {
    const char* name;
    std::uint64_t row;
    std::optional<std::uint64_t> col;
    bool align_top;
    std::optional<RowAnchor> anchor;
    std::optional<ScrollRequest> request;
  };
  // The view shows display rows 50..59 (its top 1000 points down).
  const Case cases[] = {
      {"above", 40, {}, false, RowAnchor{40, 40.0f}, {}},
      {"under the headers", 51, {}, false, RowAnchor{51, 40.0f}, {}},
      {"just below them", 52, {}, false, {}, {}},
      {"below the view", 70, {}, false, RowAnchor{70, 180.0f}, {}},
      {"first row of the table", 2, {}, false, RowAnchor{2, 40.0f}, {}},
      {"a subgroup's header", 32, {}, false, RowAnchor{32, 20.0f}, {}},
      {"a top-level header", 63, {}, false, {}, ScrollRequest{63, ScrollAlignment::MakeVisible}},
      {"with a column", 52, 2, false, RowAnchor{52, 40.0f}, {}},
      {"at the very top", 40, {}, true, {}, ScrollRequest{40, ScrollAlignment::Start}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridState g;
    g.top_anchor = RowAnchor{50, 0.0f};
    g.scroll_to_row = c.row;
    g.scroll_to_col = c.col;
    g.align_top = c.align_top;
    const ScrollInstructions out = consume_scroll_requests(g, fx.frame());
    EXPECT_EQ(out.row_anchor, c.anchor);
    EXPECT_EQ(out.scroll_to_rows, c.request);
    if (c.col) {
      EXPECT_EQ(out.scroll_to_columns, (ScrollRequest{*c.col, ScrollAlignment::Start}));
    }
  }
}

// Keyboard steps follow the same rule: stepping up onto a row under the
// pinned headers scrolls it out from under them.
TEST(ScrollRequests, GroupedKeyboardStepsStopBelowThePinnedHeaders) {
  const GroupedFixture fx;
  for (const auto& [row, align_top, goal] :
       {std::tuple<std::uint64_t, bool, float>{51, false, 40.0f},
        {49, false, 40.0f},
        {53, false, 60.0f},
        {49, true, 0.0f}}) {
    GridState g;
    g.top_anchor = RowAnchor{50, 0.0f};
    g.scroll_to_row = row;
    g.align_top = align_top;
    g.keyboard_step = true;
    consume_scroll_requests(g, fx.frame());
    EXPECT_EQ(g.row_scroll.goal, goal) << row;
  }
}

// A change of row height keeps the first visible row at the top, the part of
// it above the body in proportion; a scroll asked for in the same frame wins.
TEST(ScrollRequests, ARowHeightChangeKeepsTheFirstVisibleRow) {
  GridState g;
  const RowSizes compact{18.0f, 6.0f, 24.0f};
  const RowSizes comfortable{18.0f, 16.0f, 34.0f};
  keep_top_row_on_resize(g, compact);
  EXPECT_FALSE(g.restore_scroll.has_value()) << "the first frame has nothing to keep";
  g.top_anchor = RowAnchor{172, -12.0f};
  keep_top_row_on_resize(g, compact);
  EXPECT_FALSE(g.restore_scroll.has_value()) << "nothing changed";
  keep_top_row_on_resize(g, comfortable);
  EXPECT_EQ(g.restore_scroll, (RowAnchor{172, -17.0f}));
  EXPECT_EQ(g.shown_row_sizes, comfortable);

  g.restore_scroll.reset();
  g.scroll_to_row = 5;
  keep_top_row_on_resize(g, compact);
  EXPECT_FALSE(g.restore_scroll.has_value());
  EXPECT_EQ(g.shown_row_sizes, compact);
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
