// Building live view rules and the search bar state from a saved tab, and
// the condition under which the search comes back.

#include "rebind/saved_view.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "rebind/rebind_fixture.hpp"

namespace velmora::rebind {
namespace {

using session::ColRef;

// One of every saved kind, written for columns a, b, c.
session::SessionTab every_kind() {
  session::SessionTab t;
  t.path = "/data/t.csv";
  // The two sorts differ in direction and in the closing flag, so a builder that gave both the
  // same value would fail the comparisons below. Their list order matters too, as the results are
  // compared as vectors.
  t.sorts = {{{"b", 0}, session::SessionSortDir::Desc, true},
             {{"a", 0}, session::SessionSortDir::Asc, false}};
  // The four filters carry four kinds of operand: a number, a text, a range and no value. Two of
  // them sit on c, so a file without c must lose both and keep the ones on a and b.
  t.filters = {{{"a", 0}, session::SessionFilterOp::Gt, {2.5}, true},
               {{"c", 0}, session::SessionFilterOp::Contains, {std::string("x")}, false},
               {{"b", 0}, session::SessionFilterOp::Between, {session::SessionRange{1, 5}}, true},
               {{"c", 0}, session::SessionFilterOp::IsNull, {std::monostate{}}, true}};
  t.group_by = {{{"c", 0}, true}};
  t.collapsed = {{"g1"}, {"g2"}};
  session::SessionHeat h;
  h.col = {"b", 0};
  h.mode = session::SessionHeatMode::Diverging;
  h.color = session::SessionHeatColor::Custom;
  h.min = -1;
  h.max = 9;
  h.mid = 2;
  h.custom_min = {1, 2, 3};
  h.custom_mid = {4, 5, 6};
  h.custom_max = {7, 8, 9};
  h.rows = std::pair<std::uint64_t, std::uint64_t>{3, 40};
  t.heat = {h};
  t.hidden_cols = {{"a", 0}};
  t.col_order = {{"c", 0}, {"a", 0}, {"b", 0}};
  // Wrapping has three states per column: a is set to true, c is set to false, and b has no entry.
  // The false on c must come back as a set value, not as an absent one.
  t.wrap_cols = {{{"a", 0}, true}, {{"c", 0}, false}};
  // The saved entry lists width, source, then the fit number, while the view's ColumnWidth lists
  // source, number, width. Just the Fit entry has a nonzero number here, 31, which has to survive
  // the change of order.
  t.col_widths = {{{"a", 0}, 12.5f, session::SessionWidthSource::Manual, 0},
                  {{"b", 0}, 7.0f, session::SessionWidthSource::Fit, 31},
                  {{"c", 0}, 3.0f, session::SessionWidthSource::Minimum, 0}};
  t.row_lines = 4;
  t.uniform_height = true;
  // A preset group on a and a hand-picked list on c cover both forms of the choice. The list has
  // Max before Sum, and the expected view gives them in that same order.
  t.col_agg_group = {{{"a", 0}, {agg::AggGroup::Finance}},
                     {{"c", 0}, {std::vector<agg::AggFn>{agg::AggFn::Max, agg::AggFn::Sum}}}};
  t.col_type = {{{"b", 0}, session::SessionNumInterp{',', '.'}},
                {{"c", 0}, session::SessionColTypeText{}}};
  return t;
}

// A view handed in for its memory gives exactly the fresh view, nothing of
// its settings leaking, and its lists are refilled where they lie.
TEST(BuildViewSpec, AReusedViewGivesTheFreshViewInItsOwnLists) {
  // No saved rule mentions z, so its slot in each per-column list must hold the default. A value
  // left over from the reused view would show up there.
  const std::vector<std::string> names{"z", "a", "b", "c"};
  const view::ViewSpec fresh = build_view_spec(every_kind(), names);
  // The old view has four columns, the same as the new one, or nine. In both cases its per-column
  // lists already have room for four entries, so refilling them needs no new storage.
  for (std::size_t extra : {0u, 5u}) {
    std::vector<std::string> old_names = names;
    for (std::size_t i = 0; i < extra; ++i)
      old_names.push_back("old" + std::to_string(i));
    view::ViewSpec old = build_view_spec(every_kind(), old_names);
    // A stale order that must vanish completely: index 4 does not even exist in the four-column
    // case. Five entries may outgrow the old storage, so this assignment has to come before the
    // address of the list is taken.
    old.col_order = {4, 3, 2, 1, 0};
    // The addresses are taken before the move, since the contents of old cannot be relied on
    // afterwards. Equal addresses later show that the storage itself was handed over and not
    // reallocated.
    const void* heat = old.heat.data();
    const void* order = old.col_order.data();
    const view::ViewSpec v = build_view_spec(every_kind(), names, std::move(old));
    EXPECT_EQ(v, fresh) << extra;
    EXPECT_EQ(static_cast<const void*>(v.heat.data()), heat) << extra;
    EXPECT_EQ(static_cast<const void*>(v.col_order.data()), order) << extra;
  }
  // A saved tab with no rules is the strictest check for leftovers: nothing in it overwrites the
  // old sorts, filters or widths, so they must be cleared for the result to equal a fresh view.
  session::SessionTab plain;
  EXPECT_EQ(build_view_spec(plain, names, build_view_spec(every_kind(), names)),
            build_view_spec(plain, names));
}

TEST(BuildViewSpec, EveryRuleKindFollowsItsColumnsByName) {
  // A new column z in front moves a, b, c to 1, 2, 3.
  const std::vector<std::string> names{"z", "a", "b", "c"};
  const view::ViewSpec v = build_view_spec(every_kind(), names);

  // b is now at 2 and a at 1, so the keys become 2 then 1. The saved order of the keys is kept and
  // not rearranged by column index.
  EXPECT_EQ(v.sorts, (std::vector<view::SortKey>{{2, view::SortDir::Desc, true},
                                                 {1, view::SortDir::Asc, false}}));
  EXPECT_EQ(v.filters, (std::vector<view::FilterRule>{
                           {1, view::FilterOp::Gt, 2.5, true},
                           {3, view::FilterOp::Contains, std::string("x"), false},
                           {2, view::FilterOp::Between, view::FilterRange{1, 5}, true},
                           {3, view::FilterOp::IsNull, std::monostate{}, true}}));
  EXPECT_EQ(v.group_by, (std::vector<view::GroupKey>{{3, true}}));
  EXPECT_EQ(v.collapsed, (view::CollapsedSet{{"g1"}, {"g2"}}));

  view::HeatSpec want_heat;
  want_heat.mode = view::HeatMode::Diverging;
  want_heat.color = view::HeatColor::Custom;
  want_heat.min = -1;
  want_heat.max = 9;
  want_heat.mid = 2;
  want_heat.custom_min = {1, 2, 3};
  want_heat.custom_mid = {4, 5, 6};
  want_heat.custom_max = {7, 8, 9};
  want_heat.rows = std::pair<std::uint64_t, std::uint64_t>{3, 40};
  // Heat is stored as one optional slot per column, not as a list of rules, so the single saved
  // heat on b fills slot 2 of four and the others stay empty.
  EXPECT_EQ(v.heat, (std::vector<std::optional<view::HeatSpec>>{{}, {}, want_heat, {}}));

  EXPECT_EQ(v.col_visible, (std::vector<bool>{true, false, true, true}));
  // The saved order c, a, b maps to 3, 1, 2. The new column z is not in it and goes at the end as
  // 0, so the order still holds each column once.
  EXPECT_EQ(v.col_order, (std::vector<std::size_t>{3, 1, 2, 0}));
  EXPECT_EQ(v.col_wrap, (std::vector<std::optional<bool>>{{}, true, {}, false}));
  EXPECT_EQ(v.col_widths, (std::vector<std::optional<view::ColumnWidth>>{
                              {},
                              view::ColumnWidth{view::WidthSource::Manual, 0, 12.5f},
                              view::ColumnWidth{view::WidthSource::Fit, 31, 7.0f},
                              view::ColumnWidth{view::WidthSource::Minimum, 0, 3.0f}}));
  EXPECT_EQ(v.row_lines, 4);
  EXPECT_TRUE(v.uniform_height);
  EXPECT_EQ(v.col_agg_group, (std::vector<std::optional<agg::AggGroupChoice>>{
                                 {},
                                 agg::AggGroupChoice::preset(agg::AggGroup::Finance),
                                 {},
                                 agg::AggGroupChoice::custom({agg::AggFn::Max, agg::AggFn::Sum})}));
  EXPECT_EQ(v.col_type,
            (std::vector<std::optional<view::ColTypeOverride>>{
                {}, {}, view::ColTypeNumber{numparse::kFormatCommaPoint}, view::ColTypeText{}}));
}

TEST(BuildViewSpec, UnresolvedItemsAreLeftOutTheRestApplies) {
  // c was renamed to d: everything on c goes, the group key included, and
  // with it the collapsed groups.
  const std::vector<std::string> names{"a", "b", "d"};
  const view::ViewSpec v = build_view_spec(every_kind(), names);
  EXPECT_EQ(v.sorts.size(), 2u);
  // Both filters on c are gone. The survivors keep their relative order and point at a in 0 and b
  // in 1.
  EXPECT_EQ(v.filters, (std::vector<view::FilterRule>{
                           {0, view::FilterOp::Gt, 2.5, true},
                           {1, view::FilterOp::Between, view::FilterRange{1, 5}, true}}));
  EXPECT_TRUE(v.group_by.empty());
  EXPECT_TRUE(v.collapsed.empty());
  EXPECT_EQ(v.col_wrap, (std::vector<std::optional<bool>>{true, {}, {}}));
  // Column d stands where c would have stood, but the Text type saved for c must not pass to it,
  // because columns are matched by name and not by position.
  EXPECT_FALSE(v.col_type[2].has_value());
  // c is skipped, which leaves a and b as 0 and 1; d is unknown to the saved order and is appended
  // as 2.
  EXPECT_EQ(v.col_order, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(BuildViewSpec, CollapsedGroupsNeedEveryGroupKey) {
  session::SessionTab t;
  // One key resolves and the other does not. The grouping still applies with the key on a alone,
  // but the collapsed paths were saved for both keys and are dropped.
  t.group_by = {{{"a", 0}, true}, {{"gone", 0}, false}};
  t.collapsed = {{"x"}};
  const view::ViewSpec partial = build_view_spec(t, std::vector<std::string>{"a", "b"});
  EXPECT_EQ(partial.group_by, (std::vector<view::GroupKey>{{0, true}}));
  EXPECT_TRUE(partial.collapsed.empty());

  // Without the lost key, the remaining one resolves, so the same saved path is now kept.
  t.group_by.pop_back();
  EXPECT_EQ(build_view_spec(t, std::vector<std::string>{"a", "b"}).collapsed,
            (view::CollapsedSet{{"x"}}));
  t.group_by.clear();  // no grouping at all: the saved paths are kept as they are
  EXPECT_EQ(build_view_spec(t, std::vector<std::string>{"a", "b"}).collapsed,
            (view::CollapsedSet{{"x"}}));
}

TEST(BuildViewSpec, DuplicateNamesAndColumnOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<ColRef> order;
    std::vector<std::size_t> want;
  };
  // The number in a ColRef counts occurrences of the name from zero, so x with 1 is the second x.
  // In the last case d gives 3, q is skipped, b gives 1, and the columns not mentioned follow in
  // file order as 0 and 2.
  const Case cases[] = {
      {{"a", "b", "c"}, {{"b", 0}, {"a", 0}, {"b", 0}}, {1, 0, 2}},  // first occurrence only
      {{"a", "b", "c"}, {}, {0, 1, 2}},
      {{"x", "y", "x"}, {{"x", 1}, {"x", 0}}, {2, 0, 1}},
      {{"x", "y"}, {{"x", 1}, {"y", 0}}, {1, 0}},  // the second x is gone
      {{"a", "b", "c", "d"}, {{"d", 0}, {"q", 0}, {"b", 0}}, {3, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    session::SessionTab t;
    t.col_order = c.order;
    EXPECT_EQ(build_view_spec(t, c.names).col_order, c.want);
  }

  // A rule on the second x lands on the second x and is dropped with it.
  session::SessionTab t;
  t.sorts = {{{"x", 1}, session::SessionSortDir::Asc, true}};
  t.hidden_cols = {{"x", 1}};
  const view::ViewSpec two = build_view_spec(t, std::vector<std::string>{"x", "y", "x"});
  EXPECT_EQ(two.sorts, (std::vector<view::SortKey>{{2, view::SortDir::Asc, true}}));
  EXPECT_EQ(two.col_visible, (std::vector<bool>{true, true, false}));
  // With one x left, a reference to the second must not fall back to the first: that would hide
  // and sort a column the saved rules never named.
  const view::ViewSpec one = build_view_spec(t, std::vector<std::string>{"x", "y"});
  EXPECT_TRUE(one.sorts.empty());
  EXPECT_EQ(one.col_visible, (std::vector<bool>{true, true}));
}

TEST(BuildViewSpec, MendsValuesThatWouldBreakTheLayout) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  session::SessionTab t;
  // A NaN width is dropped because clamping cannot mend it: comparisons with NaN are false, so it
  // would pass through. Infinity and -4 do compare, and end at the upper and lower limits.
  t.col_widths = {
      {{"a", 0}, std::numeric_limits<float>::quiet_NaN(), session::SessionWidthSource::Manual, 0},
      {{"b", 0}, std::numeric_limits<float>::infinity(), session::SessionWidthSource::Manual, 0},
      {{"c", 0}, -4.0f, session::SessionWidthSource::Manual, 0},
      // at_stat means nothing outside Fit
      {{"d", 0}, 9.0f, session::SessionWidthSource::Minimum, 77}};
  // The bounds are judged one by one: NaN and infinity become unset, while the finite middle value
  // 3 stays and the heat itself is kept.
  session::SessionHeat h;
  h.col = {"a", 0};
  h.min = nan;
  h.max = inf;
  h.mid = 3;
  t.heat = {h};
  // Three pairs cannot be a number format: the same character in both roles, a digit as the
  // decimal mark, and a minus sign as the grouping mark. Each leaves its column without an
  // override. The comma with no grouping is valid and becomes kFormatComma.
  t.col_type = {{{"a", 0}, session::SessionNumInterp{',', ','}},
                {{"b", 0}, session::SessionNumInterp{'5', std::nullopt}},
                {{"c", 0}, session::SessionNumInterp{'.', '-'}},
                {{"d", 0}, session::SessionNumInterp{',', std::nullopt}}};
  const view::ViewSpec v = build_view_spec(t, std::vector<std::string>{"a", "b", "c", "d"});

  EXPECT_FALSE(v.col_widths[0].has_value());
  EXPECT_EQ(v.col_widths[1]->ch, kMaxRestoredWidth);
  EXPECT_EQ(v.col_widths[2]->ch, kMinRestoredWidth);
  EXPECT_EQ(v.col_widths[3], (view::ColumnWidth{view::WidthSource::Minimum, 0, 9.0f}));
  EXPECT_EQ(v.heat[0]->min, std::nullopt);
  EXPECT_EQ(v.heat[0]->max, std::nullopt);
  EXPECT_EQ(v.heat[0]->mid, 3.0);
  EXPECT_FALSE(v.col_type[0].has_value());
  EXPECT_FALSE(v.col_type[1].has_value());
  EXPECT_FALSE(v.col_type[2].has_value());
  EXPECT_EQ(v.col_type[3], view::ColTypeOverride(view::ColTypeNumber{numparse::kFormatComma}));
}

TEST(BuildSearchSpec, FieldsAndScope) {
  session::SessionSearch s;
  s.open = true;
  // The mode is Goto, yet the query and the goto input are both filled in: each must be restored
  // whatever the mode is.
  s.mode = session::SessionSearchMode::Goto;
  s.query = "needle";
  s.case_sensitive = true;
  s.regex = true;
  s.by_row = true;
  s.goto_input = "50%";
  const std::vector<std::string> names{"a", "b", "c"};

  grid::SearchSpec got = build_search_spec(s, names);
  EXPECT_TRUE(got.open);
  EXPECT_EQ(got.mode, grid::SearchMode::Goto);
  EXPECT_EQ(got.query, "needle");
  EXPECT_TRUE(got.case_sensitive && got.regex && got.by_row);
  EXPECT_EQ(got.goto_input, "50%");
  EXPECT_EQ(got.scope, std::nullopt);  // an empty saved scope: every column

  // The missing column is skipped and the rest keep their saved order, so c and a give 2, 0 and
  // not 0, 2.
  s.scope = {{"c", 0}, {"gone", 0}, {"a", 0}};
  EXPECT_EQ(build_search_spec(s, names).scope, (std::vector<std::uint64_t>{2, 0}));
  s.scope = {{"x", 0}, {"y", 0}};  // none exists any more: an empty scope, not every column
  EXPECT_EQ(build_search_spec(s, names).scope, std::vector<std::uint64_t>{});
}

TEST(FileLooksUnchanged, SizeAndWholeSecondMtime) {
  using engine::FileTime;
  struct Case {
    std::optional<std::uint64_t> tab_size;
    std::optional<FileTime> tab_time;
    std::optional<std::uint64_t> saved_size;
    std::optional<std::uint64_t> saved_time;
    bool want;
  };
  // Size and time must both agree. A time known on one side and unknown on the other counts as a
  // change, while two unknown times count as equal so long as the sizes are known and match.
  const Case cases[] = {
      {512, FileTime{100, 900000000}, 512, 100, true},  // fractions do not count
      {512, FileTime{100, 0}, 512, 101, false},         // same size, other time
      {513, FileTime{100, 0}, 512, 100, false},
      {512, std::nullopt, 512, std::nullopt, true},  // both times unknown
      {512, FileTime{100, 0}, 512, std::nullopt, false},
      {512, std::nullopt, 512, 100, false},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},  // size must be known
      {512, FileTime{100, 0}, std::nullopt, 100, false},
      {512, FileTime{-5, 0}, 512, std::nullopt, true},  // before the epoch: no saved form either
  };
  for (const Case& c : cases) {
    engine::TabDocument tab;
    tab.file_size = c.tab_size;
    tab.modified = c.tab_time;
    session::SessionTab saved;
    saved.size = c.saved_size;
    saved.mtime = c.saved_time;
    // Unknown values print as 0, so the case with no size and no time at all is the one labelled 0
    // 0.
    EXPECT_EQ(file_looks_unchanged(tab, saved), c.want)
        << c.tab_size.value_or(0) << " " << c.saved_time.value_or(0);
  }
}

}  // namespace
}  // namespace velmora::rebind
