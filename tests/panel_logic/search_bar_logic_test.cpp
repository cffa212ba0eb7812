/*
 * Checks the logic behind the search bar: field widths, the go-to box, the effect of edits on a
 * running search, the result counter and the copy of a search from one split pane to the other.
 * Edits that change what matches drop the current hit and raise a changed flag on the grid, while
 * edits that only change how results are stepped through leave it down. The split copy follows the
 * same distinction.
 */
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "panel_logic/search_bar_logic.hpp"

namespace velmora::ui {
namespace {

using testing::fake_measurer;
using testing::make_tab;

TEST(SearchBarGeometry, FieldAndDivider) {
  // The field takes a third of the available width, held between 180 and 420: 900 gives 300, 300
  // would give 100 and is raised, and 2000 would give 667 and is cut.
  const std::pair<float, float> fields[] = {{300, 180}, {540, 180}, {900, 300}, {2000, 420}};
  for (const auto& [avail, w] : fields)
    EXPECT_FLOAT_EQ(search_field_width(avail), w);
  // The divider sits at half the width up to a limit of 392, which is reached at 784.
  EXPECT_FLOAT_EQ(search_divider_offset(700), 350);
  EXPECT_FLOAT_EQ(search_divider_offset(784), 392);
  EXPECT_FLOAT_EQ(search_divider_offset(2000), 392);
}

TEST(SearchBarGoto, Validity) {
  auto tab = make_tab({{"price"}, {"city", false}}, 10);
  // Blank input counts as valid, so an empty box shows no error. Otherwise a row number, a
  // percentage or the name of a column is accepted.
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"   ", true}, {"3", true}, {"city", true}, {"nosuch", false}, {"50%", true},
  };
  for (const auto& [text, valid] : cases) {
    tab.grid.search.goto_input = text;
    EXPECT_EQ(goto_input_valid(tab), valid) << text;
  }
  // Without a cursor the first visible row stands in for the current row. Once a cursor exists its
  // row wins, even though the scroll position is still 4.
  tab.first_visible_row = 4;
  EXPECT_EQ(goto_current_row(tab), 4u);
  tab.grid.cursor = grid::CellPos{7, 0};
  EXPECT_EQ(goto_current_row(tab), 7u);
}

TEST(SearchBarFind, RestartAndRowsStep) {
  struct Case {
    FindEdits edits;
    bool had_match;
    bool restarted;
    bool step;
  };
  // Switching to row stepping alone keeps the search and steps forward only when there is no
  // current match. In the last case the query changed as well, so the restart drops the match
  // first and a step is needed despite the earlier hit.
  const Case cases[] = {
      {{}, true, false, false},
      {{.query_changed = true}, true, true, false},
      {{.scope_changed = true}, true, true, false},
      {{.case_switched = true}, true, true, false},
      {{.regex_switched = true}, true, true, false},
      {{.rows_switched_on = true}, true, false, false},
      {{.rows_switched_on = true}, false, false, true},
      {{.query_changed = true, .rows_switched_on = true}, true, true, true},
  };
  for (const auto& c : cases) {
    auto tab = make_tab({{"a"}});
    if (c.had_match) {
      tab.grid.search_hit = grid::SearchHit{1, 0};
      tab.grid.search_match_number = 2;
    }
    const auto out = apply_find_edits(tab, c.edits);
    EXPECT_EQ(out.restarted, c.restarted);
    EXPECT_EQ(out.step_forward, c.step);
    EXPECT_EQ(tab.grid.search_changed, c.restarted);
    if (c.restarted) {
      // The hit and its number go together, since a number left over from the old query would show
      // a wrong position in the counter.
      EXPECT_FALSE(tab.grid.search_hit.has_value());
      EXPECT_FALSE(tab.grid.search_match_number.has_value());
    }
  }
}

