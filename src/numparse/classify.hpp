#pragma once
// Column type detection: whether a text column holds numbers, under which
// candidate format, which of its texts stand for missing values, and whether
// every value is a whole number that fits int64. A format that reads the
// column as whole numbers some of which int64 cannot hold does not qualify.
//
// Pure computation; the columns are only read. Safe on any thread (the scans
// run in parallel on TBB's pool).

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frame/column.hpp"
#include "frame/table.hpp"
#include "numparse/number_format.hpp"

namespace velmora::numparse {

// A format qualifies for a column when at least this share of its non-null
// cells parse and at most this many distinct texts fail.
inline constexpr double kMinParsedShare = 0.9;
inline constexpr std::size_t kMaxDistinctFailures = 32;

// Cell text exactly as stored (untrimmed) -> number of cells holding it.
// Iteration order is unspecified; sort before showing or comparing.
using FailureMap = absl::flat_hash_map<std::string, std::uint64_t>;

struct FormatTrial {
  FailureMap failures;       // every distinct rejected text
  std::uint64_t parsed = 0;  // non-null cells accepted
  NumberFormat format;
  // Every accepted value is a whole number (all fraction digits 0) that fits
  // int64, judged on the digits; true when nothing was accepted.
  bool all_integer = true;
  // Every accepted value is a whole number of any magnitude.
  bool all_whole = true;
};

// Whole numbers some of which int64 cannot hold: a double would lose their
// digits (two ids could become one value), so such a column stays text.
inline bool has_integers_beyond_int64(const FormatTrial& t) {
  return t.all_whole && !t.all_integer;
}

struct TokenCount {
  std::string text;
  std::uint64_t count = 0;
  bool operator==(const TokenCount&) const = default;
};

struct Numeric {
  frame::DataType target_type = frame::DataType::Float64;  // Int64 or Float64
  std::uint64_t column = 0;
  std::vector<TokenCount> sentinels;  // count descending, then text ascending (bytes)
  NumberFormat format;
  // The data chose the format: fewer than all four candidates qualified, or
  // the ambiguity was resolved. False when all four agree on every cell.
  bool decisive = false;
};

struct Ambiguous {
  std::vector<NumberFormat> candidates;  // in candidate order
  std::uint64_t column = 0;
};

struct NotNumeric {};

using ColumnClass = std::variant<Numeric, Ambiguous, NotNumeric>;

// Reads every cell of a text column under `format`. A column of another type
// contributes no cells.
FormatTrial try_number_format(const frame::Column& column, NumberFormat format);

// try_number_format(column, format).all_integer without building the failure
// map; stops at the first accepted value that is not a whole int64.
bool all_integer_under(const frame::Column& column, NumberFormat format);

ColumnClass classify_text_column(std::uint64_t index, const frame::Column& column);

Numeric sorted_token_counts(const FormatTrial& trial, std::uint64_t index, bool decisive);

// Numeric and Ambiguous classes of the table's columns in column order.
// Ambiguous columns are resolved by the formats other columns decided, then
// by the delimiter (';' -> decimal comma, ',' -> not decimal comma; 0 = none).
std::vector<ColumnClass> classify_text_columns(const frame::Table& table, std::uint8_t delimiter);

// Columns the CSV reader must read as text: every Ambiguous one and every
// Numeric one whose format is not the reader's own. In record order.
std::vector<std::uint64_t> text_column_indices(std::span<const ColumnClass> classes);

// The names of text_column_indices; an index outside `names` is skipped.
// Names can repeat in a table: prefer the indices where a column is addressed.
std::vector<std::string> classified_column_names(std::span<const ColumnClass> classes,
                                                 std::span<const std::string> names);

}  // namespace velmora::numparse
