// Fitting columns to the available width, settling widths at a show's
// start, and TableState's RON form.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vl_table/columns.hpp"
#include "vl_table/table_state.hpp"

namespace vl_table {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Each triple reads minimum, width, maximum. The designated initializers below must follow the
// declaration order of TableColumn instead, where the width comes after both bounds.
std::vector<TableColumn> cols(std::initializer_list<std::array<float, 3>> bounds) {
  std::vector<TableColumn> out;
  for (auto [lo, w, hi] : bounds)
    out.push_back(TableColumn{.width_min = lo, .width_max = hi, .width = w});
  return out;
}

std::vector<float> widths(const std::vector<TableColumn>& c) {
  std::vector<float> out;
  for (const TableColumn& col : c)
    out.push_back(col.width);
  return out;
}

// A column at its bound stops there and the others share what it could not take. Shrinking {100,
// 100} to 150 leaves 50 to lose, 25 each; the first can give up only 10 before its minimum of 90,
// so the second loses 40 and ends at 60. If all columns reach their bounds, the rest of the width
// stays unused.
TEST(FitColumns, SlackWalkSpreadsTheDifference) {
  struct Case {
    const char* what;
    std::vector<TableColumn> columns;
    float available;
    std::vector<float> want;
  };
  const Case cases[] = {
      // Slacks 10, 50, 100 and 90 to gain: the 10 column goes to its maximum
      // (share 30), the other two take 40 each.
      {"grow, smallest slack first",
       cols({{0, 100, 110}, {0, 100, 150}, {0, 100, 200}}),
       390,
       {110, 140, 140}},
      {"shrink evenly", cols({{10, 100, 500}, {10, 100, 500}}), 150, {75, 75}},
      {"shrink, one column hits its minimum",
       cols({{90, 100, 500}, {10, 100, 500}}),
       150,
       {90, 60}},
      {"all to their bounds", cols({{0, 10, 20}, {0, 10, 30}}), 1000, {20, 30}},
      {"no slack in that direction", cols({{0, 50, 50}, {0, 50, 50}}), 400, {50, 50}},
      {"already exact", cols({{0, 50, 90}, {0, 50, 90}}), 100, {50, 50}},
      {"infinite maximum takes the rest", cols({{0, 50, 60}, {0, 50, kInf}}), 300, {60, 240}},
  };
  for (const Case& c : cases) {
    // fit_columns changes the widths in place and the cases are const, so each run works on a
    // copy.
    std::vector<TableColumn> columns = c.columns;
    fit_columns(columns, c.available);
    EXPECT_EQ(widths(columns), c.want) << c.what;
  }
  std::vector<TableColumn> none;
  fit_columns(none, 100);  // nothing to fit, nothing to break
}

TEST(SortSlackEntries, LargestFirstTiesInColumnOrder) {
  // Three entries share the slack 5, and they must keep the column order 0, 2, 4, so that the
  // result does not depend on how the sort treats ties. Infinity is a valid slack and sorts first.
  std::vector<SlackEntry> e = {{5, 0}, {kInf, 1}, {5, 2}, {9, 3}, {5, 4}};
  sort_slack_entries(e);
  std::vector<std::size_t> order;
  for (const SlackEntry& s : e)
    order.push_back(s.index);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2, 4}));
}

TEST(SortSlackEntriesDeathTest, NanStopsWithTheColumnMessage) {
  // NaN has no place in an ordering, because every comparison with it is false. The function ends
  // the process with a message instead of sorting such a list.
  std::vector<SlackEntry> e = {{1, 0}, {std::numeric_limits<float>::quiet_NaN(), 1}};
  EXPECT_DEATH(sort_slack_entries(e), "NaN or Inf in column code");
}

