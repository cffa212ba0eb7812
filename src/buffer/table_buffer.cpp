#include "buffer/table_buffer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

namespace velmora::buffer {

namespace {

// From this many numeric values a batch's ranges are taken in parallel.
constexpr std::size_t kParallelRangeValues = std::size_t{1} << 16;

// NaN never wins: a NaN accumulator takes the candidate, a NaN candidate
// never replaces a number.
void take_min(double& acc, double v) {
  if (std::isnan(acc) || v < acc) acc = v;
}
void take_max(double& acc, double v) {
  if (std::isnan(acc) || v > acc) acc = v;
}

// Takes the range of every valid row of c into (lo, hi), reading the bitmap
// a word at a time: the loads stream and a row costs no branch of its own. A
// null row takes the bounds' start values instead (lo_start for lo, hi_start
// for hi), which change neither, so a word with a few nulls runs the same
// loop as a full one instead of a bit-by-bit walk.
template <class T>
void take_valid_range(const frame::Chunk& c, const T* v, T lo_start, T hi_start, T& lo, T& hi) {
  const std::size_t n = c.length;
  auto take = [&](T x) {
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
  };
  if (c.null_count == 0) {
    for (std::size_t i = 0; i < n; ++i)
      take(v[i]);
    return;
  }
  for (std::size_t base = 0; base < n; base += 64) {
    const std::size_t rows = std::min<std::size_t>(64, n - base);
    std::uint64_t bits = c.validity[base >> 6];
    if (rows < 64) bits &= (std::uint64_t{1} << rows) - 1;
    if (bits == 0) continue;
    for (std::size_t i = 0; i < rows; ++i) {
      const bool valid = (bits >> i) & 1;
      const T x = v[base + i];
      const T for_lo = valid ? x : lo_start;
      const T for_hi = valid ? x : hi_start;
      lo = for_lo < lo ? for_lo : lo;
      hi = for_hi > hi ? for_hi : hi;
    }
  }
}

// The range of one chunk's valid values: the bounds its producer found, or a
// scan. Integers compare in their own type (the conversion to double keeps
// order); floats skip NaN, which compares false, and give (NaN, NaN) when no
// value is a number.
ColumnRange chunk_range(const frame::Chunk& c) {
  if (c.length == c.null_count) return std::nullopt;
  if (c.value_bounds && frame::is_numeric(c.type)) {
    const auto [lo, hi] = *c.value_bounds;
    if (lo > hi) return MinMax{std::nan(""), std::nan("")};
    return MinMax{lo, hi};
  }
  if (c.type == frame::DataType::Int64) {
    return frame::visit_ints(c, [&c](const auto* v) -> ColumnRange {
      using T = std::remove_cvref_t<decltype(*v)>;
      T lo = std::numeric_limits<T>::max();
      T hi = std::numeric_limits<T>::min();
      take_valid_range(c, v, lo, hi, lo, hi);
      return MinMax{static_cast<double>(lo), static_cast<double>(hi)};
    });
  }
  if (c.type != frame::DataType::Float64) return std::nullopt;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  take_valid_range(c, c.floats.data(), lo, hi, lo, hi);
  if (lo > hi) return MinMax{std::nan(""), std::nan("")};
  return MinMax{lo, hi};
}

ColumnRange column_range(const frame::Column& column) {
  if (!frame::is_numeric(column.type())) return std::nullopt;
  ColumnRange out;
  for (const auto& c : column.chunks()) {
    const ColumnRange add = chunk_range(*c);
    if (!add) continue;
    if (!out) {
      out = add;
      continue;
    }
    take_min(out->min, add->min);
    take_max(out->max, add->max);
  }
  return out;
}

}  // namespace

void set_column_names(TableBuffer& buffer, SharedList<std::string> names,
                      std::vector<ColumnRange> ranges) {
  if (!buffer.names.empty() || buffer.frame) return;
  const bool fresh = ranges.size() == names.size() &&
                     std::none_of(ranges.begin(), ranges.end(),
                                  [](const ColumnRange& r) { return r.has_value(); });
  if (fresh) {
    buffer.ranges = std::move(ranges);
  } else {
    buffer.ranges.own().assign(names.size(), std::nullopt);
  }
  buffer.names = std::move(names);
}

std::vector<ColumnRange> batch_min_max(std::span<const frame::Column> columns) {
  // A batch of the load is taken on the load's thread while the workers
  // wait for the next one: its numeric columns are spread over them.
  std::vector<ColumnRange> out(columns.size());
  std::size_t values = 0;
  for (const frame::Column& c : columns)
    values += frame::is_numeric(c.type()) ? c.size() : 0;
  if (values < kParallelRangeValues) {
    for (std::size_t i = 0; i < columns.size(); ++i)
      out[i] = column_range(columns[i]);
    return out;
  }
  tbb::parallel_for(std::size_t{0}, columns.size(),
                    [&](std::size_t i) { out[i] = column_range(columns[i]); });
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

namespace {

Error append_error(const Error& e) {
  return Error(ErrorKind::SchemaMismatch,
               fmt::format("batch could not be appended (schema mismatch): {}", e.message));
}

}  // namespace

Result<void> append_batch(TableBuffer& buffer, frame::Table chunk,
                          std::span<const ColumnRange> chunk_ranges) {
  if (!buffer.frame) {
    // The names announced before the first chunk are usually this very list
    // (the reader shares it), and their ranges are all still absent.
    SharedList<std::string> names(chunk.shared_names());
    if (!buffer.names.shares(names) || buffer.ranges.size() != names.size()) {
      buffer.names = std::move(names);
      buffer.ranges.own().assign(buffer.names.size(), std::nullopt);
    }
    buffer.frame = std::move(chunk);
  } else if (auto r = buffer.frame->append(chunk); !r) {
    return fail(append_error(r.error()));
  }
  merge_ranges(buffer.ranges.own(), chunk_ranges);
  return {};
}

Result<frame::Table> appended_table(frame::Table table, const frame::Table& chunk) {
  if (auto r = table.append(chunk); !r) return fail(append_error(r.error()));
  return table;
}

frame::Table take_appended_table(TableBuffer& buffer, frame::Table appended,
                                 std::span<const ColumnRange> chunk_ranges) {
  frame::Table old = buffer.frame ? std::move(*buffer.frame) : frame::Table();
  buffer.frame = std::move(appended);
  merge_ranges(buffer.ranges.own(), chunk_ranges);
  return old;
}

void recompute_column_ranges(TableBuffer& buffer) {
  std::vector<ColumnRange>& ranges = buffer.ranges.own();
  ranges.assign(buffer.names.size(), std::nullopt);
  if (buffer.frame) merge_ranges(ranges, batch_min_max(buffer.frame->columns()));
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

std::string cell_exact_text(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  const frame::Value v = cell_value(buffer, row, column);
  if (const auto* s = std::get_if<std::string_view>(&v)) return std::string(*s);
  return frame::exact_text(v);
}

std::optional<double> cell_number(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  return number_of(cell_value(buffer, row, column));
}

CellContent cell_content(const frame::Value& v) {
  return {text_of(v), number_of(v)};
}

bool shares_all_chunks(const TableBuffer& a, const TableBuffer& b) {
  if (a.has_data() != b.has_data()) return false;
  if (!a.has_data()) return a.column_count() == b.column_count();
  const std::vector<frame::Column>& x = a.frame->columns();
  const std::vector<frame::Column>& y = b.frame->columns();
  if (x.size() != y.size()) return false;
  for (std::size_t c = 0; c < x.size(); ++c) {
    if (x[c].type() != y[c].type() || x[c].chunks() != y[c].chunks()) return false;
  }
  return true;
}

}  // namespace velmora::buffer
