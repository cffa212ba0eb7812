// The tab snapshot: column references by name and ordinal, the order of the
// per-column lists and collapsed paths, the copied settings, and the file
// size and time.

#include "rebind/snapshot.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "session/session_text.hpp"

namespace velmora::rebind {
namespace {

using agg::AggFn;
using agg::AggGroup;
using agg::AggGroupChoice;

// Checks how snapshot_tab turns a live engine::TabDocument into the form a session stores, where a
// column is named by its text and an ordinal instead of an index. Each test builds a tab with
// tab_with, sets fields of the view, the search bar or the file data, and compares the returned
// optional with session values written out by hand. The last test also sends a snapshot through
// write_session_text and read_session_text, which ties the snapshot to the stored text.
engine::TabDocument tab_with(std::vector<std::string> names) {
  engine::TabDocument tab;
  tab.path = "/data/t.csv";
  tab.buffer.names = std::move(names);
  return tab;
}

TEST(Snapshot, ColumnReferences) {
  struct Case {
    std::vector<std::string> names;
    std::uint64_t index;
    session::ColRef want;
  };
  // The ordinal counts the earlier columns with the same name: in id, name, id, index 2 has one
  // "id" before it and gives {"id", 1}, while index 0 gives {"id", 0}. An index past the end takes
  // the empty name, so index 7 of the five names gives {"", 1} because one listed name is empty.
  const Case cases[] = {
      {{"id", "name", "id"}, 2, {"id", 1}},
      {{"id", "name", "id"}, 0, {"id", 0}},
      {{"id", "name", "id"}, 1, {"name", 0}},
      {{"a", "a"}, 1, {"a", 1}},
      {{}, 3, {"", 0}},                        // names not yet known
      {{"a", "b", "", "d", "e"}, 7, {"", 1}},  // past the end: empty names in the whole list
      {{"Id", "id"}, 1, {"id", 0}},            // case-sensitive
      {{"a ", "a"}, 1, {"a", 0}},              // no trimming
  };
  for (const Case& c : cases)
    EXPECT_EQ(column_ref(c.names, c.index), c.want) << c.index;
}

TEST(Snapshot, TabWithoutPathGivesNothing) {
  engine::TabDocument tab = tab_with({"a"});
  // tab_with sets a path, so it has to be cleared here. Without one there is no snapshot at all,
  // not a snapshot with an empty path.
  tab.path.clear();
  EXPECT_FALSE(snapshot_tab(tab));
}

TEST(Snapshot, PlainViewGivesEmptyListsButTheColumnOrder) {
  engine::TabDocument tab = tab_with({"a", "b", "c"});
  // The per-column vectors are filled to full length with neutral entries. The lists checked below
  // must therefore be empty because of what the entries hold, not because there were none to look
  // at.
  tab.view.col_visible = {true, true, true};
  tab.view.col_wrap = {std::nullopt, std::nullopt, std::nullopt};
  tab.view.col_widths.resize(3);
  tab.view.heat.resize(3);
  tab.view.col_agg_group.resize(3);
  tab.view.col_type.resize(3);
  // Even the natural order 0, 1, 2 is written out in full, unlike the other per-column settings,
  // which drop out when they hold nothing.
  tab.view.col_order = {0, 1, 2};
  auto t = snapshot_tab(tab);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, "/data/t.csv");
  EXPECT_TRUE(t->sorts.empty() && t->filters.empty() && t->group_by.empty() &&
              t->collapsed.empty() && t->heat.empty() && t->hidden_cols.empty() &&
              t->wrap_cols.empty() && t->col_widths.empty() && t->col_agg_group.empty() &&
              t->col_type.empty() && t->search.scope.empty());
  EXPECT_EQ(t->col_order, (std::vector<session::ColRef>{{"a", 0}, {"b", 0}, {"c", 0}}));
  // tab_with sets neither the file size nor the modification time, and both must stay unset
  // instead of turning into 0.
  EXPECT_EQ(t->size, std::nullopt);
  EXPECT_EQ(t->mtime, std::nullopt);
}

TEST(Snapshot, RulesKeepOrderAndSwitchedOffEntries) {
  // Two columns share the name "a", so a rule on index 1 has to come out as {"a", 1} and one on
  // index 0 as {"a", 0}.
  engine::TabDocument tab = tab_with({"a", "a", "b"});
  tab.view.col_visible = {false, true, true};  // a hidden column still counts
  tab.view.sorts = {{1, view::SortDir::Desc, false}, {2, view::SortDir::Asc, true}};
  // The four filters carry the four operand kinds: range, string, nothing and number. The last one
  // points at column 9 of three; it is kept and refers to {"", 0}, since no listed name is empty.
  tab.view.filters = {{2, view::FilterOp::Between, view::FilterRange{1.0, 2.0}, true},
                      {1, view::FilterOp::Contains, std::string("x"), false},
                      {0, view::FilterOp::IsNull, std::monostate{}, true},
                      {9, view::FilterOp::Gte, 3.5, true}};
  tab.view.group_by = {{2, false}, {0, true}};
  // The paths are listed out of order and must come out sorted, with a path before its own
  // extensions: {"a"} precedes {"a", "x"}. As a signed char, 0xC3 would be negative and would
  // wrongly put its path first.
  tab.view.collapsed = {{"b"}, {"a", "x"}, {"a"}, {"\xC3\xA9"}, {"Z"}};
  auto t = snapshot_tab(tab);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->hidden_cols, (std::vector<session::ColRef>{{"a", 0}}));
  EXPECT_EQ(t->sorts,
            (std::vector<session::SessionSort>{{{"a", 1}, session::SessionSortDir::Desc, false},
                                               {{"b", 0}, session::SessionSortDir::Asc, true}}));
  EXPECT_EQ(
      t->filters,
      (std::vector<session::SessionFilter>{
          {{"b", 0}, session::SessionFilterOp::Between, {session::SessionRange{1.0, 2.0}}, true},
          {{"a", 1}, session::SessionFilterOp::Contains, {std::string("x")}, false},
          {{"a", 0}, session::SessionFilterOp::IsNull, {std::monostate{}}, true},
          {{"", 0}, session::SessionFilterOp::Gte, {3.5}, true}}));
  EXPECT_EQ(t->group_by, (std::vector<session::SessionGroup>{{{"b", 0}, false}, {{"a", 0}, true}}));
  // Bytes compare unsigned: "é" (0xC3...) sorts after "b" and "Z".
  EXPECT_EQ(t->collapsed,
            (std::vector<std::vector<std::string>>{{"Z"}, {"a"}, {"a", "x"}, {"b"}, {"\xC3\xA9"}}));
}

