/*
 * Checks the tab strip from what it shows to what it does to the app. Each tab's role, width and
 * tooltip are derived from the SplitView and the tab; clicks on single tabs are then gathered into
 * one TabStripOutcome, and applying that outcome changes the tab list and the split view together.
 * Within the outcome a context action comes before a close, and a close before the body clicks.
 * Tabs are addressed by index throughout, so a tab inserted or removed also shifts the panes'
 * indices, and indices past the end must leave the state alone.
 */
#include <gtest/gtest.h>

#include "app_model/tab_strip.hpp"
#include "panel_logic/panel_fixture.hpp"

namespace velmora::app {
namespace {

namespace testing = ui::testing;

// Focus and ratio keep their defaults and the second index is 0. A state that still carries a
// focus of 1 is not equal to this value, so such cases are compared field by field.
SplitView single(std::uint64_t t) {
  SplitView s;
  s.panes = {t, 0};
  return s;
}
// The focus comes last here, whereas in SplitView's own initialiser it stands before the panes.
SplitView split(std::uint64_t left, std::uint64_t right, std::uint8_t focused) {
  SplitView s;
  s.is_split = true;
  s.panes = {left, right};
  s.focused = focused;
  return s;
}

// Tabs titled t0..t(n-1), loaded, each with its own path.
AppState app_with(std::size_t n) {
  AppState a;
  for (std::size_t i = 0; i < n; ++i) {
    auto tab = testing::make_tab({{"x"}});
    // Ids start at 100, far from the indices used here, so an index mistaken for an id would not
    // match by chance.
    tab.tab_id = 100 + i;
    tab.title = "t" + std::to_string(i);
    tab.path = "/data/t" + std::to_string(i) + ".csv";
    a.tabs.push_back(std::move(tab));
  }
  return a;
}

// A copy keeps its source's title, so a duplicate shows up as the same title twice in a row, which
// makes its position visible.
std::vector<std::string> titles(const AppState& a) {
  std::vector<std::string> out;
  for (const auto& t : a.tabs)
    out.push_back(t.title);
  return out;
}

TEST(TabStrip, RolesWidthAndTooltip) {
  EXPECT_EQ(tab_role(single(1), 1), TabRole::Focused);
  // single(1) holds panes {1, 0}, yet tab 0 is hidden: in single view the second index does not
  // count.
  EXPECT_EQ(tab_role(single(1), 0), TabRole::Hidden);
  EXPECT_EQ(tab_role(split(0, 2, 1), 2), TabRole::Focused);
  EXPECT_EQ(tab_role(split(0, 2, 1), 0), TabRole::OtherPane);
  EXPECT_EQ(tab_role(split(0, 2, 0), 0), TabRole::Focused);
  EXPECT_EQ(tab_role(split(0, 2, 0), 1), TabRole::Hidden);

  const ui::Measurer m = testing::fake_measurer();
  auto tab = testing::make_tab({{"x"}});
  tab.title = "data.csv";  // 8 chars
  tab.path = "/home/u/data.csv";
  // Eight characters at 12.5 * 0.6 = 7.5 points each take 60, and the fixed part is 42, so 102 in
  // all. A watch banner adds 12 more, giving 114, and an empty title leaves just the 42.
  EXPECT_FLOAT_EQ(tab_width(tab, m), 8 * 12.5f * 0.6f + 42);
  EXPECT_EQ(tab_tooltip(tab), "/home/u/data.csv");
  tab.watch_banner = grid::WatchBanner::Changed;
  EXPECT_FLOAT_EQ(tab_width(tab, m), 8 * 12.5f * 0.6f + 54);
  EXPECT_EQ(tab_tooltip(tab), "/home/u/data.csv \u2014 changed on disk");
  tab.watch_banner = grid::WatchBanner::Deleted;
  EXPECT_EQ(tab_tooltip(tab), "/home/u/data.csv \u2014 deleted");
  tab.watch_banner = grid::WatchBanner::None;
  // A POSIX path is a string of bytes and need not be valid UTF-8. The stray byte appears as the
  // replacement character in the tooltip while the path itself keeps it. The hex escape ends at
  // the dot, as a dot is not a hex digit.
  tab.path = "/tmp/a\xff.csv";
  EXPECT_EQ(tab_tooltip(tab), "/tmp/a\uFFFD.csv");
  tab.path.clear();
  // Without a path there is no tooltip at all, rather than an empty one.
  EXPECT_EQ(tab_tooltip(tab), std::nullopt);
  tab.title.clear();
  EXPECT_FLOAT_EQ(tab_width(tab, m), 42.0f);
}

// The second and third flags both ask for a close; the fourth is a click on the tab's body, which
// the last argument turns into a command click or a plain click. Each slot of the outcome keeps
// the latest tab that wrote to it: the plain click of tab 0 gives way to that of tab 5.
TEST(TabStrip, OutcomePrecedenceWithinATabAndLastTabWins) {
  TabStripOutcome out;
  record_tab_clicks(out, 0, {TabContextAction::None, false, false, true}, false);
  record_tab_clicks(out, 1, {TabContextAction::Duplicate, true, true, true}, false);
  record_tab_clicks(out, 2, {TabContextAction::None, true, false, true}, true);
  record_tab_clicks(out, 3, {TabContextAction::None, false, true, false}, false);
  record_tab_clicks(out, 4, {TabContextAction::None, false, false, true}, true);
  record_tab_clicks(out, 5, {TabContextAction::None, false, false, true}, false);
  EXPECT_EQ(out.context, (std::pair{TabContextAction::Duplicate, std::size_t{1}}));
  EXPECT_EQ(out.close, 3u);  // tab 2's close beat its body click; tab 3 came later
  EXPECT_EQ(out.command_click, 4u);
  EXPECT_EQ(out.plain_click, 5u);
}

TEST(TabStrip, CommandClickAndSplitTransitions) {
  struct Case {
    SplitView before;
    std::size_t target;
    SplitView after;
  };
  // A tab that is already shown only receives the focus. Another tab replaces the pane without the
  // focus and then takes the focus: split(0, 2, 1) with target 3 puts 3 on the left and yields
  // split(3, 2, 0). From single view the target opens on the right.
  const std::vector<Case> clicks = {
      {single(0), 2, split(0, 2, 1)},      {single(2), 2, single(2)},  // the active tab: no split
      {split(0, 2, 1), 0, split(0, 2, 0)}, {split(0, 2, 0), 2, split(0, 2, 1)},
      {split(0, 2, 1), 3, split(3, 2, 0)}, {split(0, 2, 0), 3, split(0, 3, 1)},
  };
  for (const auto& c : clicks) {
    SplitView s = c.before;
    command_click_tab(s, c.target);
    EXPECT_EQ(s, c.after) << "target " << c.target;
  }
  // The starting indices already count the inserted copy, so split_with_copy shifts nothing
  // itself. The copy goes to the pane without the focus and gets the focus: with the copy at 2,
  // split(0, 3, 1) becomes split(2, 3, 0).
  const std::vector<Case> splits = {
      {single(1), 1, split(1, 2, 1)},  // copy of 1 at 2
      {split(0, 3, 1), 1, split(2, 3, 0)},
      {split(0, 3, 0), 1, split(0, 2, 1)},
  };
  for (const auto& c : splits) {
    SplitView s = c.before;
    split_with_copy(s, c.target, c.target + 1);
    EXPECT_EQ(s, c.after);
  }
}

TEST(TabStrip, ApplyingTheOutcomeRunsTheFirstRowOnly) {
  {  // Duplicate: the copy becomes the single active tab.
    auto a = app_with(3);
    a.split = split(0, 2, 1);
    TabStripOutcome out;
    out.context = {TabContextAction::Duplicate, 1};
    out.close = 0;  // not looked at
    apply_tab_strip_outcome(a, out);
    EXPECT_EQ(titles(a), (std::vector<std::string>{"t0", "t1", "t1", "t2"}));
    EXPECT_FALSE(a.split.is_split);
    EXPECT_EQ(a.split.panes[0], 2u);
  }
  {  // Split with focus on the right pane: the copy goes left, read after the shift.
    auto a = app_with(3);
    a.split = split(0, 2, 1);
    TabStripOutcome out;
    out.context = {TabContextAction::Split, 1};
    // Inserting the copy at 2 moves the right pane from 2 to 3 first; only then is the copy put on
    // the left. In the opposite order the shift would be applied to an index that is already
    // right.
    apply_tab_strip_outcome(a, out);
    EXPECT_EQ(a.tabs.size(), 4u);
    EXPECT_EQ(a.split, split(2, 3, 0));
  }
  {  // Split from single view.
    auto a = app_with(2);
    a.split = single(0);
    TabStripOutcome out;
    out.context = {TabContextAction::Split, 0};
    apply_tab_strip_outcome(a, out);
    EXPECT_EQ(a.split, split(0, 1, 1));
  }
  {  // Context Close and close request go through close_tab.
    auto a = app_with(3);
    a.split = split(0, 2, 1);
    TabStripOutcome out;
    out.close = 2;
    out.plain_click = 0;
    apply_tab_strip_outcome(a, out);
    EXPECT_EQ(titles(a), (std::vector<std::string>{"t0", "t1"}));
    EXPECT_FALSE(a.split.is_split);
    EXPECT_EQ(a.split.panes[0], 0u);
  }
  {  // A plain click ends split view and keeps the focused-pane byte.
    auto a = app_with(3);
    a.split = split(0, 2, 1);
    TabStripOutcome out;
    out.plain_click = 1;
    apply_tab_strip_outcome(a, out);
    EXPECT_FALSE(a.split.is_split);
    EXPECT_EQ(a.split.panes[0], 1u);
    // The byte has no effect in single view, so a plain click can leave it. This is why the fields
    // are checked one at a time here.
    EXPECT_EQ(a.split.focused, 1);
  }
  {  // Stale indices change nothing.
    auto a = app_with(2);
    a.split = single(1);
    TabStripOutcome out;
    out.context = {TabContextAction::Duplicate, 5};
    apply_tab_strip_outcome(a, out);
    // The outcome is cleared between the steps, because a context action left in it would be
    // chosen before the command click under test.
    out = {};
    out.command_click = 7;
    apply_tab_strip_outcome(a, out);
    out = {};
    out.plain_click = 7;
    apply_tab_strip_outcome(a, out);
    EXPECT_EQ(a.tabs.size(), 2u);
    EXPECT_EQ(a.split, single(1));
    apply_tab_strip_outcome(a, {});
    EXPECT_EQ(a.split, single(1));
  }
}

}  // namespace
}  // namespace velmora::app
