#pragma once
// Small tables for the aggregate tests, built in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::agg::testing {

inline frame::Column f64_col(const std::vector<std::optional<double>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Float64);
  for (const auto& c : cells)
    c ? b.push_f64(*c) : b.push_null();
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column i64_col(const std::vector<std::optional<std::int64_t>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (const auto& c : cells)
    c ? b.push_i64(*c) : b.push_null();
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column text_col(const std::vector<std::optional<std::string>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (const auto& c : cells)
    c ? b.push_text(*c) : b.push_null();
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column bool_col(const std::vector<std::optional<bool>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Bool);
  for (const auto& c : cells)
    c ? b.push_bool(*c) : b.push_null();
  return frame::Column::from_chunk(b.finish());
}

// Column names c0, c1, ... for the given columns of equal height.
inline buffer::TableBuffer table_of(std::vector<frame::Column> cols) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < cols.size(); ++i)
    names.push_back("c" + std::to_string(i));
  buffer::TableBuffer t;
  t.names = names;
  t.ranges.resize(names.size());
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
