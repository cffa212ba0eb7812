// Header rules: tint, area split, drop reorder, column selection, sort
// indicator and the rounded mark.

#include <cmath>

#include <gtest/gtest.h>

#include "grid_model/header_cells.hpp"

namespace velmora::grid {
namespace {

using view::FilterRule;
using view::GroupKey;
using view::SortDir;
using view::SortKey;

// Checks the pure functions behind a grid's header row, from the rule that tints a cell through
// its layout and label space to drops, column selection, sort glyphs and the rounded mark. No
// window is needed: the functions take plain rects, key lists and a scale, and return values that
// are compared directly. The layout tests feed one result into the next, as header_layout gives
// the areas from which header_label and sort_toggle_hit work. Colours are checked against entries
// of the dark palette returned here, so expectations follow the palette if its entries change.
const ui::Palette& pal() {
  return ui::palette(ui::Theme::Dark);
}

// Column 2 is both grouped and sorted and column 3 both sorted and filtered, so each shows which
// rule wins. Columns 4 and 5 appear only under a switched-off key and must fall through to None.
TEST(HeaderRule, GroupBeatsSortBeatsFilterAndDisabledRulesDoNotTint) {
  const std::vector<GroupKey> groups{{2, true}, {4, false}};
  const std::vector<SortKey> sorts{
      {2, SortDir::Asc, true}, {3, SortDir::Desc, true}, {5, SortDir::Asc, false}};
  FilterRule f;
  f.col = 3;
  FilterRule g;
  g.col = 6;
  const std::vector<FilterRule> filters{f, g};
  EXPECT_EQ(header_rule(groups, sorts, filters, 2), HeaderRule::Group);
  EXPECT_EQ(header_rule(groups, sorts, filters, 3), HeaderRule::Sort);
  EXPECT_EQ(header_rule(groups, sorts, filters, 6), HeaderRule::Filter);
  EXPECT_EQ(header_rule(groups, sorts, filters, 4), HeaderRule::None);
  EXPECT_EQ(header_rule(groups, sorts, filters, 5), HeaderRule::None);
}

TEST(HeaderColors, TintIsOneSixthOfTheRuleColour) {
  const ui::Rgba base = pal()[2];
  const ui::Rgba rule = pal()[16];
  const ui::Rgba got = header_background(pal(), HeaderRule::Group);
  // The division truncates: a base of 30 with a rule of 121 gives 271 / 6 = 45. The weights add up
  // to 6, so the result stays between the two colours.
  EXPECT_EQ(got.r, (5 * base.r + rule.r) / 6);
  EXPECT_EQ(got.g, (5 * base.g + rule.g) / 6);
  EXPECT_EQ(got.b, (5 * base.b + rule.b) / 6);
  EXPECT_EQ(got.a, 255);
  EXPECT_EQ(header_background(pal(), HeaderRule::None), base);
  EXPECT_EQ(header_hover_color(pal(), HeaderRule::Filter), ui::with_alpha(pal()[13], 55));
  EXPECT_EQ(header_hover_color(pal(), HeaderRule::None), pal()[12]);
  EXPECT_EQ(header_separator_color(pal(), true, true), pal()[14]);
  EXPECT_EQ(header_separator_color(pal(), false, true), pal()[7]);
  // 100.3 at 2 pixels per point is 200.6, cut to pixel edge 200. Half a pixel back is 199.5, or
  // 99.75 points.
  EXPECT_FLOAT_EQ(column_separator_x(100.3f, 2.0f), 99.75f);
}

// The separator is filled on whole pixels that hold the x the line is centred
// on, ending on the cell's last pixel; a line centred there would land half on
// each neighbour and show at half intensity.
TEST(HeaderCells, SeparatorCoversWholePixelsAtItsCentre) {
  struct Case {
    float max_x, p;
    SeparatorSpan want;
  };
  // The right edge is max_x cut down to a whole pixel: 100.6 at 2 is 201.2, so 201 / 2 = 100.5.
  // The span is two pixels wide at 1.5 and 2 and one pixel at the other scales, 0.8 included, so
  // the line never vanishes. At 1.5 it covers pixels 148 to 150, hence 296 / 3.
  const Case cases[] = {
      {100.0f, 1.0f, {99.0f, 100.0f}},      {100.6f, 1.0f, {99.0f, 100.0f}},
      {100.3f, 2.0f, {99.0f, 100.0f}},      {100.6f, 2.0f, {99.5f, 100.5f}},
      {100.0f, 1.5f, {296.0f / 3, 100.0f}}, {100.0f, 1.25f, {99.2f, 100.0f}},
      {100.0f, 0.8f, {98.75f, 100.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.max_x << " at " << c.p);
    const SeparatorSpan s = column_separator_span(c.max_x, c.p);
    EXPECT_FLOAT_EQ(s.left, c.want.left);
    EXPECT_FLOAT_EQ(s.right, c.want.right);
    const float centre = column_separator_x(c.max_x, c.p);
    EXPECT_LT(s.left, centre);
    EXPECT_GT(s.right, centre);
    EXPECT_FLOAT_EQ(s.left * c.p, std::round(s.left * c.p)) << "on the pixel grid";
    // Rounding the right edge up instead of down would spill into the next cell, as 100.6 would
    // become 101 at scale 1.
    EXPECT_LE(s.right, c.max_x);
  }
}

TEST(HeaderLayout, NormalNarrowAndGroupedSplits) {
  // The 34 is the 14-wide grip plus the 20-wide sort strip. A 100-wide cell clears 64 and keeps
  // both beside the label, while a 60-wide one falls short and turns narrow.
  const float s = 1.0f, ch = 8.0f;  // full width 34 + 6 + 24 = 64
  const Rect wide{0, 0, 100, 30};
  const HeaderLayout n = header_layout(wide, s, ch, false);
  EXPECT_FALSE(n.narrow);
  EXPECT_EQ(n.sort_width, 20.0f);
  EXPECT_EQ(n.grip, (Rect{0, 0, 14, 30}));
  EXPECT_EQ(n.label, (Rect{14, 0, 80, 30}));
  EXPECT_EQ(n.sort_visual, (Rect{80, 0, 100, 30}));
  EXPECT_EQ(n.grip_glyph_size, 12.0f);

  const Rect small{0, 0, 60, 30};
  const HeaderLayout r = header_layout(small, s, ch, false);
  EXPECT_TRUE(r.narrow);
  EXPECT_EQ(r.grip_width, 0.0f);
  EXPECT_EQ(r.grip, (Rect{46, 0, 60, 15}));  // grip above the arrows in a 14 s strip
  EXPECT_EQ(r.sort_hit, (Rect{46, 15, 60, 30}));
  EXPECT_EQ(r.label, (Rect{0, 0, 46, 30}));
  EXPECT_EQ(r.grip_glyph_size, 9.0f);

  // A grouped header has no grip at either width, so the label starts at the cell's left edge and
  // runs up to the sort strip.
  for (const Rect& b : {wide, small}) {
    const HeaderLayout g = header_layout(b, s, ch, true);
    EXPECT_FALSE(g.grip);
    EXPECT_EQ(g.label.max.x, g.sort_left);
    EXPECT_EQ(g.label.min.x, b.min.x);
  }

  // A cell narrower than the sort strip leaves the label nothing.
  const HeaderLayout tiny = header_layout(Rect{10, 0, 15, 30}, s, ch, false);
  // The cell is 5 wide, so the strip is cut to 5; without that cap the label would get a negative
  // width.
  EXPECT_EQ(tiny.sort_width, 5.0f);
  EXPECT_EQ(tiny.label.width(), 0.0f);

  EXPECT_EQ(sort_toggle_hit(n, wide, 4.0f).max.x, 96.0f);
  // Taking 40 off the right edge would put it at 60, left of the strip's start at 80. It stops at
  // 80, so the hit area ends up empty and not inverted.
  EXPECT_EQ(sort_toggle_hit(n, wide, 40.0f).max.x, 80.0f);
}

TEST(HeaderLabel, SpacesWrapAndAlignment) {
  const Rect cell{0, 0, 100, 30};
  const HeaderLayout l = header_layout(cell, 1.3f, 8.0f, false);  // sort 26, grip 18.2
  const HeaderLabel text = header_label(cell, l, false, 2);
  EXPECT_FLOAT_EQ(text.wrap_width, 100 - 26 - 18.2f - 6);
  EXPECT_EQ(text.max_rows, 2u);
  EXPECT_FALSE(text.right_aligned);
  // 18.2 * 32 is 582.4, and 582 / 32 is 18.1875. The right-aligned label below keeps the unrounded
  // 18.2 and gets no extra 6.
  EXPECT_FLOAT_EQ(text.space_before, 18.1875f + 6);  // grip width to 1/32 point
  EXPECT_FLOAT_EQ(text.space_after, 26.0f);
  const HeaderLabel num = header_label(cell, l, true, 0);
  EXPECT_TRUE(num.right_aligned);
  EXPECT_EQ(num.max_rows, 1u);
  EXPECT_FLOAT_EQ(num.space_after, 26.0f);
  EXPECT_FLOAT_EQ(num.space_before, 18.2f);
  // The strip takes all 10 points and the padding 6 more, which would leave a negative wrap width;
  // it bottoms out at 1.
  EXPECT_EQ(
      header_label(Rect{0, 0, 10, 30}, header_layout(Rect{0, 0, 10, 30}, 1, 8, false), false, 2)
          .wrap_width,
      1.0f);
}

TEST(DropReorder, BeforeAfterSelfAndMissing) {
  struct Case {
    std::size_t dragged, target;
    bool after;
    std::vector<std::size_t> want;
    bool changed;
  };
  // The dragged column is taken out first and put back next to the target. Moving 0 after 2 goes
  // {1, 2, 3}, then {1, 2, 0, 3}. Moving 1 after 0 rebuilds the same order, so it reports no
  // change.
  const Case cases[] = {
      {0, 2, true, {1, 2, 0, 3}, true},  {0, 2, false, {1, 0, 2, 3}, true},
      {3, 0, false, {3, 0, 1, 2}, true}, {1, 0, true, {0, 1, 2, 3}, false},  // already there
      {9, 1, true, {0, 1, 2, 3}, false},  // not in the order: stays
      {1, 9, true, {0, 1, 2, 3}, false},  // target missing: put back
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> order{0, 1, 2, 3};
    bool flag = false;
    // The return value and the flag answer different questions: the first says whether the order
    // differs, the second that a drop on another column took place, even when either column is
    // missing from the order.
    EXPECT_EQ(reorder_on_drop(order, c.dragged, c.target, c.after, flag), c.changed);
    EXPECT_EQ(order, c.want);
    EXPECT_TRUE(flag);  // raised on every real drop
  }
  std::vector<std::size_t> order{0, 1, 2};
  bool flag = false;
  EXPECT_FALSE(reorder_on_drop(order, 1, 1, true, flag));
  EXPECT_FALSE(flag);  // on itself: no drop at all

  // The middle of the cell is x = 20, and the middle itself counts as after. With no pointer
  // position the answer is after as well.
  const Rect cell{10, 0, 30, 20};
  EXPECT_TRUE(drop_after(20.0f, cell));
  EXPECT_FALSE(drop_after(19.9f, cell));
  EXPECT_TRUE(drop_after(std::nullopt, cell));
  EXPECT_EQ(drop_line_x(cell, true), 30.0f);
  EXPECT_EQ(drop_line_x(cell, false), 10.0f);
}

TEST(ColumnSelection, ClickDragAndNoRows) {
  GridState st;
  // The selection ends on the last row, rows - 1, which does not exist with zero rows, so neither
  // selection nor cursor is set.
  select_column(st, 3, 0);
  EXPECT_FALSE(st.selection);
  EXPECT_FALSE(st.cursor);

  start_column_drag(st, 3, 10);
  EXPECT_TRUE(st.drag_selecting);
  EXPECT_EQ(st.selection_kind, SelectionKind::Columns);
  EXPECT_EQ(st.cursor, (CellPos{0, 3}));
  EXPECT_EQ(st.selection, (CellRect{0, 3, 9, 3}));
  drag_over_column(st, 1, 10);
  EXPECT_EQ(st.selection, (CellRect{0, 1, 9, 3}));
  // The cursor stays on the column where the drag began and acts as its anchor, while the
  // selection is stored with its lower column first.
  EXPECT_EQ(st.cursor, (CellPos{0, 3}));

  // Not drag-selecting columns: passing over a header changes nothing.
  st.selection_kind = SelectionKind::Cells;
  // drag_selecting is still true here, so the selection kind alone must stop the change.
  drag_over_column(st, 5, 10);
  EXPECT_EQ(st.selection, (CellRect{0, 1, 9, 3}));
}

TEST(SortIndicator, RankOnlyWithSeveralKeysAndWideCells) {
  const std::vector<SortKey> one{{4, SortDir::Desc, false}};
  // A disabled key still shows its direction.
  EXPECT_EQ(sort_indicator(one, 4, false), (SortIndicator{true, SortDir::Desc, std::nullopt}));
  const std::vector<SortKey> two{{1, SortDir::Asc, true}, {4, SortDir::Desc, true}};
  // Ranks count from 1 in key order, so the second key shows 2. The narrow flag in the next check
  // drops the rank but keeps the arrow.
  EXPECT_EQ(sort_indicator(two, 4, false), (SortIndicator{true, SortDir::Desc, 2}));
  EXPECT_EQ(sort_indicator(two, 4, true).rank, std::nullopt);
  EXPECT_FALSE(sort_indicator(two, 7, false).sorted);

  const Rect area{80, 0, 100, 30};
  // The area's centre is (90, 15). Without a sort both chevrons are drawn, 6 above and 6 below it
  // at scale 2.
  const auto unsorted = sort_glyphs(SortIndicator{}, area, 2.0f);
  ASSERT_EQ(unsorted.size(), 2u);
  EXPECT_EQ(unsorted[0], (PlacedGlyph{kGlyphChevronUp, 90, 9, 16}));
  EXPECT_EQ(unsorted[1], (PlacedGlyph{kGlyphChevronDown, 90, 21, 16}));
  // A rank moves the arrow 6 left of centre, to 84, leaving room for the number centred at 94.
  // Without a rank the arrow stays at 90.
  const auto ranked = sort_glyphs(SortIndicator{true, SortDir::Asc, 2}, area, 2.0f);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0], (PlacedGlyph{kGlyphChevronUp, 84, 15, 22}));
  EXPECT_EQ(rank_center_x(ranked[0], 2.0f), 94.0f);
  EXPECT_EQ(sort_glyphs(SortIndicator{true, SortDir::Desc, {}}, area, 1.0f)[0].x, 90.0f);

