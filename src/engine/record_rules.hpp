#pragma once
// Pure rules of the chunk reader over buffered text: field counts of lines,
// the delimiter sniff, names for added columns and the numbers of wide rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/types.hpp"

namespace velmora::engine {

// Field count of every record of `region` under the reader's quote rules with
// `delimiter`, as the ragged-row repair needs them. Records ended by a line
// feed are counted (the buffer's lone CRs outside quotes are LFs by then); an
// unended last one only when `count_unended` (the region reaches the end of
// the file).
std::vector<std::size_t> line_field_counts(std::string_view region, char delimiter,
                                           bool count_unended);

inline constexpr char kDelimiterCandidates[] = {',', ';', '\t', '|'};

// One line of the delimiter sniff: its field count under the candidate, and
// whether a lone CR (one no LF follows) ended it.
struct SniffLine {
  std::size_t fields = 0;
  bool ended_by_lone_cr = false;
  bool operator==(const SniffLine&) const = default;
};

// The lines of `region` as the sniff counts them under `delimiter`: every
// quote byte flips the quote count, whichever delimiter is tried, and a
// delimiter, LF or CR between an odd number of quotes counts for nothing;
// outside quotes an LF, a CR LF and a lone CR each end a line (the file's one
// line-end rule). Lines ended so are counted; an unended last one only when
// `count_unended` (the region reaches the end of the file).
std::vector<SniffLine> sniff_lines(std::string_view region, char delimiter, bool count_unended);

// Whether `delimiter` reads `region` as a table: at least two counted lines,
// the first with at least two fields, and every other line with as many,
// except that a line a lone CR ends, and the line after it, may have fewer
// (a stray CR inside an unquoted field cuts its record in two), as long as
// some line after the first has the first's count.
bool delimiter_fits(std::string_view region, char delimiter, bool count_unended);

// The first of kDelimiterCandidates (',' then ';' then TAB then '|') that
// fits; ',' when none does.
char sniff_delimiter(std::string_view region, bool count_unended = false);

// The names of the columns first_k..last_k (1-based) added after `schema`'s,
// in order: "Column {k}", or "Column {k} ({n})" with the first n >= 2 that
// neither the schema nor an earlier added name has.
std::vector<std::string> added_column_names(const frame::Schema& schema, std::size_t first_k,
                                            std::size_t last_k);

// Row numbers of the lines wider than `width`: rows_emitted + the line's
// 1-based position among `counts`, in line order.
std::vector<std::uint64_t> ragged_row_numbers(std::span<const std::size_t> counts,
                                              std::size_t width, std::uint64_t rows_emitted);

}  // namespace velmora::engine
