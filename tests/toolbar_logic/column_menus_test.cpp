// The Group by, Order by and Columns menus: rows, edits and list heights.

#include <gtest/gtest.h>

#include <cmath>

#include "tab_fixture.hpp"
#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/group_by_menu.hpp"
#include "toolbar_logic/order_by_menu.hpp"
#include "toolbar_logic/type_conversion.hpp"

namespace velmora::ui {
namespace {

using numparse::ColumnKind;
using testing::sample_tab;
using view::SortDir;
using view::SortKey;

// Collects the nesting level of each Group by row in row order; an empty optional means the column
// is not grouped. In the tests below the rows follow the column order, so the index in the result
// is the column.
std::vector<std::optional<std::size_t>> levels(const engine::TabDocument& tab) {
  std::vector<std::optional<std::size_t>> out;
  for (const auto& r : group_by_rows(tab))
    out.push_back(r.level);
  return out;
}

// A null tab and a tab without a frame are separate cases with their own labels; an empty optional
// means the menu can be used.
TEST(ColumnMenus, BlockerLabels) {
  engine::TabDocument tab = sample_tab();
  EXPECT_EQ(column_menu_blocker(nullptr), "No table open");
  EXPECT_EQ(column_menu_blocker(&tab), std::nullopt);
  tab.buffer.frame.reset();
  EXPECT_EQ(column_menu_blocker(&tab), "No columns yet");
  // Without a frame the kind falls back to Text, although column 0 is a Number once data is there.
  EXPECT_EQ(tab_column_kind(tab, 0), ColumnKind::Text) << "no data yet";
}

// A click toggles: an ungrouped column is appended as the innermost level, a grouped one is
// removed and the deeper levels move up. Either change must raise view_changed and empty the
// collapsed set, which belongs to the previous grouping.
TEST(GroupByMenu, AddRemoveAndRenumber) {
  engine::TabDocument tab = sample_tab();
  tab.view.collapsed.insert({"x"});
  EXPECT_TRUE(group_by_click(tab, 3));
  EXPECT_TRUE(group_by_click(tab, 0));
  EXPECT_TRUE(group_by_click(tab, 4));
  EXPECT_TRUE(tab.grid.view_changed);
  EXPECT_TRUE(tab.view.collapsed.empty());
  using L = std::optional<std::size_t>;
  // Clicks on 3, 0 and 4 gave them levels 1, 2 and 3 in click order, not in column order.
  EXPECT_EQ(levels(tab), (std::vector<L>{2, {}, {}, 1, 3}));

  // Flag and collapsed set are put back by hand, so that the checks below prove what the removal
  // itself does.
  tab.grid.view_changed = false;
  tab.view.collapsed.insert({"y"});
  EXPECT_TRUE(group_by_click(tab, 0));  // remove level 2 of 3
  EXPECT_EQ(levels(tab), (std::vector<L>{{}, {}, {}, 1, 2}));
  EXPECT_TRUE(tab.grid.view_changed);
  EXPECT_TRUE(tab.view.collapsed.empty());

  const auto rows = group_by_rows(tab);
  EXPECT_EQ(rows[1].name, "name");
  EXPECT_EQ(rows[0].kind, ColumnKind::Number);
  EXPECT_EQ(rows[1].kind, ColumnKind::Text);

  tab.view.collapsed.insert({"z"});
  clear_grouping(tab);
  EXPECT_TRUE(tab.view.group_by.empty());
  EXPECT_TRUE(tab.view.collapsed.empty());
}

// Only seven of the eight keys are enabled, so a cap that counted enabled keys would still let
// column 0 in. Capped marks just the rows whose click would add a level; a grouped column stays
// clickable because its click removes one.
TEST(GroupByMenu, CapAtEightLevelsCountsDisabledKeys) {
  engine::TabDocument tab = sample_tab();
  // Eight keys, the first disabled, on columns 1 and 2 (repeats come from
  // hand-edited sessions) so columns 0, 3 and 4 are not grouped.
  for (int i = 0; i < 8; ++i)
    tab.view.group_by.push_back(view::GroupKey{std::size_t(1 + i % 2), i != 0});
  auto rows = group_by_rows(tab);
  EXPECT_TRUE(rows[0].capped);
  EXPECT_FALSE(rows[1].capped);
  EXPECT_EQ(rows[1].level, 1u) << "a disabled key keeps its level";
  // A refused click returns false and leaves both the keys and the flag alone.
  EXPECT_FALSE(group_by_click(tab, 0));
  EXPECT_FALSE(tab.grid.view_changed);
  EXPECT_EQ(tab.view.group_by.size(), 8u);

  // Column 1 holds the keys at indices 0, 2, 4 and 6. One click drops only the first, which brings
  // the count to 7 and lifts the cap for column 0.
  EXPECT_TRUE(group_by_click(tab, 1));  // removes the first key on column 1
  EXPECT_EQ(tab.view.group_by.size(), 7u);
  EXPECT_FALSE(group_by_rows(tab)[0].capped);
  EXPECT_EQ(group_by_capped_hover(), "Grouping is capped at 8 levels");
  EXPECT_EQ(group_by_level_label("price", 2), "price, nesting level 2");
}

// The name gets what the fixed parts leave over: 200 - 66 = 134 points. A width of 40 would give
// -26 and is raised to 0, and NaN also ends at 0 instead of spreading into the layout.
TEST(GroupByMenu, Widths) {
  EXPECT_FLOAT_EQ(group_by_name_width(200, 4, 30), 200 - 8 - 14 - 6 - 30 - 8);
  EXPECT_EQ(group_by_name_width(40, 4, 30), 0.0f);
  EXPECT_EQ(group_by_name_width(std::nanf(""), 4, 30), 0.0f);
  // 15 rows of 22 with 2-point gaps: 358, over the 340 cap.
  EXPECT_EQ(column_list_height(15), (ListHeight{358, 340, true}));
  // 14 rows need 14 * 22 + 13 * 2 = 334 points, which fits under the cap, so nothing scrolls.
  EXPECT_EQ(column_list_height(14), (ListHeight{334, 334, false}));
}

// Clicks on a name cycle through unsorted, ascending, descending and unsorted again. A new key
// goes to the end as the least important one, a flip keeps its place, and a removal moves later
// keys up: after column 0 goes, columns 2 and 4 hold positions 1 and 2.
TEST(OrderByMenu, ClickCycleAndRemoval) {
  engine::TabDocument tab = sample_tab();
  tab.view.sorts = {SortKey{0, SortDir::Asc, true}, SortKey{2, SortDir::Desc, true}};
  order_by_name_click(tab, 4);
  EXPECT_EQ(tab.view.sorts.back(), (SortKey{4, SortDir::Asc, true}));
  order_by_name_click(tab, 4);
  EXPECT_EQ(tab.view.sorts[2], (SortKey{4, SortDir::Desc, true})) << "flipped in place";
  order_by_name_click(tab, 0);
  EXPECT_EQ(tab.view.sorts[0].dir, SortDir::Desc);
  order_by_name_click(tab, 0);
  ASSERT_EQ(tab.view.sorts.size(), 2u);
  auto rows = order_by_rows(tab);
  EXPECT_EQ(rows[2].position, 1u);
  EXPECT_EQ(rows[4].position, 2u);
  EXPECT_FALSE(rows[0].position);

  // A secondary click removes the first of three keys; the others move up.
  tab.view.sorts.insert(tab.view.sorts.begin(), SortKey{1, SortDir::Asc, true});
  // Cleared first, so the flag seen below can only come from order_by_remove.
  tab.grid.view_changed = false;
  order_by_remove(tab, 1);
  EXPECT_TRUE(tab.grid.view_changed);
  rows = order_by_rows(tab);
  EXPECT_EQ(rows[2].position, 1u);
  EXPECT_EQ(rows[4].position, 2u);
  tab.grid.view_changed = false;
  order_by_remove(tab, 3);  // unsorted: nothing
  EXPECT_FALSE(tab.grid.view_changed);
}

// Setting a direction edits an existing key where it stands and leaves its enabled switch alone.
// Only a column without a key gets a new one, enabled and at the end.
TEST(OrderByMenu, DirectionButtonsSetInPlaceOrAppend) {
  engine::TabDocument tab = sample_tab();
  tab.view.sorts = {SortKey{2, SortDir::Desc, false}, SortKey{0, SortDir::Asc, true}};
  order_by_set_direction(tab, 2, SortDir::Asc);
  EXPECT_EQ(tab.view.sorts[0], (SortKey{2, SortDir::Asc, false})) << "not switched on";
  tab.grid.view_changed = false;
  order_by_set_direction(tab, 0, SortDir::Asc);
  EXPECT_TRUE(tab.grid.view_changed) << "raised also when nothing changed";
  order_by_set_direction(tab, 3, SortDir::Desc);
  EXPECT_EQ(tab.view.sorts.back(), (SortKey{3, SortDir::Desc, true}));
  EXPECT_EQ(order_by_rows(tab)[3].dir, SortDir::Desc);

  tab.view.group_by.push_back(view::GroupKey{1, true});
  clear_all_sorting(tab);
  EXPECT_TRUE(tab.view.sorts.empty());
  EXPECT_EQ(tab.view.group_by.size(), 1u) << "other rules stay";
}

// Grouped columns lead the list even when hidden, followed by the visible ones; a column that is
// hidden and not grouped is left out. Rows can therefore not be indexed by column here: rows[3] is
// column 4.
TEST(OrderByMenu, RowsFollowTheDisplayOrder) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible[1] = false;
  tab.view.col_visible[3] = false;
  tab.view.group_by.push_back(view::GroupKey{3, true});  // hidden but grouped: listed first
  tab.view.sorts = {SortKey{1, SortDir::Asc, true}, SortKey{4, SortDir::Asc, true}};
  const auto rows = order_by_rows(tab);
  std::vector<std::uint64_t> cols;
  for (const auto& r : rows)
    cols.push_back(r.column);
  EXPECT_EQ(cols, (std::vector<std::uint64_t>{3, 0, 2, 4}));
  EXPECT_EQ(rows[3].position, 2u) << "the hidden column's key keeps position 1";
  EXPECT_EQ(order_by_label(rows[0].name), "Sort by amb");
}

// Rows are 28 points high. The list shows at most 10 of them, 280 points, and with 400 as the
// second argument it shows 6, or 168 points. Exactly 10 rows fit without scrolling, and a NaN
// second argument still gives a usable height.
TEST(OrderByMenu, ListHeightAndGeometry) {
  EXPECT_EQ(order_by_list_height(200, 800), (OrderByListHeight{5600, 280, true}));
  EXPECT_EQ(order_by_list_height(200, 400), (OrderByListHeight{5600, 168, true}));
  EXPECT_EQ(order_by_list_height(5, 800), (OrderByListHeight{140, 140, false}));
  EXPECT_EQ(order_by_list_height(10, 800), (OrderByListHeight{280, 280, false}));
  EXPECT_EQ(order_by_list_height(200, std::nanf("")).shown, 168.0f);

  // Spans are left, top, right, bottom. The 14-point box is centred in the 28-point row, (28 - 14)
  // / 2 = 7 below the top, and the 20-point buttons start 4 below it. The name ends at 163, where
  // the ascending button begins, so it cannot run under the buttons.
  const auto g = order_by_row_geometry(10, 100, 210, 4);
  EXPECT_EQ(g.position_box, (Span{14, 107, 28, 121}));
  EXPECT_EQ(g.name, (Span{34, 100, 163, 128}));
  EXPECT_EQ(g.asc, (Span{163, 104, 185, 124}));
  EXPECT_EQ(g.desc, (Span{188, 104, 210, 124}));
  // 129 is the width of the name span above, 163 - 34. The text gets 129 - 30 - 12 = 87, and never
  // less than 0.
  EXPECT_FLOAT_EQ(order_by_name_width(129, 30), 87);
  EXPECT_EQ(order_by_name_width(20, 30), 0.0f);
}

// Showing or hiding a column raises aggregates_changed but not view_changed. A column past the end
// of col_visible counts as shown, and its row is marked as not changeable.
TEST(ColumnsMenu, VisibilityEdits) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible.resize(4);  // column 4 lies past the list
  set_column_shown(tab, 2, false);
  EXPECT_FALSE(tab.view.col_visible[2]);
  EXPECT_TRUE(tab.grid.aggregates_changed);
  EXPECT_FALSE(tab.grid.view_changed) << "hiding never recomputes the rows";

