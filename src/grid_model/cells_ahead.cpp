/*
 * Turns the display rows on both sides of the view into data cell addresses: each row is located
 * in the grouped or flat layout, its position goes through the order, and the data row found is
 * paired with every requested column.
 */
#include "grid_model/cells_ahead.hpp"

#include <algorithm>

#include "grid_model/body_cells.hpp"

namespace velmora::grid {

std::vector<buffer::CellAddress> cells_around_view(std::span<const std::uint32_t> offsets,
                                                   std::span<const compute::GroupHeader> headers,
                                                   std::span<const std::uint32_t> order,
                                                   std::uint64_t display_count,
                                                   std::uint64_t row_begin, std::uint64_t row_end,
                                                   std::span<const std::size_t> columns) {
  std::vector<buffer::CellAddress> out;
  if (row_end <= row_begin || columns.empty()) return out;
  const std::uint64_t n = row_end - row_begin;
  const auto add_rows = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t r = from; r < to; ++r) {
      const BodyRow located = locate_body_row(offsets, headers, r);
      const auto* member = std::get_if<MemberRow>(&located);
      if (!member || member->position >= order.size()) continue;
      for (std::size_t c : columns)
        out.push_back({order[member->position], c});
    }
  };
  // With rows 10 to 29 of 45 in view, n is 20: this adds rows 30 to 44, and the next call rows 0
  // to 9.
  add_rows(std::min(row_end, display_count), std::min(row_end + n, display_count));
  // Unsigned subtraction would wrap near the top, hence the test.
  add_rows(row_begin > n ? row_begin - n : 0, std::min(row_begin, display_count));
  return out;
}

}  // namespace velmora::grid
