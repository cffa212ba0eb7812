/*
 * Checks how table rows become a grouped layout: a reordered list of row numbers plus a flat,
 * depth-first list of headers. A header covers a half-open span of positions in the reordered
 * list, not of row numbers, and names its parent by index in the same header list. Some tests run
 * build_group_level over small tables, one reads single cells into keys and labels through a
 * shared TextInterner, and others turn headers into label paths and collapse flags. The last ones
 * flatten a hand-built tree and expect the layout that direct grouping gives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>

#include "columns.hpp"
#include "compute/grouping.hpp"

namespace velmora::compute {
namespace {

using namespace testing;

// The two vectors only make sense together: with rows {0, 2, 1, 3}, a header spanning 0 to 2
// covers table rows 0 and 2.
struct Layout {
  std::vector<std::uint32_t> rows;
  std::vector<GroupHeader> headers;
};

std::vector<std::uint32_t> iota_rows(std::size_t n) {
  std::vector<std::uint32_t> r(n);
  std::iota(r.begin(), r.end(), 0u);
  return r;
}

// Groups from the outermost level: depth 0, first output position 0, no parent. The interner is
// local and gone on return, so callers compare label text in the headers, not interner ids.
Layout group(const buffer::TableBuffer& b, std::vector<std::size_t> cols,
             std::vector<std::uint32_t> rows) {
  Layout l;
  TextInterner interner;
  std::atomic<bool> cancel{false};
  l.rows = build_group_level(b, rows, cols, 0, 0, kNoParent, l.headers, interner, cancel);
  return l;
}

// The defaults describe an outermost group, so parent and depth are spelled out for nested
// headers. In header("1", 3, 4, 3, 1) the second 3 is the index of the parent header and the last
// 1 is the depth.
GroupHeader header(std::string label, std::uint32_t start, std::uint32_t end,
                   std::uint32_t parent = kNoParent, std::uint8_t depth = 0) {
  return GroupHeader{std::move(label), start, end, parent, depth};
}

TEST(BuildGroupLevel, GroupsInFirstSeenOrderKeepingArrivalOrder) {
  const auto b = buffer_of(table_of({"k"}, {text_col({"b", "a", "b", std::nullopt})}));
  const Layout l = group(b, {0}, iota_rows(4));
  // "b" is met first, at row 0, so its rows 0 and 2 come before the "a" of row 1. The null row
  // forms a group of its own, placed where it is first met.
  EXPECT_EQ(l.rows, (std::vector<std::uint32_t>{0, 2, 1, 3}));
  EXPECT_EQ(l.headers,
            (std::vector<GroupHeader>{header("b", 0, 2), header("a", 2, 3), header("NULL", 3, 4)}));
}

TEST(BuildGroupLevel, FollowsTheGivenRowOrder) {
  const auto b = buffer_of(table_of({"k"}, {text_col({"b", "a", "b", "a"}, 3)}));
  // Row 0 is not in the input and must not turn up in the output. Read in the order 3, 2, 1 the
  // cells are a, b, a, so "a" leads with rows 3 and 1.
  const Layout l = group(b, {0}, {3, 2, 1});
  EXPECT_EQ(l.rows, (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{header("a", 0, 2), header("b", 2, 3)}));
}

TEST(BuildGroupLevel, EmptyTextIsItsOwnGroupAndMissingColumnIsUnreadable) {
  const auto b = buffer_of(table_of({"k"}, {text_col({"", std::nullopt, "", "NULL"})}));
  Layout l = group(b, {0}, iota_rows(4));
  // The null of row 1 and the text "NULL" of row 3 give two headers with the same label: groups
  // are split by key, kind included, not by label.
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{header("", 0, 2), header("NULL", 2, 3),
                                                 header("NULL", 3, 4)}));
  // Column 1 is past the end of this one-column table. The rows are not dropped: all four land in
  // one group, in the order given.
  l = group(b, {1}, iota_rows(4));
  EXPECT_EQ(l.rows, iota_rows(4));
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{header("(unreadable)", 0, 4)}));
}

TEST(BuildGroupLevel, TwoLevelsNest) {
  const auto b = buffer_of(table_of(
      {"a", "b"}, {text_col({"x", "y", "x", "x", "y"}), i64_col({1, 1, 2, 1, std::nullopt})}));
  const Layout l = group(b, {0, 1}, iota_rows(5));
  // The second level is grouped inside each outer span. Rows 0, 2, 3 of "x" hold 1, 2, 1 in the
  // second column and so become 0, 3, 2.
  EXPECT_EQ(l.rows, (std::vector<std::uint32_t>{0, 3, 2, 1, 4}));
  // Children follow their parent directly, before its next sibling. "y" is header 3, hence parent
  // 3 on the last two, and the value 1 gets one header under "x" and another under "y".
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{
                           header("x", 0, 3),
                           header("1", 0, 2, 0, 1),
                           header("2", 2, 3, 0, 1),
                           header("y", 3, 5),
                           header("1", 3, 4, 3, 1),
                           header("NULL", 4, 5, 3, 1),
                       }));
}

TEST(BuildGroupLevel, StartsAtTheGivenPositionAndParent) {
  const auto b = buffer_of(table_of({"a"}, {text_col({"p", "q", "p"})}));
  // A header already in the list must survive: new ones are appended after it, and parent 0 refers
  // to it.
  std::vector<GroupHeader> headers{header("outer", 10, 13)};
  TextInterner interner;
  std::atomic<bool> cancel{false};
  // Depth 1 picks cols[1], which is column 0. The entry for depth 0 names a column the table
  // lacks, so reading the wrong level would show up as an unreadable group.
  const std::vector<std::size_t> cols{9, 0};
  const std::vector<std::uint32_t> rows{0, 1, 2};
  // Spans count from the given start of 10, while the returned vector holds just this level's
  // three rows. "p" has two of them and covers 10 to 12, and "q" takes 12 to 13.
  const auto out = build_group_level(b, rows, cols, 1, 10, 0, headers, interner, cancel);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_EQ(headers, (std::vector<GroupHeader>{header("outer", 10, 13), header("p", 10, 12, 0, 1),
                                               header("q", 12, 13, 0, 1)}));
}

// Distinct numbers must not merge because their display texts look alike,
// nor share a label: a label keeps the display text only where it reads back
// as the value. -0 and +0, and all NaNs, are one value each.
TEST(BuildGroupLevel, NumbersGroupByValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The bits of this NaN differ from those of the quiet one, so a key made of raw bits would split
  // rows 7 and 8 into two groups.
  const double other_nan = -std::numeric_limits<double>::signaling_NaN();
  const auto b =
      buffer_of(table_of({"f", "i"}, {f64_col({0.3, 0.30000001, 123456789.123, 123456789.124, 0.3,
                                               -0.0, 0.0, nan, other_nan, std::nullopt}),
                                      i64_col({5, 5, 6, 5, 6, 7, 7, 7, 7, std::nullopt})}));
  Layout l = group(b, {0}, iota_rows(10));
  // Rows 0 and 4 are the two 0.3 values. Rows 5 and 6 hold -0.0 and 0.0 and share one group,
  // labelled "0.0" although the negative zero is met first.
  EXPECT_EQ(l.rows, (std::vector<std::uint32_t>{0, 4, 1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{
                           header("0.3", 0, 2),
                           header("0.30000001", 2, 3),
                           header("123456789.123", 3, 4),
                           header("123456789.124", 4, 5),
                           header("0.0", 5, 7),
                           header("NaN", 7, 9),
                           header("NULL", 9, 10),
                       }));
  l = group(b, {1}, iota_rows(10));
  EXPECT_EQ(l.rows, (std::vector<std::uint32_t>{0, 1, 3, 2, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(l.headers, (std::vector<GroupHeader>{header("5", 0, 3), header("6", 3, 5),
                                                 header("7", 5, 9), header("NULL", 9, 10)}));
}

// Collapsed groups are named by label paths: collapsing one of two values
// that display alike leaves the other open, at either level, and a label
// found in a saved session ("0.3") still names its group.
TEST(BuildGroupLevel, ValuesThatDisplayAlikeCollapseApart) {
  const auto b = buffer_of(table_of(
      {"f", "g"}, {f64_col({0.3, 0.30000001, 1.0, 1.0}), f64_col({2.5, 2.5, 0.30000001, 0.3})}));
  const Layout one = group(b, {0}, iota_rows(4));
  ASSERT_EQ(one.headers.size(), 3u);
  // The path of header 1 carries the full label "0.30000001". Were it shortened to "0.3", header 0
  // would match the same path and collapse too.
  EXPECT_EQ(collapsed_header_flags(one.headers, {group_header_path(one.headers, 1)}),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ(collapsed_header_flags(one.headers, {{"0.3"}}),
            (std::vector<bool>{true, false, false}));
  const Layout two = group(b, {0, 1}, iota_rows(4));
  ASSERT_EQ(two.headers.size(), 7u);  // 0.3/2.5, 0.30000001/2.5, 1.0/{0.30000001, 0.3}
  // Headers 5 and 6 are siblings under 1.0, so their paths differ in the last label alone. With
  // equal labels, one path would collapse both.
  EXPECT_NE(two.headers[5].label, two.headers[6].label);
  EXPECT_EQ(collapsed_header_flags(two.headers, {group_header_path(two.headers, 6)}),
            (std::vector<bool>{false, false, false, false, false, false, true}));
}

TEST(BuildGroupLevel, NothingToDo) {
  const auto b = buffer_of(table_of({"a"}, {text_col({"p", "q"})}));
  TextInterner interner;
  std::vector<GroupHeader> headers;
  // Given in reverse, so that getting {1, 0} back shows the input passed through and not a rebuilt
  // table order.
  const std::vector<std::uint32_t> rows{1, 0};
  // Cancelled before the call starts: the input order comes back and no header is added.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(build_group_level(b, rows, std::vector<std::size_t>{0}, 0, 0, kNoParent, headers,
                              interner, cancel),
            rows);
  // Cleared so that the next two calls test an empty column list and a buffer without a table, not
  // cancellation.
  cancel = false;
  EXPECT_EQ(build_group_level(b, rows, {}, 0, 0, kNoParent, headers, interner, cancel), rows);
  EXPECT_EQ(build_group_level(buffer::TableBuffer{}, rows, std::vector<std::size_t>{0}, 0, 0,
                              kNoParent, headers, interner, cancel),
            rows);
  // The three calls share this vector, so one check covers them together.
  EXPECT_TRUE(headers.empty());
}

TEST(GroupKeyOfCell, Accesses) {
  const auto t = table_of({"s", "b"}, {text_col({"x", std::nullopt}), bool_col({true, false})});
  TextInterner in;
  // The access depends on the column: text gives Text, booleans give Other, and index 2, past the
  // two columns, gives None.
  const GroupAccess text = group_access(t, 0);
  const GroupAccess other = group_access(t, 1);
  const GroupAccess none = group_access(t, 2);
  EXPECT_EQ(text.kind, GroupAccess::Kind::Text);
  EXPECT_EQ(other.kind, GroupAccess::Kind::Other);
  EXPECT_EQ(none.kind, GroupAccess::Kind::None);

  const GroupValue x = group_key_of_cell(text, 0, in);
  EXPECT_EQ(x.kind, GroupValue::Kind::Text);
  EXPECT_EQ(group_key_of_cell(text, 0, in), x);  // interned once
  EXPECT_EQ(group_key_of_cell(text, 1, in).kind, GroupValue::Kind::Null);
  EXPECT_EQ(group_key_of_cell(text, 2, in).kind, GroupValue::Kind::Unreadable);  // no such row
  EXPECT_EQ(group_key_of_cell(none, 0, in).kind, GroupValue::Kind::Unreadable);
  // A cell read through the Other access is interned as its display text, so its label comes back
  // out of the same interner that read it.
  EXPECT_EQ(group_key_label(group_key_of_cell(other, 0, in), in), "true");
  EXPECT_EQ(group_key_label(group_key_of_cell(other, 1, in), in), "false");
  // Null and Unreadable have fixed labels and the id beside them is not looked up: id 0 is "x" in
  // this interner, yet the label is "NULL".
  EXPECT_EQ(group_key_label({GroupValue::Kind::Null, 0}, in), "NULL");
  EXPECT_EQ(group_key_label({GroupValue::Kind::Unreadable, 0}, in), "(unreadable)");
  // Texts are kept in the order first used, and the null and unreadable reads above added nothing.
  EXPECT_EQ(in.texts, (std::vector<std::string>{"x", "true", "false"}));
  // A known text returns its old id, here 1, and a new one gets the next index, 3, after the three
  // stored texts.
  EXPECT_EQ(intern_text(in, "true"), 1u);
  EXPECT_EQ(intern_text(in, "new"), 3u);
}

// Headers: A [0,3) with subgroup x [0,2) and y [2,3); B [3,4) with subgroup x.
std::vector<GroupHeader> two_level_headers() {
  // The two "x" headers have the same label and depth and differ in parent, 0 for "A" and 3 for
  // "B". The path tests below depend on that.
  return {header("A", 0, 3), header("x", 0, 2, 0, 1), header("y", 2, 3, 0, 1), header("B", 3, 4),
          header("x", 3, 4, 3, 1)};
}

TEST(CollapsedHeaderFlags, MatchWholePaths) {
  struct Case {
    view::CollapsedSet set;
    std::vector<bool> flags;
  };
  // A header is flagged when its whole path, from the outermost label down, equals an entry. {"A"}
  // flags "A" but not its children, {"x"} alone matches nothing because both "x" headers are
  // nested, and entries that name no header are ignored.
  const Case cases[] = {
      {{}, {false, false, false, false, false}},
      {{{"A"}}, {true, false, false, false, false}},
      {{{"A", "x"}}, {false, true, false, false, false}},
      {{{"x"}}, {false, false, false, false, false}},
      {{{"B", "x"}, {"A"}}, {true, false, false, false, true}},
      {{{"A", "x", "deeper"}}, {false, false, false, false, false}},
      {{{"C", "x"}}, {false, false, false, false, false}},
  };
  const auto headers = two_level_headers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.size());
    EXPECT_EQ(collapsed_header_flags(headers, c.set), c.flags);
  }
}

TEST(GroupHeaderPath, LabelsOutermostFirst) {
  const auto headers = two_level_headers();
  EXPECT_EQ(group_header_path(headers, 0), (view::GroupPath{"A"}));
  EXPECT_EQ(group_header_path(headers, 4), (view::GroupPath{"B", "x"}));
  // Index 5 is one past the last header and gives an empty path.
  EXPECT_TRUE(group_header_path(headers, 5).empty());
  // A path built from a layout finds its own header again.
  const view::CollapsedSet set{group_header_path(headers, 2)};
  EXPECT_EQ(collapsed_header_flags(headers, set),
            (std::vector<bool>{false, false, true, false, false}));
}

// Makes a text leaf whose key id belongs to the interner passed in. The same interner has to go to
// flatten_group_tree, or the id would resolve to another label.
GroupNode leaf(TextInterner& in, std::string_view label, std::vector<std::uint32_t> rows) {
  GroupNode n;
  n.key = {GroupValue::Kind::Text, intern_text(in, label)};
  // Taken before the move below, after which the size of rows can no longer be relied on.
  n.count = rows.size();
  n.rows = std::move(rows);
  return n;
}

TEST(FlattenGroupTree, LaysOutTheForestDepthFirst) {
  TextInterner in;
  std::vector<std::uint32_t> rows;
  std::vector<GroupHeader> headers;
  // An empty forest returns the start position, 7, unchanged.
  EXPECT_EQ(flatten_group_tree({}, 0, 7, kNoParent, rows, headers, in), 7u);
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(headers.empty());

  std::vector<GroupNode> forest(2);
  forest[0].key = {GroupValue::Kind::Text, intern_text(in, "A")};
  forest[0].children.push_back(leaf(in, "x", {4, 0}));
  forest[0].children.push_back(leaf(in, "y", {2}));
  // An inner node holds no rows itself. Its count is the sum over its children, 2 + 1 here.
  forest[0].count = 3;
  forest[1].key = {GroupValue::Kind::Null, 0};
  forest[1].children.push_back(leaf(in, "x", {1}));
  forest[1].count = 1;
  // Every level counts: two outer nodes and three leaves.
  EXPECT_EQ(count_group_nodes(forest), 5u);

  // The return value is the position after the last row laid out, 0 + 4.
  EXPECT_EQ(flatten_group_tree(forest, 0, 0, kNoParent, rows, headers, in), 4u);
  // The rows of a leaf keep their given order, 4 before 0. They are not sorted.
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{4, 0, 2, 1}));
  EXPECT_EQ(headers, (std::vector<GroupHeader>{header("A", 0, 3), header("x", 0, 2, 0, 1),
                                               header("y", 2, 3, 0, 1), header("NULL", 3, 4),
                                               header("x", 3, 4, 3, 1)}));
}

TEST(FlattenGroupTree, MatchesBuildGroupLevel) {
  const auto b = buffer_of(table_of({"k"}, {text_col({"b", "a", "b", std::nullopt})}));
  const Layout built = group(b, {0}, iota_rows(4));
  // A separate interner may number its texts differently. The comparison still holds because
  // headers carry label text.
  TextInterner in;
  std::vector<GroupNode> forest;
  forest.push_back(leaf(in, "b", {0, 2}));
  forest.push_back(leaf(in, "a", {1}));
  // Built by hand because leaf makes text keys, and the text "NULL" would be a different key from
  // a null.
  GroupNode null_node;
  null_node.key = {GroupValue::Kind::Null, 0};
  null_node.rows = {3};
  null_node.count = 1;
  forest.push_back(null_node);
  std::vector<std::uint32_t> rows;
  std::vector<GroupHeader> headers;
  flatten_group_tree(forest, 0, 0, kNoParent, rows, headers, in);
  EXPECT_EQ(rows, built.rows);
  EXPECT_EQ(headers, built.headers);
}

}  // namespace
}  // namespace velmora::compute
