// Applying saved views to tabs: the view step's waits, the search restore
// condition, queued type conversions, what is saved while a view still
// waits, and the snapshot -> rebind -> snapshot round trip.

#include <chrono>

#include <gtest/gtest.h>

#include "rebind/pending.hpp"
#include "rebind/rebind_fixture.hpp"
#include "rebind/saved_tab.hpp"
#include "rebind/snapshot.hpp"
#include "session/session_text.hpp"

namespace velmora::rebind {
namespace {

using namespace std::chrono_literals;
using testing::table_tab;

session::SessionTab saved_with_search(std::uint64_t size, std::uint64_t mtime) {
  session::SessionTab t;
  t.path = "/data/t.csv";
  t.sorts = {{{"b", 0}, session::SessionSortDir::Desc, true}};
  t.viewport_top_row = 42;
  t.search.open = true;
  t.search.query = "q";
  t.search.scope = {{"b", 0}};
  t.size = size;
  t.mtime = mtime;
  return t;
}

TEST(ViewStep, WaitsForNamesDropsClosedTabsKeepsOrder) {
  TestClock clock;
  std::vector<engine::TabDocument> tabs;
  tabs.push_back(table_tab({}, 0, 1));  // header not read yet
  tabs.push_back(table_tab({"a", "b"}, 3, 2));
  tabs[0].load_status = engine::load_status::Loading{};
  std::vector<PendingView> views{{1, saved_with_search(1, 1)},
                                 {7, saved_with_search(2, 2)},  // its tab was closed
                                 {2, saved_with_search(3, 3)},
                                 {1, saved_with_search(4, 4)}};
  std::vector<PendingScroll> scrolls{{clock.now(), std::nullopt, 9, 1, false}};
  clock.advance(1s);
  run_view_step(views, scrolls, tabs_by_id(tabs), clock);

  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].view.size, 1u);
  EXPECT_EQ(views[1].view.size, 4u);
  EXPECT_EQ(tabs[1].view.sorts, (std::vector<view::SortKey>{{1, view::SortDir::Desc, true}}));
  EXPECT_TRUE(tabs[1].grid.view_changed);
  ASSERT_EQ(scrolls.size(), 2u);  // appended after the existing entry
  EXPECT_EQ(scrolls[1].tab_id, 2u);
  EXPECT_EQ(scrolls[1].target_row, 42u);
  EXPECT_EQ(scrolls[1].created, clock.now());
  EXPECT_FALSE(scrolls[1].moved);
  EXPECT_EQ(scrolls[1].ready_since, std::nullopt);

  // The header arrives: the first waiting entry is applied, then the second
  // one replaces it.
  tabs[0].buffer.names = {"a", "b"};
  run_view_step(views, scrolls, tabs_by_id(tabs), clock);
  EXPECT_TRUE(views.empty());
  EXPECT_EQ(scrolls.size(), 4u);
}

TEST(ViewStep, SearchComesBackOnlyForAnUnchangedFile) {
  struct Case {
    std::uint64_t mtime;
    bool restored;
  };
  for (const Case c : {Case{100, true}, Case{101, false}}) {
    engine::TabDocument tab = table_tab({"a", "b"}, 3);
    tab.file_size = 512;
    tab.modified = engine::FileTime{100, 5};
    tab.grid.search_hit = grid::SearchHit{1, 1};
    tab.search.hits.append({1, 0, 1});
    ASSERT_TRUE(apply_pending_view(tab, saved_with_search(512, c.mtime), Instant{}));

    EXPECT_EQ(tab.view.sorts.size(), 1u);  // the rules come back either way
    EXPECT_EQ(tab.grid.search.open, c.restored);
    EXPECT_EQ(tab.grid.search_changed, c.restored);
    if (c.restored) {
      EXPECT_EQ(tab.grid.search.query, "q");
      EXPECT_EQ(tab.grid.search.scope, std::vector<std::uint64_t>{1});
      EXPECT_EQ(tab.grid.search_hit, std::nullopt);
      EXPECT_TRUE(tab.search.hits.empty());
    }
  }
}

