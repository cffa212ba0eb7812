/*
 * Checks the bar of pills that shows a tab's group, sort and filter rules, from data to paint to
 * edits. A view becomes a flat list of items, each item becomes a pill with a label, glyphs and an
 * estimated width, and the widths decide which run of items shows between the scroll arrows.
 * Clicks and drops come back as pill events, which one function applies to the same tab. That
 * function edits the rules in place, raises the grid's changed flag and may return a UI action.
 * Widths come from a fake measurer, so the expected numbers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "panel_logic/rules_bar.hpp"

namespace velmora::ui {
namespace {

using testing::fake_measurer;
using testing::make_tab;
using K = RulesItemKind;
using view::FilterOp;
using view::FilterRule;
using view::GroupKey;
using view::SortDir;
using view::SortKey;

// Drops the indexes so that a case can compare the order of items alone.
std::vector<K> kinds(const std::vector<RulesItem>& items) {
  std::vector<K> out;
  for (const auto& i : items)
    out.push_back(i.kind);
  return out;
}

TEST(RulesBarItems, OrderAndSeparators) {
  const FilterRule f{0, FilterOp::Gt, 1.0, true};
  struct Case {
    std::size_t groups, sorts, filters;
    std::vector<K> expected;
  };
  // A separator stands only between two kinds that both have rules, so one group alone gets none
  // before the add button. The add button closes every list that has at least one rule, and a view
  // without rules gives an empty list.
  const Case cases[] = {
      {0, 0, 0, {}},
      {0, 1, 0, {K::Sort, K::AddFilter}},
      {0, 0, 2, {K::Filter, K::Filter, K::AddFilter}},
      {1, 0, 1, {K::Group, K::Separator, K::Filter, K::AddFilter}},
      {1, 0, 0, {K::Group, K::AddFilter}},
      {2, 1, 1, {K::Group, K::Group, K::Separator, K::Sort, K::Separator, K::Filter, K::AddFilter}},
      {0, 2, 1, {K::Sort, K::Sort, K::Separator, K::Filter, K::AddFilter}},
  };
  for (const auto& c : cases) {
    view::ViewSpec v;
    // The rules within a kind are identical copies, because only their number matters to the item
    // list.
    v.group_by.assign(c.groups, GroupKey{0, true});
    v.sorts.assign(c.sorts, SortKey{0, SortDir::Asc, true});
    v.filters.assign(c.filters, f);
    const auto items = rules_bar_items(v);
    // On a failure the three counts print as one run of digits, so "211" means two groups, one
    // sort and one filter.
    EXPECT_EQ(kinds(items), c.expected) << c.groups << c.sorts << c.filters;
    if (c.groups == 2) {
      // An item's index counts within its own kind, so the second group carries 1. Pills and
      // events use it to find the rule in the view.
      EXPECT_EQ(items[1], (RulesItem{K::Group, 1}));
    }
  }
}

TEST(RulesBarPills, WhatEachKindShows) {
  auto tab = make_tab({{"price"}, {"city", false}});
  tab.view.sorts = {SortKey{1, SortDir::Desc, true}};
  // The second key is disabled and names column 9, which this two-column tab lacks, so one pill
  // covers both cases further down.
  tab.view.group_by = {GroupKey{0, true}, GroupKey{9, false}};
  tab.view.filters = {FilterRule{0, FilterOp::Gte, 3.0, true}};

  const RulesPill sort = rules_pill(tab, {K::Sort, 0});
  EXPECT_EQ(sort.widget_id, "vl_sort_pill");
  EXPECT_EQ(sort.base_color, 19u);
  EXPECT_FALSE(sort.badge);  // one sort key
  EXPECT_FALSE(sort.icon);
  EXPECT_EQ(sort.second, rules_glyph::kSortDesc);
  EXPECT_EQ(sort.second_hover, "Toggle sort direction");
  EXPECT_EQ(sort.label, "city");
  EXPECT_EQ(sort.toggle_hover, "Click to disable this rule");

  // A second key makes the order matter, so both sort pills now carry their position counted from
  // 1, including the first, which had no badge a moment ago.
  tab.view.sorts.push_back(SortKey{0, SortDir::Asc, true});
  EXPECT_EQ(rules_pill(tab, {K::Sort, 0}).badge, 1u);
  EXPECT_EQ(rules_pill(tab, {K::Sort, 1}).badge, 2u);
  EXPECT_EQ(rules_pill(tab, {K::Sort, 1}).second, rules_glyph::kSortAsc);

  // With two group keys, index 1 gives badge 2.
  const RulesPill group = rules_pill(tab, {K::Group, 1});
  EXPECT_EQ(group.widget_id, "vl_group_pill");
  EXPECT_EQ(group.base_color, 16u);
  EXPECT_EQ(group.icon, rules_glyph::kGroup);
  EXPECT_EQ(group.badge, 2u);
  EXPECT_FALSE(group.second);
  EXPECT_EQ(group.label, "");  // no such column
  EXPECT_FALSE(group.enabled);
  EXPECT_EQ(group.toggle_hover, "Click to enable this rule");

  const RulesPill filter = rules_pill(tab, {K::Filter, 0});
  EXPECT_EQ(filter.widget_id, "vl_filter_pill");
  EXPECT_EQ(filter.base_color, 13u);
  EXPECT_EQ(filter.icon, rules_glyph::kFilter);
  EXPECT_FALSE(filter.badge);
  EXPECT_EQ(filter.second, rules_glyph::kEditFilter);
  EXPECT_EQ(filter.second_hover, "Edit filter");
  // The label joins column name, operator and value, and 3.0 prints without decimals.
  EXPECT_EQ(filter.label, "price >= 3");

  EXPECT_NE(rules_payload_type(K::Group), rules_payload_type(K::Sort));
  EXPECT_NE(rules_payload_type(K::Sort), rules_payload_type(K::Filter));
  // The code point becomes three UTF-8 bytes: the top four bits of 0xE1B2 give EE, the middle six
  // give 86 and the low six give B2.
  EXPECT_EQ(glyph_text(0xE1B2), "\xEE\x86\xB2");
}

TEST(RulesBarPills, WidthEstimates) {
  const auto m = fake_measurer();  // a glyph at 10 is 6 wide, a label char at 11 is 6.6
  auto tab = make_tab({{"abcde"}, {"xy", false}});
  tab.view.sorts = {SortKey{0, SortDir::Asc, true}};
  tab.view.group_by = {GroupKey{1, true}};

  // group, no badge: 6 + 4 + 13.2 + 10 + 15 + 20
  EXPECT_FLOAT_EQ(rules_pill_width(m, false, rules_glyph::kGroup, "xy", false), 68.2f);
  // with badge and second glyph: + 18 + 17
  EXPECT_FLOAT_EQ(rules_pill_width(m, true, rules_glyph::kFilter, "xy", true), 103.2f);
  // The four areas tile the pill, so they must add up to the estimated width: 15 + 51.2 + 17 + 20
  // = 103.2. A change to one formula without the other would make the clickable parts drift from
  // the drawn pill.
  const auto areas = rules_pill_areas(m, true, rules_glyph::kFilter, "xy", true);
  EXPECT_FLOAT_EQ(areas.drag, 15);
  EXPECT_FLOAT_EQ(areas.toggle, 5 + 18 + 10 + 13.2f + 5);
  EXPECT_FLOAT_EQ(areas.second, 17);
  EXPECT_FLOAT_EQ(areas.remove, 20);
  EXPECT_FLOAT_EQ(areas.width(), 103.2f);

  // One group and one sort give four items: group, separator, sort and add button.
  const auto items = rules_bar_items(tab.view);
  const auto w = rules_item_widths(m, tab, items);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_FLOAT_EQ(w[0], 68.2f);
  EXPECT_FLOAT_EQ(w[1], 1);
  // The label "abcde" takes 5 * 6.6 = 33. A sort pill has no leading icon, so the 6 + 4 of the
  // group pill is missing, and the total is 95.
  EXPECT_FLOAT_EQ(w[2], 33 + 10 + 15 + 17 + 20);  // one sort key: no badge
  EXPECT_FLOAT_EQ(w[3], 8 * 6.6f + 16);
  // A second sort key adds the 18 of the badge to the first sort pill, from 95 to 113, although
  // that key itself did not change. Widths therefore have to be computed again after any change in
  // the number of sorts.
  tab.view.sorts.push_back(SortKey{1, SortDir::Asc, true});
  EXPECT_FLOAT_EQ(rules_item_widths(m, tab, rules_bar_items(tab.view))[2],
                  33 + 10 + 18 + 15 + 17 + 20);
}

TEST(RulesBarFit, AllFitOrAWindowBetweenArrows) {
  const std::vector<float> w{50, 1, 40, 40, 30};  // sum 161, gaps 4 * 6
  struct Case {
    float bar;
    std::uint64_t offset_in;
    RulesRun run;
    std::uint64_t offset_out;
  };
  // A run reads as first item, end (exclusive), whether arrows are shown, and whether items remain
  // hidden to the left and to the right. The arrows cost 40 of the bar, taken off only when the
  // items do not all fit. In the last two cases the room is 20 and 0, yet one item still shows, so
  // the bar never goes blank while it has items.
  const Case cases[] = {
      {185, 3, {0, 5, false, false, false}, 0},  // exactly fits: offset reset
      // R = 184 - 40 = 144: 50, +7, +46, +46 = 149 > 144 -> stop at 3
      {184, 0, {0, 3, true, false, true}, 0},
      {184, 2, {2, 5, true, true, false}, 2},   // 40 + 46 + 36 = 122
      {184, 99, {4, 5, true, true, false}, 4},  // clamped to the last item
      // narrower than the first item: it is shown alone
      {60, 0, {0, 1, true, false, true}, 0},
      {10, 1, {1, 2, true, true, true}, 1},  // room 0
  };
  for (const auto& c : cases) {
    std::uint64_t offset = c.offset_in;
    EXPECT_EQ(fit_rules_items(w, c.bar, 6, offset), c.run) << c.bar << " " << c.offset_in;
    // The offset is an in-out argument. The corrected value is written back, as when 99 becomes 4,
    // so a later arrow click starts from an item that exists.
    EXPECT_EQ(offset, c.offset_out);
  }
  // With no items there is nothing to scroll to, so a leftover offset of 5 returns to 0.
  std::uint64_t offset = 5;
  EXPECT_EQ(fit_rules_items({}, 100, 6, offset), (RulesRun{}));
  EXPECT_EQ(offset, 0u);

  // Arrow clicks move one item and stop at the ends.
  const RulesRun mid{2, 4, true, true, true};
  offset = 2;
  rules_scroll_left(mid, offset);
  EXPECT_EQ(offset, 1u);
  offset = 2;
  rules_scroll_right(mid, 5, offset);
  EXPECT_EQ(offset, 3u);
  // The flags in the run decide whether a click counts. The first run has nothing hidden on its
  // left and the second nothing on its right, so each click leaves the offset alone and it can't
  // drop below 0 or pass the last item.
  const RulesRun start{0, 3, true, false, true}, tail{4, 5, true, true, false};
  offset = 0;
  rules_scroll_left(start, offset);
  EXPECT_EQ(offset, 0u);
  offset = 4;
  rules_scroll_right(tail, 5, offset);
  EXPECT_EQ(offset, 4u);
}

TEST(RulesBarPaint, OpacityAndColourScaling) {
  // Each pair is a base opacity and its disabled value, 40 percent of the base with the fraction
  // cut off: 34 * 0.4 = 13.6 gives 13, not 14.
  const std::pair<std::uint8_t, std::uint8_t> opacities[] = {{34, 13}, {20, 8},  {90, 36},
                                                             {16, 6},  {60, 24}, {41, 16}};
  for (const auto& [base, disabled] : opacities) {
    EXPECT_EQ(rules_opacity(base, true), base);
    EXPECT_EQ(rules_opacity(base, false), disabled);
  }
  const Palette& p = palette(Theme::Dark);
  const Rgba g = p[pal::kGreen];
  // Text, icon and grip start from the green after the contrast step against the window fill,
  // while fills and outlines use the plain green with an alpha.
  const Rgba text = ensure_contrast(p[pal::kWindowFill], g);
  // The two flags are enabled and hovered. Colour 13 is the base colour that the filter pill
  // reports.
  const auto on = rules_pill_colors(p, 13, true, false);
  EXPECT_EQ(on.body_fill, with_alpha(g, 20));
  EXPECT_EQ(on.body_outline, with_alpha(g, 90));
  EXPECT_EQ(on.strip_fill, with_alpha(g, 16));
  EXPECT_EQ(on.strip_line, with_alpha(g, 60));
  EXPECT_EQ(on.text, text);
  EXPECT_EQ(on.label, p[pal::kText]);
  EXPECT_EQ(on.remove, p[pal::kQuietIcon]);
  EXPECT_EQ(on.grip, scaled(text, 0.75f));
  EXPECT_EQ(on.area_hover, with_alpha(g, 55));
  // Hovering lifts the strip from 16 to 34 and the grip from three quarters to full strength.
  EXPECT_EQ(rules_pill_colors(p, 13, true, true).strip_fill, with_alpha(g, 34));
  EXPECT_EQ(rules_pill_colors(p, 13, true, true).grip, text);

  // Disabled and hovered together: the strip takes the hover value 34 first and is then faded to
  // 13.
  const auto off = rules_pill_colors(p, 13, false, true);
  EXPECT_EQ(off.strip_fill, with_alpha(g, 13));
  EXPECT_EQ(off.badge_fill, with_alpha(g, 16));
  EXPECT_EQ(off.area_hover, with_alpha(g, 55));  // hover is not faded
  EXPECT_EQ(off.label, scaled(p[pal::kText], 0.4f));
  EXPECT_EQ(off.label.a, 102);  // 255 * 0.4, every channel scaled
  EXPECT_EQ(off.icon, scaled(text, 0.4f));
}

// Each filter and group starts on the column equal to its own index, so a move can be read from
// the column numbers. Both sort keys share column 0 on purpose, and the collapsed set is filled so
// that a test can see whether an edit empties it.
engine::TabDocument rules_tab() {
  auto tab = make_tab({{"a"}, {"b"}, {"c"}});
  tab.view.group_by = {GroupKey{0, true}, GroupKey{1, true}, GroupKey{2, true}};
  tab.view.sorts = {SortKey{0, SortDir::Asc, true}, SortKey{0, SortDir::Asc, true}};
  tab.view.filters = {FilterRule{0, FilterOp::Gt, 1.0, true},
                      FilterRule{1, FilterOp::Gt, 2.0, true},
                      FilterRule{2, FilterOp::Gt, 3.0, true}};
  tab.view.collapsed = {{"x"}};
  return tab;
}

TEST(RulesBarApply, GroupEventsEmptyTheCollapsedSet) {
  struct Case {
    // By position, an event holds the kind, the index of the reporting pill, toggle, second glyph,
    // remove and the index of a pill dropped on it.
    RulesPillEvent event;
    std::vector<std::size_t> cols;  // group columns after
    std::vector<bool> enabled;
    bool changed;
  };
  // In the third case pill 0 is dropped on pill 2: it leaves its place, the others close up, and
  // columns 0, 1, 2 become 1, 2, 0. The last case asks for a toggle and a removal on index 5, past
  // the three groups, and must leave the tab untouched.
  const Case cases[] = {
      {{K::Group, 1, true}, {0, 1, 2}, {true, false, true}, true},
      {{K::Group, 0, false, false, true}, {1, 2}, {true, true}, true},
      {{K::Group, 2, false, false, false, 0}, {1, 2, 0}, {true, true, true}, true},
      {{K::Group, 1, false, false, false, 1}, {0, 1, 2}, {true, true, true}, false},  // onto itself
      {{K::Group, 5, true, false, true}, {0, 1, 2}, {true, true, true}, false},  // out of range
  };
  for (const auto& c : cases) {
    auto tab = rules_tab();
    // The span presents the single event as a list of one, since the function takes all events of
    // the bar together.
    const app::UiAction action = apply_rules_pill_events(tab, std::span(&c.event, 1));
    std::vector<std::size_t> cols;
    std::vector<bool> enabled;
    for (const auto& k : tab.view.group_by) {
      cols.push_back(k.col);
      enabled.push_back(k.enabled);
    }
    EXPECT_EQ(cols, c.cols);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(tab.grid.view_changed, c.changed);
    // One expected value serves both checks, because a group edit raises the flag and empties the
    // collapsed set together, or does neither.
    EXPECT_EQ(tab.view.collapsed.empty(), c.changed);
    EXPECT_EQ(action, app::UiAction{});
  }
}

TEST(RulesBarApply, SortEvents) {
  // Two keys on the same column: the second glyph flips the pill's own key.
  auto tab = rules_tab();
  const RulesPillEvent flip{K::Sort, 1, false, true};
  apply_rules_pill_events(tab, std::span(&flip, 1));
  EXPECT_EQ(tab.view.sorts[0].dir, SortDir::Asc);
  EXPECT_EQ(tab.view.sorts[1].dir, SortDir::Desc);
  EXPECT_TRUE(tab.grid.view_changed);
  EXPECT_FALSE(tab.view.collapsed.empty());

  // A drop onto itself moves nothing but still raises the flag.
  tab.grid.view_changed = false;
  // The flag was cleared first because the flip had already set it. Sorts differ from groups here:
  // a group dropped onto itself leaves the flag down.
  const RulesPillEvent self{K::Sort, 0, false, false, false, 0};
  apply_rules_pill_events(tab, std::span(&self, 1));
  EXPECT_EQ(tab.view.sorts[1].dir, SortDir::Desc);
  EXPECT_TRUE(tab.grid.view_changed);

  // Pill 1, now descending, lands on pill 0, so the directions become descending, ascending.
  const RulesPillEvent move{K::Sort, 0, false, false, false, 1};
  apply_rules_pill_events(tab, std::span(&move, 1));
  EXPECT_EQ(tab.view.sorts[0].dir, SortDir::Desc);

  // The last pill reporting an event wins; the toggle then the removal.
  const RulesPillEvent events[] = {
      {K::Sort, 0, true}, {K::Sort, 1, true}, {K::Sort, 0, false, false, true}};
  // Of the two toggles only the later one, on pill 1, takes effect. It disables the ascending key,
  // and then pill 0 is removed, which leaves that key alone in the list. With the removal first,
  // index 1 would no longer exist when the toggle ran.
  apply_rules_pill_events(tab, events);
  ASSERT_EQ(tab.view.sorts.size(), 1u);
  EXPECT_FALSE(tab.view.sorts[0].enabled);
  EXPECT_EQ(tab.view.sorts[0].dir, SortDir::Asc);
}

TEST(RulesBarApply, FilterEvents) {
  auto tab = rules_tab();
  // On a filter pill the second glyph changes nothing in the view. It returns an action naming the
  // filter, so the caller must use the return value, and no recompute is requested.
  const RulesPillEvent edit{K::Filter, 2, false, true};
  EXPECT_EQ(apply_rules_pill_events(tab, std::span(&edit, 1)),
            app::UiAction{app::ui_action::EditFilter{2}});
  EXPECT_FALSE(tab.grid.view_changed);

  // Filter 0 is dropped on pill 2, so the columns read 1, 2, 0 afterwards.
  const RulesPillEvent drop{K::Filter, 2, false, false, false, 0};
  apply_rules_pill_events(tab, std::span(&drop, 1));
  EXPECT_EQ(tab.view.filters[2].col, 0u);
  EXPECT_EQ(tab.view.filters[0].col, 1u);
  EXPECT_TRUE(tab.grid.view_changed);
  EXPECT_FALSE(tab.view.collapsed.empty());  // only group edits empty it

  const RulesPillEvent toggle{K::Filter, 0, true};
  apply_rules_pill_events(tab, std::span(&toggle, 1));
  EXPECT_FALSE(tab.view.filters[0].enabled);

  // Events of other kinds never touch the filters.
  const RulesPillEvent group_drop{K::Group, 0, false, false, false, 2};
  apply_rules_pill_events(tab, std::span(&group_drop, 1));
  // Had the group drop been applied here by index alone, the filter on column 0 would have moved
  // to the front and this would read 0.
  EXPECT_EQ(tab.view.filters[0].col, 1u);

  // Removing every rule leaves nothing for the bar but the hint.
  for (int i = 0; i < 3; ++i) {
    // There are three groups and three filters but only two sorts, so on the third pass the sort
    // removal meets an empty list and must be ignored. Each batch also shows that one call handles
    // removals of different kinds.
    const RulesPillEvent gone[] = {{K::Filter, 0, false, false, true},
                                   {K::Group, 0, false, false, true},
                                   {K::Sort, 0, false, false, true}};
    apply_rules_pill_events(tab, gone);
  }
  EXPECT_TRUE(rules_bar_items(tab.view).empty());
  // Index 0 is out of range once the list is empty, so neither the edit nor the removal may act,
  // and no action comes back that names a missing filter.
  const RulesPillEvent stale{K::Filter, 0, false, true, true};
  EXPECT_EQ(apply_rules_pill_events(tab, std::span(&stale, 1)), app::UiAction{});
}

}  // namespace
}  // namespace velmora::ui
