// Body cell rules: grouped row mapping, stripes, the selection handle,
// separators, the partial-display test, hit outlines and selection input.

#include <gtest/gtest.h>

#include "compute/grouped_layout.hpp"
#include "grid_model/body_cells.hpp"

namespace velmora::grid {
namespace {

using compute::GroupHeader;
using compute::kNoParent;

// The colour checks below pass this palette in and compare against its entries by index, so they
// pin which entry is picked rather than concrete colour values.
const ui::Palette& pal() {
  return ui::palette(ui::Theme::Dark);
}

TEST(LocateBodyRow, GroupedRowsMapToConsecutivePositions) {
  // A (collapsed) with A/x, A/y; B with B/z over rows 2..5: [0, 1, 1, 1, 2, 6].
  const std::vector<GroupHeader> headers{
      {"A", 0, 2, kNoParent, 0}, {"x", 0, 1, 0, 1}, {"y", 1, 2, 0, 1},
      {"B", 2, 5, kNoParent, 0}, {"z", 2, 5, 3, 1},
  };
  // Offsets hold the position where each header starts, with the total at the end. Collapsing A
  // leaves x and y no positions, so entries 1 to 3 all equal 1. Group z takes four positions, its
  // header at 2 and three members at 3 to 5, which gives the final 6.
  const auto layout = compute::build_grouped_layout(headers, view::CollapsedSet{{"A"}});
  const std::span<const std::uint32_t> off = layout.offsets;
  EXPECT_EQ(locate_body_row(off, headers, 0), BodyRow{GroupHeaderRow{0}});
  // Three headers share start 1, and the last of them is the one shown. Taking the first match
  // would return x, which is hidden under A.
  EXPECT_EQ(locate_body_row(off, headers, 1), BodyRow{GroupHeaderRow{3}});  // not hidden 1, 2
  EXPECT_EQ(locate_body_row(off, headers, 2), BodyRow{GroupHeaderRow{4}});
  // A member row is the group's first row plus the distance past its header: 2 + (3 - 2 - 1) = 2,
  // and position 5 gives 2 + (5 - 2 - 1) = 4.
  EXPECT_EQ(locate_body_row(off, headers, 3), BodyRow{MemberRow{2}});
  EXPECT_EQ(locate_body_row(off, headers, 5), BodyRow{MemberRow{4}});
  // Ungrouped: the display row is the position.
  EXPECT_EQ(locate_body_row({}, {}, 7), BodyRow{MemberRow{7}});
  // A lone zero offset without headers means no groups, so it must behave like the empty spans
  // above.
  const std::vector<std::uint32_t> single{0};
  EXPECT_EQ(locate_body_row(single, {}, 7), BodyRow{MemberRow{7}});

  EXPECT_EQ(stripe_color(pal(), 2), pal()[8]);
  EXPECT_EQ(stripe_color(pal(), 3), pal()[9]);
  // Display rows count from 0, the printed number from 1.
  EXPECT_EQ(row_number_text(0), "1");
  EXPECT_EQ(row_number_text(41), "42");
}

TEST(SelectionHandle, CornerFollowsTheCursorsSideOfTheSelection) {
  const Rect cell{0, 0, 100, 20};
  GridState st;
  st.cursor = CellPos{5, 2};
  struct Case {
    CellRect sel;
    float cx, cy;
  };
  // The centre sits 2 plus the radius inside the cell, here 5.5 from an edge, so the far corner
  // lies at 94.5, 14.5.
  const float r = 3.5f, in = 2 + r;
  const Case cases[] = {
      {{5, 2, 5, 2}, in, in},             // single cell: top left
      {{1, 0, 5, 2}, 100 - in, 20 - in},  // cursor at bottom right
      {{5, 2, 9, 4}, in, in},             // cursor at top left
      {{1, 2, 5, 2}, in, 20 - in},        // one column wide: stays left
  };
  for (const Case& c : cases) {
    const auto h = selection_handle(st, c.sel, 5, 2, cell, 1.0f);
    ASSERT_TRUE(h);
    EXPECT_FLOAT_EQ(h->cx, c.cx);
    EXPECT_FLOAT_EQ(h->cy, c.cy);
    EXPECT_FLOAT_EQ(h->radius, r);
    // The hit box reaches 4 beyond the radius on each side, making it 15 wide for a circle 7 wide.
    EXPECT_FLOAT_EQ(h->hit.width(), 2 * (r + 4));
  }
  // The handle belongs to the cursor's own cell, so the neighbour in column 3 gets none. Without a
  // selection even the cursor cell has none.
  EXPECT_FALSE(selection_handle(st, CellRect{5, 2, 5, 2}, 5, 3, cell, 1.0f));
  EXPECT_FALSE(selection_handle(st, std::nullopt, 5, 2, cell, 1.0f));
  // Proportional scaling would give 1.75 at 0.5; the radius stays at 3.
  EXPECT_FLOAT_EQ(selection_handle(st, CellRect{5, 2, 5, 2}, 5, 2, cell, 0.5f)->radius, 3.0f);
}

TEST(BodySeparator, MarkedThenBetweenSelectedColumns) {
  const CellRect sel{0, 1, 3, 3};
  const ui::Rgba a = pal()[19], b = pal()[7];
  // Each channel is averaged with integer division, so an odd sum rounds down; the expected value
  // must do the same to match exactly.
  const ui::Rgba between{static_cast<std::uint8_t>((a.r + b.r) / 2),
                         static_cast<std::uint8_t>((a.g + b.g) / 2),
                         static_cast<std::uint8_t>((a.b + b.b) / 2), 255};
  // The selection covers columns 1 to 3, so the separator after column 1 has selected cells on
  // both sides and takes the blend.
  EXPECT_EQ(body_separator_color(pal(), false, sel, 2, 1, 6), between);
  EXPECT_EQ(body_separator_color(pal(), false, sel, 2, 3, 6), b);  // last selected column
  EXPECT_EQ(body_separator_color(pal(), false, sel, 2, 0, 6), b);  // outside
  // Column 5 is the last of 6, so nothing visible follows it, although the selection runs on to
  // column 9.
  EXPECT_EQ(body_separator_color(pal(), false, CellRect{0, 0, 3, 9}, 2, 5, 6), b);  // last visible
  EXPECT_EQ(body_separator_color(pal(), true, sel, 2, 1, 6), pal()[14]);            // marked wins
  EXPECT_EQ(selection_fill(pal(), SelectionKind::Cells), ui::hover_tint(pal()));
  EXPECT_EQ(selection_fill(pal(), SelectionKind::Rows), ui::selection_tint(pal()));
  EXPECT_EQ(box_intersection(Rect{0, 0, 10, 10}, Rect{5, 5, 20, 20}), (Rect{5, 5, 10, 10}));
  // These boxes share just the edge at x = 10, and an overlap of zero width counts as none.
  EXPECT_FALSE(box_intersection(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}));
}

TEST(PartialDisplay, NumbersAndText) {
  ColumnDisplayInfo rounded;
  rounded.kind = 0;
  // Three fraction digits shown with two lose one, so the display is partial; with two digits
  // nothing is lost.
  rounded.frac_digits = 3;
  rounded.spec = NumberDisplaySpec{2, NumberFormatKind::Default, false};
  ColumnDisplayInfo exact = rounded;
  exact.frac_digits = 2;
  ColumnDisplayInfo compact = exact;
  compact.spec = NumberDisplaySpec{1, NumberFormatKind::Compact, false};

  auto number = [](const ColumnDisplayInfo* i) {
    PartialDisplayInput in;
    in.empty = false;
    in.formatted_number = true;
    in.info = i;
    return partial_display(in);
  };
  EXPECT_TRUE(number(&rounded));
  EXPECT_FALSE(number(&exact));
  EXPECT_TRUE(number(&compact));

  auto text = [](std::uint64_t chars, bool wraps, std::uint64_t lines, float w) {
    PartialDisplayInput in;
    in.empty = chars == 0;
    in.chars = chars;
    in.wraps = wraps;
    in.lines = lines;
    in.cell_width = w;
    in.ch = 8.0f;
    return partial_display(in);
  };
  EXPECT_FALSE(text(0, false, 1, 0));
  EXPECT_FALSE(text(10, false, 1, 86));  // 80 <= 86 - 6
  EXPECT_TRUE(text(11, false, 1, 86));
  // Wrapped text loses 12 of the width instead of 6: (92 - 12) / 8 = 10 characters per row, so 20
  // fill two rows and 21 overflow.
  EXPECT_FALSE(text(20, true, 2, 92));  // 10 per row x 2
  EXPECT_TRUE(text(21, true, 2, 92));
  EXPECT_TRUE(text(11, true, 1, 86));  // one line: the single-line test
  EXPECT_FALSE(text(2, true, 2, 5));   // at least 1 per row
  EXPECT_TRUE(text(3, true, 2, 5));

  EXPECT_EQ(cell_tooltip(true, false, true), TooltipKind::Matches);
  EXPECT_EQ(cell_tooltip(true, false, false), TooltipKind::Plain);
  // The second argument suppresses the tooltip even for a partially shown cell, and the next check
  // shows that matches alone do not raise one.
  EXPECT_EQ(cell_tooltip(true, true, false), TooltipKind::None);
  EXPECT_EQ(cell_tooltip(false, false, true), TooltipKind::None);
  EXPECT_EQ(match_highlight(pal(), true), ui::with_alpha(pal()[18], 184));
  EXPECT_EQ(match_highlight(pal(), false), ui::with_alpha(pal()[18], 102));
}

TEST(CellLineCount, IndexWindowAndDefault) {
  RowHeightIndex idx;
  EXPECT_EQ(cell_line_count(nullptr, 3, 2), 2u);
  EXPECT_EQ(cell_line_count(&idx, 3, 2), 2u);  // not built
  reset_row_heights(idx, 10, 1);
  // The window starts at row 4 with heights 3 and 2; 0, 3, 5 are their running sums. Row 6 lies
  // past it and gets the 1 given at the reset, while row 99 is beyond the 10 rows and gets the
  // caller's fallback of 2.
  idx.window = RowHeightWindow{{3, 2}, {0, 3, 5}, 4};
  EXPECT_EQ(cell_line_count(&idx, 4, 2), 3u);
  EXPECT_EQ(cell_line_count(&idx, 5, 2), 2u);
  EXPECT_EQ(cell_line_count(&idx, 6, 2), 1u);
  EXPECT_EQ(cell_line_count(&idx, 99, 2), 2u);
}

TEST(HitOutline, RowWiseBandAndCellOutline) {
  const std::optional<SearchHit> hit = SearchHit{7, 12};
  // A row-wise hit matches on the row alone, so column 3 passes although the hit is in column 12.
  // Position 0 closes the band on the left and position 3 of 4 on the right.
  EXPECT_EQ(hit_outline(hit, true, 7, 3, 0, 4), (HitOutline{true, true, false}));
  EXPECT_EQ(hit_outline(hit, true, 7, 3, 3, 4), (HitOutline{true, false, true}));
  EXPECT_EQ(hit_outline(hit, true, 7, 3, 1, 4), (HitOutline{true, false, false}));
  // A cell hit needs row and column to agree, and both sides are closed wherever the column
  // stands.
  EXPECT_EQ(hit_outline(hit, false, 7, 12, 1, 4), (HitOutline{false, true, true}));
  EXPECT_FALSE(hit_outline(hit, false, 7, 3, 1, 4));
  EXPECT_FALSE(hit_outline(hit, true, 8, 12, 1, 4));
  EXPECT_FALSE(hit_outline(std::nullopt, true, 7, 12, 1, 4));
}

TEST(CellInput, ClickShiftDragAndHandle) {
  GridState st;
  click_cell(st, 4, 2, true);  // shift without a cursor: a plain click
  EXPECT_EQ(st.cursor, (CellPos{4, 2}));
  EXPECT_EQ(st.selection, (CellRect{4, 2, 4, 2}));

  // Shift keeps the cursor as the anchor and orders the corners, so a click up and to the right
  // still gives top before bottom.
  click_cell(st, 1, 5, true);
  EXPECT_EQ(st.cursor, (CellPos{4, 2}));
  EXPECT_EQ(st.selection, (CellRect{1, 2, 4, 5}));

  start_cell_drag(st, 6, 1, false);
  EXPECT_TRUE(st.drag_selecting);
  hover_cell(st, 8, 3);
  EXPECT_EQ(st.selection, (CellRect{6, 1, 8, 3}));
  EXPECT_EQ(st.cursor, (CellPos{6, 1}));
  EXPECT_EQ(st.nav_command.code, NavCode::None);

  // Dragging the handle posts a translation and leaves the selection alone.
  st.drag_selecting = false;
  // Both kinds of drag go through hover_cell, so the selecting flag is cleared first and the
  // handle flag set.
  st.handle_dragging = true;
  const auto before = st.selection;
  hover_cell(st, 6, 1);
  EXPECT_EQ(st.nav_command.code, NavCode::None);  // still on the cursor
  // The delta runs from the cursor at (6, 1) to the hovered cell: 3 - 6 = -3 rows and 4 - 1 = 3
  // columns.
  hover_cell(st, 3, 4);
  EXPECT_EQ(st.nav_command.code, NavCode::TranslateBy);
  EXPECT_EQ(st.nav_command.row_delta, -3);
  EXPECT_EQ(st.nav_command.col_delta, 3);
  EXPECT_EQ(st.selection, before);
}

TEST(RowInput, GutterClicksAndDrags) {
  GridState st;
  click_row(st, 3, 0, false);  // no visible column: nothing
  EXPECT_FALSE(st.selection);

  click_row(st, 3, 5, false);
  EXPECT_EQ(st.selection_kind, SelectionKind::Rows);
  EXPECT_EQ(st.cursor, (CellPos{3, 0}));
  // A row selection spans the visible columns, 0 to count - 1, which is why a count of 0 has to
  // leave the state untouched.
  EXPECT_EQ(st.selection, (CellRect{3, 0, 3, 4}));

  click_row(st, 7, 5, true);
  EXPECT_EQ(st.cursor, (CellPos{3, 0}));
  EXPECT_EQ(st.selection, (CellRect{3, 0, 7, 4}));

  start_row_drag(st, 6, 5, false);
  // Starting without shift moved the anchor to row 6; dragging upward swaps the corners to keep
  // them ordered.
  drag_over_row(st, 2, 5);
  EXPECT_EQ(st.selection, (CellRect{2, 0, 6, 4}));

  const GutterFill in = gutter_fill(pal(), st, st.selection, 4);
  EXPECT_EQ(in.base, pal()[10]);
  EXPECT_EQ(in.selected, ui::with_alpha(pal()[19], 71));
  EXPECT_FALSE(gutter_fill(pal(), st, st.selection, 7).selected);
  // The rectangle still covers row 4, so the missing fill comes from the selection kind alone.
  st.selection_kind = SelectionKind::Cells;
  EXPECT_FALSE(gutter_fill(pal(), st, st.selection, 4).selected);
}

}  // namespace
}  // namespace velmora::grid