TEST(ViewStep, TypeOverridesTheClassificationWillNotApplyAreQueued) {
  session::SessionTab saved;
  saved.col_type = {{{"a", 0}, session::SessionColTypeText{}}};
  // The reader typed column a as numbers: a Text override must revert it,
  // whether the load is over or not (the revert waits for the load's end).
  for (bool loading : {false, true}) {
    engine::TabDocument tab = table_tab({"a", "b"}, 3);
    if (loading) tab.load_status = engine::load_status::Loading{};
    ASSERT_TRUE(apply_pending_view(tab, saved, Instant{}));
    EXPECT_EQ(tab.to_text_columns, std::vector<std::uint64_t>{0});
  }
  // A Number override on a column the reader typed: its own rule needs
  // nothing, another format reads the column again from the file.
  struct NumberCase {
    std::uint8_t radix;
    std::optional<std::uint8_t> group;
    bool reread;
  };
  for (const NumberCase c : {NumberCase{'.', std::nullopt, false}, NumberCase{',', '.', true},
                             NumberCase{',', std::nullopt, true}}) {
    saved.col_type = {{{"b", 0}, session::SessionNumInterp{c.radix, c.group}}};
    engine::TabDocument tab = table_tab({"a", "b"}, 3);
    ASSERT_TRUE(apply_pending_view(tab, saved, Instant{}));
    EXPECT_TRUE(tab.pending_conversions.empty());
    EXPECT_TRUE(tab.to_text_columns.empty());
    ASSERT_EQ(tab.pending_reconverts.size(), c.reread ? 1u : 0u) << c.radix;
    if (c.reread) {
      EXPECT_EQ(tab.pending_reconverts[0].column, 1u);
      EXPECT_EQ(tab.view.col_type[1], tab.pending_reconverts[0].previous_type)
          << "a refused re-read keeps the saved choice";
    }
  }
}

// A tab with a bit of everything, on duplicate column names.
engine::TabDocument rich_tab() {
  engine::TabDocument tab = table_tab({"id", "name", "id", "v"}, 20);
  tab.file_size = 4096;
  tab.modified = engine::FileTime{1700000000, 250};
  view::ViewSpec& v = tab.view;
  v.sorts = {{2, view::SortDir::Desc, true}, {0, view::SortDir::Asc, false}};
  v.filters = {{3, view::FilterOp::Between, view::FilterRange{1, 9}, true},
               {1, view::FilterOp::StartsWith, std::string("ab"), false}};
  v.group_by = {{1, true}};
  v.collapsed = {{"b"}, {"a", "x"}, {"a"}};
  view::HeatSpec h;
  h.mode = view::HeatMode::Log;
  h.min = 1;
  h.rows = std::pair<std::uint64_t, std::uint64_t>{0, 9};
  v.heat[3] = h;
  v.col_visible[0] = false;
  v.col_order = {3, 2, 1, 0};
  v.col_wrap[1] = true;
  v.col_wrap[2] = false;
  v.col_widths[1] = view::ColumnWidth{view::WidthSource::Fit, 12, 14.5f};
  v.col_widths[3] = view::ColumnWidth{view::WidthSource::Minimum, 0, 4.25f};
  v.row_lines = 255;
  v.uniform_height = true;
  v.col_agg_group[3] = agg::AggGroupChoice::preset(agg::AggGroup::Statistics);
  v.col_agg_group[1] = agg::AggGroupChoice::custom({agg::AggFn::Count});
  v.col_type[1] = view::ColTypeNumber{numparse::kFormatPointComma};
  tab.first_visible_row = 7;
  grid::SearchSpec& s = tab.grid.search;
  s.open = true;
  s.mode = grid::SearchMode::Find;
  s.query = "x\"y";
  s.regex = true;
  s.scope = std::vector<std::uint64_t>{2, 1};
  s.goto_input = "+5";
  return tab;
}

// Restores `saved` into `tab` as the shell does: the view step, the pump
// taking the recompute request, then the scroll step.
void restore_into(engine::TabDocument& tab, const session::SessionTab& saved) {
  TestClock clock;
  std::vector<PendingView> views{{tab.tab_id, saved}};
  std::vector<PendingScroll> scrolls;
  const TabLookup lookup = [&tab](std::uint64_t id) { return id == tab.tab_id ? &tab : nullptr; };
  run_view_step(views, scrolls, lookup, clock);
  ASSERT_TRUE(views.empty());
  run_scroll_step(scrolls, lookup, clock);
  ASSERT_EQ(scrolls.size(), 1u);  // busy: the new view is not computed yet
  tab.grid.view_changed = false;
  run_scroll_step(scrolls, lookup, clock);
  ASSERT_TRUE(scrolls.empty());
}

TEST(RoundTrip, SnapshotRebindSnapshotHolds) {
  const engine::TabDocument original = rich_tab();
  const std::optional<session::SessionTab> first = rebind::snapshot_tab(original);
  ASSERT_TRUE(first);
  // Through the file's text as well, as a restart does.
  session::Session file;
  file.tabs = {*first};
  Result<session::Session> read = session::read_session_text(session::write_session_text(file));
  ASSERT_TRUE(read) << read.error().message;

  engine::TabDocument restored = table_tab({"id", "name", "id", "v"}, 20, 2);
  restored.file_size = original.file_size;
  restored.modified = original.modified;
  restore_into(restored, read->tabs[0]);

  EXPECT_EQ(restored.view, original.view);
  EXPECT_EQ(restored.grid.search, original.grid.search);
  EXPECT_EQ(restored.first_visible_row, 7u);
  EXPECT_EQ(rebind::snapshot_tab(restored), first);
}

