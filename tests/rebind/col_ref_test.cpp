// Finding saved columns again by name and ordinal.

#include "rebind/col_ref.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace velmora::rebind {
namespace {

TEST(ColRef, Resolution) {
  struct Case {
    std::vector<std::string> names;
    session::ColRef ref;
    std::optional<std::size_t> want;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"b", 0}, 1},
      {{"z", "a", "b", "c"}, {"b", 0}, 2},  // a new column in front
      {{"x", "y", "x"}, {"x", 1}, 2},       // the second x
      {{"x", "y", "x"}, {"x", 0}, 0},
      {{"x", "y"}, {"x", 1}, std::nullopt},    // only one x left
      {{"a", "b"}, {"c", 0}, std::nullopt},    // renamed or missing
      {{"A", "a"}, {"a", 0}, 1},               // case-sensitive
      {{"a ", "a"}, {"a", 0}, 1},              // no trimming
      {{"", "b", ""}, {"", 1}, 2},             // empty names are names too
      {{"", "b", ""}, {"", 2}, std::nullopt},  // a past-the-end reference of a snapshot
      {{}, {"", 0}, std::nullopt},
      {{"a"}, {"a", UINT64_MAX}, std::nullopt},  // ordinal far past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_col_ref(c.names, c.ref), c.want) << c.ref.name << "#" << c.ref.ordinal;
    EXPECT_EQ(ColumnNameIndex(c.names).resolve(c.ref), c.want)
        << c.ref.name << "#" << c.ref.ordinal;
  }
}

// The index gives what the scan gives on names with many repeats and
// colliding slots: every column's ordinal, and every reference back to its
// column.
TEST(ColRef, IndexAgreesWithTheScanOnManyRepeatedNames) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i)
    names.push_back(i % 7 == 0 ? std::string() : "c" + std::to_string(i % 500));
  const ColumnNameIndex index(names);
  for (std::size_t c = 0; c < names.size(); ++c) {
    const session::ColRef ref{names[c], index.ordinal(c)};
    ASSERT_EQ(std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(c), names[c]),
              static_cast<std::ptrdiff_t>(ref.ordinal))
        << c;
    ASSERT_EQ(index.resolve(ref), c);
  }
  // c1 stands at 1, 501, 1501, 2001 and 2501 (1001 is a multiple of 7).
  EXPECT_EQ(index.resolve({"c1", 4}), 2501u);
  EXPECT_EQ(index.resolve({"c1", 5}), std::nullopt);
}

TEST(ColRef, ListKeepsOrderAndRepeatsDropsUnresolved) {
  const std::vector<std::string> names{"a", "b", "a"};
  const std::vector<session::ColRef> refs{{"a", 1}, {"gone", 0}, {"b", 0}, {"a", 1}, {"a", 0}};
  EXPECT_EQ(resolve_col_refs(ColumnNameIndex(names), refs), (std::vector<std::size_t>{2, 1, 2, 0}));
}

}  // namespace
}  // namespace velmora::rebind
