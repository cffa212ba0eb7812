#include "grid_model/navigation.hpp"

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmora::grid {
namespace {

using compute::GroupHeader;

// Commands by their numeric codes, so the cases also pin the codes' values.
NavCommand nav(std::uint8_t code, NavDirection d = NavDirection::Left, std::int64_t dr = 0,
               std::int64_t dc = 0) {
  return NavCommand{static_cast<NavCode>(code), d, dr, dc};
}
ViewportCommand viewport(std::uint64_t code, std::uint64_t payload) {
  return ViewportCommand{static_cast<ViewportCode>(code), payload};
}

struct Table {
  std::vector<std::size_t> visible;
  std::vector<std::uint32_t> offsets;
  std::vector<GroupHeader> headers;
  std::uint64_t rows = 0;

  NavContext ctx(std::optional<TableViewport> last = std::nullopt) const {
    NavContext c;
    c.row_count = rows;
    c.visible = visible;
    c.offsets = offsets;
    c.headers = headers;
    c.last_visible = last;
    c.display_rows = offsets.size() >= 2 ? offsets.back() : rows;
    c.tops = RowTops{nullptr, RowGeometry{}, 20.0f};
    return c;
  }
};

TableViewport rows_cols(std::uint64_t r0, std::uint64_t r1, std::uint64_t c0, std::uint64_t c1) {
  return TableViewport{0, 1, c0, c1, r0, r1};
}

// Two top-level groups: A rows 0..3 collapsed, B rows 3..8 expanded.
Table grouped_table() {
  Table t;
  t.rows = 8;
  t.visible = {0, 1, 2};
  t.headers = {GroupHeader{"A", 0, 3, compute::kNoParent, 0},
               GroupHeader{"B", 3, 8, compute::kNoParent, 0}};
  t.offsets = {0, 1, 7};  // A's header row, B's header row, total
  return t;
}

TEST(ClampIndex, ClampsSignedIntoLength) {
  EXPECT_EQ(clamp_index(-3, 5), 0u);
  EXPECT_EQ(clamp_index(7, 5), 4u);
  EXPECT_EQ(clamp_index(2, 5), 2u);
  EXPECT_EQ(clamp_index(2, 0), 0u);
}

TEST(LocateScrollTarget, RowsInsideTheLastViewAreNotScrolledUnlessForced) {
  const std::vector<std::size_t> order{4, 2, 7};
  const TableViewport v = rows_cols(10, 20, 1, 3);
  struct Case {
    std::uint64_t row;
    bool force;
    bool scrolls;
  };
  for (const Case c : {Case{11, false, false}, Case{18, false, false}, Case{10, false, true},
                       Case{19, false, true}, Case{15, true, true}, Case{40, false, true}}) {
    const ScrollTarget t = locate_scroll_target({}, {}, order, c.row, std::nullopt, v, c.force);
    EXPECT_EQ(t.scroll_row, c.scrolls) << c.row;
    EXPECT_EQ(t.row, c.row);
    EXPECT_FALSE(t.scroll_col);
  }
  // Columns: widget column k + 1; edges of the visible range are scrolled to.
  EXPECT_EQ(locate_scroll_target({}, {}, order, std::nullopt, 2, v, false),
            (ScrollTarget{false, 0, true, 2}));  // k + 2 >= end
  const TableViewport wide = rows_cols(0, 5, 1, 5);
  EXPECT_FALSE(locate_scroll_target({}, {}, order, std::nullopt, 2, wide, true).scroll_col);
  EXPECT_FALSE(locate_scroll_target({}, {}, order, std::nullopt, 9, wide, false).scroll_col);
  EXPECT_FALSE(locate_scroll_target({}, {}, {}, std::nullopt, 4, std::nullopt, false).scroll_col);
}

TEST(LocateScrollTarget, GroupedRowsMapThroughExpandedGroupsOnly) {
  const Table t = grouped_table();
  EXPECT_EQ(display_row_of(t.offsets, t.headers, 3), std::optional<std::uint64_t>(2));
  EXPECT_EQ(display_row_of(t.offsets, t.headers, 7), std::optional<std::uint64_t>(6));
  EXPECT_EQ(display_row_of(t.offsets, t.headers, 1), std::nullopt);  // collapsed A
  EXPECT_FALSE(
      locate_scroll_target(t.offsets, t.headers, t.visible, 1, std::nullopt, std::nullopt, true)
          .scroll_row);
}

// The first rows of a grouped view may lie under its pinned headers: a
// target among them is scrolled to (the scroll leaves it where it is when
// it shows), one further down is not.
TEST(LocateScrollTarget, RowsPinnedHeadersMayCoverAreScrolledTo) {
  const std::vector<std::size_t> order{0};
  const TableViewport v = rows_cols(10, 20, 1, 2);
  for (const auto& [row, scrolls] :
       {std::pair<std::uint64_t, bool>{11, true}, {12, true}, {13, false}, {18, false}}) {
    EXPECT_EQ(locate_scroll_target({}, {}, order, row, std::nullopt, v, false, 2).scroll_row,
              scrolls)
        << row;
  }
}

struct NavCase {
  const char* name;
  NavCommand cmd;
  std::optional<CellRect> selection;
  std::optional<CellPos> cursor;
  std::optional<CellRect> want_selection;
  std::optional<CellPos> want_cursor;
  SelectionKind want_kind = SelectionKind::Cells;
};

// A 10 x 4 table, no grouping, last frame showing rows 0..5.
TEST(NavCommand, EveryCodeOnAPlainTable) {
  Table t;
  t.rows = 10;
  t.visible = {0, 1, 2, 3};
  const CellRect one{5, 1, 5, 1};
  const CellPos at{5, 1};
  const CellRect block{3, 1, 6, 2};  // anchor (3, 1), moving corner (6, 2)
  const CellPos anchor{3, 1};
  const NavCase cases[] = {
      {"MoveLeft", nav(0, NavDirection::Left), one, at, CellRect{5, 0, 5, 0}, CellPos{5, 0}},
      {"MoveRightAtEdge", nav(0, NavDirection::Right), CellRect{5, 3, 5, 3}, CellPos{5, 3},
       CellRect{5, 3, 5, 3}, CellPos{5, 3}},
      {"MoveDownLastRow", nav(0, NavDirection::Down), CellRect{9, 1, 9, 1}, CellPos{9, 1},
       CellRect{9, 1, 9, 1}, CellPos{9, 1}},
      {"MoveUp", nav(0, NavDirection::Up), one, at, CellRect{4, 1, 4, 1}, CellPos{4, 1}},
      {"ExtendDown", nav(1, NavDirection::Down), block, anchor, CellRect{3, 1, 7, 2}, anchor},
      {"ExtendLeft", nav(1, NavDirection::Left), block, anchor, CellRect{3, 1, 6, 1}, anchor},
      {"TranslateDown", nav(2, NavDirection::Down), block, anchor, CellRect{4, 1, 7, 2},
       CellPos{4, 1}},
      {"TranslateLeftAtColumn0", nav(2, NavDirection::Left), CellRect{2, 0, 3, 1}, CellPos{2, 0},
       CellRect{2, 0, 3, 1}, CellPos{2, 0}},
      {"TranslateRightAtLastColumn", nav(2, NavDirection::Right), CellRect{2, 2, 3, 3},
       CellPos{2, 2}, CellRect{2, 2, 3, 3}, CellPos{2, 2}},
      {"TranslateByClamped", nav(3, NavDirection::Left, 100, -100), block, anchor,
       CellRect{6, 0, 9, 1}, CellPos{6, 0}},
      {"RowStart", nav(4), one, at, CellRect{5, 0, 5, 0}, CellPos{5, 0}},
      {"RowEnd", nav(5), one, at, CellRect{5, 3, 5, 3}, CellPos{5, 3}},
      {"ExtendRowStart", nav(6), block, anchor, CellRect{3, 0, 6, 1}, anchor},
      {"ExtendRowEnd", nav(7), block, anchor, CellRect{3, 1, 6, 3}, anchor},
      {"TableStart", nav(8), one, at, CellRect{0, 0, 0, 0}, CellPos{0, 0}},
      {"TableEnd", nav(9), one, at, CellRect{9, 3, 9, 3}, CellPos{9, 3}},
      {"ExtendTableStart", nav(10), block, anchor, CellRect{0, 0, 3, 1}, anchor},
      {"ExtendTableEnd", nav(11), block, anchor, CellRect{3, 1, 9, 3}, anchor},
      {"ColumnStart", nav(12), one, at, CellRect{0, 1, 0, 1}, CellPos{0, 1}},
      {"ColumnEnd", nav(13), one, at, CellRect{9, 1, 9, 1}, CellPos{9, 1}},
      {"ExtendColumnStart", nav(14), block, anchor, CellRect{0, 1, 3, 2}, anchor},
      {"ExtendColumnEnd", nav(15), block, anchor, CellRect{3, 1, 9, 2}, anchor},
      {"PageUp", nav(16), one, at, CellRect{0, 1, 0, 1}, CellPos{0, 1}},
      {"PageDown", nav(17), CellRect{1, 1, 1, 1}, CellPos{1, 1}, CellRect{6, 1, 6, 1},
       CellPos{6, 1}},
      {"ExtendPageUp", nav(18), block, anchor, CellRect{1, 1, 3, 2}, anchor},
      {"ExtendPageDown", nav(19), block, anchor, CellRect{3, 1, 9, 2}, anchor},
      {"SelectAll", nav(20), one, at, CellRect{0, 0, 9, 3}, CellPos{0, 0}},
      {"ClearSelection", nav(21), one, at, std::nullopt, std::nullopt},
      {"SelectColumnsReversed", nav(22), CellRect{4, 3, 6, 1}, CellPos{4, 3}, CellRect{0, 1, 9, 3},
       CellPos{0, 3}, SelectionKind::Columns},
      {"SelectRows", nav(23), CellRect{6, 2, 4, 1}, CellPos{6, 2}, CellRect{4, 0, 6, 3},
       CellPos{6, 0}, SelectionKind::Rows},
      // A selection dragged bottom-right to top-left shifts by its normalised edges.
      {"TranslateUpReversedAtTop", nav(2, NavDirection::Up), CellRect{2, 2, 0, 1}, CellPos{2, 2},
       CellRect{0, 1, 2, 2}, CellPos{2, 2}},
      {"TranslateLeftReversed", nav(2, NavDirection::Left), CellRect{4, 1, 2, 0}, CellPos{4, 1},
       CellRect{2, 0, 4, 1}, CellPos{4, 1}},
      // Stale indices from before the table shrank are pulled back inside.
      {"StaleCursorMove", nav(0, NavDirection::Down), CellRect{50, 9, 50, 9}, CellPos{50, 9},
       CellRect{9, 3, 9, 3}, CellPos{9, 3}},
      {"StaleTranslate", nav(2, NavDirection::Left), CellRect{12, 2, 14, 5}, CellPos{12, 2},
       CellRect{7, 1, 9, 3}, CellPos{7, 1}},
  };
  for (const NavCase& c : cases) {
    GridState g;
    g.selection = c.selection;
    g.cursor = c.cursor;
    g.nav_command = c.cmd;
    EXPECT_TRUE(run_nav_command(g, t.ctx(rows_cols(0, 5, 1, 5)))) << c.name;
    EXPECT_EQ(g.selection, c.want_selection) << c.name;
    EXPECT_EQ(g.cursor, c.want_cursor) << c.name;
    EXPECT_EQ(g.selection_kind, c.want_kind) << c.name;
    EXPECT_EQ(g.nav_command.code, NavCode::None) << c.name;
  }
}

TEST(NavCommand, TwoExtendRightThenLeft) {
  Table t;
  t.rows = 5;
  t.visible = {0, 1, 2, 3, 4};
  GridState g;
  g.selection = CellRect{1, 1, 1, 1};
  g.cursor = CellPos{1, 1};
  for (NavDirection d : {NavDirection::Right, NavDirection::Right}) {
    g.nav_command = nav(1, d);
    run_nav_command(g, t.ctx());
  }
  EXPECT_EQ(g.selection, (CellRect{1, 1, 1, 3}));
  EXPECT_EQ(g.cursor, (CellPos{1, 1}));
  g.nav_command = nav(1, NavDirection::Left);
  run_nav_command(g, t.ctx());
  EXPECT_EQ(g.selection, (CellRect{1, 1, 1, 2}));
}

TEST(NavCommand, EmptyTablesAndNoVisibleColumnsStayAtZero) {
  // Without the signed shifts these wrap to about 2^64.
  for (const std::uint64_t rows : {0u, 3u}) {
    for (const bool no_cols : {true, false}) {
      Table t;
      t.rows = rows;
      if (!no_cols) t.visible = {0, 1};
      for (std::uint8_t code = 0; code < 24; ++code) {
        for (NavDirection d :
             {NavDirection::Left, NavDirection::Right, NavDirection::Up, NavDirection::Down}) {
          GridState g;
          g.selection = CellRect{0, 0, 0, 0};
          g.cursor = CellPos{0, 0};
          g.nav_command = nav(code, d, 3, 3);
          run_nav_command(g, t.ctx(rows_cols(0, 0, 0, 0)));
          if (!g.selection) continue;
          const std::uint64_t max_r = rows == 0 ? 0 : rows - 1;
          const std::uint64_t max_c = no_cols ? 0 : 1;
          EXPECT_LE(std::max(g.selection->r1, g.selection->r2), max_r) << int(code);
          EXPECT_LE(std::max(g.selection->c1, g.selection->c2), max_c) << int(code);
          EXPECT_LE(g.cursor->row, max_r);
          EXPECT_LE(g.cursor->col, max_c);
        }
      }
    }
  }
}

TEST(NavCommand, GroupedMovesSkipCollapsedGroupsButExtendDoesNot) {
  // A rows 0..3 expanded, B rows 3..5 collapsed, C rows 5..8 expanded.
  Table t;
  t.rows = 8;
  t.visible = {0, 1};
  t.headers = {GroupHeader{"A", 0, 3, compute::kNoParent, 0},
               GroupHeader{"B", 3, 5, compute::kNoParent, 0},
               GroupHeader{"C", 5, 8, compute::kNoParent, 0}};
  t.offsets = {0, 4, 5, 9};
  GridState g;
  g.selection = CellRect{2, 0, 2, 0};
  g.cursor = CellPos{2, 0};
  g.nav_command = nav(0, NavDirection::Down);
  run_nav_command(g, t.ctx());
  EXPECT_EQ(g.cursor, (CellPos{5, 0}));
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(6));  // C's first member row

  g.selection = CellRect{2, 0, 2, 0};
  g.cursor = CellPos{2, 0};
  g.nav_command = nav(1, NavDirection::Down);
  run_nav_command(g, t.ctx());
  EXPECT_EQ(g.selection, (CellRect{2, 0, 3, 0}));
  EXPECT_FALSE(g.scroll_to_row.has_value());  // row 3 is in the collapsed group

  // TableStart / TableEnd are the first and last rows of expanded groups.
  g.nav_command = nav(9);
  run_nav_command(g, t.ctx());
  EXPECT_EQ(g.cursor, (CellPos{7, 1}));

  // PageDown counts expanded rows: 30-row view in a table of 100 rows.
  Table big;
  big.rows = 100;
  big.visible = {0};
  big.headers = {GroupHeader{"A", 0, 10, compute::kNoParent, 0},
                 GroupHeader{"B", 10, 50, compute::kNoParent, 0},
                 GroupHeader{"C", 50, 100, compute::kNoParent, 0}};
  big.offsets = {0, 11, 12, 63};  // B collapsed
  g = GridState{};
  g.cursor = CellPos{5, 0};
  g.nav_command = nav(17);
  run_nav_command(g, big.ctx(rows_cols(0, 30, 1, 2)));
  EXPECT_EQ(g.cursor, (CellPos{75, 0}));  // 5 rows of A, then 25 into C
}

TEST(NavCommand, DefaultCellIsTheFirstFullyVisibleOne) {
  Table t;
  t.rows = 100;
  t.visible = {0, 1, 2, 3, 4};
  GridState g;
  g.nav_command = nav(0, NavDirection::Right);
  run_nav_command(g, t.ctx(rows_cols(40, 70, 2, 5)));
  EXPECT_EQ(g.cursor, (CellPos{41, 3}));  // (41, 2) moved right

  // The header row of a grouped view gives row 0; member rows map into the group.
  const Table gt = grouped_table();
  g = GridState{};
  g.nav_command = nav(4);
  run_nav_command(g, gt.ctx(rows_cols(1, 5, 0, 3)));
  EXPECT_EQ(g.cursor, (CellPos{3, 0}));  // display row 2: B's first member row
}

TEST(NavCommand, KeyboardStepFlagFollowsTheCode) {
  Table t;
  t.rows = 10;
  t.visible = {0, 1};
  for (std::uint8_t code = 0; code < 24; ++code) {
    GridState g;
    g.cursor = CellPos{5, 0};
    g.keyboard_step = code % 2 == 0;  // some codes must leave it as it was
    const bool before = g.keyboard_step;
    g.nav_command = nav(code, NavDirection::Down);
    run_nav_command(g, t.ctx());
    const bool smooth = code <= 2 || (code >= 16 && code <= 19);
    const bool plain = code >= 4 && code <= 15;
    EXPECT_EQ(g.keyboard_step, smooth ? true : plain ? false : before) << int(code);
  }
}

TEST(GotoRequest, CentringPutsTheRowInTheMiddle) {
  Table t;
  t.rows = 5000;
  t.visible = {0};
  GridState g;
  g.goto_request = GotoRequest{1000, std::nullopt};
  g.center_on_scroll = true;
  run_goto_request(g, t.ctx(rows_cols(0, 20, 0, 2)));  // 20 rows of 20 points = 400
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(990));
  EXPECT_TRUE(g.align_top);
  EXPECT_FALSE(g.goto_request.has_value());
  EXPECT_FALSE(g.center_on_scroll);

  // Without centring a row strictly inside the last view does not scroll.
  g = GridState{};
  g.goto_request = GotoRequest{10, std::nullopt};
  run_goto_request(g, t.ctx(rows_cols(0, 20, 0, 2)));
  EXPECT_FALSE(g.scroll_to_row.has_value());
  EXPECT_FALSE(g.align_top);
  // With centring near the top it lands on row 0, forced.
  g.goto_request = GotoRequest{3, std::nullopt};
  g.center_on_scroll = true;
  run_goto_request(g, t.ctx(rows_cols(0, 20, 0, 2)));
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(0));

  // A column-only request scrolls horizontally only.
  g = GridState{};
  g.scroll_to_row = 7;
  g.goto_request = GotoRequest{std::nullopt, 0};
  run_goto_request(g, t.ctx());
  EXPECT_FALSE(g.scroll_to_row.has_value());
  EXPECT_EQ(g.scroll_to_col, std::optional<std::uint64_t>(1));

  // Grouped: half the visible rows are subtracted.
  const Table gt = grouped_table();
  g = GridState{};
  g.goto_request = GotoRequest{7, std::nullopt};
  g.center_on_scroll = true;
  run_goto_request(g, gt.ctx(rows_cols(0, 4, 0, 3)));
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(4));  // display 6 - 2
  // Half a view above position 4 lies in collapsed A: the rows shown are
  // counted, so the view still scrolls (display 3 - 2, B's header row).
  g = GridState{};
  g.goto_request = GotoRequest{4, std::nullopt};
  g.center_on_scroll = true;
  run_goto_request(g, gt.ctx(rows_cols(3, 7, 0, 3)));
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(1));
  EXPECT_TRUE(g.align_top);
}

