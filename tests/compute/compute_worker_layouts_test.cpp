// The grouped layout the grid reads, and the group tree grown while loading.

#include <gtest/gtest.h>

#include "columns.hpp"
#include "compute/grouped_layout.hpp"
#include "compute/pending_group_layout.hpp"

namespace velmora::compute {
namespace {

using testing::i64_col;
using testing::table_of;
using testing::text_col;

// A (0..3) > A1 (0..2), A2 (2..3); B (3..5) > B1 (3..5)
const std::vector<GroupHeader> kNested = {{"A", 0, 3, kNoParent, 0},
                                          {"A1", 0, 2, 0, 1},
                                          {"A2", 2, 3, 0, 1},
                                          {"B", 3, 5, kNoParent, 0},
                                          {"B1", 3, 5, 3, 1}};

struct LayoutCase {
  view::CollapsedSet collapsed;
  std::vector<std::uint32_t> offsets;
  std::uint64_t rows;
};

class GroupedLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GroupedLayoutCases, OffsetsSkipTheRowsOfCollapsedGroups) {
  // The collapsed set holds paths from the root, so A1 is named as {"A", "A1"}, not by its own
  // text alone.
  GroupedLayout l = build_grouped_layout(kNested, GetParam().collapsed);
  EXPECT_EQ(l.offsets, GetParam().offsets);
  EXPECT_EQ(l.row_count, GetParam().rows);
  EXPECT_EQ(l.max_depth, 1u);
}

// Offsets hold one entry per header plus the total, and a header takes one display row itself.
// With nothing collapsed, A is at 0, A1 at 1 with its two rows at 2 and 3, A2 at 4 with its row at
// 5, B at 6 and B1 at 7 with two rows, which makes 10. With A collapsed, A1 and A2 take no space
// and share offset 1 with B.
INSTANTIATE_TEST_SUITE_P(Collapsed, GroupedLayoutCases,
                         ::testing::Values(LayoutCase{{}, {0, 1, 4, 6, 7, 10}, 10},
                                           LayoutCase{{{"A"}}, {0, 1, 1, 1, 2, 5}, 5},
                                           LayoutCase{{{"A", "A1"}}, {0, 1, 2, 4, 5, 8}, 8},
                                           LayoutCase{{{"A"}, {"B"}}, {0, 1, 1, 1, 2, 2}, 2}));

TEST(GroupedLayout, NoHeadersIsTheEmptyLayout) {
  EXPECT_EQ(build_grouped_layout({}, {}), GroupedLayout{});
}

TEST(PendingGroupLayout, LaterChunksJoinEarlierGroupsAndFilteredRowsStayOut) {
  PendingGroupTree tree;
  const std::vector<std::size_t> groups = {0, 1};
  const std::vector<view::FilterRule> filters = {
      view::FilterRule{2, view::FilterOp::Gt, 0.0, true}};
  // Row 2 is the only one in group a/y and its v of 0 fails the filter v > 0, so no "y" group may
  // show up in the headers below.
  frame::Table first = table_of(
      {"k", "s", "v"}, {text_col({"a", "b", "a"}), text_col({"x", "x", "y"}), i64_col({1, 1, 0})});
  frame::Table second = table_of({"k", "s", "v"}, {text_col({"b", "a", std::nullopt}),
                                                   text_col({"x", "x", "x"}), i64_col({1, 1, 1})});
  const std::atomic<bool> go_on{false};
  std::optional<PendingLayoutStep> step =
      grow_pending_tree(tree, groups, filters, {{first, 0}}, false, go_on);
  ASSERT_TRUE(step && step->ok);
  EXPECT_EQ(step->grouped_rows, 2u);
  EXPECT_FALSE(step->shown) << "not asked to flatten";
  // The 3 is the number of the chunk's first row in the whole table, so its cells become rows 3, 4
  // and 5.
  step = grow_pending_tree(tree, groups, filters, {{second, 3}}, true, go_on);
  ASSERT_TRUE(step && step->ok && step->shown);
  EXPECT_EQ(step->grouped_rows, 5u);
  // Groups stand in first-seen order: a has rows 0 and 4, b has 1 and 3, and the null key has 5.
  // Rows from the second chunk are placed behind those of the first within their group.
  EXPECT_EQ(*step->shown->rows, (RowList{0, 4, 1, 3, 5}));
  const std::vector<GroupHeader> expected = {{"a", 0, 2, kNoParent, 0},    {"x", 0, 2, 0, 1},
                                             {"b", 2, 4, kNoParent, 0},    {"x", 2, 4, 2, 1},
                                             {"NULL", 4, 5, kNoParent, 0}, {"x", 4, 5, 4, 1}};
  EXPECT_EQ(step->shown->headers, expected);
  EXPECT_EQ(tree.roots[0].count, 2u);

  const std::atomic<bool> cancelled{true};
  // A cancelled step gives an empty optional, unlike a missing column, which gives a step whose
  // `ok` is false.
  EXPECT_FALSE(grow_pending_tree(tree, groups, filters, {{first, 6}}, true, cancelled));
  EXPECT_EQ(tree.roots[0].count, 2u) << "a cancelled step places nothing";
}

TEST(PendingGroupLayout, AGroupColumnTheChunkLacksChangesNothing) {
  PendingGroupTree tree;
  frame::Table chunk = table_of({"k"}, {text_col({"a"})});
  // Column 0 exists and column 3 does not. The tree must stay without roots, so the valid outer
  // column may not be placed before the inner one is found missing.
  EXPECT_FALSE(extend_pending_group_layout(tree, {0, 3}, {}, chunk, 0));
  EXPECT_TRUE(tree.roots.empty());
  const std::atomic<bool> go_on{false};
  std::optional<PendingLayoutStep> step =
      grow_pending_tree(tree, {0, 3}, {}, {{chunk, 0}}, true, go_on);
  ASSERT_TRUE(step);
  EXPECT_FALSE(step->ok);
}

}  // namespace
}  // namespace velmora::compute
