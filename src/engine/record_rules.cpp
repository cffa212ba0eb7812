#include "engine/record_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

std::vector<std::size_t> line_field_counts(std::string_view region, char delimiter,
                                           bool count_unended) {
  return frame::field_counts(region, delimiter, count_unended);
}

char sniff_delimiter(std::string_view region, bool count_unended) {
  for (char candidate : {',', ';', '\t', '|'}) {
    std::vector<std::size_t> counts = line_field_counts(region, candidate, count_unended);
    if (counts.size() < 2 || counts.front() < 2) continue;
    if (std::all_of(counts.begin(), counts.end(), [&](std::size_t c) { return c == counts[0]; }))
      return candidate;
  }
  return ',';
}

std::string unique_column_name(const frame::Schema& schema, std::size_t k) {
  auto taken = [&](const std::string& name) {
    return std::any_of(schema.begin(), schema.end(),
                       [&](const frame::Field& f) { return f.name == name; });
  };
  std::string base = fmt::format("Column {}", k);
  if (!taken(base)) return base;
  for (std::size_t n = 2;; ++n) {
    std::string candidate = fmt::format("{} ({})", base, n);
    if (!taken(candidate)) return candidate;
  }
}

std::vector<std::uint64_t> ragged_row_numbers(std::span<const std::size_t> counts,
                                              std::size_t width, std::uint64_t rows_emitted) {
  std::vector<std::uint64_t> rows;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > width) rows.push_back(rows_emitted + i + 1);
  return rows;
}

}  // namespace velmora::engine