TEST(SettleWidths, StoredWidthsWinAndModesDecideTheFit) {
  std::vector<TableColumn> c = cols({{20, 50, 300}, {20, 50, 300}});
  // A column with an id finds its stored width under that id; the first column has none and is
  // found by its position, through column_index_id.
  c[1].id = 77;
  TableState state;
  state.col_widths[77] = 500;                 // clamped to the maximum
  state.col_widths[column_index_id(0)] = 10;  // clamped to the minimum
  // With the mode Off the available 1000 points do not stretch anything: the stored 10 is raised
  // to the minimum 20, and the stored 500 is cut to the maximum 300.
  settle_widths(c, state, false, ColumnSizingMode::Off, 1000);
  EXPECT_EQ(widths(c), (std::vector<float>{20, 300}));
  EXPECT_FALSE(c[0].auto_size_this_frame);
  EXPECT_EQ(state.parent_width, 1000.0f) << "updated in every mode";

  // OnParentWidthChange fits once per width; the state's widths keep
  // winning, so an unchanged width leaves the stored layout alone.
  TableState s2;
  std::vector<TableColumn> a = cols({{0, 50, 500}, {0, 50, 500}});
  settle_widths(a, s2, false, ColumnSizingMode::OnParentWidthChange, 300);
  EXPECT_EQ(widths(a), (std::vector<float>{150, 150}));
  std::vector<TableColumn> b = cols({{0, 50, 500}, {0, 50, 500}});
  // The state already holds the parent width 300, so no fit happens and the new columns keep their
  // 50. It also shows that the first call did not store its fitted widths, or these would come out
  // at 150.
  settle_widths(b, s2, false, ColumnSizingMode::OnParentWidthChange, 300);
  EXPECT_EQ(widths(b), (std::vector<float>{50, 50}));
  s2.parent_width = std::numeric_limits<float>::quiet_NaN();
  settle_widths(b, s2, false, ColumnSizingMode::OnParentWidthChange, 300);
  EXPECT_EQ(widths(b), (std::vector<float>{150, 150})) << "NaN counts as a change";

  std::vector<TableColumn> first = cols({{0, 50, 500}});
  TableState empty;
  // The third argument is true only here, and it marks the column to be sized by its content in
  // this frame, even with the mode Off.
  settle_widths(first, empty, true, ColumnSizingMode::Off, 300);
  EXPECT_TRUE(first[0].auto_size_this_frame);
}

TEST(ColumnSet, OnlyASetNobodyElseHoldsGivesItsMemoryToTheNext) {
  auto set = std::make_shared<const ColumnSet>(std::vector<TableColumn>(1000), 7);
  const TableColumn* data = set->columns().data();
  // A second owner of the same set: taking the storage through it must yield an empty vector,
  // since the set is still in use through the first pointer.
  std::shared_ptr<const ColumnSet> other = set;
  EXPECT_EQ(ColumnSet::take_storage(std::move(other)).capacity(), 0u) << "still shown elsewhere";
  EXPECT_EQ(set->size(), 1000u) << "and left whole";
  // Now set is the only owner, so its vector is handed on with the elements cleared and the heap
  // block kept, as the equal address shows.
  std::vector<TableColumn> storage = ColumnSet::take_storage(std::move(set));
  EXPECT_TRUE(storage.empty());
  EXPECT_EQ(storage.data(), data);
  EXPECT_GE(storage.capacity(), 1000u);
  EXPECT_EQ(ColumnSet::take_storage(nullptr).capacity(), 0u);
}

TEST(TableStateRon, CompactTextRoundTrips) {
  TableState s;
  // The second key is the largest 64-bit value, which would lose digits if it passed through a
  // double. The width 0.1f must be written as 0.1 and still read back as the same float.
  s.col_widths = {{3, 12.5f}, {18446744073709551615ULL, 0.1f}};
  s.parent_width = 800.0f;
  const std::string text = table_state_to_ron(s);
  EXPECT_EQ(text, "(col_widths:{3:12.5,18446744073709551615:0.1},parent_width:Some(800.0))");
  EXPECT_EQ(table_state_from_ron(text), s);

  TableState bare;
  EXPECT_EQ(table_state_to_ron(bare), "(col_widths:{},parent_width:None)");
  EXPECT_EQ(table_state_from_ron("(col_widths: {1: 2}, extra: true)"),
            (TableState{{{1, 2.0f}}, std::nullopt}))
      << "unknown fields skipped, a missing parent_width is none";
  // Unlike parent_width, col_widths may not be missing. A negative key, a list in place of the
  // struct, and a string as width are refused too, and the result is then an empty optional.
  for (const char* bad :
       {"", "(parent_width:None)", "(col_widths:{-1:2.0})", "[1,2]", "(col_widths:{1:\"x\"})"})
    EXPECT_FALSE(table_state_from_ron(bad)) << bad;
}

}  // namespace
}  // namespace vl_table
