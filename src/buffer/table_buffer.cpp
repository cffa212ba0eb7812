#include "buffer/table_buffer.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace velmora::buffer {

namespace {

// NaN never wins: a NaN accumulator takes the candidate, a NaN candidate
// never replaces a number.
void take_min(double& acc, double v) {
  if (std::isnan(acc) || v < acc) acc = v;
}
void take_max(double& acc, double v) {
  if (std::isnan(acc) || v > acc) acc = v;
}

// Folds the valid rows of chunk c into out; get(i) is row i's value as a double.
template <class Get>
void fold_range(const frame::Chunk& c, Get get, ColumnRange& out) {
  for (std::size_t i = 0; i < c.length; ++i) {
    if (!c.is_valid(i)) continue;
    const double d = get(i);
    if (!out) {
      out = MinMax{d, d};
      continue;
    }
    take_min(out->min, d);
    take_max(out->max, d);
  }
}

ColumnRange column_range(const frame::Column& column) {
  if (!frame::is_numeric(column.type())) return std::nullopt;
  ColumnRange out;
  for (const auto& c : column.chunks()) {
    if (c->type == frame::DataType::Int64) {
      frame::visit_ints(*c, [&](const auto* v) {
        fold_range(
            *c, [v](std::size_t i) { return static_cast<double>(v[i]); }, out);
      });
    } else {
      fold_range(
          *c, [&c](std::size_t i) { return c->floats[i]; }, out);
    }
  }
  return out;
}

}  // namespace

void set_column_names(TableBuffer& buffer, std::vector<std::string> names) {
  if (!buffer.names.empty() || buffer.frame) return;
  buffer.ranges.assign(names.size(), std::nullopt);
  buffer.names = std::move(names);
}

std::vector<ColumnRange> batch_min_max(std::span<const frame::Column> columns) {
  std::vector<ColumnRange> out;
  out.reserve(columns.size());
  for (const frame::Column& c : columns)
    out.push_back(column_range(c));
  return out;
}

void merge_ranges(std::vector<ColumnRange>& ranges, std::span<const ColumnRange> chunk_ranges) {
  const std::size_t n = std::min(ranges.size(), chunk_ranges.size());
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnRange& add = chunk_ranges[i];
    if (!add) continue;
    ColumnRange& have = ranges[i];
    if (!have) {
      have = add;
      continue;
    }
    if (add->min < have->min || std::isnan(have->min)) have->min = add->min;
    if (add->max > have->max || std::isnan(have->max)) have->max = add->max;
  }
}

Result<void> append_batch(TableBuffer& buffer, frame::Table chunk) {
  const std::vector<ColumnRange> chunk_ranges = batch_min_max(chunk.columns());
  return append_batch(buffer, std::move(chunk), chunk_ranges);
}

Result<void> append_batch(TableBuffer& buffer, frame::Table chunk,
                          std::span<const ColumnRange> chunk_ranges) {
  if (!buffer.frame) {
    buffer.names = chunk.names();
    buffer.ranges.assign(buffer.names.size(), std::nullopt);
    buffer.frame = std::move(chunk);
  } else if (auto r = buffer.frame->append(chunk); !r) {
    return fail(
        ErrorKind::SchemaMismatch,
        fmt::format("batch could not be appended (schema mismatch): {}", r.error().message));
  }
  merge_ranges(buffer.ranges, chunk_ranges);
  return {};
}

void recompute_column_ranges(TableBuffer& buffer) {
  buffer.ranges.assign(buffer.names.size(), std::nullopt);
  if (buffer.frame) merge_ranges(buffer.ranges, batch_min_max(buffer.frame->columns()));
}

frame::Value cell_value(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  if (!buffer.frame || column >= buffer.frame->width()) return std::monostate{};
  const frame::Column& c = buffer.frame->column(column);
  if (row >= c.size()) return std::monostate{};
  return c.value(row);
}

namespace {

std::string text_of(const frame::Value& v) {
  if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
  return frame::display_text(v);
}

std::optional<double> number_of(const frame::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

}  // namespace

std::string cell_text(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  return text_of(cell_value(buffer, row, column));
}

std::optional<double> cell_number(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  return number_of(cell_value(buffer, row, column));
}

CellContent cell_content(const frame::Value& v) {
  return {text_of(v), number_of(v)};
}

}  // namespace velmora::buffer
