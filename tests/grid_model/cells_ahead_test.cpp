/*
 * Runs cells_around_view over a table of cases, each with group offsets, a row order, a display
 * row count, a half-open view and a column list. The wanted addresses are compared in sequence, so
 * the rows below the view must come before those above it, with at most one view height on each
 * side.
 */
#include "grid_model/cells_ahead.hpp"

#include <gtest/gtest.h>

namespace velmora::grid {
namespace {

using buffer::CellAddress;
using compute::GroupHeader;

TEST(CellsAroundView, TheDataCellsOfOneViewHeightBelowThenAboveTheView) {
  // A holds row positions 0..2, B 3..4; expanded, B's header is display row 4.
  const std::vector<GroupHeader> headers{GroupHeader{"A", 0, 3, compute::kNoParent, 0},
                                         GroupHeader{"B", 3, 5, compute::kNoParent, 0}};
  // Entry i is the display row of header i and the last entry is the display row count. For the
  // view 2..4, rows 4 and 5 below give only position 3 (order value 13), since row 4 is B's
  // header; rows 0 and 1 above give only position 0 (order value 10).
  const std::vector<std::uint32_t> expanded{0, 4, 7};
  const std::vector<std::uint32_t> b_collapsed{0, 4, 5};
  const std::vector<std::uint32_t> ungrouped;
  const std::vector<std::uint32_t> order{10, 11, 12, 13, 14};
  const std::vector<std::uint32_t> short_order{10, 11};
  struct Case {
    const char* what;
    const std::vector<std::uint32_t>& offsets;
    const std::vector<std::uint32_t>& order;
    std::uint64_t display_count, begin, end;
    std::vector<std::size_t> columns;
    std::vector<CellAddress> want;
  };
  const Case cases[] = {
      {"header rows hold no cells", expanded, order, 7, 2, 4, {2}, {{13, 2}, {10, 2}}},
      {"nothing below the last row", expanded, order, 7, 5, 7, {2}, {{12, 2}}},
      {"a collapsed group shows only its header", b_collapsed, order, 5, 0, 4, {2}, {}},
      {"ungrouped, every column of a row",
       ungrouped,
       order,
       5,
       1,
       3,
       {0, 1},
       {{13, 0}, {13, 1}, {14, 0}, {14, 1}, {10, 0}, {10, 1}}},
      {"positions past the order are skipped", ungrouped, short_order, 5, 0, 2, {0}, {}},
      {"an empty view", expanded, order, 7, 3, 3, {2}, {}},
      {"no columns", expanded, order, 7, 2, 4, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cells_around_view(c.offsets,
                                c.offsets.empty() ? std::span<const GroupHeader>()
                                                  : std::span<const GroupHeader>(headers),
                                c.order, c.display_count, c.begin, c.end, c.columns),
              c.want);
  }
}

}  // namespace
}  // namespace velmora::grid
