// Visible ranges, header groups, handle records and the configuration
// clamps that replace the invariant stops.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vl_table/layout.hpp"

namespace vl_table {
namespace {

// Feeds literal edge lists, row-top lambdas and hand-made configs to the layout functions and
// compares the index ranges and records they give back, with no ImGui frame involved. Ranges are
// half-open, and an empty one means nothing to draw. visible_columns searches stored edges, while
// visible_rows asks a callback for row tops. record_handle and sanitize_config change their
// argument in place, so later expectations in those tests rest on the earlier calls.
TEST(VisibleColumns, BinarySearchOverEdges) {
  // Edges 0, 50, 100, 150, 200 (four columns of 50).
  const std::vector<float> x = {0, 50, 100, 150, 200};
  struct Case {
    const char* what;
    float x0, x1, xo;
    bool show_all;
    Range want;
  };
  // With xo = 0 the clip 50..120 keeps column 0, whose right edge 50 equals the clip's left edge.
  // With xo = 1 that edge moves to 49 and column 0 drops out.
  const Case cases[] = {
      {"whole table", 0, 200, 0, false, {0, 4}},
      {"zero-width clip", 60, 60, 0, false, {}},
      {"inverted clip", 80, 60, 0, false, {}},
      {"right edge on the left clip edge counts", 50, 120, 0, false, {0, 3}},
      {"scrolled past the first column", 50, 120, 1, false, {1, 3}},
      {"beyond the last edge clamps", 150, 900, 0, false, {2, 4}},
      {"left of the first edge clamps", -100, 10, 0, false, {0, 1}},
      {"first show draws every column", 120, 130, 0, true, {0, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(visible_columns(x, c.x0, c.x1, c.xo, c.show_all), c.want) << c.what;
  // N columns need N + 1 edges, so a single edge is a table without columns, and even show_all
  // must not invent one.
  EXPECT_EQ(visible_columns(std::vector<float>{10}, 0, 100, 0, true), Range{}) << "no columns";
}

TEST(VisibleColumns, PinnedColumnEdgeAtScrollZeroIsInTheScrolledRange) {
  // Two pinned columns (0..40, 40..90), scrolled body clipped from x = 90.
  const std::vector<float> x = {0, 40, 90, 190, 290};
  EXPECT_EQ(visible_columns(x, 90, 400, 0, false).start, 1u);  // num_sticky_cols - 1
  EXPECT_EQ(visible_columns(x, 90, 400, 0.5f, false).start, 2u);
  // The right clip edge is exclusive: column 2 starts exactly at 90 and stays out of the pinned
  // strip.
  EXPECT_EQ(visible_columns(x, 0, 90, 0, false), (Range{0, 2}));  // pinned strip
}

TEST(VisibleRows, RowsContainingTheViewportEdges) {
  auto top = [](std::uint64_t r) { return 10.0 * static_cast<double>(r); };
  // Header bottom at y 30, clip from 30 to 80: body points [yo, yo + 50].
  EXPECT_EQ(visible_rows(100, 30, 80, 0, 30, top), (Range{0, 6}));
  // Body points 25..75 touch rows 2 to 7. Unlike columns, a row starting exactly on the lower edge
  // counts, which is why the unscrolled case ends at 6.
  EXPECT_EQ(visible_rows(100, 30, 80, 25, 30, top), (Range{2, 8}));
  EXPECT_EQ(visible_rows(100, 30, 80, 5000, 30, top), (Range{99, 100})) << "past the end";
  EXPECT_EQ(visible_rows(0, 30, 80, 0, 30, top), Range{}) << "no rows";
  EXPECT_EQ(visible_rows(100, 50, 50, 0, 30, top), Range{}) << "zero-height clip";
}

TEST(VisibleRows, ExactFarOffsetsWithFewRowTopCalls) {
  // 100 M rows of 43 points: far beyond f32 precision.
  const std::uint64_t m = 100'000'000;
  int calls = 0;
  auto top = [&](std::uint64_t r) {
    ++calls;
    return 43.0 * static_cast<double>(r);
  };
  // Near 4.3 billion, floats are 512 points apart, about twelve rows of 43, so an offset narrowed
  // to float would miss the row.
  const double yo = 43.0 * 99'999'990;
  Range r = visible_rows(m, 0, 430, yo, 0, top);
  EXPECT_EQ(r, (Range{99'999'990, 100'000'000}));
  // Two binary searches, one per viewport edge: 2^27 exceeds 100 million, so 28 calls each are
  // enough, and a linear walk would fail here.
  EXPECT_LE(calls, 2 * 28);
}

TEST(HandleRecords, SmallerTopWinsFirstOffsetStays) {
  HandleMap h;
  record_handle(h, 3, 25.0f, 0.0f, 50.0f);  // scrolled body, at the header bottom
  record_handle(h, 3, 0.0f, 0.0f, 10.0f);   // a header region, higher up
  record_handle(h, 3, 7.0f, 0.0f, 30.0f);
  EXPECT_FLOAT_EQ(h[3].offset_x, 25.0f);
  EXPECT_FLOAT_EQ(h[3].top, 10.0f);
  // Comparisons with NaN are false, so a plain "smaller than the stored top" test would keep a NaN
  // recorded first for good.
  record_handle(h, 4, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN());
  record_handle(h, 4, 0.0f, 0.0f, 12.0f);
  EXPECT_FLOAT_EQ(h[4].top, 12.0f);
}

TEST(HeaderGroups, EmptyListMeansOnePerColumn) {
  EXPECT_EQ(header_groups(HeaderRow{20, {}}, 3), (std::vector<Range>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(header_groups(HeaderRow{20, {{0, 2}, {2, 3}}}, 3),
            (std::vector<Range>{{0, 2}, {2, 3}}));
}

TEST(SanitizeConfig, ReachableBreaksAreClampedNotFatal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TableConfig c;
  c.columns = {TableColumn{.width_min = nan, .width_max = nan, .width = nan},
               TableColumn{.width_min = 50, .width_max = 10, .width = 30}};
  // With two columns, {0, 0} is empty, {1, 3} runs past the end and {2, 1} is inverted, which
  // leaves {0, 1}.
  c.headers = {HeaderRow{nan, {{0, 1}, {0, 0}, {1, 3}, {2, 1}}}};
  c.num_sticky_cols = 9;
  c.scroll_to_columns = ScrollToColumns{7, 9, ScrollAlign::Start};
  c.column_anchor = ColumnAnchor{5, nan};
  sanitize_config(c);
  EXPECT_EQ(c.num_sticky_cols, 2u);
  EXPECT_EQ(c.columns[0].width_min, 0.0f);
  EXPECT_TRUE(std::isinf(c.columns[0].width_max));
  EXPECT_EQ(c.columns[0].width, 0.0f);
  // The minimum wins over a smaller maximum: 10 is raised to 50, and the width of 30 then has only
  // 50 left to take.
  EXPECT_EQ(c.columns[1].width_max, 50.0f);
  EXPECT_EQ(c.columns[1].width, 50.0f);
  EXPECT_EQ(c.headers[0].height, 0.0f);
  EXPECT_EQ(c.headers[0].groups, (std::vector<Range>{{0, 1}}));
  EXPECT_EQ(c.scroll_to_columns->first, 1u);
  EXPECT_EQ(c.scroll_to_columns->last, 1u);
  // An anchor names an edge, not a column, so its largest value is the column count, one more than
  // a scroll request may use.
  EXPECT_EQ(c.column_anchor->column, 2u);  // the right edge
  EXPECT_EQ(c.column_anchor->offset, 0.0f);

  // Every column hidden: keyboard paging still asks for column 1.
  TableConfig none;
  // With no columns there is no valid index to clamp to, so the request and the anchor are dropped
  // instead.
  none.num_sticky_cols = 1;
  none.scroll_to_columns = ScrollToColumns{1, 1, ScrollAlign::MakeVisible};
  none.column_anchor = ColumnAnchor{1, 0};
  sanitize_config(none);
  EXPECT_EQ(none.num_sticky_cols, 0u);
  EXPECT_FALSE(none.scroll_to_columns);
  EXPECT_FALSE(none.column_anchor);
}

}  // namespace
}  // namespace vl_table
