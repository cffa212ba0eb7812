/*
 * Turns plain vectors of optional values into frame columns, and columns into a table, so that a
 * test can write its cells inline; an empty optional becomes a null cell. Each column builder
 * feeds a ChunkBuilder of its own type cell by cell and takes the rows out with finish(). Only the
 * text builder can spread its rows over several chunks.
 */
#pragma once
// Small column and table builders for tests.

#include <optional>
#include <string>
#include <vector>

#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::testing {

using Cells = std::vector<std::optional<std::string>>;

// A text column; chunk_rows > 0 cuts it into chunks of that many rows.
inline frame::Column text_column(const Cells& cells, std::size_t chunk_rows = 0) {
  std::vector<frame::ChunkPtr> chunks;
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (const auto& c : cells) {
    if (c) {
      b.push_text(*c);
    } else {
      b.push_null();
    }
    // The same builder goes on after finish(), so its size must start again from zero: 5 cells
    // with chunk_rows 2 give chunks of 2, 2 and 1.
    if (chunk_rows && b.size() == chunk_rows) chunks.push_back(b.finish());
  }
  // Adds the shorter last chunk, and no empty one when the rows divide evenly.
  if (b.size()) chunks.push_back(b.finish());
  return frame::Column(frame::DataType::Utf8, std::move(chunks));
}

inline frame::Column int_column(const std::vector<std::optional<std::int64_t>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (const auto& c : cells) {
    if (c) {
      b.push_i64(*c);
    } else {
      b.push_null();
    }
  }
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column float_column(const std::vector<std::optional<double>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Float64);
  for (const auto& c : cells) {
    if (c) {
      b.push_f64(*c);
    } else {
      b.push_null();
    }
  }
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column bool_column(const std::vector<std::optional<bool>>& cells) {
  frame::ChunkBuilder b(frame::DataType::Bool);
  for (const auto& c : cells) {
    if (c) {
      b.push_bool(*c);
    } else {
      b.push_null();
    }
  }
  return frame::Column::from_chunk(b.finish());
}

inline frame::Table make_table(std::vector<std::string> names, std::vector<frame::Column> columns) {
  return frame::Table::make(std::move(names), std::move(columns)).value();
}

}  // namespace velmora::testing
