/*
 * Checks how a view's per-column lists are fitted to a table's column count and how the order of
 * shown columns follows from them. The earlier tests size a ViewSpec that is new, equal, larger or
 * smaller than the table, and hold the adoption of ready-made lists to the same result as that
 * sizing. The later ones give the same inputs to visible_column_order, which works the order out
 * directly, and to VisibleOrderCache, which remembers it, so the two must agree. The last test
 * covers the list comparisons by themselves, with lists that differ in one place, in length or not
 * at all.
 */
#include <gtest/gtest.h>

#include "view/column_settings.hpp"
#include "view/visible_order.hpp"

namespace velmora::view {
namespace {

// Sort keys, row_lines and collapsed paths do not hold one entry per column, so sizing the column
// lists has to leave them as they were.
TEST(ResetColumnSettings, FreshViewGetsDefaultsAndKeepsRowRules) {
  ViewSpec view;
  view.sorts = {{1, SortDir::Desc, true}};
  view.row_lines = 3;
  view.collapsed = {{"a"}};
  reset_column_settings(view, 3);
  EXPECT_EQ(view.col_visible, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(view.col_order, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(view.col_wrap.size(), 3u);
  EXPECT_EQ(view.col_widths.size(), 3u);
  EXPECT_EQ(view.heat.size(), 3u);
  EXPECT_EQ(view.col_agg_group.size(), 3u);
  EXPECT_EQ(view.col_type.size(), 3u);
  EXPECT_EQ(view.sorts.size(), 1u);
  EXPECT_EQ(view.row_lines, 3);
  EXPECT_EQ(view.collapsed.size(), 1u);
}

TEST(ResetColumnSettings, SameCountChecksNothingElse) {
  ViewSpec view;
  // Only col_visible is filled. Its length alone equals the count, and that is enough for the call
  // to leave the empty col_order as it is.
  view.col_visible.assign(5, true);
  reset_column_settings(view, 5);
  EXPECT_TRUE(view.col_order.empty());
  // An empty order is read as the identity, so a view in this half-filled state still shows all
  // five columns.
  EXPECT_EQ(visible_column_order(view, 5, {}), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// Lists made for the table beforehand are moved in only where the view has
// none of its own; every case ends exactly as reset_column_settings would.
TEST(AdoptColumnSettings, TakesPreparedListsOnlyIntoAViewWithoutAny) {
  ViewSpec restored;  // a session's view, sized to the table already
  reset_column_settings(restored, 3);
  restored.col_visible[1] = false;
  restored.heat[2] = HeatSpec{};
  // One filled list is enough to make this a view with settings of its own, although its
  // col_visible is empty; the prepared lists must then stay out.
  ViewSpec partial;  // one list from a hand-edited session
  partial.col_widths = {ColumnWidth{WidthSource::Manual, 0, 9.0f}};
  ViewSpec shorter;  // sized before extra columns arrived
  reset_column_settings(shorter, 2);
  shorter.col_order = {1, 0};
  ViewSpec rules_only;
  rules_only.sorts = {{1, SortDir::Desc, true}};
  rules_only.row_lines = 2;

  const struct {
    const char* name;
    ViewSpec view;
    std::size_t fresh_n;  // what the prepared lists were made for
    bool taken;
  } cases[] = {
      {"no lists yet", ViewSpec{}, 3, true}, {"row rules only", rules_only, 3, true},
      {"restored", restored, 3, false},      {"partial", partial, 3, false},
      {"fewer columns", shorter, 3, false},  {"lists for another count", ViewSpec{}, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewSpec expected = c.view;
    reset_column_settings(expected, 3);
    ViewSpec fresh;
    rebuild_column_settings(fresh, c.fresh_n);
    // A moved vector keeps its heap block, so finding this address in the view afterwards proves a
    // move, and another address proves the prepared list was not used. The address has to be read
    // before the call, while fresh still owns the block.
    const auto* heat = fresh.heat.data();
    ViewSpec view = c.view;
    adopt_column_settings(view, 3, fresh);
    // The result is the same whether or not the lists were taken. With lists made for 4 columns
    // and a table of 3, the view must still end as a plain reset to 3 leaves it.
    EXPECT_EQ(view, expected);
    EXPECT_EQ(view.heat.data() == heat, c.taken);
  }
}

// Extra columns met late in a load must not wipe what the user (or a restored
// session) already chose for the first columns.
TEST(ResetColumnSettings, GrowingKeepsExistingChoices) {
  ViewSpec view;
  reset_column_settings(view, 2);
  view.col_visible[0] = false;
  // This is a full permutation of the two old columns, so growing to four keeps it and appends the
  // new indices: {1, 0} becomes {1, 0, 2, 3}.
  view.col_order = {1, 0};
  view.col_wrap[1] = true;
  view.col_widths[0] = ColumnWidth{WidthSource::Manual, 0, 12.0f};
  view.heat[1] = HeatSpec{};
  view.col_agg_group[0] = agg::AggGroupChoice::preset(agg::AggGroup::Finance);
  view.col_type[1] = ColTypeOverride{ColTypeText{}};

  const ViewSpec before = view;
  EXPECT_EQ(before, view);  // a duplicated tab copies the whole record
  reset_column_settings(view, 4);
  EXPECT_NE(before, view);
  EXPECT_EQ(view.col_visible, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(view.col_order, (std::vector<std::size_t>{1, 0, 2, 3}));
  EXPECT_EQ(view.col_wrap,
            (std::vector<std::optional<bool>>{std::nullopt, true, std::nullopt, std::nullopt}));
  // Stops the test on a wrong size, because the lines below index up to entry 3.
  ASSERT_EQ(view.col_widths.size(), 4u);
  EXPECT_EQ(view.col_widths[0]->ch, 12.0f);
  EXPECT_FALSE(view.col_widths[3]);
  EXPECT_TRUE(view.heat[1]);
  EXPECT_TRUE(view.col_agg_group[0]);
  EXPECT_TRUE(view.col_type[1]);
  EXPECT_EQ(view.col_type.size(), 4u);
  EXPECT_EQ(view.col_agg_group.size(), 4u);
  EXPECT_EQ(view.heat.size(), 4u);
}

TEST(ResetColumnSettings, GrowingReplacesAnOrderOfTheWrongLength) {
  ViewSpec view;
  // The order has no entries while two columns are known. Appending only the new index would give
  // {2} and lose columns 0 and 1, so the whole order is replaced by the identity.
  view.col_visible.assign(2, true);  // col_order left empty
  reset_column_settings(view, 3);
  EXPECT_EQ(view.col_order, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(ResetColumnSettings, ShrinkingRebuilds) {
  ViewSpec view;
  reset_column_settings(view, 3);
  view.col_visible[0] = false;
  // After shrinking to two columns this order would name column 2, which no longer exists. The
  // column lists are therefore made anew, and the hidden column 0 is shown again, while the filter
  // on column 0 stays.
  view.col_order = {2, 1, 0};
  view.filters = {{0, FilterOp::IsNull, std::monostate{}, true}};
  reset_column_settings(view, 2);
  EXPECT_EQ(view.col_visible, (std::vector<bool>{true, true}));
  EXPECT_EQ(view.col_order, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(view.filters.size(), 1u);

  view.col_visible[1] = false;
  // Unlike reset_column_settings, this discards the choices even when the count already matches,
  // so column 1 becomes visible again.
  rebuild_column_settings(view, 2);
  EXPECT_EQ(view.col_visible, (std::vector<bool>{true, true}));
}

// Enabled group columns come first, in group order and even when hidden; the visible rest follows
// in the view's own order. With order {2, 0, 1}, column 0 hidden and grouped, the result is 0,
// then 2 and 1. A column past the end of the visibility list counts as visible, so {true, false}
// with n = 4 gives 0, 2, 3.
TEST(VisibleColumnOrder, Cases) {
  struct Case {
    const char* name;
    std::vector<std::size_t> col_order;
    std::vector<bool> col_visible;
    std::vector<GroupKey> groups;
    std::size_t n;
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {"identity", {}, {}, {}, 3, {0, 1, 2}},
      {"own order", {2, 0, 1}, {}, {}, 3, {2, 0, 1}},
      {"hidden left out", {2, 0, 1}, {false, true, true}, {}, 3, {2, 1}},
      {"hidden group column first", {2, 0, 1}, {false, true, true}, {{0, true}}, 3, {0, 2, 1}},
      {"disabled group column stays hidden",
       {2, 0, 1},
       {false, true, true},
       {{0, false}},
       3,
       {2, 1}},
      {"groups in group order", {}, {}, {{2, true}, {0, true}}, 4, {2, 0, 1, 3}},
      {"order of another length ignored", {1, 0}, {}, {}, 3, {0, 1, 2}},
      {"order that is not a permutation ignored", {0, 0, 5}, {}, {}, 3, {0, 1, 2}},
      {"visibility list shorter than n", {}, {true, false}, {}, 4, {0, 2, 3}},
      {"group column past n left out", {}, {}, {{7, true}, {1, true}}, 3, {1, 0, 2}},
      {"group column twice shown once", {}, {}, {{1, true}, {1, true}}, 3, {1, 0, 2}},
      {"no columns", {}, {}, {{0, true}}, 0, {}},
  };
  // One cache through every case: each one is an edit of the one before.
  VisibleOrderCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is a new object in each round, so the cache has to notice a change from the
    // contents it is given.
    ViewSpec view;
    view.col_order = c.col_order;
    view.col_visible = c.col_visible;
    EXPECT_EQ(visible_column_order(view, c.n, c.groups), c.expected);
    EXPECT_EQ(cache.get(view, c.n, c.groups), c.expected);
  }
}

TEST(VisibleOrderCache, EditsInPlaceAreSeenAndNoEditKeepsTheOrder) {
  ViewSpec view;
  reset_column_settings(view, 5);
  VisibleOrderCache cache;
  cache.get(view, 5, {});
  const std::uint64_t serial = cache.serial();
  cache.get(view, 5, {});
  EXPECT_EQ(cache.serial(), serial) << "nothing changed: not rebuilt";
  // Swapping two entries changes neither the length nor the address of the list, so only a
  // comparison of the values can notice it.
  std::swap(view.col_order[1], view.col_order[4]);
  EXPECT_EQ(cache.get(view, 5, {}), (std::vector<std::size_t>{0, 4, 2, 3, 1}));
  view.col_visible[2] = false;
  EXPECT_EQ(cache.get(view, 5, {}), (std::vector<std::size_t>{0, 4, 3, 1}));
  const std::vector<GroupKey> groups{{2, true}};
  // Column 2 was hidden just above; grouping by it brings it back, at the front.
  EXPECT_EQ(cache.get(view, 5, groups), (std::vector<std::size_t>{2, 0, 4, 3, 1}));
  EXPECT_EQ(cache.get(view, 6, groups), (std::vector<std::size_t>{2, 0, 1, 3, 4, 5}))
      << "a sixth column: the order no longer fits, the identity is used";
  EXPECT_NE(cache.serial(), serial);
}

TEST(VisibleOrderCache, KeysCompareByValueInWordsAndInTheTail) {
  // With 64-bit words these lengths mean no flags, a tail only, one full word, two words and a
  // tail of 2 bits, and 3125 full words.
  for (std::size_t n : {0u, 5u, 64u, 130u, 200000u}) {
    SCOPED_TRACE(n);
    std::vector<bool> a(n, true);
    EXPECT_TRUE(same_flags(a, a));
    // Changes the first, middle and last flag in turn. For n = 0 the last position is set to 0,
    // since n - 1 would wrap around to a huge index, and the loop is left before anything is
    // indexed.
    for (std::size_t at : {std::size_t{0}, n / 2, n > 0 ? n - 1 : 0}) {
      if (n == 0) break;
      std::vector<bool> b = a;
      b[at] = false;
      EXPECT_FALSE(same_flags(a, b)) << at;
    }
    // Every shared flag is equal here; only the length differs.
    EXPECT_FALSE(same_flags(a, std::vector<bool>(n + 1, true)));
  }
  // Values, not bytes: an optional reset keeps its old payload bytes.
  std::vector<std::optional<ColumnWidth>> w(3), v(3);
  w[1] = ColumnWidth{WidthSource::Manual, 0, 12.0f};
  w[1].reset();
  EXPECT_TRUE(same_list(w, v));
  // An entry that holds a default value is still a choice, and so differs from an empty one.
  v[2] = ColumnWidth{};
  EXPECT_FALSE(same_list(w, v));
}

}  // namespace
}  // namespace velmora::view