  // This edit has no entry to write to and must be ignored, not grow the list or write past it.
  set_column_shown(tab, 4, false);
  auto rows = columns_menu_rows(tab);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[4].shown);
  EXPECT_FALSE(rows[4].changeable);
  EXPECT_FALSE(rows[2].shown);
  EXPECT_EQ(rows[2].kind, ColumnKind::Number);
  EXPECT_EQ(rows[3].kind, ColumnKind::Text);

  // Every column hidden: all still listed; a grouped one stays unchecked.
  for (std::uint64_t i = 0; i < 4; ++i)
    set_column_shown(tab, i, false);
  // Grouping puts a hidden column into the Order by list, but here the check mark must follow
  // col_visible alone.
  tab.view.group_by.push_back(view::GroupKey{1, true});
  rows = columns_menu_rows(tab);
  EXPECT_FALSE(rows[1].shown);
  show_all_columns(tab);
  for (bool v : tab.view.col_visible)
    EXPECT_TRUE(v);

  tab.grid.aggregates_changed = false;
  show_all_columns(tab);
  EXPECT_TRUE(tab.grid.aggregates_changed) << "set even when nothing changed";

  // The hint names its target by column index and goes through highlight_target, not through the
  // selection.
  hint_column(tab, 3);
  EXPECT_EQ(tab.grid.highlight_target, grid::HighlightTarget(grid::highlight::Columns{{3}}));
}

}  // namespace
}  // namespace velmora::ui