TEST(RoundTrip, ColumnsMovedInTheFileKeepTheirSettings) {
  const engine::TabDocument original = rich_tab();
  const session::SessionTab saved = *rebind::snapshot_tab(original);
  // A new column in front, the duplicate ids swapped round with v.
  engine::TabDocument moved = table_tab({"new", "v", "id", "name", "id"}, 20, 3);
  restore_into(moved, saved);
  const view::ViewSpec& v = moved.view;
  EXPECT_EQ(v.sorts, (std::vector<view::SortKey>{{4, view::SortDir::Desc, true},
                                                 {2, view::SortDir::Asc, false}}));
  EXPECT_EQ(v.col_visible, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(v.col_order, (std::vector<std::size_t>{1, 4, 3, 2, 0}));
  EXPECT_EQ(v.heat[1], original.view.heat[3]);
  EXPECT_EQ(v.col_widths[3], original.view.col_widths[1]);
  // The file's size is unknown here: the search bar stays as it was.
  EXPECT_FALSE(moved.grid.search.open);
}

TEST(SavedTab, WaitingStateSurvivesASave) {
  engine::TabDocument tab = table_tab({"a", "b"}, 10, 5);
  EXPECT_EQ(session_tab_for_save(engine::TabDocument{}, {}, {}), std::nullopt);

  // A view still waiting for the header is saved as it was restored.
  session::SessionTab pending = saved_with_search(1, 2);
  pending.path = "/old/name.csv";
  std::vector<PendingView> views{{5, pending}};
  std::optional<session::SessionTab> got = session_tab_for_save(tab, views, {});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->sorts, pending.sorts);
  EXPECT_EQ(got->size, 1u);
  EXPECT_EQ(got->path, "/data/t.csv");

  // A row still to be scrolled to is saved instead of the top.
  std::vector<PendingScroll> scrolls{{Instant{}, std::nullopt, 5, 900, false}};
  EXPECT_EQ(session_tab_for_save(tab, {}, scrolls)->viewport_top_row, 900u);
  EXPECT_EQ(session_tab_for_save(tab, {}, {})->viewport_top_row, 0u);
}

// The search scope through the session text and back into a tab.
std::optional<std::vector<std::uint64_t>> scope_after_restart(std::string_view text) {
  Result<session::Session> read = session::read_session_text(text);
  EXPECT_TRUE(read) << text;
  if (!read || read->tabs.empty()) return std::vector<std::uint64_t>{99};
  engine::TabDocument back = table_tab({"a", "b"}, 10, 6);
  back.file_size = 10;
  EXPECT_TRUE(apply_pending_view(back, read->tabs[0], Instant{}));
  EXPECT_TRUE(back.grid.search.open);
  return back.grid.search.scope;
}

TEST(SavedTab, SearchScopeAfterARestart) {
  using Scope = std::optional<std::vector<std::uint64_t>>;
  struct Case {
    const char* what;
    Scope scope;
    const char* written;
    Scope restored;
  };
  // "Select none" has no saved form of its own: like every column it is an
  // empty list, and it comes back searching every column.
  const Case cases[] = {
      {"every column", std::nullopt, "scope: [],", std::nullopt},
      {"no column", std::vector<std::uint64_t>{}, "scope: [],", std::nullopt},
      {"one column", std::vector<std::uint64_t>{1}, "name: \"b\"", std::vector<std::uint64_t>{1}},
  };
  for (const Case& c : cases) {
    engine::TabDocument tab = table_tab({"a", "b"}, 10, 5);
    tab.file_size = 10;
    tab.grid.search.open = true;
    tab.grid.search.scope = c.scope;
    session::Session file;
    file.tabs = {*session_tab_for_save(tab, {}, {})};
    const std::string text = session::write_session_text(file);
    EXPECT_NE(text.find(c.written), std::string::npos) << c.what << ":\n" << text;
    EXPECT_EQ(scope_after_restart(text), c.restored) << c.what;
  }
}

// Files saved before held a reference that names no column for "Select
// none": still read, it resolves to no column as any vanished one does, and
// is saved as an empty list from then on.
TEST(SavedTab, AnOldNoColumnScopeStillReads) {
  engine::TabDocument tab = table_tab({"a", "b"}, 10, 5);
  tab.file_size = 10;
  tab.grid.search.open = true;
  session::Session file;
  file.tabs = {*session_tab_for_save(tab, {}, {})};
  file.tabs[0].search.scope = {{"", 18446744073709551615u}};
  const std::string text = session::write_session_text(file);
  ASSERT_NE(text.find("ordinal: 18446744073709551615"), std::string::npos) << text;
  EXPECT_EQ(scope_after_restart(text), std::vector<std::uint64_t>{});
}

}  // namespace
}  // namespace velmora::rebind
