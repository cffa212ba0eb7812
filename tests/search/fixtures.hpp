/*
 * Turns rows of cell texts into a table buffer column by column, and makes the row list 0, 1, ...,
 * n - 1.
 */
#pragma once
// Small text tables for the search tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compute/columns.hpp"

namespace velmora::search::testing {

using compute::testing::buffer_of;
using compute::testing::table_of;
using compute::testing::text_col;

// Columns A, B, C, ... from rows of cell texts.
inline buffer::TableBuffer text_table(const std::vector<std::vector<std::string>>& rows,
                                      std::size_t split = 0) {
  // The first row sets the width, so no later row may be shorter. No rows gives a table without
  // columns.
  std::size_t width = rows.empty() ? 0 : rows[0].size();
  std::vector<std::string> names;
  std::vector<frame::Column> cols;
  for (std::size_t c = 0; c < width; ++c) {
    // One character per name, so the names are letters only up to 26 columns.
    names.push_back(std::string(1, static_cast<char>('A' + c)));
    std::vector<std::optional<std::string>> cells;
    for (const auto& r : rows)
      cells.push_back(r[c]);
    cols.push_back(text_col(cells, split));
  }
  return buffer_of(table_of(std::move(names), std::move(cols)));
}

// Row i maps to itself; n = 3 gives 0, 1, 2.
inline std::vector<std::uint32_t> identity(std::size_t n) {
  std::vector<std::uint32_t> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint32_t>(i);
  return out;
}

}  // namespace velmora::search::testing
