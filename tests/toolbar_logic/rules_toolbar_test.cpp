// The rules toolbar's highlight rules, its rules-bar toggle and the two
// search buttons, on one tab and on both panes of a split view.

#include <gtest/gtest.h>

#include <vector>

#include "tab_fixture.hpp"
#include "toolbar_logic/rules_toolbar.hpp"

namespace velmora::ui {
namespace {

using grid::SearchMode;
using testing::sample_tab;

std::vector<engine::TabDocument> three_tabs() {
  std::vector<engine::TabDocument> tabs;
  for (int i = 0; i < 3; ++i)
    tabs.push_back(sample_tab());
  return tabs;
}

TEST(RulesToolbar, PaneTargets) {
  struct Case {
    bool split;
    std::uint8_t focused;
    std::uint64_t p0, p1;
    std::size_t count;
    PaneTargets want;
  };
  const Case cases[] = {
      {false, 0, 1, 0, 3, {1, std::nullopt}},
      {false, 0, 9, 0, 3, {2, std::nullopt}},  // clamped to the last tab
      {true, 0, 0, 2, 3, {0, 2}},
      {true, 1, 0, 2, 3, {2, 0}},
      {true, 1, 0, 5, 3, {2, std::nullopt}},  // an index out of range: the active tab only
      {true, 0, 0, 0, 0, {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pane_targets(c.split, c.focused, c.p0, c.p1, c.count), c.want)
        << c.split << " " << int(c.focused) << " " << c.p0 << " " << c.p1 << " " << c.count;
}

TEST(RulesToolbar, RuleButtonsCountDisabledRules) {
  engine::TabDocument tab = sample_tab();
  view::FilterRule& rule = tab.view.filters.emplace_back();
  rule.col = 1;
  rule.enabled = false;
  EXPECT_EQ(rule_count(tab.view, RuleButton::Filter), 1u);
  EXPECT_EQ(rule_button_look(rule_count(tab.view, RuleButton::Filter), false, false),
            (RuleButtonLook{true, false}));
  EXPECT_EQ(rule_button_look(rule_count(tab.view, RuleButton::GroupBy), false, false),
            (RuleButtonLook{false, false}));
  EXPECT_EQ(rule_button_look(0, false, true), (RuleButtonLook{true, false}));
  EXPECT_EQ(rule_button_look(0, true, false), (RuleButtonLook{true, true}));
  EXPECT_EQ(filter_button_click(true), FilterButtonClick::Close);
  EXPECT_EQ(filter_button_click(false), FilterButtonClick::Open);
}

TEST(RulesToolbar, ShowColumnRulesActsOnBothPanes) {
  auto tabs = three_tabs();
  const PaneTargets split = pane_targets(true, 0, 0, 2, tabs.size());
  tabs[0].show_rules = true;  // only the left (focused) tab shows rules
  EXPECT_TRUE(show_rules_highlighted(tabs, split, false));
  toggle_show_rules(tabs, split);
  EXPECT_FALSE(tabs[0].show_rules);
  EXPECT_FALSE(tabs[2].show_rules);
  toggle_show_rules(tabs, split);
  EXPECT_TRUE(tabs[0].show_rules);
  EXPECT_TRUE(tabs[2].show_rules);
  EXPECT_FALSE(tabs[1].show_rules) << "a tab in no pane is left alone";

  // Over an open search bar: the bar closes and the rules bar shows.
  auto single = three_tabs();
  single[1].grid.search.open = true;
  const PaneTargets one = pane_targets(false, 0, 1, 0, single.size());
  toggle_show_rules(single, one);
  EXPECT_TRUE(single[1].show_rules);
  EXPECT_FALSE(single[1].grid.search.open);
}

TEST(RulesToolbar, SearchButtons) {
  auto tabs = three_tabs();
  const PaneTargets split = pane_targets(true, 1, 0, 2, tabs.size());
  tabs[0].show_rules = tabs[2].show_rules = true;

  search_button_click(tabs, split, SearchMode::Find);
  EXPECT_TRUE(tabs[2].grid.search.open);
  EXPECT_TRUE(tabs[2].grid.search.focus_request);
  EXPECT_EQ(tabs[2].grid.search.mode, SearchMode::Find);
  EXPECT_FALSE(tabs[0].grid.search.open) << "only the focused pane's bar opens";
  EXPECT_FALSE(tabs[0].show_rules);
  EXPECT_FALSE(tabs[2].show_rules);
  EXPECT_TRUE(search_button_active(tabs, split, SearchMode::Find));
  EXPECT_FALSE(search_button_active(tabs, split, SearchMode::Goto));

  // "Go to row" switches the open bar instead of closing it.
  search_button_click(tabs, split, SearchMode::Goto);
  EXPECT_TRUE(tabs[2].grid.search.open);
  EXPECT_EQ(tabs[2].grid.search.mode, SearchMode::Goto);

  // The active button closes the bar and leaves neither bar shown.
  tabs[0].grid.search.open = true;
  search_button_click(tabs, split, SearchMode::Goto);
  EXPECT_FALSE(tabs[2].grid.search.open);
  EXPECT_FALSE(tabs[0].grid.search.open);
  EXPECT_FALSE(tabs[2].show_rules);

  std::vector<engine::TabDocument> none;
  search_button_click(none, pane_targets(false, 0, 0, 0, 0), SearchMode::Find);  // no crash
}

TEST(RulesToolbar, Texts) {
  EXPECT_EQ(search_button_hover(SearchMode::Goto, ShortcutStyle::Names), "Go to row  (Ctrl+G)");
  EXPECT_EQ(search_button_hover(SearchMode::Find, ShortcutStyle::Names), "Find  (Ctrl+F)");
  EXPECT_EQ(kRulesToolbarItems[4].placeholder, "Rules");
  EXPECT_EQ(kRulesToolbarItems[3].glyph, 0u);
}

}  // namespace
}  // namespace velmora::ui