TEST(SearchBarCounter, Table) {
  const auto m = fake_measurer();
  using P = std::optional<std::pair<PaneCounts, PaneCounts>>;
  // A bad pattern is reported before anything else is looked at.
  EXPECT_EQ(search_counter_text(true, "(", P{}, {}, {}, 500, m),
            (CounterText{"bad pattern", CounterStyle::Error}));
  // An empty query gives no text, even if counts from an earlier search are still there.
  EXPECT_EQ(search_counter_text(false, "", P{}, {5, 2}, {}, 500, m), CounterText{});
  EXPECT_EQ(search_counter_text(false, "x", P{}, {12, 7}, {}, 500, m),
            (CounterText{"12 cells in 7 rows", CounterStyle::Counts}));
  EXPECT_EQ(search_counter_text(false, "x", P{}, {12, 7}, 3, 500, m),
            (CounterText{"3 of 12 · 12 cells in 7 rows", CounterStyle::Counts}));
  EXPECT_EQ(search_counter_text(false, "x", P{}, {0, 0}, {}, 500, m),
            (CounterText{"No results", CounterStyle::Quiet}));
  // While the search runs, what it found so far, never "No results".
  EXPECT_EQ(search_counter_text(false, "x", P{}, {0, 0}, {}, 500, m, true),
            (CounterText{"0 cells in 0 rows", CounterStyle::Counts}));
  EXPECT_EQ(search_counter_text(false, "x", P{}, {5, 2}, {}, 500, m, true),
            (CounterText{"5 cells in 2 rows", CounterStyle::Counts}));
  // In a split the two panes are counted separately. The middle dot is measured as one character
  // although it takes two bytes, and the extra 0.01 absorbs float rounding at the exact fit. At
  // 200 the 255.3 of the long form does not fit, so the row counts are left out.
  const P split = std::pair{PaneCounts{4, 2}, PaneCounts{9, 3}};
  // "4 cells in 2 rows · 9 cells in 3 rows" is 37 characters at 6.9 each.
  EXPECT_EQ(search_counter_text(false, "x", split, {}, {}, 37 * 6.9f + 0.01f, m).text,
            "4 cells in 2 rows · 9 cells in 3 rows");
  EXPECT_EQ(search_counter_text(false, "x", split, {}, {}, 200, m).text, "4 cells · 9 cells");
}

TEST(SearchBarSplitCopy, ScopeByNameAndRestartRule) {
  auto left = make_tab({{"id"}, {"city", false}, {"price"}});
  auto right = make_tab({{"price"}, {"id"}, {"zip"}});
  left.grid.search.query = "oslo";
  left.grid.search.open = true;
  // Indexes mean different columns in the two panes, so they are matched by name: 2 is price and
  // becomes 0, and 0 is id and becomes 1. City has no match on the right, and 9 is no column on
  // the left.
  left.grid.search.scope = std::vector<std::uint64_t>{2, 1, 0, 9};
  search_scope_columns_resolve(left, right);
  EXPECT_EQ(right.grid.search.query, "oslo");
  EXPECT_TRUE(right.grid.search.open);
  EXPECT_EQ(right.grid.search.scope, (std::vector<std::uint64_t>{0, 1}));  // city dropped
  EXPECT_TRUE(right.grid.search_changed);

  // The flag is cleared by hand so that the second copy can be seen to leave it down.
  right.grid.search_changed = false;
  search_scope_columns_resolve(left, right);  // nothing differs
  EXPECT_FALSE(right.grid.search_changed);

  left.grid.search.by_row = true;
  left.grid.search.mode = grid::SearchMode::Goto;
  left.grid.search.goto_input = "12";
  search_scope_columns_resolve(left, right);
  EXPECT_TRUE(right.grid.search.by_row);
  EXPECT_EQ(right.grid.search.goto_input, "12");
  EXPECT_FALSE(right.grid.search_changed);  // only by_row, mode and goto text differed

  // Removing the list widens the search to all columns, so unlike the row and go-to settings it
  // needs a restart.
  left.grid.search.scope.reset();
  search_scope_columns_resolve(left, right);
  EXPECT_FALSE(right.grid.search.scope.has_value());
  EXPECT_TRUE(right.grid.search_changed);
}

}  // namespace
}  // namespace velmora::ui
