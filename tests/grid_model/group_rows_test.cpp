// Group-row helpers over layouts built by the real grouped-layout builder.

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "compute/grouped_layout.hpp"
#include "grid_model/group_rows.hpp"
#include "grid_model/navigation.hpp"

namespace velmora::grid {
namespace {

using compute::GroupHeader;
using compute::kNoParent;

// A (collapsed) with A/x and A/y, then B with B/z over rows 2..5: the
// layout is [0, 1, 1, 1, 2, 6].
struct TwoLevels {
  std::vector<GroupHeader> headers{
      {"A", 0, 2, kNoParent, 0}, {"x", 0, 1, 0, 1}, {"y", 1, 2, 0, 1},
      {"B", 2, 5, kNoParent, 0}, {"z", 2, 5, 3, 1},
  };
  compute::GroupedLayout layout = compute::build_grouped_layout(headers, view::CollapsedSet{{"A"}});
};

TEST(GroupRowsInRange, ReportsVisibleHeadersOnly) {
  const TwoLevels g;
  ASSERT_EQ(g.layout.offsets, (std::vector<std::uint32_t>{0, 1, 1, 1, 2, 6}));
  struct Case {
    std::uint64_t from, to;
    std::vector<RowPair> want;
  };
  const Case cases[] = {
      {0, 10, {{0, 0}, {3, 1}, {4, 2}}},
      {0, 6, {{0, 0}, {3, 1}, {4, 2}}},
      {1, 2, {{3, 1}}},
      {1, 1, {}},
      {2, 3, {{4, 2}}},
      {3, 6, {}},  // member rows of B/z only
      {6, 100, {}},
      {5, 3, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(group_rows_in_range(g.layout.offsets, c.from, c.to), c.want)
        << c.from << ".." << c.to;
  EXPECT_TRUE(group_rows_in_range({}, 0, 10).empty());
}

// When the last groups are hidden inside a collapsed one, their offsets equal
// the total. A plain search over the offsets would report the total as the
// row of header n (one past the last header).
TEST(GroupRowsInRange, NeverReportsTheTotalForTrailingHiddenHeaders) {
  const std::vector<GroupHeader> headers{
      {"A", 0, 3, kNoParent, 0}, {"x", 0, 2, 0, 1}, {"y", 2, 3, 0, 1}};
  const auto layout = compute::build_grouped_layout(headers, view::CollapsedSet{{"A"}});
  ASSERT_EQ(layout.offsets, (std::vector<std::uint32_t>{0, 1, 1, 1}));
  EXPECT_EQ(group_rows_in_range(layout.offsets, 0, 10), (std::vector<RowPair>{{0, 0}}));
  EXPECT_TRUE(group_rows_in_range(layout.offsets, 1, 10).empty());
}

TEST(MemberRowBounds, OnlyExpandedInnermostGroupsWithRows) {
  const TwoLevels g;
  EXPECT_EQ(member_row_bounds(g.layout.offsets, g.headers), (RowPair{2, 4}));

  // Nothing collapsed: every leaf with rows; an empty leaf at the end has none.
  std::vector<GroupHeader> headers = g.headers;
  headers.push_back({"C", 5, 5, kNoParent, 0});
  headers.push_back({"w", 5, 5, 5, 1});
  const auto open = compute::build_grouped_layout(headers, {});
  EXPECT_EQ(member_row_bounds(open.offsets, headers), (RowPair{0, 4}));

  EXPECT_FALSE(member_row_bounds({}, {}));
  // A layout longer than its header list (stale) reads no header past the end.
  EXPECT_FALSE(member_row_bounds(open.offsets, std::span(headers).first(1)));
  const auto shut = compute::build_grouped_layout(g.headers, view::CollapsedSet{{"A"}, {"B"}});
  EXPECT_FALSE(member_row_bounds(shut.offsets, g.headers));
}

// The expanded rows laid end to end, as the header list shows them: what a
// step counts through. Built by a plain walk over every header.
std::vector<std::uint64_t> expanded_rows_by_walk(const compute::GroupedLayout& layout,
                                                 const std::vector<GroupHeader>& headers) {
  std::vector<std::uint64_t> rows;
  for (std::size_t i = 0; i + 1 < layout.offsets.size(); ++i) {
    const std::uint64_t d = layout.offsets[i + 1] - layout.offsets[i];
    for (std::uint64_t k = 1; k < d; ++k)
      rows.push_back(headers[i].start + k - 1);
  }
  return rows;
}

// Three levels with one-row and empty leaves, under several collapsed sets:
// every step from every row agrees with counting through the walked list.
TEST(StepRowPosition, AgreesWithAWalkOverEveryHeader) {
  const std::vector<GroupHeader> headers{
      {"A", 0, 4, kNoParent, 0}, {"p", 0, 3, 0, 1},  {"1", 0, 1, 1, 2},
      {"2", 1, 3, 1, 2},         {"q", 3, 4, 0, 1},  {"3", 3, 4, 4, 2},
      {"B", 4, 4, kNoParent, 0}, {"r", 4, 4, 6, 1},  {"4", 4, 4, 7, 2},
      {"C", 4, 9, kNoParent, 0}, {"s", 4, 9, 9, 1},  {"5", 4, 5, 10, 2},
      {"6", 5, 6, 10, 2},        {"7", 6, 9, 10, 2},
  };
  const std::vector<view::CollapsedSet> sets{
      {}, {{"A"}}, {{"A", "p"}}, {{"A", "p", "2"}, {"C", "s", "6"}}, {{"C"}}, {{"A"}, {"C", "s"}},
  };
  for (const view::CollapsedSet& collapsed : sets) {
    const auto layout = compute::build_grouped_layout(headers, collapsed);
    const std::vector<std::uint64_t> rows = expanded_rows_by_walk(layout, headers);
    if (rows.empty()) {
      // Every group with rows is collapsed: a step stays where it is.
      EXPECT_FALSE(member_row_bounds(layout.offsets, headers));
      for (std::uint64_t current = 0; current < 10; ++current)
        EXPECT_EQ(step_row_position(layout.offsets, headers, 9, current, 3), current);
      continue;
    }
    EXPECT_EQ(member_row_bounds(layout.offsets, headers), (RowPair{rows.front(), rows.back()}));
    for (std::uint64_t current = 0; current < 10; ++current) {
      const auto it = std::find(rows.begin(), rows.end(), current);
      EXPECT_EQ(member_group_of(layout.offsets, headers, current).has_value(), it != rows.end())
          << current;
      const std::int64_t index = it == rows.end() ? 0 : it - rows.begin();
      for (std::int64_t delta = -10; delta <= 10; ++delta) {
        const std::int64_t want =
            std::clamp<std::int64_t>(index + delta, 0, static_cast<std::int64_t>(rows.size()) - 1);
        EXPECT_EQ(step_row_position(layout.offsets, headers, 9, current, delta), rows[want])
            << collapsed.size() << " collapsed, " << current << " + " << delta;
      }
    }
  }
}

TEST(StepRowPosition, MovesThroughExpandedGroupsOnly) {
  const TwoLevels g;
  const auto& off = g.layout.offsets;
  struct Case {
    std::uint64_t current;
    std::int64_t delta;
    std::uint64_t want;
  };
  const Case cases[] = {
      {2, 5, 4},
      {2, -1, 2},
      {3, 1, 4},
      {4, 1, 4},
      {0, 1, 3},  // rows 0 and 1 are collapsed: counted from the first expanded row
      {3, std::numeric_limits<std::int64_t>::min(), 2},
      {2, std::numeric_limits<std::int64_t>::max(), 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(step_row_position(off, g.headers, 5, c.current, c.delta), c.want)
        << c.current << " + " << c.delta;

  // Two open leaves: a page crosses from one into the next.
  const auto open = compute::build_grouped_layout(g.headers, {});
  EXPECT_EQ(step_row_position(open.offsets, g.headers, 5, 0, 1), 1u);
  EXPECT_EQ(step_row_position(open.offsets, g.headers, 5, 1, 2), 3u);
  EXPECT_EQ(step_row_position(open.offsets, g.headers, 5, 4, -4), 0u);
}

TEST(StepRowPosition, VisitsOnlyTheGroupsItPasses) {
  // 2000 one-row groups, then G over positions 2000..2009. A key press, or a
  // frame drawing the selection, on a list of millions of groups must not
  // cost a pass over all of them, so the group holding a position is found
  // by its start and a step walks from there. The early groups here are made to claim position 2005
  // as well (no grouping makes such a list): a pass over every header would count from the first of
  // them and land elsewhere.
  constexpr std::uint32_t kEarly = 2000;
  std::vector<GroupHeader> headers;
  for (std::uint32_t i = 0; i < kEarly; ++i)
    headers.push_back({"p", i, i + 1, kNoParent, 0});
  headers.push_back({"G", kEarly, kEarly + 10, kNoParent, 0});
  const auto layout = compute::build_grouped_layout(headers, {});
  for (std::uint32_t i = 0; i < kEarly; ++i)
    headers[i].start = kEarly + 5;
  const std::uint64_t rows = kEarly + 10;
  EXPECT_EQ(step_row_position(layout.offsets, headers, rows, kEarly + 5, 1), kEarly + 6);
  EXPECT_EQ(step_row_position(layout.offsets, headers, rows, kEarly + 5, -3), kEarly + 2);
  EXPECT_EQ(step_row_position(layout.offsets, headers, rows, kEarly + 5, 40), kEarly + 9);
  // G's header row is display row 2 * 2000; position 2005 is 6 rows below it.
  EXPECT_EQ(member_group_of(layout.offsets, headers, kEarly + 5), kEarly);
  EXPECT_EQ(display_row_of(layout.offsets, headers, kEarly + 5), 2 * kEarly + 6);
}

TEST(StepRowPosition, EveryGroupCollapsedKeepsTheRow) {
  const TwoLevels g;
  const auto shut = compute::build_grouped_layout(g.headers, view::CollapsedSet{{"A"}, {"B"}});
  EXPECT_EQ(step_row_position(shut.offsets, g.headers, 5, 3, 2), 3u);
  EXPECT_EQ(step_row_position(shut.offsets, g.headers, 5, 3, -9), 3u);
}

TEST(StepRowPosition, UngroupedClampsIntoTheRows) {
  struct Case {
    std::uint64_t rows, current;
    std::int64_t delta;
    std::uint64_t want;
  };
  const Case cases[] = {
      {10, 3, 4, 7},
      {10, 3, -4, 0},
      {10, 3, 40, 9},
      {10, 0, std::numeric_limits<std::int64_t>::min(), 0},
      {10, std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::max(), 9},
      {0, 3, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step_row_position({}, {}, c.rows, c.current, c.delta), c.want);
    const std::vector<std::uint32_t> single{0};
    EXPECT_EQ(step_row_position(single, {}, c.rows, c.current, c.delta), c.want);
  }
  // Row count 0 wins over a grouped layout too.
  const TwoLevels g;
  EXPECT_EQ(step_row_position(g.layout.offsets, g.headers, 0, 3, 1), 0u);
}

TEST(SortDedupIndices, FoldsIntoInclusiveRuns) {
  struct Case {
    std::vector<std::uint64_t> in;
    std::vector<RowPair> want;
  };
  std::vector<std::uint64_t> many;
  for (std::uint64_t v = 40; v-- > 0;)
    if (v % 10 != 7) many.push_back(v);
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {{5, 3, 4, 4, 9}, {{3, 5}, {9, 9}}},
      {{}, {}},
      {{7}, {{7, 7}}},
      {{2, 2, 2}, {{2, 2}}},
      {{top, 0, top - 1}, {{0, 0}, {top - 1, top}}},
      {many, {{0, 6}, {8, 16}, {18, 26}, {28, 36}, {38, 39}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sort_dedup_indices(c.in), c.want);
}

TEST(NearestLaidOutRow, ExtrapolatesFromTheNearestLaidOutRow) {
  const LaidOutRows rows{{10, 100.0f}, {11, 120.0f}, {12, 150.0f}};
  // Variable heights: row r's top is 20 * r plus 10 for every row past 11.
  const RowTopFn top = [](std::uint64_t r) {
    return 20.0 * static_cast<double>(r) + (r > 11 ? 10.0 * static_cast<double>(r - 11) : 0.0);
  };
  EXPECT_EQ(nearest_laid_out_row(rows, 11, top), 120.0f);
  // Below the range: from row 12, plus the heights of rows 12 to 14.
  EXPECT_EQ(nearest_laid_out_row(rows, 15, top), 150.0f + (top(15) - top(12)));
  // Above it: from row 10.
  EXPECT_EQ(nearest_laid_out_row(rows, 7, top), 100.0f - 60.0f);
  EXPECT_EQ(nearest_laid_out_row(LaidOutRows{}, 7, top), std::nullopt);

  EXPECT_EQ(nearest_laid_out_row(rows, 20, 25.0f), 150.0f + 8 * 25.0f);
  EXPECT_EQ(nearest_laid_out_row(rows, 0, 25.0f), 100.0f - 250.0f);
  EXPECT_EQ(nearest_laid_out_row(rows, 12, 25.0f), 150.0f);
  EXPECT_EQ(nearest_laid_out_row(LaidOutRows{}, 0, 25.0f), std::nullopt);
}

// Far down a tall table the offset is computed in f64 before the one
// conversion to f32; an f32 sum of row heights would drift.
TEST(NearestLaidOutRow, LargeOffsetsKeepDoublePrecision) {
  const LaidOutRows rows{{0, 0.0f}};
  const std::uint64_t far = 300'000'000;
  EXPECT_EQ(nearest_laid_out_row(rows, far, 24.0f), static_cast<float>(24.0 * far));
  const LaidOutRows deep{{far, 5.0f}};
  EXPECT_EQ(nearest_laid_out_row(deep, far + 3, 24.0f), 77.0f);
  EXPECT_EQ(nearest_laid_out_row(deep, far - 2, 24.0f), -43.0f);
}

}  // namespace
}  // namespace velmora::grid
