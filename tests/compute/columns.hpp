/*
 * Builds columns, tables and buffers from literal cell lists for the compute tests. The typed
 * helpers each pass a data type and a push function to one template, which feeds a chunk builder
 * cell by cell and collects the finished chunks. The results can then be joined by name into a
 * table, and the table wrapped in a buffer.
 */
#pragma once
// Small typed columns and tables built in the tests. Cells are optional
// values (nullopt = null). `split` cuts the column into chunks of that many
// rows, so kernels meet chunk boundaries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::compute::testing {

template <class T, class Push>
frame::Column build(frame::DataType type, const std::vector<std::optional<T>>& cells,
                    std::size_t split, Push push) {
  std::vector<frame::ChunkPtr> chunks;
  frame::ChunkBuilder b(type);
  for (const auto& c : cells) {
    if (c) {
      push(b, *c);
    } else {
      b.push_null();
    }
    // The same builder goes on taking cells after `finish`, so each chunk starts counting from
    // zero. A split of 0 never cuts here and leaves one chunk.
    if (split && b.size() == split) chunks.push_back(b.finish());
  }
  // Four cells with a split of 2 leave nothing over and give two chunks; an empty list still gives
  // one empty chunk.
  if (b.size() || chunks.empty()) chunks.push_back(b.finish());
  return frame::Column(type, std::move(chunks));
}

inline frame::Column f64_col(const std::vector<std::optional<double>>& cells,
                             std::size_t split = 0) {
  return build(frame::DataType::Float64, cells, split,
               [](frame::ChunkBuilder& b, double v) { b.push_f64(v); });
}
inline frame::Column i64_col(const std::vector<std::optional<std::int64_t>>& cells,
                             std::size_t split = 0) {
  return build(frame::DataType::Int64, cells, split,
               [](frame::ChunkBuilder& b, std::int64_t v) { b.push_i64(v); });
}
inline frame::Column text_col(const std::vector<std::optional<std::string>>& cells,
                              std::size_t split = 0) {
  return build(frame::DataType::Utf8, cells, split,
               [](frame::ChunkBuilder& b, const std::string& v) { b.push_text(v); });
}
inline frame::Column bool_col(const std::vector<std::optional<bool>>& cells) {
  return build(frame::DataType::Bool, cells, 0,
               [](frame::ChunkBuilder& b, bool v) { b.push_bool(v); });
}

inline frame::Table table_of(std::vector<std::string> names, std::vector<frame::Column> cols) {
  return frame::Table::make(std::move(names), std::move(cols)).value();
}

inline buffer::TableBuffer buffer_of(frame::Table t) {
  buffer::TableBuffer b;
  // Must come before the move of `t` below, which the names are read from.
  b.names = t.names();
  b.ranges.own().resize(b.names.size());
  b.frame = std::move(t);
  return b;
}

}  // namespace velmora::compute::testing
