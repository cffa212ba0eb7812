// The split view's rules: the active tab, how closing and inserting tabs
// move the pane indices, and the divider's clamp and drag.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/split_view.hpp"
#include "app_model/tabs.hpp"

namespace velmora::app {
namespace {

using testing::app_with_tabs;

// The fields in order are is_split, focused, panes and ratio. The tables below fill them by
// position and mostly leave the ratio at its default, so a change in field order changes what
// their rows mean.
TEST(SplitView, StartsAsASingleViewOnTabZeroAtHalfWidth) {
  AppState app;
  EXPECT_EQ(app.split, (SplitView{false, 0, {0, 0}, 0.5f}));
}

// Single view reads panes[0] whatever the focus says; split view reads panes[focused]. The index
// found is then limited to count - 1, and with no tabs there is no active tab at all. In the last
// row pane 1 holds 9 and there are 3 tabs, so the answer is 2.
TEST(SplitView, TheActiveTabIsTheFocusedPaneClampedToTheLastTab) {
  struct Case {
    SplitView split;
    std::size_t count;
    std::optional<std::size_t> active;
  };
  const Case cases[] = {
      {{false, 0, {0, 0}}, 0, std::nullopt},
      {{false, 1, {2, 0}}, 3, 2},  // focus is ignored in single view
      {{false, 0, {7, 0}}, 3, 2},  // first index beyond the last tab: the last tab
      {{true, 0, {0, 2}}, 3, 0},
      {{true, 1, {0, 2}}, 3, 2},
      {{true, 1, {0, 9}}, 3, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(active_tab_index(c.split, c.count), c.active)
        << c.split.is_split << " " << c.split.panes[0] << "," << c.split.panes[1];
}

TEST(SplitView, APaneShowsTheActiveTabAndInSplitViewTheOtherPanesTab) {
  struct Case {
    SplitView split;
    std::size_t count;
    std::vector<bool> shown;
  };
  const Case cases[] = {
      {{false, 0, {1, 2}}, 3, {false, true, false}},  // single: the second index is unused
      {{false, 0, {7, 0}}, 3, {false, false, true}},  // clamped to the last tab
      {{true, 1, {0, 2}}, 3, {true, false, true}},
      {{true, 0, {0, 9}}, 3, {true, false, true}},
      {{false, 0, {0, 0}}, 0, {false}},  // no tabs: nothing is shown
  };
  for (const Case& c : cases) {
    // The loop runs over the expected flags, not over the tab count. That is how the last row can
    // ask about index 0 while there are no tabs.
    for (std::size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(tab_shown(c.split, i, c.count), c.shown[i])
          << c.split.is_split << " " << c.split.panes[0] << "," << c.split.panes[1] << " #" << i;
  }
}

// Closing a tab that a pane shows ends split view, and the other pane's tab becomes panes[0],
// moved down by one if it stood after the closed tab. With panes {1, 3}, closing 1 leaves the tab
// at 3, which is now at 2; closing 3 leaves the tab at 1 where it was.
TEST(CloseTab, AdjustsTheSplitViewByTheTable) {
  struct Case {
    const char* what;
    SplitView before;
    std::size_t count;
    std::size_t closed;
    SplitView after;  // panes[1] and focus compared only in split view
  };
  // In single view an index above the closed one drops by one. When the active tab itself closes,
  // the index stays and so names the next tab, unless it was the last: 2 of 3 tabs becomes 1. An
  // index already past the end is only shifted, from 5 to 4 with two tabs left, and remains beyond
  // the end; active_tab_index does the clamping when it is read.
  const Case cases[] = {
      {"split, left pane's tab", {true, 1, {1, 3}}, 4, 1, {false, 0, {2, 0}}},
      {"split, right pane's tab", {true, 0, {1, 3}}, 4, 3, {false, 0, {1, 0}}},
      {"split, right pane left of the left one", {true, 0, {3, 1}}, 4, 3, {false, 0, {1, 0}}},
      {"split, a tab before both", {true, 1, {1, 3}}, 4, 0, {true, 1, {0, 2}}},
      {"split, a tab between", {true, 0, {0, 2}}, 4, 1, {true, 0, {0, 1}}},
      {"split, a tab after both", {true, 1, {0, 1}}, 4, 3, {true, 1, {0, 1}}},
      {"single, before the active tab", {false, 0, {2, 0}}, 3, 0, {false, 0, {1, 0}}},
      {"single, after the active tab", {false, 0, {1, 0}}, 3, 2, {false, 0, {1, 0}}},
      {"single, the active middle tab", {false, 0, {1, 0}}, 3, 1, {false, 0, {1, 0}}},
      {"single, the active last tab", {false, 0, {2, 0}}, 3, 2, {false, 0, {1, 0}}},
      {"single, the only tab", {false, 0, {0, 0}}, 1, 0, {false, 0, {0, 0}}},
      {"single, index already past the end", {false, 0, {5, 0}}, 3, 1, {false, 0, {4, 0}}},
      {"out of range: nothing", {true, 1, {0, 2}}, 3, 3, {true, 1, {0, 2}}},
  };
  for (const Case& c : cases) {
    AppState app = app_with_tabs(c.count);
    app.split = c.before;
    close_tab(app, c.closed);
    // A closed index at or past the count must remove nothing, so the expected size drops by one
    // only for a valid index.
    EXPECT_EQ(app.tabs.size(), c.closed < c.count ? c.count - 1 : c.count) << c.what;
    EXPECT_EQ(app.split.is_split, c.after.is_split) << c.what;
    EXPECT_EQ(app.split.panes[0], c.after.panes[0]) << c.what;
    if (c.after.is_split) {
      EXPECT_EQ(app.split.panes[1], c.after.panes[1]) << c.what;
      EXPECT_EQ(app.split.focused, c.after.focused) << c.what;
    }
  }
}

TEST(CloseTab, TheActiveMiddleTabGivesWayToTheTabThatFollowed) {
  AppState app = app_with_tabs(3);
  // The id is taken before the close because positions shift: once tab 1 is gone, index 1 names
  // the tab that used to be at 2.
  const std::uint64_t third = app.tabs[2].tab_id;
  show_single(app.split, 1);
  close_tab(app, 1);
  // Stops the test here on null, since the next line dereferences the pointer.
  ASSERT_NE(active_tab(app), nullptr);
  EXPECT_EQ(active_tab(app)->tab_id, third);
  // The active tab is now the last of two, so this close moves the index to 0. Closing tab 0 then
  // empties the list, and the index must stay at 0 rather than wrap below zero, as it is unsigned.
  close_tab(app, 1);
  close_tab(app, 0);
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.split.panes[0], 0u);
  EXPECT_EQ(active_tab(app), nullptr);
}

// The second argument is the index of the source tab, and the new tab sits right after it. Indices
// strictly greater than the source go up by one: after source 0, panes {0, 2} become {0, 3}; after
// source 3 the 3 is not greater, so it stays.
TEST(SplitView, InsertingAfterATabMovesOnlyTheIndicesAboveIt) {
  SplitView s{true, 1, {0, 2}};
  adjust_after_insert_after(s, 0);
  EXPECT_EQ(s.panes, (std::array<std::uint64_t, 2>{0, 3}));
  adjust_after_insert_after(s, 3);
  EXPECT_EQ(s.panes, (std::array<std::uint64_t, 2>{0, 3})) << "the source's own pane stays";
}

// The position is the left edge plus width times ratio, held between 220 and width - 220. For 1000
// points and 0.95 that is 950, cut to 780. In the area from 100 to 1100 a ratio of 0 gives 100 +
// 220 = 320.
TEST(SplitView, TheDividerKeepsEachPaneAt220PointsWhileTheAreaAllows) {
  EXPECT_FLOAT_EQ(divider_x(0, 1000, 0.5f), 500);
  EXPECT_FLOAT_EQ(divider_x(0, 1000, 0.1f), 220);
  EXPECT_FLOAT_EQ(divider_x(0, 1000, 0.95f), 780);
  EXPECT_FLOAT_EQ(divider_x(100, 1100, 0.0f), 320) << "measured from the area's left edge";
  // At 400 points the upper limit, 180, lies below the lower one, 220, so the lower must win.
  // std::clamp alone does not cover this, as it requires ordered bounds.
  EXPECT_FLOAT_EQ(divider_x(0, 400, 0.9f), 220) << "narrow area: 220 from the left";
  EXPECT_FLOAT_EQ(divider_x(0, 400, 0.1f), 220);
}

TEST(SplitView, DraggingSetsTheRatioFromTheClampedDividerAndNeverNaN) {
  // Ratio 0.1 in a 1000-point area: the divider sits at 220; dragging left
  // keeps it there, and dragging right moves it at once from 220.
  float ratio = 0.1f;
  float x = divider_x(0, 1000, ratio);
  // The new ratio comes from where the divider is drawn, not from the old ratio: (220 - 50) / 1000
  // = 0.17. It may fall below what 220 points stand for, because divider_x applies that limit
  // again when the ratio is used. The next drag starts from 220 once more, and 30 to the right
  // gives 250.
  ratio = dragged_ratio(ratio, x, -50, 0, 1000);
  EXPECT_FLOAT_EQ(ratio, 0.17f);
  EXPECT_FLOAT_EQ(divider_x(0, 1000, ratio), 220);
  ratio = dragged_ratio(ratio, divider_x(0, 1000, ratio), 30, 0, 1000);
  EXPECT_FLOAT_EQ(divider_x(0, 1000, ratio), 250);

  // The stored ratio is limited only to the range 0 to 1: (500 + 900) / 1000 would be 1.4.
  EXPECT_FLOAT_EQ(dragged_ratio(0.5f, 500, 900, 0, 1000), 1.0f);
  EXPECT_FLOAT_EQ(dragged_ratio(0.5f, 500, -900, 0, 1000), 0.0f);
  // A minimised window has no width: the ratio stays as it was.
  EXPECT_FLOAT_EQ(dragged_ratio(0.3f, 220, 5, 0, 0), 0.3f);
  EXPECT_FLOAT_EQ(dragged_ratio(0.3f, 220, 5, 0, -10), 0.3f);
  EXPECT_FLOAT_EQ(dragged_ratio(0.3f, 220, std::numeric_limits<float>::quiet_NaN(), 0, 800), 0.3f);
  // Comparisons with NaN are false, so a NaN ratio can pass through an ordinary clamp; the result
  // must be a usable position all the same.
  EXPECT_FALSE(std::isnan(divider_x(0, 800, std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace velmora::app