TEST(SearchJump, ScrollsToTheHitOnce) {
  Table t;
  t.rows = 100;
  t.visible = {3, 1};
  GridState g;
  g.search_hit = SearchHit{60, 1};
  g.search_jump = true;
  run_search_jump(g, t.ctx(rows_cols(0, 20, 1, 3)));
  EXPECT_FALSE(g.search_jump);
  EXPECT_EQ(g.scroll_to_row, std::optional<std::uint64_t>(60));
  EXPECT_EQ(g.scroll_to_col, std::optional<std::uint64_t>(2));
  g.scroll_to_row.reset();
  run_search_jump(g, t.ctx(rows_cols(0, 20, 1, 3)));
  EXPECT_FALSE(g.scroll_to_row.has_value());
}

TEST(ViewportCommand, EveryCode) {
  Table t;
  t.rows = 100;
  t.visible = {0, 1, 2, 3, 4, 5};  // widget columns 0..6
  struct Case {
    const char* name;
    std::uint64_t code, payload;
    TableViewport view;
    std::optional<std::uint64_t> row, col;
    bool top, bottom, step;
  };
  const std::optional<std::uint64_t> none;
  const Case cases[] = {
      {"PanUp", 0, 0, rows_cols(10, 30, 1, 4), 9, none, true, false, true},
      {"PanUpAtTop", 0, 0, rows_cols(0, 30, 1, 4), 0, none, true, false, true},
      {"PanDown", 1, 0, rows_cols(10, 30, 1, 4), 30, none, false, true, true},
      {"PanDownAtEnd", 1, 0, rows_cols(80, 100, 1, 4), 99, none, false, true, true},
      {"PanLeftNeverGutter", 2, 0, rows_cols(0, 5, 1, 4), none, 1, false, false, true},
      {"PanLeft", 2, 0, rows_cols(0, 5, 3, 6), none, 2, false, false, true},
      {"PanRightAtEnd", 3, 0, rows_cols(0, 5, 3, 7), none, 6, false, true, true},
      {"PageLeft", 4, 0, rows_cols(0, 5, 5, 7), none, 3, false, false, false},
      {"PageLeftFromStart", 4, 0, rows_cols(0, 5, 0, 3), none, 1, false, false, false},
      {"PageLeftEmpty", 4, 0, rows_cols(0, 5, 4, 4), none, 3, false, false, false},
      {"PageRight", 5, 0, rows_cols(0, 5, 1, 4), none, 4, false, false, false},
      {"PageRightEmpty", 5, 0, rows_cols(0, 5, 6, 6), none, 6, false, false, false},
      {"JumpToColumn", 6, 2, rows_cols(0, 5, 1, 4), none, 3, false, false, true},
      {"JumpBeyond", 6, 6, rows_cols(0, 5, 1, 4), none, none, false, false, false},
  };
  for (const Case& c : cases) {
    GridState g;
    g.viewport_command = viewport(c.code, c.payload);
    run_viewport_command(g, t.ctx(c.view));
    EXPECT_EQ(g.scroll_to_row, c.row) << c.name;
    EXPECT_EQ(g.scroll_to_col, c.col) << c.name;
    EXPECT_EQ(g.align_top, c.top) << c.name;
    EXPECT_EQ(g.align_bottom, c.bottom) << c.name;
    EXPECT_EQ(g.keyboard_step, c.step) << c.name;
    EXPECT_EQ(g.viewport_command.code, ViewportCode::None) << c.name;
  }
}

