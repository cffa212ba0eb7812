#pragma once
// Small tables for the aggregate tests, built in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/columns.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::agg::testing {

using compute::testing::bool_col;
using compute::testing::f64_col;
using compute::testing::i64_col;
using compute::testing::text_col;

// Column names c0, c1, ... for the given columns of equal height.
inline buffer::TableBuffer table_of(std::vector<frame::Column> cols) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < cols.size(); ++i)
    names.push_back("c" + std::to_string(i));
  buffer::TableBuffer t;
  t.names = names;
  t.ranges.own().resize(names.size());
  t.frame = *frame::Table::make(names, std::move(cols));
  return t;
}

inline std::vector<std::uint32_t> identity(std::size_t n) {
  std::vector<std::uint32_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::uint32_t>(i);
  return v;
}

}  // namespace velmora::agg::testing
