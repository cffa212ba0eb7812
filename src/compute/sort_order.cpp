/*
 * Turns sort keys into a row permutation by resolving them to columns and passing those to
 * frame::arg_sort. If there is nothing to sort by, or resolving or sorting fails, the rows keep
 * their table order.
 */
#include "compute/sort_order.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

namespace velmora::compute {

std::optional<std::vector<frame::SortColumn>> sort_key_columns(
    const frame::Table& table, std::span<const view::SortKey> keys) {
  std::vector<frame::SortColumn> cols;
  cols.reserve(keys.size());
  for (const view::SortKey& k : keys) {
    // One missing column rejects the whole list, so no sort by the remaining keys is attempted.
    if (k.col >= table.width()) return std::nullopt;
    cols.push_back({table.column(k.col), k.dir == view::SortDir::Desc});
  }
  return cols;
}

std::vector<std::uint32_t> sorted_row_order(const buffer::TableBuffer& table,
                                            std::span<const view::SortKey> keys) {
  if (!table.frame) return {};
  // Row indices are 32-bit; loading stops before a table outgrows them, so
  // the clamp only guards against a broken caller.
  const auto height = static_cast<std::uint32_t>(
      std::min<std::size_t>(table.frame->height(), std::numeric_limits<std::uint32_t>::max()));
  const auto identity = [height] {
    std::vector<std::uint32_t> order(height);
    std::iota(order.begin(), order.end(), 0u);
    return order;
  };
  if (keys.empty()) return identity();
  auto cols = sort_key_columns(*table.frame, keys);
  if (!cols) return identity();
  auto sorted = frame::arg_sort(*cols);
  if (!sorted) return identity();
  // `*sorted` is an lvalue, so without the move the whole order would be copied.
  return std::move(*sorted);
}

}  // namespace velmora::compute
