// The saved first visible row: waits while the tab recomputes, waits 500 ms
// after the row became reachable during a load, gives up after 5 s when
// the user moved, and clamps to the rows on display.

#include <chrono>

#include <gtest/gtest.h>

#include "rebind/pending.hpp"
#include "rebind/rebind_fixture.hpp"

namespace velmora::rebind {
namespace {

using namespace std::chrono_literals;
using testing::table_tab;

struct ScrollFixture : ::testing::Test {
  TestClock clock;
  PendingScroll entry(std::uint64_t target, std::uint64_t tab_id = 1) {
    return PendingScroll{clock.now(), std::nullopt, tab_id, target, false};
  }
  static void show_rows(engine::TabDocument& tab, std::size_t n) {
    tab.display_rows = std::make_shared<compute::RowList>(n);
  }
};

TEST_F(ScrollFixture, LoadedTabScrollsOnceNotBusyClampedToDisplayRows) {
  engine::TabDocument tab = table_tab({"a"}, 1200);
  PendingScroll s = entry(5000);
  tab.grid.view_changed = true;
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  tab.grid.view_changed = false;
  tab.recompute_pending = true;
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  tab.recompute_pending = false;
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Finished);
  EXPECT_EQ(tab.first_visible_row, 1199u);
  EXPECT_EQ(tab.grid.scroll_to_row, 1199u);
  EXPECT_TRUE(tab.grid.align_top);

  // A filter shows fewer rows than the table has: the display rows count.
  engine::TabDocument filtered = table_tab({"a"}, 1200);
  show_rows(filtered, 30);
  PendingScroll f = entry(100);
  ASSERT_EQ(advance_pending_scroll(f, filtered, clock.now()), ScrollStep::Finished);
  EXPECT_EQ(filtered.first_visible_row, 29u);

  // Grouped: the group rows are display rows too.
  engine::TabDocument grouped = table_tab({"a"}, 10);
  grouped.grouped_layout.offsets = {0, 6, 12};
  grouped.grouped_layout.row_count = 12;
  PendingScroll g = entry(11);
  ASSERT_EQ(advance_pending_scroll(g, grouped, clock.now()), ScrollStep::Finished);
  EXPECT_EQ(grouped.first_visible_row, 11u);
}

TEST_F(ScrollFixture, RowZeroAndEmptyTablesPostNoRequest) {
  struct Case {
    std::size_t rows;
    std::uint64_t target;
  };
  for (const Case c : {Case{100, 0}, Case{0, 40}}) {
    engine::TabDocument tab = table_tab({"a"}, c.rows);
    tab.first_visible_row = 0;
    PendingScroll s = entry(c.target);
    ASSERT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Finished);
    EXPECT_EQ(tab.first_visible_row, 0u);
    EXPECT_EQ(tab.grid.scroll_to_row, std::nullopt);
  }
  // A table with names and no data yet.
  engine::TabDocument failed = table_tab({"a"}, 0);
  failed.load_status = engine::load_status::Failed{"gone"};
  failed.first_visible_row = 7;
  PendingScroll s = entry(40);
  ASSERT_EQ(advance_pending_scroll(s, failed, clock.now()), ScrollStep::Finished);
  EXPECT_EQ(failed.first_visible_row, 0u);
}

TEST_F(ScrollFixture, LoadingWaitsHalfASecondAfterTheRowIsReachable) {
  engine::TabDocument tab = table_tab({"a"}, 60000);
  tab.load_status = engine::load_status::Loading{};
  show_rows(tab, 1000);
  PendingScroll s = entry(50000);

  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  EXPECT_EQ(s.ready_since, std::nullopt);  // not reachable yet

  show_rows(tab, 50001);
  clock.advance(2s);
  const Instant reached = clock.now();
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  EXPECT_EQ(s.ready_since, reached);

  // Busy again: waits, and the first reachable instant is kept.
  clock.advance(300ms);
  tab.recompute_pending = true;
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  EXPECT_EQ(s.ready_since, reached);
  tab.recompute_pending = false;

  clock.advance(199ms);
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
  clock.advance(1ms);
  EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Finished);
  EXPECT_EQ(tab.first_visible_row, 50000u);
  EXPECT_EQ(tab.grid.scroll_to_row, 50000u);
}

TEST_F(ScrollFixture, UserScrollWinsOnlyAfterFiveSeconds) {
  struct Case {
    std::chrono::milliseconds reach_after;
    bool scrolled_by_user;
    std::uint64_t want_row;
  };
  const Case cases[] = {
      {3000ms, true, 50000},   // within 5 s of applying: the saved row still wins
      {6000ms, true, 10},      // later: the user's place is kept
      {6000ms, false, 50000},  // never moved: no give-up
  };
  for (const Case& c : cases) {
    engine::TabDocument tab = table_tab({"a"}, 60000);
    tab.load_status = engine::load_status::Loading{};
    show_rows(tab, 100);
    PendingScroll s = entry(50000);
    if (c.scrolled_by_user) tab.first_visible_row = 10;
    EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
    EXPECT_EQ(s.moved, c.scrolled_by_user);

    clock.advance(c.reach_after - 500ms);
    show_rows(tab, 60000);
    EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Wait);
    clock.advance(500ms);
    EXPECT_EQ(advance_pending_scroll(s, tab, clock.now()), ScrollStep::Finished);
    EXPECT_EQ(tab.first_visible_row, c.want_row) << c.reach_after.count();
    EXPECT_EQ(tab.grid.scroll_to_row.has_value(), c.want_row != 10);
  }
}

TEST_F(ScrollFixture, StepKeepsOrderAndDropsClosedTabs) {
  std::vector<engine::TabDocument> tabs;
  tabs.push_back(table_tab({"a"}, 100, 1));
  tabs.push_back(table_tab({"a"}, 100, 2));
  tabs[0].grid.view_changed = true;  // tab 1 still busy
  std::vector<PendingScroll> scrolls{entry(5, 1), entry(6, 9), entry(7, 2), entry(8, 1)};
  run_scroll_step(scrolls, tabs_by_id(tabs), clock);

  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].target_row, 5u);
  EXPECT_EQ(scrolls[1].target_row, 8u);
  EXPECT_EQ(tabs[1].first_visible_row, 7u);

  tabs[0].grid.view_changed = false;
  run_scroll_step(scrolls, tabs_by_id(tabs), clock);
  EXPECT_TRUE(scrolls.empty());
  EXPECT_EQ(tabs[0].first_visible_row, 8u);  // applied in order: the later entry lands last
}

}  // namespace
}  // namespace velmora::rebind