TEST(Snapshot, PerColumnSettingsInAscendingIndex) {
  engine::TabDocument tab = tab_with({"p", "q", "r"});
  // An unset entry and an explicit false differ: "p" gets no saved entry, while "q" is saved with
  // false.
  tab.view.col_wrap = {std::nullopt, false, true};
  // The session form lists the members in another order: {Fit, 23, 14.5} on "p" becomes {"p",
  // 14.5, Fit, 23}. The unset middle entry leaves no gap or placeholder in the result.
  tab.view.col_widths = {view::ColumnWidth{view::WidthSource::Fit, 23, 14.5f}, std::nullopt,
                         view::ColumnWidth{view::WidthSource::Minimum, 0, 3.0f}};
  view::HeatSpec h;
  h.mode = view::HeatMode::Diverging;
  h.color = view::HeatColor::Custom;
  h.mid = 0.5;
  h.custom_min = {1, 2, 3};
  h.custom_mid = {4, 5, 6};
  h.custom_max = {7, 8, 9};
  h.rows = std::pair<std::uint64_t, std::uint64_t>{3, 9};
  // The vector has two entries for three columns. A column beyond its end counts as having no heat
  // setting, so the result holds one entry, for "q".
  tab.view.heat = {std::nullopt, h};
  // The repeated Sum must survive, so the custom list is copied as it stands and not reduced to a
  // set.
  tab.view.col_agg_group = {AggGroupChoice::custom({AggFn::Sum, AggFn::Sum}), std::nullopt,
                            AggGroupChoice::preset(AggGroup::Finance)};
  // NumberFormat takes the thousands byte before the decimal byte, while SessionNumInterp takes
  // the decimal byte first. {true, ',', '.'} thus becomes {'.', ','}, and {false, '.', ','}
  // becomes {',', nothing}.
  tab.view.col_type = {view::ColTypeText{},
                       view::ColTypeNumber{numparse::NumberFormat{true, ',', '.'}},
                       view::ColTypeNumber{numparse::NumberFormat{false, '.', ','}}};
  tab.view.row_lines = 3;
  tab.view.uniform_height = true;
  tab.first_visible_row = 77;
  auto t = snapshot_tab(tab);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->wrap_cols, (std::vector<session::SessionWrap>{{{"q", 0}, false}, {{"r", 0}, true}}));
  EXPECT_EQ(t->col_widths, (std::vector<session::SessionColWidth>{
                               {{"p", 0}, 14.5f, session::SessionWidthSource::Fit, 23},
                               {{"r", 0}, 3.0f, session::SessionWidthSource::Minimum, 0}}));
  ASSERT_EQ(t->heat.size(), 1u);
  session::SessionHeat want_heat;
  want_heat.col = {"q", 0};
  want_heat.mode = session::SessionHeatMode::Diverging;
  want_heat.color = session::SessionHeatColor::Custom;
  want_heat.mid = 0.5;
  want_heat.custom_min = {1, 2, 3};
  want_heat.custom_mid = {4, 5, 6};
  want_heat.custom_max = {7, 8, 9};
  want_heat.rows = h.rows;
  EXPECT_EQ(t->heat[0], want_heat);
  EXPECT_EQ(t->col_agg_group, (std::vector<session::SessionColAggGroup>{
                                  {{"p", 0}, {std::vector<AggFn>{AggFn::Sum, AggFn::Sum}}},
                                  {{"r", 0}, {AggGroup::Finance}}}));
  // The thousands byte is saved only when digits are grouped.
  EXPECT_EQ(t->col_type,
            (std::vector<session::SessionColType>{{{"p", 0}, session::SessionColTypeText{}},
                                                  {{"q", 0}, session::SessionNumInterp{'.', ','}},
                                                  {{"r", 0}, session::SessionNumInterp{',', {}}}}));
  EXPECT_EQ(t->row_lines, 3);
  EXPECT_TRUE(t->uniform_height);
  EXPECT_EQ(t->viewport_top_row, 77u);
}

