// Keyboard steps at the edges of the view, headless through the grid frame:
// each navigation and pan command posted at the last fully visible row (and
// at the first one of a scrolled view) moves the view as little as it must,
// measured in the visible body the table reports, never a page for a step.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_harness.hpp"
#include "grid_model/row_geometry.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

constexpr std::uint64_t kRows = 300;

// What the test knows of the view before the command.
struct View {
  double body_h = 0;  // visible body height
  double row_h = 0;
  std::uint64_t begin = 0, end = 0;  // the table's visible rows, end exclusive
  std::uint64_t page = 0;            // rows a page command moves
  double y(std::uint64_t r) const { return row_h * static_cast<double>(r); }
  // The view top that puts row r's bottom on the body's bottom.
  double bottom_on(std::uint64_t r) const { return y(r + 1) - body_h; }
};

struct EdgeCase {
  std::string name;
  NavCommand nav;
  ViewportCommand pan;
  // The cursor row and the selection's moving row afterwards.
  std::function<std::uint64_t(const View&, std::uint64_t start)> cursor, corner;
  std::function<double(const View&, std::uint64_t start)> view_top;
};

NavCommand nav(NavCode code, NavDirection d = NavDirection::Down) {
  NavCommand c;
  c.code = code;
  c.direction = d;
  return c;
}

ViewportCommand pan(ViewportCode code) {
  ViewportCommand c;
  c.code = code;
  return c;
}

class GridKeyboardScroll : public testing::GridHarness {
 protected:
  void SetUp() override {
    GridHarness::SetUp();
    tab_ = ui::testing::make_tab({{"id"}, {"name", false}, {"price"}}, kRows);
    view::reset_column_settings(tab_.view, 3);
  }

  // Where the body's top lies in the content: from the anchor the frame
  // recorded for the first visible row.
  double view_top() const {
    const RowAnchor& a = *tab_.grid.top_anchor;
    return view_.y(a.row) - a.offset;
  }

  // Puts the cursor and a one-cell selection on `row` with `top` at the top
  // of the view, and reads the view as the frame left it.
  void start_at(std::uint64_t row, std::uint64_t top) {
    tab_.grid.restore_scroll = RowAnchor{top, 0.0f};
    tab_.grid.cursor = CellPos{row, 1};
    tab_.grid.selection = CellRect{row, 1, row, 1};
    settle(tab_, 6);
    ASSERT_TRUE(tab_.grid.body_rect && tab_.grid.top_anchor && tab_.table_viewport);
    view_.body_h = tab_.grid.body_rect->height();
    view_.row_h = row_geometry(1.0f, false).row_height(1);
    view_.begin = tab_.table_viewport->row_begin;
    view_.end = tab_.table_viewport->row_end;
    view_.page = view_.end - view_.begin;
  }

  void run(const EdgeCase& c, std::uint64_t start) {
    SCOPED_TRACE(c.name);
    const std::uint64_t begin = view_.begin;
    tab_.grid.nav_command = c.nav;
    tab_.grid.viewport_command = c.pan;
    settle(tab_, 40);  // every animation has come to rest
    ASSERT_TRUE(tab_.grid.cursor && tab_.grid.selection);
    EXPECT_EQ(tab_.grid.cursor->row, c.cursor(view_, start));
    const CellRect& s = *tab_.grid.selection;
    EXPECT_EQ(s.r1 == tab_.grid.cursor->row ? s.r2 : s.r1, c.corner(view_, start));
    // Plain scrolls go through the toolkit's scroll area, which keeps whole points.
    const double slack = c.nav.code == NavCode::ColumnEnd ? 1.0 : 0.5;
    EXPECT_NEAR(view_top(), c.view_top(view_, start), slack) << "first visible row was " << begin;
  }

  engine::TabDocument tab_;
  View view_;
};

