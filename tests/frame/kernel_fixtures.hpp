#pragma once
// Small column builders for the frame tests: values with nulls (nullopt),
// split into chunks of a chosen size so kernels cross chunk borders.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/column.hpp"

namespace velmora::frame::testing {

inline constexpr std::size_t kOneChunk = std::numeric_limits<std::size_t>::max();

template <class T>
void push(ChunkBuilder& b, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    b.push_bool(v);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    b.push_i64(v);
  } else if constexpr (std::is_same_v<T, double>) {
    b.push_f64(v);
  } else {
    b.push_text(v);
  }
}

template <class T>
Column make_column(DataType type, const std::vector<std::optional<T>>& values,
                   std::size_t chunk_rows = kOneChunk) {
  std::vector<ChunkPtr> chunks;
  ChunkBuilder b(type);
  for (const auto& v : values) {
    if (v) {
      push(b, *v);
    } else {
      b.push_null();
    }
    if (b.size() == chunk_rows) chunks.push_back(b.finish());
  }
  if (b.size()) chunks.push_back(b.finish());
  return Column(type, std::move(chunks));
}

inline Column f64s(const std::vector<std::optional<double>>& v, std::size_t chunk = kOneChunk) {
  return make_column(DataType::Float64, v, chunk);
}
inline Column i64s(const std::vector<std::optional<std::int64_t>>& v,
                   std::size_t chunk = kOneChunk) {
  return make_column(DataType::Int64, v, chunk);
}
inline Column texts(const std::vector<std::optional<std::string>>& v,
                    std::size_t chunk = kOneChunk) {
  return make_column(DataType::Utf8, v, chunk);
}
inline Column bools(const std::vector<std::optional<bool>>& v, std::size_t chunk = kOneChunk) {
  return make_column(DataType::Bool, v, chunk);
}

// How an Int64 column's chunks store their values. Readers must give the
// same results for both: Narrow re-stores each chunk whose values fit 32
// bits at 4 bytes a row and leaves the others wide, so a column with values
// beyond int32 in some chunks turns into one of mixed widths.
enum class IntWidth { Wide, Narrow };
inline constexpr IntWidth kIntWidths[] = {IntWidth::Wide, IntWidth::Narrow};
inline const char* width_name(IntWidth w) {
  return w == IntWidth::Wide ? "wide" : "narrow";
}

inline std::size_t narrow_chunks(const Column& col) {
  std::size_t n = 0;
  for (const ChunkPtr& c : col.chunks())
    n += c->narrow_ints();
  return n;
}

// The chunk with its Int64 values stored in 4 bytes a row when they all fit;
// otherwise (or for another type, or when already narrow) the chunk itself.
// The load narrows while it assembles; tests build narrow chunks with this.
inline ChunkPtr narrowed_ints(ChunkPtr chunk) {
  const Chunk& c = *chunk;
  if (c.type != DataType::Int64 || c.narrow_ints() || c.length == 0) return chunk;
  for (std::size_t i = 0; i < c.length; ++i)
    if (!fits_narrow_ints(c.ints[i], c.ints[i])) return chunk;
  auto out = std::make_shared<Chunk>();
  out->type = c.type;
  out->length = c.length;
  out->null_count = c.null_count;
  out->validity.append(c.validity.data(), c.validity.size());
  out->ints32.resize(c.length);
  for (std::size_t i = 0; i < c.length; ++i)
    out->ints32[i] = static_cast<std::int32_t>(c.ints[i]);
  return out;
}

// col with its chunks stored as `w` says; other types are returned as they are.
inline Column stored(const Column& col, IntWidth w) {
  if (w == IntWidth::Wide || col.type() != DataType::Int64) return col;
  std::vector<ChunkPtr> chunks;
  for (const ChunkPtr& c : col.chunks())
    chunks.push_back(narrowed_ints(c));
  return Column(col.type(), std::move(chunks));
}

// Every cell's display text, "<null>" for nulls: compact to compare.
inline std::vector<std::string> cells(const Column& c) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    Value v = c.value(i);
    out.push_back(is_null(v) ? "<null>" : display_text(v));
  }
  return out;
}

}  // namespace velmora::frame::testing