TEST(ViewportCommand, NoVisibleColumnsRequestNoColumnAndNoViewDropsTheCommand) {
  Table t;
  t.rows = 10;  // every column hidden: only the gutter exists
  for (std::uint64_t code : {2u, 3u, 4u, 5u, 6u}) {
    GridState g;
    g.viewport_command = viewport(code, 0);
    run_viewport_command(g, t.ctx(rows_cols(0, 5, 0, 1)));
    EXPECT_FALSE(g.scroll_to_col.has_value()) << code;
  }
  GridState g;
  g.viewport_command = viewport(1, 0);
  EXPECT_FALSE(run_viewport_command(g, t.ctx()));
  EXPECT_FALSE(g.scroll_to_row.has_value());
  EXPECT_EQ(g.viewport_command.code, ViewportCode::None);
}

TEST(GridCommands, OnlyTheLastPostedCommandRuns) {
  Table t;
  t.rows = 10;
  t.visible = {0, 1};
  GridState g;
  g.cursor = CellPos{5, 0};
  g.nav_command = nav(0, NavDirection::Left);
  g.nav_command = nav(0, NavDirection::Down);  // a later post replaces the earlier one
  EXPECT_TRUE(run_grid_commands(g, t.ctx()));
  EXPECT_EQ(g.cursor, (CellPos{6, 0}));
  // ClearSelection, then an arrow starts from the first visible cell.
  g.nav_command = nav(21);
  run_grid_commands(g, t.ctx());
  EXPECT_FALSE(g.cursor.has_value());
  EXPECT_FALSE(g.selection.has_value());
  g.nav_command = nav(0, NavDirection::Down);
  run_grid_commands(g, t.ctx(rows_cols(3, 8, 1, 3)));
  EXPECT_EQ(g.cursor, (CellPos{5, 1}));  // from (4, 1)
}