TEST(Snapshot, SearchBar) {
  engine::TabDocument tab = tab_with({"x", "y"});
  // A reference into the tab, so the later changes to s.scope reach the next snapshot_tab call
  // without building a new tab.
  grid::SearchSpec& s = tab.grid.search;
  s.open = true;
  s.mode = grid::SearchMode::Goto;
  s.query = "q\"";
  s.case_sensitive = true;
  s.by_row = true;
  s.goto_input = "5";
  // The scope is deliberately not ascending: {1, 0} must come out as y, then x, so the saved scope
  // keeps the given order.
  s.scope = std::vector<std::uint64_t>{1, 0};
  auto t = snapshot_tab(tab);
  ASSERT_TRUE(t);
  // The single false among the flags is the switch that this test leaves at its default; the
  // others were set to true above, so a mix-up with it would show.
  session::SessionSearch want{
      true, session::SessionSearchMode::Goto, "q\"", true, false, true, {{"y", 0}, {"x", 0}}, "5"};
  EXPECT_EQ(t->search, want);
  // No scope and an empty scope both save as no limit.
  s.scope = std::nullopt;
  EXPECT_TRUE(snapshot_tab(tab)->search.scope.empty());
  s.scope = std::vector<std::uint64_t>{};
  EXPECT_TRUE(snapshot_tab(tab)->search.scope.empty());
}

TEST(Snapshot, FileSizeAndWholeSecondsOfTheModificationTime) {
  struct Case {
    std::optional<engine::FileTime> time;
    std::optional<std::uint64_t> want;
  };
  // The fraction is cut off, not rounded: 1 s and 900000000 ns gives 1. A time of 0 is a real
  // value and stays apart from a missing one. {-1, 500000000} means -0.5 s, which the unsigned
  // result cannot hold, so it becomes unset instead of 0.
  const Case cases[] = {
      {engine::FileTime{1, 900000000}, 1},
      {engine::FileTime{0, 0}, 0},
      {engine::FileTime{1700000000, 5}, 1700000000},
      {engine::FileTime{-1, 500000000}, std::nullopt},  // half a second before the epoch
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    engine::TabDocument tab = tab_with({"a"});
    tab.file_size = 512;
    tab.modified = c.time;
    auto t = snapshot_tab(tab);
    ASSERT_TRUE(t);
    // The size does not depend on the time: it must be saved even in the cases where the time is
    // missing or before the epoch.
    EXPECT_EQ(t->size, 512u);
    EXPECT_EQ(t->mtime, c.want);
  }
}

// The snapshot of a tab is what the session file stores and gives back.
TEST(Snapshot, SnapshotSurvivesTheSessionText) {
  engine::TabDocument tab = tab_with({"id", "name", "id"});
  // Index 2 is the second "id", so the stored text has to carry ordinal 1 for the sort to come
  // back on the same column.
  tab.view.sorts = {{2, view::SortDir::Desc, true}};
  tab.view.col_order = {2, 0, 1};
  tab.view.col_widths = {std::nullopt, view::ColumnWidth{view::WidthSource::Manual, 0, 9.25f}};
  // NaN is unequal to itself under plain ==, so the final comparison can hold only if session
  // equality treats two NaN operands as equal.
  tab.view.filters = {{1, view::FilterOp::Eq, std::numeric_limits<double>::quiet_NaN(), true}};
  session::Session s;
  // The dereference relies on tab_with having set a path; a tab without one would give an empty
  // optional here.
  s.tabs = {*snapshot_tab(tab)};
  auto back = session::read_session_text(session::write_session_text(s));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

}  // namespace
}  // namespace velmora::rebind
