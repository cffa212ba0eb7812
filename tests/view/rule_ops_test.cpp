/*
 * Tests the edits made to a view's sort, filter, group and collapse rules, and the helpers that
 * pick out or compare those rules. The edits work on a ViewSpec in place and report through a flag
 * passed by reference, which the tests set to false beforehand. The edits differ in when they
 * raise it: dropping a column's rules leaves it alone if there was nothing to drop, while moving a
 * filter raises it even if the order stays the same. Expected lists are compared whole, so the
 * order of the remaining rules counts as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view/rule_ops.hpp"

namespace velmora::view {
namespace {

using D = SortDir;

SortKey key(std::size_t col, SortDir dir, bool enabled = true) {
  return SortKey{col, dir, enabled};
}

// A click takes its column from no key to ascending, then descending, then back to no key. A plain
// click also removes the other columns' keys and enables its own; a click with multi set leaves
// the other keys in place and keeps a disabled key disabled.
TEST(ToggleHeaderSort, Sequences) {
  struct Case {
    const char* name;
    std::vector<SortKey> before;
    std::vector<std::pair<std::size_t, bool>> clicks;  // (col, multi)
    std::vector<SortKey> after;
  };
  // The shift cycle case runs from an empty list: 1 ascending; 1 and 2 ascending; 1 descending,
  // still ahead of 2; then 1 is removed and only 2 ascending is left. Where a column has two keys,
  // a click acts on the first and leaves the second alone.
  const Case cases[] = {
      {"plain click replaces the others",
       {key(5, D::Asc), key(3, D::Asc)},
       {{3, false}},
       {key(3, D::Desc)}},
      {"plain cycle asc desc none asc",
       {key(5, D::Asc), key(3, D::Asc)},
       {{3, false}, {3, false}, {3, false}},
       {key(3, D::Asc)}},
      {"plain click on a new column", {key(5, D::Desc)}, {{2, false}}, {key(2, D::Asc)}},
      {"plain click re-enables", {key(3, D::Asc, false)}, {{3, false}}, {key(3, D::Desc)}},
      {"shift removes a desc key",
       {key(5, D::Asc), key(3, D::Desc)},
       {{3, true}},
       {key(5, D::Asc)}},
      {"shift flips asc in place and keeps it disabled",
       {key(3, D::Asc, false), key(5, D::Asc)},
       {{3, true}},
       {key(3, D::Desc, false), key(5, D::Asc)}},
      {"shift appends", {key(5, D::Desc)}, {{1, true}}, {key(5, D::Desc), key(1, D::Asc)}},
      {"shift cycle", {}, {{1, true}, {2, true}, {1, true}, {1, true}}, {key(2, D::Asc)}},
      {"first key of the column counts",
       {key(3, D::Desc), key(3, D::Asc)},
       {{3, true}},
       {key(3, D::Asc)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewSpec view;
    view.sorts = c.before;
    for (auto [col, multi] : c.clicks) {
      // The flag is new for every click, so each click of a sequence has to raise it by itself.
      bool changed = false;
      toggle_header_sort(view, col, multi, changed);
      EXPECT_TRUE(changed);
    }
    EXPECT_EQ(view.sorts, c.after);
  }
}

TEST(EnabledRules, KeepOrderAndDropDisabled) {
  const std::vector<SortKey> sorts{key(1, D::Asc), key(2, D::Desc, false), key(3, D::Desc)};
  EXPECT_EQ(enabled_sort_keys(sorts), (std::vector<SortKey>{key(1, D::Asc), key(3, D::Desc)}));

  const std::vector<GroupKey> groups{{4, true}, {2, false}, {0, true}};
  // Groups come back as bare column numbers, unlike sort keys and filters, which come back as
  // whole rules.
  EXPECT_EQ(enabled_group_columns(groups), (std::vector<std::size_t>{4, 0}));

  const std::vector<FilterRule> filters{{1, FilterOp::Contains, std::string("a"), false},
                                        {2, FilterOp::Gt, 5.0, true}};
  const auto enabled = enabled_filter_rules(filters);
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0], filters[1]);
  // A clone keeps disabled rules too, so it equals the full list and not the enabled one.
  EXPECT_EQ(clone_filter_rules(filters), filters);
}

TEST(FilterRulesEqual, ValuesByKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Column, operator and enabled state are fixed here, so in the table below only the value can
  // make two rules differ.
  auto rule = [](FilterValue v) { return FilterRule{2, FilterOp::Eq, std::move(v), true}; };
  struct Case {
    const char* name;
    FilterValue a, b;
    bool equal;
  };
  // Numbers compare as floating point does: -0.0 equals 0.0, and NaN does not equal itself, so a
  // list holding a NaN differs even from its own copy. The kind of value counts as well: 1.0 is
  // not the range from 1 to 1, and an empty string is not the absence of a value.
  const Case cases[] = {
      {"num", 3.0, 3.0, true},
      {"signed zeros", -0.0, 0.0, true},
      {"nan never equal", nan, nan, false},
      {"range", FilterRange{1, 2}, FilterRange{1, 2}, true},
      {"range with nan", FilterRange{nan, 2}, FilterRange{nan, 2}, false},
      {"str bytes", std::string("abc"), std::string("abc"), true},
      {"str case", std::string("abc"), std::string("ABC"), false},
      {"none", std::monostate{}, std::monostate{}, true},
      {"kinds differ", 1.0, FilterRange{1, 1}, false},
      {"empty str is not none", std::string(), std::monostate{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FilterRule> a{rule(c.a)}, b{rule(c.b)};
    EXPECT_EQ(filter_rules_equal(a, b), c.equal);
  }
  const std::vector<FilterRule> base{rule(1.0)};
  auto changed = base;
  changed[0].enabled = false;
  EXPECT_FALSE(filter_rules_equal(base, changed));
  // Starts again from base before each edit, so that a difference can come only from the one field
  // changed next.
  changed = base;
  changed[0].op = FilterOp::NotEq;
  EXPECT_FALSE(filter_rules_equal(base, changed));
  changed = base;
  changed[0].col = 3;
  EXPECT_FALSE(filter_rules_equal(base, changed));
  EXPECT_FALSE(filter_rules_equal(base, {}));
  EXPECT_TRUE(filter_rules_equal({}, {}));
}

TEST(DropColumnRules, NotesInOrderAndCollapsedEmptied) {
  ViewSpec view;
  // Column 1 has two keys, one of them disabled. Both are dropped, and each gives its own note.
  view.sorts = {key(1, D::Asc), key(2, D::Asc), key(1, D::Desc, false)};
  view.filters = {{1, FilterOp::IsNull, std::monostate{}, true}, {0, FilterOp::Gt, 1.0, true}};
  view.group_by = {{1, true}, {0, true}};
  view.collapsed = {{"a"}, {"a", "b"}};
  bool changed = false;
  const auto notes = drop_column_rules(view, 1, "price", changed);
  // Notes are listed by kind, first sorts, then filters, then groups, with one entry for each rule
  // removed.
  EXPECT_EQ(notes, (std::vector<std::string>{"sort by price", "sort by price", "filter on price",
                                             "group by price"}));
  EXPECT_TRUE(changed);
  // The remaining rules keep their column numbers: column 2 stays 2 after the rules of column 1
  // are gone.
  EXPECT_EQ(view.sorts, (std::vector<SortKey>{key(2, D::Asc)}));
  ASSERT_EQ(view.filters.size(), 1u);
  EXPECT_EQ(view.filters[0].col, 0u);
  EXPECT_EQ(view.group_by, (std::vector<GroupKey>{{0, true}}));
  EXPECT_TRUE(view.collapsed.empty());
}

TEST(DropColumnRules, SortOnlyKeepsCollapsedAndNothingToDropRaisesNoFlag) {
  ViewSpec view;
  view.sorts = {key(4, D::Asc)};
  view.group_by = {{0, true}};
  view.collapsed = {{"x"}};
  bool changed = false;
  // No rule names column 9, so there are no notes and the flag stays false for the next call to
  // raise.
  EXPECT_TRUE(drop_column_rules(view, 9, "n", changed).empty());
  EXPECT_FALSE(changed);
  EXPECT_EQ(drop_column_rules(view, 4, "n", changed), (std::vector<std::string>{"sort by n"}));
  EXPECT_TRUE(changed);
  // Only a sort key went and the grouping is unchanged, so the collapsed path stays. In the test
  // above a group was dropped and the paths were emptied.
  EXPECT_EQ(view.collapsed.size(), 1u);
}

TEST(MoveFilterRule, MovesInRangeAndAlwaysFlags) {
  // Each rule's column equals its starting position, so reading the columns back shows where every
  // rule went.
  auto make = [] {
    ViewSpec v;
    for (std::size_t c = 0; c < 4; ++c)
      v.filters.push_back({c, FilterOp::IsNull, std::monostate{}, true});
    return v;
  };
  auto cols = [](const ViewSpec& v) {
    std::vector<std::size_t> out;
    for (const auto& r : v.filters)
      out.push_back(r.col);
    return out;
  };
  struct Case {
    std::size_t from, to;
    std::vector<std::size_t> order;
  };
  // The target is the rule's index in the finished list. Moving 0 to 2 takes out rule 0, leaving
  // 1, 2, 3, and puts it back at index 2, giving 1, 2, 0, 3. Index 4 is one past the end, and as
  // source or target it leaves the order alone.
  const Case cases[] = {
      {0, 0, {0, 1, 2, 3}}, {0, 2, {1, 2, 0, 3}}, {3, 0, {3, 0, 1, 2}},
      {1, 3, {0, 2, 3, 1}}, {4, 0, {0, 1, 2, 3}}, {0, 4, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
    ViewSpec v = make();
    bool changed = false;
    move_filter_rule(v, c.from, c.to, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(cols(v), c.order);
  }
}

TEST(ToggleCollapsedGroup, TogglesWholePathsAndSetsLayoutFlag) {
  ViewSpec view;
  bool layout = false;
  toggle_collapsed_group(view, {"a", "b"}, layout);
  EXPECT_TRUE(layout);
  EXPECT_EQ(view.collapsed, (CollapsedSet{{"a", "b"}}));
  toggle_collapsed_group(view, {"a"}, layout);  // a prefix is another path
  EXPECT_EQ(view.collapsed.size(), 2u);
  // Toggling a path that is already in the set takes out exactly that path; {"a"} stays until it
  // is toggled itself.
  toggle_collapsed_group(view, {"a", "b"}, layout);
  toggle_collapsed_group(view, {"a"}, layout);
  EXPECT_TRUE(view.collapsed.empty());
}

}  // namespace
}  // namespace velmora::view