TEST(GridCommands, ARowOnTheBodysBottomEdgeDoesNotCountAsShown) {
  // Rows of 20 points; the view starts at row 10 and its 300-point body ends
  // exactly on row 24's bottom, yet the table counts row 25 (whose top lies
  // on that edge) as visible.
  Table t;
  t.rows = 100;
  t.visible = {0, 1};
  const TableViewport view = rows_cols(10, 26, 1, 3);
  auto run = [&](GridState g, float body_height) {
    g.top_anchor = RowAnchor{10, 0.0f};
    g.body_rect = Rect::from_size({0, 30}, {400, body_height});
    run_grid_commands(g, t.ctx(view));
    return g;
  };
  GridState pan;
  pan.viewport_command = viewport(1, 0);
  EXPECT_EQ(run(pan, 300.0f).scroll_to_row, 25u) << "the next row in, one row down";
  EXPECT_EQ(run(pan, 310.0f).scroll_to_row, 26u) << "row 25 shows half: the one after it";
  GridState page;
  page.cursor = CellPos{12, 0};
  page.nav_command = nav(17);  // PageDown
  EXPECT_EQ(run(page, 300.0f).cursor, (CellPos{27, 0})) << "15 rows shown, 15 rows on";
  EXPECT_EQ(run(page, 310.0f).cursor, (CellPos{28, 0}));
}

