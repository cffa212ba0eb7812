/*
 * Works out how buffered delimited text splits into lines and fields, from plain inputs and with
 * no state kept between calls. To choose a delimiter, sniff_delimiter tries the candidates through
 * delimiter_fits, which judges the per-line counts made by sniff_lines. The other functions serve
 * rows wider than expected: they count fields, name the columns to add and number the rows
 * concerned.
 */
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

std::vector<SniffLine> sniff_lines(std::string_view region, char delimiter, bool count_unended) {
  std::vector<SniffLine> lines;
  const std::size_t n = region.size();
  bool quoted = false;
  std::size_t fields = 1;
  std::size_t line_start = 0;
  auto end_line = [&](std::size_t next, bool lone_cr) {
    lines.push_back({fields, lone_cr});
    fields = 1;
    line_start = next;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = region[i];
    if (c == '"') {
      // A doubled quote inside a quoted field flips twice and so leaves the state as it was.
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == delimiter) {
      ++fields;
    } else if (c == '\n') {
      end_line(i + 1, false);
    } else if (c == '\r') {
      if (i + 1 < n) {
        if (region[i + 1] != '\n') end_line(i + 1, true);  // else the LF ends the line
      } else if (count_unended) {
        end_line(n, true);
      } else {
        // A CR as the last byte may be the first half of a CR LF, so its line is left uncounted.
        return lines;  // the next byte, beyond the region, decides
      }
    }
  }
  // Text that ends in a line end leaves line_start at n, so no empty last line is added.
  if (count_unended && line_start < n) lines.push_back({fields, false});
  return lines;
}

bool delimiter_fits(std::string_view region, char delimiter, bool count_unended) {
  const std::vector<SniffLine> lines = sniff_lines(region, delimiter, count_unended);
  if (lines.size() < 2 || lines[0].fields < 2) return false;
  const std::size_t width = lines[0].fields;
  bool some_full = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].fields == width) {
      some_full = true;
      continue;
    }
    // With a first line of 3 fields, "1,x" CR "y,3" gives two lines of 2, both excused; a line of
    // 4 is refused, cut or not.
    const bool cut_by_cr = lines[i].ended_by_lone_cr || lines[i - 1].ended_by_lone_cr;
    if (lines[i].fields > width || !cut_by_cr) return false;
  }
  return some_full;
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
    // With "Column 5" and "Column 5 (2)" taken, column 5 becomes "Column 5 (3)".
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
  // With width 3, 1000 rows emitted and counts 3, 5, 3, the result is row 1002.
  for (std::size_t i = 0; i < counts.size(); ++i)
    if (counts[i] > width) rows.push_back(rows_emitted + i + 1);
  return rows;
}

}  // namespace velmora::engine
