#include "engine/record_rules.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

std::vector<std::size_t> line_field_counts(std::string_view region, char delimiter,
                                           bool count_unended) {
  return frame::field_counts(region, delimiter, count_unended);
}

bool delimiter_fits(std::string_view region, char delimiter, bool count_unended) {
  std::vector<std::size_t> counts = line_field_counts(region, delimiter, count_unended);
  if (counts.size() < 2 || counts.front() < 2) return false;
  return std::all_of(counts.begin(), counts.end(), [&](std::size_t c) { return c == counts[0]; });
}

char sniff_delimiter(std::string_view region, bool count_unended) {
  for (char candidate : kDelimiterCandidates) {
    if (delimiter_fits(region, candidate, count_unended)) return candidate;
  }
  return ',';
}

std::vector<std::string> added_column_names(const frame::Schema& schema, std::size_t first_k,
                                            std::size_t last_k) {
  // One lookup per candidate: a row of many thousand extra fields must not
  // compare every new name with every column.
  std::unordered_set<std::string> taken;
  for (const frame::Field& f : schema)
    taken.insert(f.name);
  std::vector<std::string> names;
  for (std::size_t k = first_k; k <= last_k; ++k) {
    std::string name = fmt::format("Column {}", k);
    for (std::size_t n = 2; taken.contains(name); ++n)
      name = fmt::format("Column {} ({})", k, n);
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::uint64_t> ragged_row_numbers(std::span<const std::size_t> counts,
                                              std::size_t width, std::uint64_t rows_emitted) {
  std::vector<std::uint64_t> rows;
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > width) rows.push_back(rows_emitted + i + 1);
  return rows;
}

}  // namespace velmora::engine
