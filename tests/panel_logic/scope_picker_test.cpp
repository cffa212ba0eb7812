/*
 * Checks the choice of columns that a search looks in: its label, the edits made from a list of
 * ticks, the size of that list and its row hints. The scope is an optional list of column indexes,
 * where no list means all columns and an empty list means none. Each edit starts from a reading of
 * the visible and in-scope columns and writes the new scope back to the tab. That reading goes out
 * of date with the edit, so it is taken again before the next one.
 */
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "panel_logic/scope_picker.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;
using Scope = std::optional<std::vector<std::uint64_t>>;

// Makes sc({}) a scope that is present but empty, which must stay distinct from std::nullopt.
Scope sc(std::vector<std::uint64_t> v) {
  return v;
}

engine::TabDocument three_columns() {
  return make_tab({{"id"}, {"name", false}, {"price"}});
}

TEST(ScopeLabel, CasesInOrder) {
  struct Case {
    std::vector<bool> visible;
    Scope scope;
    std::string label;
  };
  // The label depends on visible columns only. A list naming each of them reads the same as no
  // list, a single column shows its name, and otherwise the count is given.
  const std::vector<Case> cases = {
      {{true, true, true}, std::nullopt, "All columns"},
      {{true, true, true}, sc({}), "No columns"},
      {{true, true, true}, sc({1}), "name"},
      {{true, true, true}, sc({2, 0}), "2 columns"},
      {{true, true, true}, sc({0, 1, 2}), "All columns"},
      // One visible column: all or nothing.
      {{false, true, false}, sc({1}), "All columns"},
      {{false, true, false}, sc({0}), "No columns"},
      // A hidden column in scope is not counted.
      {{true, false, true}, sc({0, 1}), "id"},
      {{false, false, false}, std::nullopt, "No columns"},
  };
  for (const auto& c : cases) {
    auto tab = three_columns();
    tab.view.col_visible = c.visible;
    tab.grid.search.scope = c.scope;
    EXPECT_EQ(search_scope_label(tab, scope_columns(tab)), c.label);
  }
}

TEST(ScopeEdits, ToggleSelectAllAndNone) {
  auto tab = three_columns();
  auto cols = scope_columns(tab);
  // Without a stored scope, the reading lists every visible column as ticked.
  EXPECT_EQ(cols.in_scope, (std::vector<std::uint64_t>{0, 1, 2}));

  EXPECT_TRUE(apply_scope_edit(tab, cols, {ScopeEdit::Kind::SelectNone}));
  ASSERT_TRUE(tab.grid.search.scope);
  EXPECT_TRUE(tab.grid.search.scope->empty());  // none, not "all"

  cols = scope_columns(tab);
  EXPECT_TRUE(apply_scope_edit(tab, cols, {ScopeEdit::Kind::Toggle, 2, true}));
  EXPECT_EQ(tab.grid.search.scope, sc({2}));
  EXPECT_EQ(search_scope_label(tab, scope_columns(tab)), "price");

  cols = scope_columns(tab);
  apply_scope_edit(tab, cols, {ScopeEdit::Kind::Toggle, 0, true});
  EXPECT_EQ(tab.grid.search.scope, sc({0, 2}));  // display order kept
  // Only column 1 is still unticked, so this toggle completes the set. Storing no list, rather
  // than 0, 1, 2, returns the tab to its default state.
  cols = scope_columns(tab);
  apply_scope_edit(tab, cols, {ScopeEdit::Kind::Toggle, 1, true});
  EXPECT_EQ(tab.grid.search.scope, std::nullopt);  // every column ticked: back to all

  tab.grid.search.scope = sc({1});
  EXPECT_TRUE(apply_scope_edit(tab, scope_columns(tab), {ScopeEdit::Kind::SelectAll}));
  EXPECT_EQ(tab.grid.search.scope, std::nullopt);
  // A default edit does nothing and returns false, so the caller can tell that the scope did not
  // change.
  EXPECT_FALSE(apply_scope_edit(tab, scope_columns(tab), {}));
}

TEST(ScopeEdits, HiddenColumnDropsOutAtTheNextToggleAndOrderFollowsTheDisplay) {
  auto tab = three_columns();
  // The display order is reversed, so the visible columns come out as 2, 0 and not in index order.
  tab.view.col_order = {2, 1, 0};
  tab.grid.search.scope = sc({0, 1});
  tab.view.col_visible = {true, false, true};  // column 1 hidden while in scope
  const auto cols = scope_columns(tab);
  EXPECT_EQ(cols.visible, (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(cols.in_scope, (std::vector<std::uint64_t>{0}));
  // The new scope is built from the visible ticked columns, here just 0. Unticking it leaves an
  // empty list, and hidden column 1 is gone from the scope although nobody unticked it.
  apply_scope_edit(tab, cols, {ScopeEdit::Kind::Toggle, 0, false});
  EXPECT_EQ(tab.grid.search.scope, sc({}));
  apply_scope_edit(tab, scope_columns(tab), {ScopeEdit::Kind::Toggle, 2, true});
  EXPECT_EQ(tab.grid.search.scope, sc({2}));
}

TEST(ScopeList, HeightCapAndScrollBar) {
  // Rows are 22 high with 2 between them, so 20 rows need 20 * 22 + 19 * 2 = 478, which the list
  // cuts to 340. Fourteen rows need 334 and still fit, while fifteen need 358 and scroll.
  EXPECT_EQ(scope_list_natural_height(0), 0.0f);
  EXPECT_EQ(scope_list_natural_height(1), 22.0f);
  EXPECT_EQ(scope_list_natural_height(20), 478.0f);
  EXPECT_EQ(scope_list_height(20), 340.0f);
  EXPECT_TRUE(scope_list_scrolls(20));
  EXPECT_EQ(scope_list_natural_height(14), 334.0f);
  EXPECT_FALSE(scope_list_scrolls(14));
  EXPECT_TRUE(scope_list_scrolls(15));
}

TEST(ScopeRow, BadgeAndHoverHint) {
  auto tab = three_columns();
  EXPECT_FALSE(scope_column_is_text(tab, 0));
  EXPECT_TRUE(scope_column_is_text(tab, 1));
  EXPECT_TRUE(scope_column_is_text(tab, 9));  // not in the table
  // With no table loaded, even a numeric column counts as text.
  tab.buffer.frame.reset();
  EXPECT_TRUE(scope_column_is_text(tab, 0));

  scope_row_hovered(tab, 2);
  EXPECT_EQ(tab.grid.highlight_target, grid::HighlightTarget{grid::highlight::Columns{{2}}});
}

}  // namespace
}  // namespace velmora::ui