TEST_F(GridKeyboardScroll, StepsPastTheBottomRowScrollOnlyUntilTheTargetRowShows) {
  const auto same = [](const View&, std::uint64_t s) { return s; };
  const auto next = [](const View&, std::uint64_t s) { return s + 1; };
  const auto paged = [](const View& v, std::uint64_t s) { return s + v.page; };
  const std::vector<EdgeCase> cases = {
      {"Down",
       nav(NavCode::Move),
       {},
       next,
       next,
       [](const View& v, std::uint64_t s) { return v.bottom_on(s + 1); }},
      {"Shift+Down",
       nav(NavCode::Extend),
       {},
       same,
       next,
       [](const View& v, std::uint64_t s) { return v.bottom_on(s + 1); }},
      {"PageDown",
       nav(NavCode::PageDown),
       {},
       paged,
       paged,
       [](const View& v, std::uint64_t s) { return v.bottom_on(s + v.page); }},
      {"Shift+PageDown",
       nav(NavCode::ExtendPageDown),
       {},
       same,
       paged,
       [](const View& v, std::uint64_t s) { return v.bottom_on(s + v.page); }},
      {"Ctrl+Down",
       nav(NavCode::ColumnEnd),
       {},
       [](const View&, std::uint64_t) { return kRows - 1; },
       [](const View&, std::uint64_t) { return kRows - 1; },
       [](const View& v, std::uint64_t) { return v.bottom_on(kRows - 1); }},
      {"Alt+Down",
       {},
       pan(ViewportCode::PanDown),
       same,
       same,
       [](const View& v, std::uint64_t) { return v.bottom_on(v.end); }},
  };
  for (const EdgeCase& c : cases) {
    start_at(0, 0);
    // The last row the body shows whole.
    const auto last_whole =
        static_cast<std::uint64_t>(std::floor(view_.body_h / view_.row_h + 1e-6)) - 1;
    ASSERT_GT(last_whole, 10u) << "the body is many rows tall, not one";
    start_at(last_whole, 0);
    run(c, last_whole);
  }

  // Once the view ends on a row's bottom, every further step moves it by
  // exactly one row.
  start_at(0, 0);
  tab_.grid.nav_command = nav(NavCode::PageDown);
  settle(tab_, 40);
  for (int i = 0; i < 3; ++i) {
    const double before = view_top();
    tab_.grid.nav_command = nav(NavCode::Move);
    settle(tab_, 40);
    EXPECT_NEAR(view_top() - before, view_.row_h, 0.5) << "step " << i;
  }
  for (int i = 0; i < 3; ++i) {
    const double before = view_top();
    tab_.grid.viewport_command = pan(ViewportCode::PanDown);
    settle(tab_, 40);
    EXPECT_NEAR(view_top() - before, view_.row_h, 0.5) << "pan " << i;
  }
}

TEST_F(GridKeyboardScroll, StepsAboveTheTopRowScrollOnlyUntilTheTargetRowShows) {
  const std::uint64_t top = 150;
  const auto same = [](const View&, std::uint64_t s) { return s; };
  const auto prev = [](const View&, std::uint64_t s) { return s - 1; };
  const auto paged = [](const View& v, std::uint64_t s) { return s - v.page; };
  const auto at_top = [](const View& v, std::uint64_t r) { return v.y(r); };
  const std::vector<EdgeCase> cases = {
      {"Up",
       nav(NavCode::Move, NavDirection::Up),
       {},
       prev,
       prev,
       [&](const View& v, std::uint64_t s) { return at_top(v, s - 1); }},
      {"Shift+Up",
       nav(NavCode::Extend, NavDirection::Up),
       {},
       same,
       prev,
       [&](const View& v, std::uint64_t s) { return at_top(v, s - 1); }},
      {"PageUp",
       nav(NavCode::PageUp, NavDirection::Up),
       {},
       paged,
       paged,
       [&](const View& v, std::uint64_t s) { return at_top(v, s - v.page); }},
      {"Shift+PageUp",
       nav(NavCode::ExtendPageUp, NavDirection::Up),
       {},
       same,
       paged,
       [&](const View& v, std::uint64_t s) { return at_top(v, s - v.page); }},
      {"Ctrl+Up",
       nav(NavCode::ColumnStart, NavDirection::Up),
       {},
       [](const View&, std::uint64_t) { return std::uint64_t{0}; },
       [](const View&, std::uint64_t) { return std::uint64_t{0}; },
       [](const View&, std::uint64_t) { return 0.0; }},
      {"Alt+Up",
       {},
       pan(ViewportCode::PanUp),
       same,
       same,
       [&](const View& v, std::uint64_t s) { return at_top(v, s - 1); }},
  };
  for (const EdgeCase& c : cases) {
    start_at(top, top);
    ASSERT_EQ(view_.begin, top);
    run(c, top);
  }
}

}  // namespace
}  // namespace velmora::grid