// A search hit or a chosen row in a collapsed group opens the group, and the
// layout that shows it comes a frame or a job later: the jump stays posted
// until then, and scrolls to the row once its layout is in place. Without a
// layout on its way, a row no group shows is not scrolled to.
TEST(GridCommands, AJumpIntoAGroupBeingOpenedWaitsForItsLayout) {
  using Post = std::function<void(GridState&)>;
  const Post jump = [](GridState& g) {
    g.search_hit = SearchHit{1, 1};
    g.search_jump = true;
  };
  const Post go_to = [](GridState& g) { g.goto_request = GotoRequest{2, std::nullopt}; };
  for (const Post& post : {jump, go_to}) {
    Table t = grouped_table();  // A (rows 0..3) collapsed
    GridState g;
    post(g);
    NavContext ctx = t.ctx();
    ctx.layout_pending = true;
    EXPECT_TRUE(run_grid_commands(g, ctx)) << "the next frame is asked for";
    EXPECT_TRUE(g.search_jump || g.goto_request.has_value());
    EXPECT_FALSE(g.scroll_to_row.has_value());

    t.offsets = {0, 4, 10};  // A opened: its rows are display rows 1..3
    run_grid_commands(g, t.ctx());
    EXPECT_FALSE(g.search_jump || g.goto_request.has_value());
    ASSERT_TRUE(g.scroll_to_row.has_value());
    EXPECT_EQ(*g.scroll_to_row, g.search_hit ? 2u : 3u);

    t = grouped_table();
    g = GridState{};
    post(g);
    run_grid_commands(g, t.ctx());
    EXPECT_FALSE(g.search_jump || g.goto_request.has_value());
    EXPECT_FALSE(g.scroll_to_row.has_value());
  }
}

}  // namespace
}  // namespace velmora::grid
