// Capped-mode mapping, wheel, pan and coasting numbers, and the row and
// column requests, on plain values.

#include <cmath>

#include <gtest/gtest.h>

#include "vl_table/layout.hpp"
#include "vl_table/scroll_math.hpp"

namespace vl_table {
namespace {

// Runs the scroll arithmetic one simulated frame at a time, starting from an idle input with the
// pointer over the table. scroll_extent derives the ranges, scroll_input_step applies wheel, pan
// and coasting, and apply_scroll_requests consumes the requests it can before
// resolve_leftover_requests takes the rest. ScrollMemory and the area offset are passed from call
// to call, so the steps inside a test depend on their order. In capped mode the double true_offset
// is the position and the float area offset is mapped from it; otherwise the area offset is the
// position itself.
ScrollInput idle(double dt = 1.0 / 60) {
  ScrollInput in;
  in.over_table = true;
  in.dt = dt;
  return in;
}

TEST(ScrollExtent, CapAndMaxima) {
  ScrollExtent e = scroll_extent(16777216.0, 1000.0, 500.0);
  EXPECT_TRUE(e.capped());
  EXPECT_TRUE(e.capped_input());
  EXPECT_EQ(e.capped_height, 8388608.0);
  // Each maximum is its own height less the 1000-point viewport, so both scales reach the bottom
  // together.
  EXPECT_EQ(e.max_true, 16776216.0);
  EXPECT_EQ(e.max_capped, 8387608.0);
  EXPECT_FALSE(scroll_extent(8388608.0, 1000.0, 500.0).capped()) << "at the cap is ordinary";
  // A NaN height and a negative viewport must end as zero, or the NaN would spread into every
  // offset computed from the extent.
  ScrollExtent bad = scroll_extent(std::nan(""), -5.0, 0.0);
  EXPECT_EQ(bad.body_height, 0.0);
  EXPECT_EQ(bad.max_true, 0.0);
}

TEST(Coasting, DeceleratesAndStops) {
  // Speed falls by 1000 pt/s each second: 1200 - 1000 / 60 = 1183.33. The move uses the reduced
  // speed, 1183.33 / 60 = 19.72.
  CoastStep s = coast_step({0.0f, 1200.0f}, 1.0 / 60);
  EXPECT_NEAR(s.velocity.y, 1183.33f, 0.01f);
  EXPECT_NEAR(s.move.y, 19.72f, 0.01f);
  EXPECT_EQ(s.velocity.x, 0.0f);

  s = coast_step({-1200.0f, 0.0f}, 0.5);  // counted as 0.1 s
  EXPECT_FLOAT_EQ(s.velocity.x, -1100.0f);
  EXPECT_FLOAT_EQ(s.move.x, -110.0f);

  EXPECT_EQ(coast_step({0.0f, 19.9f}, 0.001).velocity.y, 0.0f) << "below 20 pt/s";
  // One step of 0.1 s takes off 100 pt/s, more than the 50 left, so without the stop the motion
  // would reverse.
  EXPECT_EQ(coast_step({0.0f, 50.0f}, 0.1).velocity.y, 0.0f) << "below one step's decrease";

  // From 1200 pt/s at 60 Hz the coast lasts about 1.2 s.
  Vec2 v{0.0f, 1200.0f};
  int frames = 0;
  double moved = 0;
  // The frame limit ends the loop if the velocity never reaches zero.
  while (v.y != 0.0f && frames < 1000) {
    CoastStep c = coast_step(v, 1.0 / 60);
    v = c.velocity;
    moved += c.move.y;
    ++frames;
  }
  EXPECT_NEAR(frames, 72, 2);
  // Speed squared over twice the deceleration gives 720 points. The steps sum to about 710,
  // because each one moves at its already reduced speed, hence the wide tolerance.
  EXPECT_NEAR(moved, 1200.0 * 1200.0 / 2000.0, 25.0);
}

TEST(CappedInput, WheelMovesTheTrueOffsetExactly) {
  const ScrollExtent e = scroll_extent(16777216.0, 1000.0, 500.0);
  ScrollMemory m;
  Vec2 area;
  ScrollInput in = idle();
  in.wheel_y = -50.0f;  // one notch towards the bottom
  InputStep st = scroll_input_step(e, 0, in, m, area);
  EXPECT_TRUE(st.wheel_taken);
  EXPECT_EQ(*m.true_offset, 50.0);
  // The area offset is the true one scaled by max_capped / max_true: 50 * 8387608 / 16776216 =
  // 24.9985.
  EXPECT_NEAR(area.y, 24.9985f, 1e-4f);
  // The next step compares the area with this stored value to tell a scroll bar move from its own
  // write.
  EXPECT_EQ(*m.last_area_offset, area.y);

  in.wheel_y = 0;
  in.over_table = false;
  in.wheel_y = -50.0f;  // not over the table: left alone
  EXPECT_FALSE(scroll_input_step(e, 0, in, m, area).wheel_taken);
  EXPECT_EQ(*m.true_offset, 50.0);
}

TEST(CappedInput, ScrollBarMovesOverHalfAPointAreAdopted) {
  const ScrollExtent e = scroll_extent(16777216.0, 1000.0, 500.0);
  ScrollMemory m;
  Vec2 area;
  m.true_offset = 1000.0;
  m.last_area_offset = 500.0f;
  // One area point is about two body points here, so adopting every tiny difference would spoil
  // the exact true offset.
  area.y = 500.4f;  // within 0.5: the true offset stays
  scroll_input_step(e, 0, idle(), m, area);
  EXPECT_EQ(*m.true_offset, 1000.0);
  area.y = 4000.0f;  // the bar was dragged
  scroll_input_step(e, 0, idle(), m, area);
  // 4000 on the bar maps back to about 8000.48 in the body.
  EXPECT_NEAR(*m.true_offset, 4000.0 / e.max_capped * e.max_true, 1e-6);
  EXPECT_EQ(area.y, *m.last_area_offset);
}

TEST(CappedInput, PanThenCoastAndTheEdgesStopOnlyVerticalCoasting) {
  const ScrollExtent e = scroll_extent(16777216.0, 1000.0, 500.0);
  ScrollMemory m;
  Vec2 area{100.0f, 0.0f};
  m.true_offset = 5000.0;
  ScrollInput pan = idle();
  pan.primary_down = true;
  pan.alt = true;
  pan.pointer_delta = {-10.0f, 30.0f};
  // last_area_offset is still unset, so area.y = 0 does not count as a bar move, and the pan
  // starts from 5000.
  scroll_input_step(e, 0, pan, m, area);
  EXPECT_EQ(*m.true_offset, 4970.0) << "dragging down moves the content down";
  EXPECT_EQ(area.x, 110.0f);
  EXPECT_EQ(*m.velocity, Vec2{}) << "no velocity while panning";

  ScrollInput release = idle();
  release.pointer_velocity = {-600.0f, 1200.0f};
  // The release frame takes over the pointer's velocity and already coasts once. Velocity keeps
  // the pointer's sign, so a downward one lowers the offset.
  InputStep st = scroll_input_step(e, 0, release, m, area);
  EXPECT_TRUE(st.coasting);
  EXPECT_NEAR(*m.true_offset, 4970.0 - 19.72, 0.01);
  EXPECT_NEAR(m.velocity->y, 1183.33f, 0.01f);

  // Coasting into the top clamps and stops the vertical part only.
  m.true_offset = 5.0;
  // This step would move about 19.4 points with only 5 left, so the offset clamps at 0.
  scroll_input_step(e, 0, idle(), m, area);
  EXPECT_EQ(*m.true_offset, 0.0);
  EXPECT_EQ(m.velocity->y, 0.0f);
  EXPECT_NE(m.velocity->x, 0.0f);

  // Without the capped mode the scroll area does the same on its own offset.
  const ScrollExtent small = scroll_extent(5000.0, 1000.0, 500.0);
  ScrollMemory m2;
  Vec2 a2{0.0f, 100.0f};
  ScrollInput wheel = idle();
  wheel.wheel_y = -50.0f;
  // The wheel axes have opposite signs: +30 raises area.x, stopped at the limit of 20 passed
  // below, while -50 raises area.y from 100 to 150.
  wheel.wheel_x = 30.0f;
  scroll_input_step(small, 20.0f, wheel, m2, a2);
  EXPECT_EQ(a2, (Vec2{20.0f, 150.0f})) << "clamped to the horizontal range";
  EXPECT_FALSE(m2.true_offset) << "the area's offset is the position";
}

TEST(RowRequests, CappedTargetsByAlignment) {
  const double V = 1000.0;
  struct Case {
    ScrollAlign a;
    double top, bottom, cur, want;
  };
  // Only Start leaves the 4-point spacing above the row; MakeVisible puts it flush with the edge
  // it was beyond.
  const Case cases[] = {
      {ScrollAlign::Start, 5000, 5040, 0, 5000 - 4},
      {ScrollAlign::Center, 5000, 5040, 0, 5020 - 500},
      {ScrollAlign::End, 5000, 5040, 0, 4040},
      {ScrollAlign::MakeVisible, 5000, 5040, 4500, 4500},  // already inside
      {ScrollAlign::MakeVisible, 5000, 5040, 5010, 5000},  // above: to the top
      {ScrollAlign::MakeVisible, 5000, 5040, 3000, 4040},  // below: to the bottom
  };
  for (const Case& c : cases)
    EXPECT_EQ(capped_row_target(c.top, c.bottom, c.cur, V, c.a, 4.0f), c.want);
}

struct Requests : ::testing::Test {
  // Two pinned columns of 50, then four of 100; header 30; viewport 400x300.
  std::vector<float> col_x = {0, 50, 100, 200, 300, 400, 500};
  RowTopFn top = [](std::uint64_t r) { return 20.0 * static_cast<double>(r); };
  // The body height picks the mode: 20000 lies below the cap of 8388608, while 20 * 1e8 lies far
  // above it.
  RequestGeometry geo(double body_height) {
    RequestGeometry g;
    // The extent describes the scrolled body alone, so the header and the pinned columns are taken
    // off the viewport: 270 high, 300 wide.
    g.extent = scroll_extent(body_height, 300 - 30, 400 - 100);
    g.col_x = col_x;
    g.sticky = 2;
    g.fixed = {100, 30};
    g.inner = {400, 300};
    g.item_spacing_y = 4;
    return g;
  }
};

TEST_F(Requests, OrdinaryModeStartEndAndAnchors) {
  TableConfig c;
  ScrollMemory m;
  Vec2 area;
  c.scroll_to_rows = ScrollToRows{10, 12, ScrollAlign::End};
  c.scroll_to_columns = ScrollToColumns{3, 3, ScrollAlign::Start};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  EXPECT_TRUE(c.scroll_to_rows) << "a column request is present: left over";
  EXPECT_TRUE(c.scroll_to_columns) << "a row request is left: left over too";

  // Starting afresh drops both requests, since either one would hold back the next.
  c = {};
  c.scroll_to_rows = ScrollToRows{10, 12, ScrollAlign::End};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  EXPECT_FALSE(c.scroll_to_rows);
  EXPECT_EQ(area.y, 260.0f - 270.0f);  // row_top(13) - V; the area clamps it
  c.scroll_to_rows = ScrollToRows{10, 12, ScrollAlign::Start};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  EXPECT_EQ(area.y, 200.0f) << "the row's top lands exactly at the viewport's top";

  c.scroll_to_columns = ScrollToColumns{3, 4, ScrollAlign::End};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  // Column 4 ends at 400; less the pinned 100 and the 300-point body width, the offset is 0.
  EXPECT_EQ(area.x, 400.0f - 100.0f - 300.0f);
  c.scroll_to_columns = ScrollToColumns{4, 4, ScrollAlign::Start};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  EXPECT_EQ(area.x, 200.0f);

  c.row_anchor = RowAnchor{50, 15.0f};
  c.column_anchor = ColumnAnchor{3, 10.0f};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  // Anchors subtract their offset from the edge: 200 - 100 - 10 = 90 across and 50 * 20 - 15 = 985
  // down.
  EXPECT_EQ(area, (Vec2{90.0f, 985.0f}));
  EXPECT_FALSE(c.row_anchor);
  EXPECT_FALSE(c.column_anchor);

  c.scroll_to_rows = ScrollToRows{10, 12, ScrollAlign::Center};
  apply_scroll_requests(c, geo(20000), false, m, area, top);
  EXPECT_TRUE(c.scroll_to_rows) << "Center is left to the scroll area";
}

TEST_F(Requests, CappedModeRowsAndAnchorsGoThroughTheTrueOffset) {
  const std::uint64_t last = 99'999'999;
  const RequestGeometry g = geo(20.0 * 1e8);
  TableConfig c;
  ScrollMemory m;
  Vec2 area;
  // Unlike in the ordinary mode, a row request is consumed here even with a column request beside
  // it.
  c.scroll_to_rows = ScrollToRows{last, last, ScrollAlign::End};
  c.scroll_to_columns = ScrollToColumns{3, 3, ScrollAlign::MakeVisible};
  apply_scroll_requests(c, g, true, m, area, top);
  EXPECT_FALSE(c.scroll_to_rows);
  EXPECT_EQ(*m.true_offset, g.extent.max_true) << "the last row's bottom at the viewport's bottom";
  EXPECT_FLOAT_EQ(area.y, static_cast<float>(g.extent.max_capped));
  EXPECT_TRUE(c.scroll_to_columns) << "MakeVisible columns are left over";

  c.row_anchor = RowAnchor{1000, 0.0f};
  apply_scroll_requests(c, g, true, m, area, top);
  EXPECT_EQ(*m.true_offset, 20000.0);
  EXPECT_FLOAT_EQ(area.y, static_cast<float>(20000.0 / g.extent.max_true * g.extent.max_capped));
}

TEST_F(Requests, LeftOverRequestsMoveOnlyTheirAxes) {
  TableConfig c;
  Vec2 area{0.0f, 0.0f};
  // MakeVisible on column 5 (content 300..400 right of the pinned part) with
  // a row Center: the row's alignment applies to both axes.
  c.scroll_to_columns = ScrollToColumns{5, 5, ScrollAlign::MakeVisible};
  c.scroll_to_rows = ScrollToRows{100, 100, ScrollAlign::Center};
  // This pass works with the whole 400x300 viewport, so the pinned width and header height are
  // added to the far end of each range.
  resolve_leftover_requests(c, geo(20000), area, top);
  EXPECT_FALSE(c.scroll_to_columns);
  EXPECT_FALSE(c.scroll_to_rows);
  // Column range [300, 100 + 400) centred in 400; rows [2000, 30 + 2020) centred in 300.
  EXPECT_EQ(area, (Vec2{(300.0f + 500.0f) / 2 - 200.0f, (2000.0f + 2050.0f) / 2 - 150.0f}));

  // MakeVisible rows alone: no horizontal movement, and rows already in
  // view do not move either.
  area = {37.0f, 100.0f};
  c.scroll_to_rows = ScrollToRows{8, 9, ScrollAlign::MakeVisible};
  resolve_leftover_requests(c, geo(20000), area, top);
  // Rows 8 and 9 span 160 to 230 with the header height added, inside the view of 100 to 400.
  EXPECT_EQ(area, (Vec2{37.0f, 100.0f}));
  // Just below the header it is visible; partly under the header it is not.
  c.scroll_to_rows = ScrollToRows{5, 5, ScrollAlign::MakeVisible};
  resolve_leftover_requests(c, geo(20000), area, top);
  EXPECT_EQ(area.y, 100.0f);
  area.y = 105.0f;
  c.scroll_to_rows = ScrollToRows{5, 5, ScrollAlign::MakeVisible};
  resolve_leftover_requests(c, geo(20000), area, top);
  EXPECT_EQ(area.y, 100.0f);
}

// Rows of 76.2 points (a text size of 130 %): the top of row 172 is no
// float. A start-aligned request, a leftover one and an anchor each leave
// that row the first one shown, with no sliver of row 171 above it.
TEST_F(Requests, ARowPutAtTheTopIsTheFirstRowShown) {
  const RowTopFn tall = [](std::uint64_t r) {
    return static_cast<double>(76.2f) * static_cast<double>(r);
  };
  const RequestGeometry g = geo(tall(400));
  // The first row shown is the one containing area.y, so a float rounded just below the row's top
  // would give 171.
  auto first_shown = [&](const Vec2& area) {
    return visible_rows(400, 0.0, 270.0, area.y, 0.0, tall).start;
  };
  // Case 0 is settled by apply_scroll_requests, case 1 has both axes and falls to the leftover
  // pass, and case 2 uses the anchor.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    TableConfig c;
    ScrollMemory m;
    Vec2 area;
    if (how == 0) c.scroll_to_rows = ScrollToRows{172, 172, ScrollAlign::Start};
    if (how == 1) {
      c.scroll_to_rows = ScrollToRows{172, 172, ScrollAlign::Start};
      c.scroll_to_columns = ScrollToColumns{3, 3, ScrollAlign::Start};
    }
    if (how == 2) c.row_anchor = RowAnchor{172, 0.0f};
    apply_scroll_requests(c, g, false, m, area, tall);
    resolve_leftover_requests(c, g, area, tall);
    EXPECT_EQ(first_shown(area), 172u);
    // Floats near 13106 are about 0.001 apart, so this allows rounding up to the next float but no
    // visible shift.
    EXPECT_NEAR(area.y, tall(172), 0.01);
  }
}

TEST(ScrollBars, PredictionFollowsImGui) {
  EXPECT_FALSE(predict_scroll_bars({400, 300}, {400, 300}, 14, false).x);
  // 301 exceeds 300, so the vertical bar comes first and its 14 points narrow the view to 386.
  ScrollBars b = predict_scroll_bars({400, 300}, {390, 301}, 14, false);
  EXPECT_TRUE(b.y);
  EXPECT_TRUE(b.x) << "the vertical bar leaves 386 for 390";
  b = predict_scroll_bars({400, 300}, {500, 295}, 14, false);
  EXPECT_TRUE(b.x);
  EXPECT_FALSE(b.y) << "1.86 does not let the horizontal bar bring in the vertical one";
  // The last argument forces both bars, even for content that fits easily.
  b = predict_scroll_bars({400, 300}, {10, 10}, 14, true);
  EXPECT_TRUE(b.x && b.y);
}

}  // namespace
}  // namespace vl_table