  EXPECT_EQ(sort_fill_color(pal()), ui::with_alpha(pal()[19], 41));
  // Entry 2 is the header background when no rule applies, so this bounds the sorted arrow's
  // contrast there without fixing its exact colour.
  EXPECT_GE(ui::contrast_ratio(pal()[2], sort_glyph_color(pal(), true)), 3.0);
  EXPECT_EQ(sort_glyph_color(pal(), false), pal()[6]);
}

TEST(RoundedMark, OnlyDefaultModeWithFewerDecimals) {
  auto info = [](std::uint8_t kind, std::uint32_t frac, NumberDisplaySpec spec) {
    ColumnDisplayInfo i;
    i.kind = kind;
    i.frac_digits = frac;
    i.spec = spec;
    return i;
  };
  const NumberDisplaySpec two{2, NumberFormatKind::Default, false};
  // Four fraction digits shown with two decimals lose something, so the mark appears; with two
  // digits nothing is cut and it does not.
  const ColumnDisplayInfo rounded = info(0, 4, two);
  const ColumnDisplayInfo exact = info(0, 2, two);
  const ColumnDisplayInfo text = info(2, 4, two);
  const ColumnDisplayInfo compact = info(0, 4, {1, NumberFormatKind::Compact, false});
  const ColumnDisplayInfo overflow = info(1, 4, {0, NumberFormatKind::Overflow, false});
  // Copied from the case that does show the mark, so the missing spec alone accounts for the false
  // result.
  ColumnDisplayInfo no_spec = rounded;
  no_spec.spec.reset();
  EXPECT_TRUE(shows_rounded(&rounded));
  EXPECT_FALSE(shows_rounded(&exact));
  EXPECT_FALSE(shows_rounded(&text));
  EXPECT_FALSE(shows_rounded(&compact));
  EXPECT_FALSE(shows_rounded(&overflow));
  EXPECT_FALSE(shows_rounded(&no_spec));
  EXPECT_FALSE(shows_rounded(nullptr));
  // The box is 12 square and sits 3 in from the cell's top and right edges.
  EXPECT_EQ(busy_spinner_box(Rect{0, 0, 100, 30}, 1.0f), (Rect{85, 3, 97, 15}));
}

}  // namespace
}  // namespace velmora::grid
